#!/bin/bash
# The test menu screen in the real window, driven with xdotool and checked by
# the screen's log and by read-back pixels. Run inside xvfb-run:
#   menu_window_test.sh DEMO XWD_TOOL ORANGE_COUNT OUTPUT_FOLDER
set -euo pipefail

demo=$1
xwd_tool=$2
orange_count=$3
output=$4
mkdir -p "$output"

work=$(mktemp -d)
pid=0
trap 'if [ "$pid" -gt 0 ]; then kill -KILL "$pid" 2>/dev/null || true; fi; rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data
export SDL_AUDIODRIVER=dummy
log=$work/log

fail() {
  echo "FAIL: $*" >&2
  echo "--- the screen's log" >&2
  cat "$log" >&2 || true
  exit 1
}

# wait_for (up to 10 s, then fail) and the other steps.
source "$(dirname "$0")/../../../support/window_driver.sh"

lines() { grep -c -x -- "$1" "$log" || true; }
has_lines() { [ "$(lines "$1")" -ge "$2" ]; }
# Waits for the n-th occurrence of a log line.
wait_line() { wait_for "log line '$1' (x$2)" has_lines "$1" "$2"; }
# Lines of the log after the first n.
lines_after() { tail -n +"$(($1 + 1))" "$log"; }
mark() { wc -l <"$log"; }

# A 1024 x 768 window.
mkdir -p "$XDG_DATA_HOME/kes_menu_demo"
cat >"$XDG_DATA_HOME/kes_menu_demo/UserDefault.xml" <<XML
<?xml version="1.0" encoding="utf-8"?>
<userDefaultRoot>
    <doOnceAgain>true</doOnceAgain>
    <fullScreen>false</fullScreen>
    <resolutionHeight>768</resolutionHeight>
    <resolutionWidth>1024</resolutionWidth>
</userDefaultRoot>
XML

"$demo" >"$log" 2>&1 &
pid=$!
wait_for "the window appears" xdotool search --name '^Brakka Vey$'
win=$(xdotool search --name '^Brakka Vey$' | head -1)
wait_line ready 1
xdotool windowfocus --sync "$win"

entry_x() { awk -v e="$1" '$1 == "entry" && $2 == e {print $3}' "$log"; }
entry_y() { awk -v e="$1" '$1 == "entry" && $2 == e {print $4}' "$log"; }

# Orange pixels (the highlight colour 220,130,0) around an entry's label.
shot() { xwd -id "$win" -silent >"$work/shot.xwd"; }
orange_at() {
  local x y
  x=$(entry_x "$1")
  y=$(entry_y "$1")
  python3 "$orange_count" "$xwd_tool" "$work/shot.xwd" $((x - 60)) $((y - 30)) $((x + 60)) $((y + 30))
}
highlighted() { shot && [ "$(orange_at "$1")" -gt 30 ]; }
plain() { [ "$(orange_at "$1")" -lt 5 ]; }

# 1. The first entry is highlighted, without a sound.
[ "$(grep -m1 '^highlight' "$log")" = "highlight 0 cursor 0 sound 0" ] || fail "the first highlight"
[ "$(grep -c '^sound' "$log" || true)" -eq 0 ] || fail "a sound played at start"
wait_for "entry 0 drawn highlighted" highlighted 0
plain 1 || fail "entry 1 is highlighted at start"
python3 "$xwd_tool" png "$work/shot.xwd" "$output/kes_menu_start.png"

# 2. An arrow moves the highlight on release, with the pre-select sound.
m=$(mark)
xdotool keydown Right
sleep 0.3
lines_after "$m" | grep -q '^highlight' && fail "the highlight moved on key-down"
xdotool keyup Right
wait_line "highlight 1 cursor 0 sound 1" 1
wait_line "sound resources/sounds/brkvey_preselect.wav" 1
wait_for "entry 1 drawn highlighted" highlighted 1
plain 0 || fail "entry 0 still drawn highlighted"
python3 "$xwd_tool" png "$work/shot.xwd" "$output/kes_menu_moved.png"

# 3. A held arrow key moves once.
m=$(mark)
xdotool keydown Down
sleep 1
xdotool keyup Down
wait_line "highlight 3 cursor 0 sound 1" 1
sleep 0.3
[ "$(lines_after "$m" | grep -c '^highlight' || true)" -eq 1 ] || fail "a held arrow moved more than once"

# 4. Enter and left Ctrl activate the highlighted entry with the select sound.
xdotool key Return
wait_line "activate 3" 1
wait_line "sound resources/sounds/brkvey_select.wav" 1
xdotool key Control_L
wait_line "activate 3" 2
wait_line "sound resources/sounds/brkvey_select.wav" 2

# 5. Escape reaches onBack once even when held.
xdotool keydown Escape
sleep 1
xdotool keyup Escape
wait_line back 1
sleep 0.3
[ "$(lines back)" -eq 1 ] || fail "a held Escape went back $(lines back) times"

# 6. The mouse: hovering highlights, a click activates.
xdotool mousemove --window "$win" "$(entry_x 5)" "$(entry_y 5)"
wait_line "highlight 5 cursor 0 sound 1" 1
wait_for "entry 5 drawn highlighted" highlighted 5
xdotool click 1
wait_line "activate 5" 1
python3 "$xwd_tool" png "$work/shot.xwd" "$output/kes_menu_hover.png"

# SDL turns a terminate signal into a quit event that only SDL's own loop
# reads, so the demo is ended for good.
kill -KILL "$pid"
wait "$pid" 2>/dev/null || true
pid=0
echo "menu screen in the window: all checks passed"
