#!/bin/bash
# The real program in a virtual X screen on the default data: a stage starts
# from its prepared file, the picture, background and frame land where the
# aspect mode puts them, keys reach the input words and Escape held pauses
# once. Usage: ingame_window_test.sh <brkvey> <folder for the screenshots>
set -u
BIN=$1
OUT=$2
RES=$(dirname "$BIN")/resources
SUPPORT=$(cd "$(dirname "$0")/../.." && pwd)/support
source "$SUPPORT/picture_checks.sh"
mkdir -p "$OUT"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# One run: window size, aspect mode. Writes $OUT/<w>x<h>_mode<m>.png.
run_case() {
  local W=$1 H=$2 MODE=$3
  local name="${W}x${H}_mode${MODE}"
  local data
  data=$(mktemp -d)
  mkdir -p "$data/brkvey"
  printf '<?xml version="1.0" encoding="utf-8"?>\n<userDefaultRoot><doOnceAgain>true</doOnceAgain><aspectRatioState>%s</aspectRatioState><volume>5</volume></userDefaultRoot>\n' "$MODE" >"$data/brkvey/UserDefault.xml"
  xvfb-run -a -s "-screen 0 ${W}x${H}x24" bash -c '
    BIN=$1; DATA=$2; SHOT=$3; KEYS=$4; DRIVER=$5
    SDL_AUDIODRIVER=dummy BRKVEY_START_STAGE=1 BRKVEY_SCENE_TRACE="$DATA/trace" BRKVEY_INPUT_TRACE="$DATA/keys" \
      XDG_DATA_HOME="$DATA" "$BIN" >"$DATA/out" 2>&1 &
    P=$!
    source "$DRIVER"
    # Up to 20 s for the in-game scene and its window, which takes the focus.
    scene_reached "$DATA/trace" BKVEmuScene 200
    focus_window
    sleep 0.5
    import -window root "$SHOT"
    if [ "$KEYS" = yes ]; then
      timeout 3 xdotool key Up
      timeout 3 xdotool keydown Escape; sleep 0.6; timeout 3 xdotool keyup Escape
      sleep 0.3
      import -window root "${SHOT%.png}_paused.png"
      # The pause menu: down to the volume, two steps up; down to quit, whose
      # confirmation opens on "no": confirming that keeps the game; then yes.
      k() { press "$1" 0.3; }
      k Down; k Down; k Down; k Return; k Return
      k Down; k Return; k Return
      cp "$DATA/trace" "$DATA/trace_after_no"
      k Return; k Left; k Return
      sleep 1
    fi
    stop_program $P
    exit 0' _ "$BIN" "$data" "$OUT/$name.png" "$4" "$SUPPORT/window_driver.sh"
  if ! grep -q "scene BKVEmuScene" "$data/trace" 2>/dev/null; then
    fail "$name: the in-game scene never ran"; cat "$data/out"; return
  fi
  local shot="$OUT/$name.png"
  [ -f "$shot" ] || { fail "$name: no screenshot"; return; }
  local centre
  centre=$(pixel "$shot" $((W / 2)) $((H / 2)))
  if [ "$MODE" = 2 ]; then
    for p in "2 2" "$((W - 3)) 2" "2 $((H - 3))" "$((W - 3)) $((H - 3))"; do
      near "$(pixel "$shot" $p)" "$centre" || fail "$name: corner $p is not the picture"
    done
  else
    # Background over the whole window, the frame stretched over the rectangle of mode 1.
    local rx ry rw rh
    check_mode1_surround "$shot" "$W" "$H" "$RES" "$name"
    near "$(pixel "$shot" $((rx + 13)) $((ry + rh / 3)))" "$centre" || fail "$name: the picture starts 12 pixels inside the frame"
    near "$(pixel "$shot" $((rx + 11)) $((ry + rh / 3)))" "$centre" && fail "$name: the frame band is not 12 pixels wide"
  fi
  if [ "$4" = yes ]; then
    grep -q "^key 38 down 1 0 " "$data/keys" || fail "$name: Up did not set player 1's Up bit"; 
    grep -q "^key 38 up 0 0 " "$data/keys" || fail "$name: Up released did not clear it"
    local pauses
    pauses=$(grep "^key 27 down" "$data/keys" | awk '{print $NF}' | sort -u | tr '\n' ' ')
    [ "$pauses" = "1 " ] || fail "$name: Escape held asked for a pause more than once or never ($pauses)"
    near "$(pixel "${shot%.png}_paused.png" $((W / 2)) $((H / 2)))" "$centre" && fail "$name: no menu over the paused game"
    # The main menu: the built screen, or its stand-in.
    grep -qE "StandInScreen|BKVMainMenu" "$data/trace_after_no" && fail "$name: \"no\" was not the focused answer"
    grep -qE "StandInScreen|BKVMainMenu" "$data/trace" || fail "$name: \"yes\" did not leave for the main menu"
    grep -q "<volume>7</volume>" "$data/brkvey/UserDefault.xml" || fail "$name: two volume steps from 5 did not store 7"
  fi
  rm -rf "$data"
}

run_case 1024 768 1 yes
run_case 1024 768 2 no
run_case 1280 720 1 no
run_case 1280 720 2 no

[ "$failures" -eq 0 ] && echo "all window checks passed"
exit "$failures"
