#!/bin/bash
# Two copies of the real program meet through one hub, each on its own
# virtual X screen (focus loss pauses a game, so two windows on one screen
# would pause each other), with its own writable folder and user, driven by
# xdotool: A creates a public arcade lobby, B finds "A'S PARTY" in the
# browser and joins, A starts, both pass player select (B first tries the
# character A took) into the game; A pauses and B waits until A resumes; A
# quits to the main menu and B, told the other player left, reaches it through
# its disconnect button. The hub drops 10% of the unreliable packets it relays.
# Usage: online_match_window_test.sh <brkvey> <brkvey-hub> <folder for the screenshots>
set -u
BIN=$1
HUB=$2
OUT=$3
mkdir -p "$OUT"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

WORK=$(mktemp -d)
trap 'kill $HUBPID 2>/dev/null; rm -rf "$WORK"' EXIT
SOCK=$WORK/hub.sock
mkdir -p "$WORK/hub"
TA=$("$HUB" --data "$WORK/hub" add-user 1001 alice) || { echo "no hub"; exit 1; }
TB=$("$HUB" --data "$WORK/hub" add-user 1002 bob) || exit 1
"$HUB" --data "$WORK/hub" --socket "$SOCK" --loss 0.1 --seed 7 --quiet &
HUBPID=$!
for i in $(seq 50); do [ -S "$SOCK" ] && break; sleep 0.1; done

