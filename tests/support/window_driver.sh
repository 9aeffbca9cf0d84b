# Steps for driving the program in a virtual X screen with xdotool; sourced by
# the window tests that walk through its screens.

# Whether the scene trace $1 names the scene $2 at least $4 times (default
# once) within $3 tenths of a second.
scene_reached() {
  local trace=$1 scene=$2 tenths=$3 n=${4:-1} c
  for _ in $(seq "$tenths"); do
    c=$(grep -c "^scene $scene\$" "$trace" 2>/dev/null)
    [ "${c:-0}" -ge "$n" ] && return 0
    sleep 0.1
  done
  return 1
}

# A key, then a pause (default 0.2 s) for the program to take it.
press() {
  timeout 3 xdotool key "$1"
  sleep "${2:-0.2}"
}

# Gives the screen's window the focus (no window manager runs; every call is bounded).
focus_window() {
  local win
  win=$(window_id)
  [ -n "$win" ] && timeout 3 xdotool windowfocus "$win" 2>/dev/null
}

# The window's id (empty when there is none).
window_id() {
  timeout 3 xdotool search --limit 1 --name . 2>/dev/null | head -1
}

# Asks the program $1 to end, gives it 10 s, then kills it.
stop_program() {
  kill "$1" 2>/dev/null
  timeout 10 tail --pid="$1" -f /dev/null
  kill -9 "$1" 2>/dev/null
}

# Waits (up to 10 s) until a command succeeds; otherwise the script's own
# fail, with $1 saying what did not happen.
wait_for() {
  local what=$1
  shift
  for _ in $(seq 100); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  fail "$what"
}
