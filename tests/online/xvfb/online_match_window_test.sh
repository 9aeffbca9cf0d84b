#!/bin/bash
# Two copies of the real program play an online match through one hub, each
# on its own virtual X screen (focus loss pauses a game, so two windows on one
# screen would pause each other), with its own writable folder and user,
# driven by xdotool; the hub drops 10% of the unreliable packets it relays.
# A creates a public arcade lobby; B finds "ALICE'S PARTY" in the browser and
# joins; A starts; both pass player select (B cannot take A's character and
# picks another) into the game; A pauses and B waits until A resumes; both
# run past frame 600 with equal board-state hashes at the same frames; A
# quits to the main menu and B, told the other player left, reaches it
# through its disconnect button. A third program, C, sees the waiting party
# in its browser and no longer sees it once the match has started. Then A
# opens a second party, B starts again with "+connect_<id>" on its command
# line straight into it, and is killed there: A's party shows the seat empty.
# The steps of each player are in online_player.sh.
# Usage: online_match_window_test.sh <brkvey> <brkvey-hub> <folder for the screenshots>
set -u
BIN=$1
HUB=$2
OUT=$3
HERE=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$OUT"
rm -f "$OUT"/online_*
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

WORK=$(mktemp -d)
HUBPID=
trap 'kill $HUBPID 2>/dev/null; rm -rf "$WORK"' EXIT
SOCK=$WORK/hub.sock
mkdir -p "$WORK/hub"
declare -A TOKEN
TOKEN[A]=$("$HUB" --data "$WORK/hub" add-user 1001 alice) || { echo "no hub"; exit 1; }
TOKEN[B]=$("$HUB" --data "$WORK/hub" add-user 1002 bob) || exit 1
TOKEN[C]=$("$HUB" --data "$WORK/hub" add-user 1003 carol) || exit 1
declare -A USER=([A]=1001 [B]=1002 [C]=1003)
# Not quiet: the test reads the id of A's second lobby from the hub's log.
"$HUB" --data "$WORK/hub" --socket "$SOCK" --loss 0.1 --seed 7 2>"$WORK/hub.log" &
HUBPID=$!
for _ in $(seq 50); do [ -S "$SOCK" ] && break; sleep 0.1; done

pids=()
for N in A B C; do
  mkdir -p "$WORK/$N/brkvey"
  printf 'hub=unix:%s\nuser=%s\ntoken=%s\n' "$SOCK" "${USER[$N]}" "${TOKEN[$N]}" >"$WORK/$N/profile.txt"
  # No reset of the screen when its last client goes: B starts a second program on it.
  xvfb-run -a -s "-screen 0 1024x768x24 -noreset" \
    bash "$HERE/online_player.sh" "$N" "$BIN" "$WORK/$N" "$OUT" "$WORK" "$WORK/hub.log" &
  pids+=($!)
done
wait "${pids[@]}"

[ -s "$WORK/failures" ] && while read -r line; do fail "${line#FAIL: }"; done <"$WORK/failures"
cp "$WORK/hub.log" "$OUT/online_hub_log.txt"

# The scenes each program went through, transitions left out.
scenes() { sed -n 's/^scene \(.*\)$/\1/p' "$1" 2>/dev/null | grep -v "^CCTransition" | tr '\n' ' '; }
expect_scenes() {  # label, trace, expected ending
  local seen
  seen=$(scenes "$2")
  case " $seen" in
    *" $3 ") ;;
    *) fail "$1: scenes were \"$seen\", expected \"... $3\"" ;;
  esac
}
for N in A B C; do
  cp "$WORK/$N/out" "$OUT/online_${N}_log.txt" 2>/dev/null
  cp "$WORK/$N/hashes" "$OUT/online_${N}_hashes.txt" 2>/dev/null
  echo "--- $N: scene trace"
  scenes "$WORK/$N/trace"
  echo
done
match="BKVMainMenu BKVMultiplayerSelect BKVMultiplayerLobby"
expect_scenes A "$WORK/A/trace" "$match BKVSelectMode BKVMultiplayerParty BKVPlayerSelect BKVEmuScene \
$match BKVSelectMode BKVMultiplayerParty"
expect_scenes B "$WORK/B/trace" "$match BKVMultiplayerParty BKVPlayerSelect BKVEmuScene BKVMainMenu"
expect_scenes "B (+connect)" "$WORK/B/trace_connect" "BKVMultiplayerParty"
expect_scenes C "$WORK/C/trace" "$match"

# The board-state hashes: one session each (A first player, B second), the
# same hash at every frame both logged, frames 0 to 600 among them.
[ "$(grep '^session' "$WORK/A/hashes" 2>/dev/null)" = "session 1" ] || fail "A's hash log: not one session as player 1"
[ "$(grep '^session' "$WORK/B/hashes" 2>/dev/null)" = "session 2" ] || fail "B's hash log: not one session as player 2"
common=$(join <(awk '$1 == "frame" { print $2, $3 }' "$WORK/A/hashes" 2>/dev/null | sort) \
              <(awk '$1 == "frame" { print $2, $3 }' "$WORK/B/hashes" 2>/dev/null | sort))
differing=$(awk '$2 != $3' <<<"$common" | head -3)
[ -z "$differing" ] || fail "board-state hashes differ at frame(s): $(echo "$differing" | cut -d' ' -f1 | tr '\n' ' ')"
for f in 0 300 600; do
  grep -q "^$f " <<<"$common" || fail "frame $f is not in both hash logs"
done
echo "frames hashed on both machines: $(grep -c . <<<"$common"), the last $(sort -n <<<"$common" | tail -1 | cut -d' ' -f1)"

[ "$failures" -eq 0 ] && echo "online match window test passed"
exit $((failures > 0))