# One player's program. $1: A or B, $2: user id, $3: token.
player() {
  local NAME=$1 ID=$2 TOKEN=$3 DATA=$WORK/$1
  mkdir -p "$DATA/brkvey"
  printf 'hub=unix:%s\nuser=%s\ntoken=%s\n' "$SOCK" "$ID" "$TOKEN" >"$DATA/profile.txt"
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    BIN=$1; DATA=$2; OUT=$3; NAME=$4; WORK=$5
    T=$DATA/trace
    SDL_AUDIODRIVER=dummy BRKVEY_SCENE_TRACE="$T" XDG_DATA_HOME="$DATA" BRKVEY_PROFILE="$DATA/profile.txt" \
      "$BIN" >"$DATA/out" 2>&1 &
    P=$!
    shot() { import -window root "$OUT/online_${NAME}_$1.png"; }
    waitfor() {
      local n=${3:-1} c
      for i in $(seq "$2"); do
        c=$(grep -c "^scene $1\$" "$T" 2>/dev/null)
        [ "${c:-0}" -ge "$n" ] && return 0
        sleep 0.1
      done
      return 1
    }
    key() { timeout 3 xdotool key "$1"; sleep 0.2; }
    click() { timeout 3 xdotool mousemove "$1" "$2"; sleep 0.2; timeout 3 xdotool click 1; sleep 0.3; }
    focus() { WIN=$(timeout 3 xdotool search --limit 1 --name . 2>/dev/null | head -1); [ -n "$WIN" ] && timeout 3 xdotool windowfocus "$WIN" 2>/dev/null; }
    waitfor TapToStart 200 || { echo "$NAME: no tap-to-start"; kill -9 $P; exit 0; }
    focus; sleep 0.8
    key Return; waitfor BKVMainMenu 50; sleep 0.8
    key Down; key Return; waitfor BKVMultiplayerSelect 50; sleep 0.8; shot 1_multiplayer
    key Down; key Return; waitfor BKVMultiplayerLobby 50; sleep 0.8; shot 2_browser
    if [ "$NAME" = A ]; then
      key Return; waitfor BKVSelectMode 50; sleep 0.8
      key Return; waitfor BKVMultiplayerParty 50; sleep 1; shot 3_party
      touch "$WORK/A_in_party"
      # The guest arrives; then start (the start label, design (512, 164)).
      for i in $(seq 300); do [ -f "$WORK/B_in_party" ] && break; sleep 0.1; done
      sleep 2; shot 4_two_members
      click 512 604
    else
      for i in $(seq 300); do [ -f "$WORK/A_in_party" ] && break; sleep 0.1; done
      sleep 1
      # Refresh (design (512, 220): screen y 548), then the first row (design (512, 548): screen
      # y 220) twice: select, join.
      click 512 548; sleep 2; shot 3_browser_listed
      click 512 220; sleep 0.5; click 512 220
      waitfor BKVMultiplayerParty 100; sleep 1; shot 4_party
      touch "$WORK/B_in_party"
    fi
    waitfor BKVPlayerSelect 200; sleep 1.5; shot 5_playerselect
    # A takes the character under its cursor; B tries the same one, is
    # refused, and takes the next.
    if [ "$NAME" = A ]; then
      key Return; sleep 0.5; touch "$WORK/A_picked"
    else
      for i in $(seq 100); do [ -f "$WORK/A_picked" ] && break; sleep 0.1; done
      sleep 1.5
      # Onto the character A took (refused: the cursor stays), then its own.
      key Left; sleep 1; shot 6_refused
      key Return
    fi
    if waitfor BKVEmuScene 300; then
      sleep 2.5; shot 7_game
      touch "$WORK/${NAME}_played"
      for i in $(seq 200); do [ -f "$WORK/A_played" ] && [ -f "$WORK/B_played" ] && break; sleep 0.1; done
      if [ "$NAME" = A ]; then
        # Pause (Escape held), then resume with Escape again.
        timeout 3 xdotool keydown Escape; sleep 0.6; timeout 3 xdotool keyup Escape; sleep 1.5; shot 8_paused
        touch "$WORK/A_paused"
        for i in $(seq 100); do [ -f "$WORK/B_saw_wait" ] && break; sleep 0.1; done
        key Escape; sleep 1.5; touch "$WORK/A_resumed"
        for i in $(seq 100); do [ -f "$WORK/B_saw_resume" ] && break; sleep 0.1; done
        # Quit to the main menu: pause, quit, yes.
        timeout 3 xdotool keydown Escape; sleep 0.6; timeout 3 xdotool keyup Escape; sleep 0.8
        key Up; key Return; sleep 0.4; key Left; key Return
        waitfor BKVMainMenu 100 2; sleep 1; shot 9_mainmenu
        touch "$WORK/A_quit"
      else
        for i in $(seq 100); do [ -f "$WORK/A_paused" ] && break; sleep 0.1; done
        sleep 1; shot 8_wait_popup; touch "$WORK/B_saw_wait"
        for i in $(seq 100); do [ -f "$WORK/A_resumed" ] && break; sleep 0.1; done
        sleep 1; shot 8b_resumed; touch "$WORK/B_saw_resume"
        for i in $(seq 150); do [ -f "$WORK/A_quit" ] && break; sleep 0.1; done
        sleep 3; shot 9_peer_lost
        # Its disconnect button, then yes.
        key Return; sleep 0.5; key Left; key Return
        waitfor BKVMainMenu 100 2; sleep 1; shot 10_mainmenu
      fi
    fi
    touch "$WORK/${NAME}_done"
    for i in $(seq 300); do [ -f "$WORK/A_done" ] && [ -f "$WORK/B_done" ] && break; sleep 0.1; done
    sleep 1
    kill $P; for i in $(seq 50); do kill -0 $P 2>/dev/null || break; sleep 0.1; done
    kill -9 $P 2>/dev/null
    exit 0' _ "$BIN" "$DATA" "$OUT" "$NAME" "$WORK"
}

player A 1001 "$TA" &
PA=$!
player B 1002 "$TB" &
PB=$!
wait $PA $PB

for N in A B; do
  cp "$WORK/$N/out" "$OUT/online_${N}_log.txt" 2>/dev/null
  echo "--- $N: scene trace"
  cat "$WORK/$N/trace" 2>/dev/null
  seen=$(sed -n 's/^scene \(.*\)$/\1/p' "$WORK/$N/trace" 2>/dev/null | grep -v "^CCTransition" | tr '\n' ' ')
  case $N in
    A) want="BKVMainMenu BKVMultiplayerSelect BKVMultiplayerLobby BKVSelectMode BKVMultiplayerParty BKVPlayerSelect BKVEmuScene BKVMainMenu" ;;
    B) want="BKVMainMenu BKVMultiplayerSelect BKVMultiplayerLobby BKVMultiplayerParty BKVPlayerSelect BKVEmuScene BKVMainMenu" ;;
  esac
  case " $seen" in
    *" $want ") ;;
    *) fail "$N: scenes were \"$seen\", expected \"... $want ...\"" ;;
  esac
done
[ "$failures" -eq 0 ] && echo "online match window test passed"
exit $((failures > 0))
