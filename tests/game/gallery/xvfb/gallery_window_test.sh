#!/bin/bash
# The gallery, the illustration viewer and the leaderboard in the real program
# under a virtual X screen, each opened straight away, with screenshots left
# for a person to look at. The leaderboard signs in to a hub of its own with
# seeded boards. Usage: gallery_window_test.sh <brkvey> <brkvey-hub> <folder>
set -u
BIN=$1
HUB=$2
OUT=$3
DRIVER=$(cd "$(dirname "$0")/../../.." && pwd)/support/window_driver.sh
mkdir -p "$OUT"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
colours() { convert "$1" -format "%k" info: 2>/dev/null || echo 0; }

# One screen: its name, the settings file's extra keys, what to do once it
# shows (a shell snippet run inside the virtual screen), and the environment.
shoot() {
  local SCREEN=$1 KEYS=$2 ACTION=$3 CLASS=$4
  shift 4
  local data
  data=$(mktemp -d)
  mkdir -p "$data/brkvey"
  printf '<?xml version="1.0" encoding="utf-8"?>\n<userDefaultRoot><doOnceAgain>true</doOnceAgain><isFirstLaunch>false</isFirstLaunch>%s</userDefaultRoot>\n' "$KEYS" >"$data/brkvey/UserDefault.xml"
  # Achievements 0, 1, 2, 3, 6, 8 and 9: the first page and illustrations 29-30.
  printf '\x4f\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00' >"$data/brkvey/achievements"
  env "$@" xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    BIN=$1; DATA=$2; SHOT=$3; SCREEN=$4; ACTION=$5; CLASS=$6; DRIVER=$7
    SDL_AUDIODRIVER=dummy BRKVEY_START_SCREEN="$SCREEN" BRKVEY_SCENE_TRACE="$DATA/trace" \
      XDG_DATA_HOME="$DATA" "$BIN" >"$DATA/out" 2>&1 &
    P=$!
    source "$DRIVER"
    scene_reached "$DATA/trace" "$CLASS" 200
    focus_window
    sleep 1.5
    eval "$ACTION"
    sleep 0.8
    import -window root "$SHOT"
    stop_program $P
    exit 0' _ "$BIN" "$data" "$OUT/$SCREEN.png" "$SCREEN" "$ACTION" "$CLASS" "$DRIVER"
  if ! grep -q "scene $CLASS" "$data/trace" 2>/dev/null; then
    fail "$SCREEN: $CLASS never ran"
    cat "$data/out"
  elif [ ! -f "$OUT/$SCREEN.png" ]; then
    fail "$SCREEN: no screenshot"
  elif [ "$(colours "$OUT/$SCREEN.png")" -lt 16 ]; then
    fail "$SCREEN: the screenshot is nearly blank"
  fi
  cp "$data/trace" "$OUT/$SCREEN.trace" 2>/dev/null
  rm -rf "$data"
}

shoot gallery "<tag>1</tag>" "timeout 3 xdotool key Right" BKVGallery
# A click on the picture shows the overlay with the arrows and back.
shoot viewer "<tag>4</tag><nextPage>0</nextPage>" \
  "timeout 3 xdotool mousemove 512 384 click 1; sleep 0.5" BKVillustrationFullScreen

# The leaderboard against a hub of its own: ten players on the medium board,
# the one signed in fourth, and one friend.
hubdata=$(mktemp -d)
token=$("$HUB" --data "$hubdata" add-user 1001 Ada)
for i in $(seq 2 10); do "$HUB" --data "$hubdata" add-user $((1000 + i)) "Player $i" >/dev/null; done
"$HUB" --data "$hubdata" add-friend 1001 1005 >/dev/null
if command -v sqlite3 >/dev/null; then
  for i in $(seq 1 10); do
    score=$((100000 - i * 7000)); [ "$i" = 1 ] && score=$((100000 - 4 * 7000 + 1))
    echo "INSERT INTO scores(board, user, score, seq) VALUES('leaderboard_2', $((1000 + i)), $score, $i);"
  done | sqlite3 "$hubdata/hub.sqlite"
else
  echo "sqlite3 not installed: the boards stay empty"
fi
"$HUB" --data "$hubdata" --socket "$hubdata/hub.sock" --quiet >"$hubdata/log" 2>&1 &
HUBPID=$!
for i in $(seq 50); do [ -S "$hubdata/hub.sock" ] && break; sleep 0.1; done
printf 'hub=unix:%s\nuser=1001\ntoken=%s\n' "$hubdata/hub.sock" "$token" >"$hubdata/profile"
shoot leaderboard "<difficulty>2</difficulty>" "sleep 1" BKVLeaderboard BRKVEY_PROFILE="$hubdata/profile"
kill $HUBPID 2>/dev/null; wait $HUBPID 2>/dev/null
rm -rf "$hubdata"

[ "$failures" -eq 0 ] && echo "all window checks passed; screenshots in $OUT"
exit "$failures"
