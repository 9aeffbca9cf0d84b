#!/bin/bash
# The real program in a virtual X screen from an empty writable folder, on its
# default data, driven by keys through the menu flow into a game and back:
# splash, tap-to-start, main menu, select mode, number of players, player
# select, the game, its pause menu and quit, then the program's own quit.
# Screenshots of every screen, in English and in Japanese, are written for a
# person to look at. Usage: flow_window_test.sh <brkvey> <folder for the screenshots>
set -u
BIN=$1
OUT=$2
RES=$(dirname "$BIN")/resources
DRIVER=$(cd "$(dirname "$0")/../.." && pwd)/support/window_driver.sh
mkdir -p "$OUT"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

source "$(dirname "$DRIVER")/picture_checks.sh"
setting() { sed -n "s:.*<$2>\([^<]*\)</$2>.*:\1:p" "$1" | head -1; }

W=1024
H=768

# One run. $1: label (en, jp, two, gameover); $2: "one" or "two" players, or
# "gameover" (one player, played until the ROM set's game over); $3: the
# settings file to start from ("" for none); $4: the first byte of a seeded
# "missionunlock" record ("" for none).
run_flow() {
  local LABEL=$1 PLAYERS=$2 SEED=$3 UNLOCK=$4
  local data
  data=$(mktemp -d)
  mkdir -p "$data/brkvey"
  [ -n "$SEED" ] && printf '%s\n' "$SEED" >"$data/brkvey/UserDefault.xml"
  if [ -n "$UNLOCK" ]; then
    { printf "\\x$UNLOCK"; head -c 15 /dev/zero; } >"$data/brkvey/missionunlock"
  fi
  xvfb-run -a -s "-screen 0 ${W}x${H}x24" bash -c '
    BIN=$1; DATA=$2; OUT=$3; LABEL=$4; PLAYERS=$5; DRIVER=$6
    T=$DATA/trace
    SDL_AUDIODRIVER=dummy BRKVEY_SCENE_TRACE="$T" XDG_DATA_HOME="$DATA" "$BIN" >"$DATA/out" 2>&1 &
    P=$!
    shot() { import -window root "$OUT/${LABEL}_$1.png"; }
    source "$DRIVER"
    waitfor() { scene_reached "$T" "$1" "$2" "${3:-1}"; }
    key() { press "$1" 0.15; }
    waitfor SplashScreen 200 || { echo "no splash"; kill -9 $P; exit 0; }
    date +%s.%N >"$DATA/splash_at"
    sleep 1.5; shot 1_splash
    waitfor TapToStart 150 && date +%s.%N >"$DATA/tts_at"
    focus_window; sleep 0.8; shot 2_taptostart
    key Return; waitfor BKVMainMenu 50; sleep 0.8; shot 3_mainmenu
    key Return; waitfor BKVSelectMode 50; sleep 0.8; shot 4_selectmode
    if [ "$PLAYERS" = two ]; then
      # Mission mode, the second mission, two players; each confirms with
      # their own key (left Control for player 1, V for player 2).
      key Right; key Return; waitfor BKVMissionSelect 50; sleep 0.8; shot 4b_missionselect
      key Right; key Return; waitfor BKVSelectNbPlayers 50; sleep 0.8; shot 5_nbplayers
      key Right; key Return; waitfor BKVPlayerSelect 50; sleep 0.8; shot 6_playerselect
      key Control_L; sleep 0.3; key v
    else
      key Return; waitfor BKVSelectNbPlayers 50; sleep 0.5; shot 5_nbplayers
      key Return; waitfor BKVPlayerSelect 50; sleep 0.8; shot 6_playerselect
      key Return
    fi
    sleep 0.7; shot 6b_doors
    waitfor BKVEmuScene 100; sleep 2.5; shot 7_game
    if [ "$PLAYERS" = gameover ]; then
      # The ROM set plays on until its game over, which leads back to the main menu.
      waitfor BKVMainMenu 600 2; sleep 0.8; shot 10_mainmenu_after_game_over
    else
      timeout 3 xdotool keydown Escape; sleep 0.6; timeout 3 xdotool keyup Escape; sleep 0.6; shot 8_pause
      key Up; key Return; sleep 0.4; shot 9_quitpopup
      key Left; key Return
      waitfor BKVMainMenu 80 2; sleep 0.8; shot 10_mainmenu_again
    fi
    key Escape; sleep 0.4; shot 11_quit_popup
    key Left; key Return
    date +%s.%N >"$DATA/quit_at"
    for i in $(seq 100); do kill -0 $P 2>/dev/null || break; sleep 0.1; done
    if kill -0 $P 2>/dev/null; then echo "still running" >"$DATA/hung"; kill -9 $P; fi
    wait $P; echo $? >"$DATA/status"
    date +%s.%N >"$DATA/ended_at"
    exit 0' _ "$BIN" "$data" "$OUT" "$LABEL" "$PLAYERS" "$DRIVER"

  local T=$data/trace S=$data/brkvey/UserDefault.xml
  echo "--- $LABEL: scene trace"; cat "$T" 2>/dev/null
  local expected="SplashScreen TapToStart BKVMainMenu BKVSelectMode BKVSelectNbPlayers BKVPlayerSelect BKVEmuScene BKVMainMenu"
  [ "$PLAYERS" = two ] && expected="SplashScreen TapToStart BKVMainMenu BKVSelectMode BKVMissionSelect BKVSelectNbPlayers BKVPlayerSelect BKVEmuScene BKVMainMenu"
  local seen
  seen=$(sed -n 's/^scene \(.*\)$/\1/p' "$T" 2>/dev/null | grep -v "^CCTransition" | tr '\n' ' ' | sed 's/ $//')
  [ "$seen" = "$expected" ] || fail "$LABEL: scenes were \"$seen\", expected \"$expected\""
  if [ -f "$data/tts_at" ]; then
    local waited
    waited=$(awk -v a="$(cat "$data/tts_at")" -v b="$(cat "$data/splash_at")" 'BEGIN { printf "%.1f", a - b }')
    echo "$LABEL: tap-to-start after $waited s"
    awk -v w="$waited" 'BEGIN { exit !(w > 6.5 && w < 11) }' || fail "$LABEL: tap-to-start after $waited s, not about 8 s"
  fi
  grep -q "menu music started: resources/sounds/brkvey_menus.wav" "$data/out" || fail "$LABEL: the menu music never started"
  [ -f "$data/hung" ] && fail "$LABEL: the program did not end within 10 s of the quit"
  [ "$(cat "$data/status" 2>/dev/null)" = 0 ] || fail "$LABEL: exit status $(cat "$data/status" 2>/dev/null)"
  local took
  took=$(awk -v a="$(cat "$data/ended_at" 2>/dev/null || echo 0)" -v b="$(cat "$data/quit_at" 2>/dev/null || echo 0)" 'BEGIN { printf "%.1f", a - b }')
  awk -v t="$took" 'BEGIN { exit !(t < 5) }' || fail "$LABEL: the quit took $took s"

  # The game's picture inside the rectangle of aspect mode 1, with background and frame.
  local g=$OUT/${LABEL}_7_game.png
  if [ -f "$g" ]; then
    local rx ry rw rh
    check_mode1_surround "$g" "$W" "$H" "$RES" "$LABEL"
  else
    fail "$LABEL: no screenshot of the game"
  fi

  check_settings() {  # key=value ... ; "key>=n" for a counter
    local kv k v
    for kv in "$@"; do
      if [[ "$kv" == *">="* ]]; then
        k=${kv%%>=*} v=${kv#*>=}
        local n
        n=$(setting "$S" "$k")
        [ -n "$n" ] && [ "$n" -ge "$v" ] || fail "$LABEL: \"$k\" is \"$n\", expected at least $v"
      else
        k=${kv%%=*} v=${kv#*=}
        [ "$(setting "$S" "$k")" = "$v" ] || fail "$LABEL: \"$k\" is \"$(setting "$S" "$k")\", expected $v"
      fi
    done
  }
  if [ "$LABEL" = en ]; then
    [ -f "$S" ] || { fail "en: no settings file"; rm -rf "$data"; return; }
    check_settings isArcadeMode=true difficulty=2 credits=99 isHighScoreEnabled=true multiLocal=false \
      nb_simultaneous_players=1 volume=3 isFirstLaunch=true "ruskUsed>=1"
    for f in achievements highscores missionunlock; do
      [ -f "$data/brkvey/$f" ] || fail "en: no save file $f"
    done
  fi
  if [ "$PLAYERS" = gameover ]; then
    grep -q "CommonEmuScene::emuGameOver" "$data/out" || fail "gameover: no game over reached the in-game scene"
    local hs=$data/brkvey/highscores
    [ "$(stat -c %s "$hs" 2>/dev/null)" = 32 ] || fail "gameover: the high-score file holds $(stat -c %s "$hs" 2>/dev/null) bytes, not 32"
    [ -n "$(od -An -tx1 -v "$hs" 2>/dev/null | tr -d ' 0\n')" ] || fail "gameover: no score in the high-score file"
    check_settings isFirstLaunch=true isHighScoreEnabled=true
  fi
  if [ "$PLAYERS" = two ]; then
    check_settings isArcadeMode=false multiLocal=true isHighScoreEnabled=false nb_simultaneous_players=2 stage=1 \
      "ruskUsed>=1" "vaniUsed>=1"
  fi
  rm -rf "$data"
}

run_flow en one "" ""
run_flow jp one '<?xml version="1.0" encoding="utf-8"?>
<userDefaultRoot><doOnceAgain>true</doOnceAgain><language>3</language></userDefaultRoot>' ""
# Bit 3: missions 1 to 3 are open.
run_flow two two "" 08
run_flow gameover gameover "" ""

[ "$failures" -eq 0 ] && echo "all flow window checks passed"
exit "$failures"
