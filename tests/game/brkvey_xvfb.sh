#!/bin/bash
# The program in a virtual display: first start in full screen, a stored window
# size, the first scene's colour, Alt+Enter, a close request and a second start.
# Run inside xvfb-run with a 1920x1080 screen:
#   brkvey_xvfb.sh BRKVEY X_CLOSE_WINDOW XWD_TOOL OUTPUT_FOLDER
set -euo pipefail

brkvey=$1
close_window=$2
xwd_tool=$3
output=$4
mkdir -p "$output"

work=$(mktemp -d)
trap 'if [ "$pid" -gt 0 ]; then kill "$pid" 2>/dev/null || true; fi; rm -rf "$work"' EXIT
pid=0
export XDG_DATA_HOME=$work/data
settings=$XDG_DATA_HOME/brkvey/UserDefault.xml
export BRKVEY_SCENE_TRACE=$work/trace
export SDL_AUDIODRIVER=dummy

fail() {
  echo "FAIL: $*" >&2
  for f in "$work"/out.*; do echo "--- $f" >&2; cat "$f" >&2 || true; done
  exit 1
}

# wait_for (up to 10 s, then fail) and the other steps.
source "$(dirname "$0")/../support/window_driver.sh"

runs=0
start() {
  runs=$((runs + 1))
  BRKVEY_STAND_IN_FIRST_SCENE=1 "$brkvey" >"$work/out.$runs" 2>&1 &
  pid=$!
  wait_for "the window appears (run $runs)" xdotool search --name '^Brakka Vey$'
  win=$(xdotool search --name '^Brakka Vey$' | head -1)
}

geometry() { xwininfo -id "$win" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w "x" h}'; }
has_geometry() { [ "$(geometry)" = "$1" ]; }
setting() { sed -n "s:.*<$1>\(.*\)</$1>.*:\1:p" "$settings"; }

program_ended() { ! kill -0 "$pid" 2>/dev/null; }

stop() {
  "$close_window" "$win"
  local status=0
  wait_for "the program ends after the close request (run $runs)" program_ended
  wait "$pid" || status=$?
  pid=0
  [ "$status" -eq 0 ] || fail "the program ended with $status after the close request (run $runs)"
}

# 1. The first start covers the screen and stores "fullScreen" true.
start
wait_for "the first start covers the screen" has_geometry 1920x1080
wait_for "the settings are written" test -s "$settings"
[ "$(setting fullScreen)" = true ] || fail "first run: fullScreen is '$(setting fullScreen)'"
[ "$(setting doOnceAgain)" = true ] || fail "first run: doOnceAgain is '$(setting doOnceAgain)'"
stop
grep -q '^scene ' "$work/trace" || fail "no scene in the scene trace"

# 2. A stored window size: the window, its title and its first scene's colour.
cat >"$settings" <<XML
<?xml version="1.0" encoding="utf-8"?>
<userDefaultRoot>
    <doOnceAgain>true</doOnceAgain>
    <fullScreen>false</fullScreen>
    <resolutionHeight>768</resolutionHeight>
    <resolutionWidth>1024</resolutionWidth>
</userDefaultRoot>
XML
start
wait_for "a 1024x768 window" has_geometry 1024x768
xprop -id "$win" WM_NAME | grep -q '"Brakka Vey"' || fail "the title is $(xprop -id "$win" WM_NAME)"
colour_is() {
  xwd -id "$win" -silent >"$work/shot.xwd" && [ "$("$xwd_tool" pixel "$work/shot.xwd" "$2" "$3")" = "$1" ]
}
wait_for "the first scene draws its colour" colour_is 2060a0 512 384
colour_is 2060a0 5 5 || fail "the corner is $("$xwd_tool" pixel "$work/shot.xwd" 5 5)"
"$xwd_tool" png "$work/shot.xwd" "$output/brkvey_window.png"

# 3. Alt+Enter toggles full screen once per press.
xdotool windowfocus --sync "$win"
xdotool key --clearmodifiers alt+Return
wait_for "Alt+Enter enters full screen" has_geometry 1920x1080
sleep 0.5
has_geometry 1920x1080 || fail "one Alt+Enter toggled more than once: $(geometry)"
xdotool key --clearmodifiers alt+Return
wait_for "Alt+Enter leaves full screen" has_geometry 1024x768
xdotool key --clearmodifiers alt+Return
wait_for "Alt+Enter enters full screen again" has_geometry 1920x1080

# 4. Closing the window ends the loop with exit 0 and writes the settings.
stop
[ "$(setting fullScreen)" = true ] || fail "the Alt+Enter choice was not stored: '$(setting fullScreen)'"

# 5. A second start keeps the stored resolution.
sed -i 's:<fullScreen>true</fullScreen>:<fullScreen>false</fullScreen>:' "$settings"
start
wait_for "the second start keeps 1024x768" has_geometry 1024x768
stop
[ "$(setting resolutionWidth)" = 1024 ] || fail "resolutionWidth became $(setting resolutionWidth)"
[ "$(setting resolutionHeight)" = 768 ] || fail "resolutionHeight became $(setting resolutionHeight)"
echo "brkvey under Xvfb: all checks passed"
