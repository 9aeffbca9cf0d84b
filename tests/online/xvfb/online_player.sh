#!/bin/bash
# One player's part of the online match window test, run inside its own
# virtual X screen (xvfb-run) by online_match_window_test.sh.
# Usage: online_player.sh <role A|B|C> <brkvey> <its folder> <shots folder> <shared work folder> <hub log>
# Roles: A hosts, B joins from the browser and later from "+connect_<id>" on
# its command line, C only watches the lobby browser. The roles meet through
# marker files in the work folder; a failed check appends a line to
# <work>/failures.
set -u
NAME=$1 BIN=$2 DATA=$3 OUT=$4 WORK=$5 HUBLOG=$6
source "$(dirname "$0")/../../support/window_driver.sh"

fail() { echo "FAIL: $NAME: $*" | tee -a "$WORK/failures"; }
mark() { touch "$WORK/$1"; }
# Waits for a marker, at most $2 tenths of a second.
await() {
  for _ in $(seq "${2:-300}"); do
    [ -f "$WORK/$1" ] && return 0
    [ -f "$WORK/abort" ] && return 1
    sleep 0.1
  done
  fail "no $1 within $(( ${2:-300} / 10 )) s"
  return 1
}

T=$DATA/trace
P=
start_program() {  # [arguments]; the scene trace goes to $T
  SDL_AUDIODRIVER=dummy BRKVEY_SCENE_TRACE="$T" BRKVEY_STATE_HASH_LOG="$DATA/hashes" XDG_DATA_HOME="$DATA" \
    BRKVEY_PROFILE="$DATA/profile.txt" "$BIN" "$@" >>"$DATA/out" 2>&1 &
  P=$!
}

shot() { import -window root "$OUT/online_${NAME}_$1.png"; }
# The colour of a pixel of a screenshot, as six hex digits.
colour() { convert "$OUT/online_${NAME}_$1.png" -format "%[hex:p{$2,$3}]" info:; }
# White pixels inside the first row of the lobby browser: the row's texts
# (the empty row's picture holds none).
first_row_text() {
  convert "$OUT/online_${NAME}_$1.png" -crop 650x18+190+210 -colorspace gray -threshold 90% \
    -format "%[fx:int(mean*w*h+0.5)]" info:
}
# Waits until the scene has been entered $3 times (default once), at most $2 tenths of a second.
waitfor() {
  scene_reached "$T" "$1" "$2" "${3:-1}" && return 0
  fail "no scene $1 (entered ${3:-1} time(s))"
  return 1
}
key() { press "$1"; }
click() { timeout 3 xdotool mousemove "$1" "$2"; sleep 0.2; timeout 3 xdotool click 1; sleep 0.3; }
# The last frame the state-hash log holds (-1 when none).
last_frame() { awk '$1 == "frame" { f = $2 } END { print (f == "" ? -1 : f) }' "$DATA/hashes" 2>/dev/null || echo -1; }
# Main menu -> multiplayer select -> lobby browser.
to_browser() {
  key Down; key Return; waitfor BKVMultiplayerSelect 50 "$1" && sleep 0.8
  key Down; key Return; waitfor BKVMultiplayerLobby 50 "$1" && sleep 0.8
}
finish() {
  mark "${NAME}_done"
  for r in A B C; do [ -f "$WORK/abort" ] || await "${r}_done" 600 >/dev/null; done
  [ -n "$P" ] && stop_program "$P"
  exit 0
}
# A step failed that the rest depends on: every role stops.
abort() {
  mark abort
  finish
}

start_program
waitfor TapToStart 200 || abort
focus_window
sleep 0.8
key Return
waitfor BKVMainMenu 50 && sleep 0.8
to_browser 1
shot 1_browser_empty

case $NAME in
C)
  # The host's party shows in the browser while it waits; once its match has
  # started it is hidden.
  await A_in_party && sleep 1
  click 512 548; sleep 2; shot 2_listed   # refresh (design (512, 220))
  [ "$(first_row_text 2_listed)" -gt 40 ] || fail "the waiting party is not listed"
  [ "$(first_row_text 1_browser_empty)" -le 5 ] || fail "the empty browser shows a row text"
  mark C_saw_party
  await A_played 600 && await B_played 600 && sleep 1
  click 512 548; sleep 2; shot 3_started_hidden
  [ "$(first_row_text 3_started_hidden)" -le 5 ] || fail "the started lobby is still listed"
  finish
  ;;
A)
  key Return; waitfor BKVSelectMode 50 && sleep 0.8     # create a party
  key Return; waitfor BKVMultiplayerParty 50 && sleep 1  # arcade mode
  shot 2_party
  mark A_in_party
  await B_in_party && sleep 2
  shot 3_two_members
  click 512 604   # start (design (512, 164))
  ;;
B)
  await C_saw_party && sleep 0.5
  # Refresh, then the first row twice: select, join. The browser's own
  # refresh every 15 s drops a selection, so a click that only selected
  # again is followed by another.
  click 512 548; sleep 2; shot 2_listed
  [ "$(first_row_text 2_listed)" -gt 40 ] || fail "the host's party is not listed"
  click 512 220; sleep 0.5
  for _ in 1 2 3; do
    click 512 220
    scene_reached "$T" BKVMultiplayerParty 50 && break
  done
  waitfor BKVMultiplayerParty 50 && sleep 1
  shot 3_party
  mark B_in_party
  ;;
