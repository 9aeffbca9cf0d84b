#!/bin/bash
# The real program in a virtual X screen: the video options over a list of
# modes given through the environment (the virtual screen has one mode of its
# own) really resize the window, revert on time-out, keep a kept size and
# switch to full screen without touching the screen's mode; a key rebound in
# the key configuration then drives player 1 in game.
# Usage: settings_window_test.sh <brkvey> <folder for the screenshots>
set -u
BIN=$1
OUT=$2
DRIVER=$(cd "$(dirname "$0")/../.." && pwd)/support/window_driver.sh
mkdir -p "$OUT"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

DATA=$(mktemp -d)
mkdir -p "$DATA/brkvey"
printf '<?xml version="1.0" encoding="utf-8"?>\n<userDefaultRoot><doOnceAgain>true</doOnceAgain><fullScreen>false</fullScreen><resolutionWidth>1024</resolutionWidth><resolutionHeight>768</resolutionHeight></userDefaultRoot>\n' >"$DATA/brkvey/UserDefault.xml"
setting() { tr -d '\n' <"$DATA/brkvey/UserDefault.xml" | sed -n "s:.*<$1>\([^<]*\)</$1>.*:\1:p"; }

# One run of the program; $1 the environment, $2 the steps (a bash snippet
# that may call k, geom, shot, waitscene).
run() {
  xvfb-run -a -s "-screen 0 1920x1200x24" bash -c '
    ENVS=$1; STEPS=$2; DATA=$3; OUT=$4; BIN=$5; DRIVER=$6
    rm -f "$DATA/trace"
    env $ENVS SDL_AUDIODRIVER=dummy BRKVEY_SCENE_TRACE="$DATA/trace" XDG_DATA_HOME="$DATA" "$BIN" >"$DATA/out" 2>&1 &
    P=$!
    source "$DRIVER"
    # Up to 15 s for the scene to have been entered $2 times (default once).
    waitscene() { scene_reached "$DATA/trace" "$1" 150 "${2:-1}"; }
    k() { press "$1" 0.4; }
    geom() { timeout 3 xdotool getwindowgeometry "$WIN" | sed -n "s/.*Geometry: //p" >>"$DATA/geom"; }
    shot() { import -window root "$OUT/$1.png"; }
    waitscene "${FIRST}" || echo "no first scene" >>"$DATA/geom"
    WIN=$(window_id)
    focus_window
    sleep 0.5
    eval "$STEPS"
    timeout 3 xdotool getdisplaygeometry >"$DATA/display"
    stop_program $P
    exit 0' _ "$1" "$2" "$DATA" "$OUT" "$BIN" "$DRIVER"
}

# --- Video options -----------------------------------------------------------
rm -f "$DATA/geom"
FIRST=BKVVideoOptions run "BRKVEY_START_SCREEN=video BRKVEY_FAKE_MODES=640x480,800x600,1024x768,1280x720,1280x800,1600x900 FIRST=BKVVideoOptions" '
  geom
  # 1024 x 768 is row 1 (640 x 480 is under the minimum); down to 1280 x 720.
  k Down; k Return; waitscene BKVVideoOptions 2; sleep 0.5; geom; shot video_asked
  # No answer: after ten seconds the old size comes back.
  waitscene BKVVideoOptions 3; sleep 0.5; geom
  k Down; k Return; waitscene BKVVideoOptions 4; sleep 0.5; geom
  # "revert" is focused; left to "keep".
  k Left; k Return; sleep 0.3; geom
  # From the picked row down to full screen, on, and back applies it.
  k Down; k Down; k Down; k Return; k Escape; waitscene BKVSettings; sleep 0.8; geom; shot video_fullscreen'
mapfile -t G <"$DATA/geom"
[ "${G[0]:-}" = 1024x768 ] || fail "video: the window did not open at 1024x768 (${G[0]:-none})"
[ "${G[1]:-}" = 1280x720 ] || fail "video: the pick did not resize the window to 1280x720 (${G[1]:-none})"
[ "${G[2]:-}" = 1024x768 ] || fail "video: the time-out did not bring 1024x768 back (${G[2]:-none})"
[ "${G[3]:-}" = 1280x720 ] || fail "video: the second pick did not resize (${G[3]:-none})"
[ "${G[4]:-}" = 1280x720 ] || fail "video: keep changed the size (${G[4]:-none})"
[ "${G[5]:-}" = 1920x1200 ] || fail "video: full screen does not cover the screen (${G[5]:-none})"
[ "$(cat "$DATA/display")" = "1920 1200" ] || fail "video: the screen's mode changed ($(cat "$DATA/display"))"
[ "$(setting resolutionWidth)" = 1280 ] || fail "video: keep did not store the width ($(setting resolutionWidth))"
[ "$(setting resolutionHeight)" = 720 ] || fail "video: keep did not store the height ($(setting resolutionHeight))"
[ "$(setting fullScreen)" = true ] || fail "video: full screen was not stored"
grep -q "scene BKVSettings" "$DATA/trace" || fail "video: back did not lead to the settings"

# --- A key rebound drives player 1 in game ----------------------------------
printf '<?xml version="1.0" encoding="utf-8"?>\n<userDefaultRoot><doOnceAgain>true</doOnceAgain><fullScreen>false</fullScreen><resolutionWidth>1024</resolutionWidth><resolutionHeight>768</resolutionHeight></userDefaultRoot>\n' >"$DATA/brkvey/UserDefault.xml"
FIRST=BKVKeyPlayerSettings run "BRKVEY_START_SCREEN=keys FIRST=BKVKeyPlayerSettings" '
  # Player 1, then right from the first row to fire, capture G, and save.
  k Return; waitscene BKVKeyConfiguration; sleep 0.5
  k Right; k Return; k g; shot keys_rebound
  k Escape; k Left; k Return; waitscene BKVKeyPlayerSettings 2'
[ "$(setting p1_btn_a_keyboard)" = 71 ] || fail "keys: fire was not stored as G ($(setting p1_btn_a_keyboard))"
FIRST=BKVEmuScene run "BRKVEY_START_STAGE=1 BRKVEY_INPUT_TRACE=$DATA/keys FIRST=BKVEmuScene" '
  sleep 1; timeout 3 xdotool keydown g; sleep 0.3; timeout 3 xdotool keyup g; sleep 0.3'
word=$(awk '$1 == "key" && $2 == 71 && $3 == "down" {print $4; exit}' "$DATA/keys" 2>/dev/null)
if [ -z "$word" ]; then
  fail "keys: G never reached the game layer"
elif [ $((word & 0x100)) -eq 0 ]; then
  fail "keys: G did not set player 1's fire bit (word $word)"
fi

rm -rf "$DATA"
[ "$failures" -eq 0 ] && echo "all settings window checks passed"
exit "$failures"