esac

# Player select: A takes the character under its cursor (the first); B
# tries that one by pointer and by key, which skips over it, and takes the
# last one.
waitfor BKVPlayerSelect 200 || abort
sleep 1.5
shot 4_playerselect
if [ "$NAME" = A ]; then
  key Return; sleep 0.5
  mark A_picked
else
  await A_picked && sleep 1.5
  own=$(colour 4_playerselect 341 125)     # its cursor, over the second character
  partner=$(colour 4_playerselect 100 125) # the partner's, over the first
  click 120 388; sleep 0.8                  # the partner's face
  key Left; sleep 1
  shot 5_refused
  [ "$(colour 5_refused 100 125)" = "$partner" ] || fail "the partner's cursor left the first character"
  [ "$(colour 5_refused 865 125)" = "$own" ] || fail "the cursor did not skip the partner's character for the last"
  [ "$(colour 5_refused 341 125)" != "$own" ] || fail "the cursor did not move"
  key Return
fi

waitfor BKVEmuScene 300 || abort
sleep 2.5
shot 6_game
mark "${NAME}_played"
await A_played && await B_played
if [ "$NAME" = A ]; then
  # Pause (Escape held), then resume with Escape again.
  timeout 3 xdotool keydown Escape; sleep 0.6; timeout 3 xdotool keyup Escape; sleep 1.5
  shot 7_paused
  mark A_paused
  await B_saw_wait
  key Escape; sleep 1.5
  mark A_resumed
  await B_saw_resume
else
  await A_paused && sleep 1
  shot 7_wait_popup
  popup=$(colour 7_wait_popup 200 500)
  [ "$(colour 6_game 200 500)" != "$popup" ] || fail "no wait popup while the partner pauses"
  mark B_saw_wait
  await A_resumed && sleep 1
  shot 8_resumed
  [ "$(colour 8_resumed 200 500)" != "$popup" ] || fail "the wait popup stayed after the partner resumed"
  mark B_saw_resume
fi

# Both play on until their state-hash logs hold frame 600.
for _ in $(seq 600); do [ "$(last_frame)" -ge 600 ] && break; sleep 0.1; done
[ "$(last_frame)" -ge 600 ] || fail "the state-hash log stops at frame $(last_frame)"
mark "${NAME}_600"
await A_600 600 && await B_600 600

if [ "$NAME" = A ]; then
  # Quit to the main menu: pause, quit, yes.
  timeout 3 xdotool keydown Escape; sleep 0.6; timeout 3 xdotool keyup Escape; sleep 0.8
  key Up; key Return; sleep 0.4; key Left; key Return
  waitfor BKVMainMenu 100 2 && sleep 1
  shot 9_mainmenu
  mark A_quit
else
  await A_quit && sleep 3
  shot 9_peer_lost
  [ "$(colour 9_peer_lost 200 500)" = "$popup" ] || fail "no popup when the partner left"
  # Its disconnect button, then yes.
  key Return; sleep 0.5; key Left; key Return
  waitfor BKVMainMenu 100 2 && sleep 1
  shot 10_mainmenu
fi

# A second party: B arrives through "+connect_<id>" on a new program's command
# line, and is killed there; A sees the member leave.
if [ "$NAME" = A ]; then
  to_browser 2
  key Return; waitfor BKVSelectMode 50 2 && sleep 0.8
  key Return; waitfor BKVMultiplayerParty 50 2 && sleep 1
  shot 11_second_party
  alone=$(colour 11_second_party 300 420)
  mark A_in_party2
  await B_in_party2 && sleep 2
  shot 12_invited_member
  [ "$(colour 12_invited_member 300 420)" != "$alone" ] || fail "the invited guest did not arrive"
  grep -c '^scene ' "$T" >"$WORK/A_scenes"
  mark A_saw_guest
  await B_killed
  left=no
  for _ in $(seq 20); do
    sleep 0.5
    shot 13_member_left
    [ "$(colour 13_member_left 300 420)" = "$alone" ] && left=yes && break
  done
  [ $left = yes ] || fail "the party still shows the killed guest"
  [ "$(grep -c '^scene ' "$T")" = "$(cat "$WORK/A_scenes")" ] || fail "the party was left when the guest died"
else
  stop_program "$P"
  await A_in_party2
  lobby=$(sed -n 's/^brkvey-hub: user 1001 opened lobby \([0-9]*\)$/\1/p' "$HUBLOG" | tail -1)
  [ -n "$lobby" ] || fail "no lobby id in the hub's log"
  T=$DATA/trace_connect
  start_program "+connect_$lobby"
  if waitfor BKVMultiplayerParty 300; then
    sleep 1
    shot 11_connect_party
    grep -q "^scene BKVMainMenu$" "$T" && fail "the invited start went through the main menu"
    mark B_in_party2
    await A_saw_guest
    kill -9 "$P"
    P=
    mark B_killed
  fi
fi
finish
