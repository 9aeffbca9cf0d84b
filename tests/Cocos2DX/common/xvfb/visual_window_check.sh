#!/usr/bin/env bash
# Runs the visual check window at three sizes under Xvfb, clicks its menu with xdotool
# and checks what it read back from its own pixels.
#   visual_window_check.sh <program> <program folder> <output folder>
set -euo pipefail
prog=$1
bindir=$2
out=$3
if [ -z "${VISUAL_CHECK_IN_XVFB:-}" ]; then
  export VISUAL_CHECK_IN_XVFB=1
  exec xvfb-run -a -s "-screen 0 1920x1200x24" bash "$0" "$@"
fi

fail() {
  echo "FAIL: $*" >&2
  [ -f "$results" ] && cat "$results" >&2
  exit 1
}

# Waits until the results hold a line matching the pattern (the program runs on).
wait_for() {
  local pattern=$1
  for _ in $(seq 1 300); do
    if grep -qE "$pattern" "$results" 2>/dev/null; then return 0; fi
    kill -0 "$pid" 2>/dev/null || { grep -qE "$pattern" "$results" 2>/dev/null && return 0; fail "the program ended before '$pattern'"; }
    sleep 0.1
  done
  fail "no '$pattern' in the results"
}

field() { grep -E "^$1 " "$results" | head -1 | cut -d' ' -f"$2"; }

for case in 1280x800:_16_10 1920x1080:_16_9 1024x768:_4_3; do
  size=${case%%:*}
  suffix=${case##*:}
  w=${size%x*}
  h=${size#*x}
  dir=$out/$size
  rm -rf "$dir"
  mkdir -p "$dir/data"
  results=$dir/results.txt
  (cd "$bindir" && XDG_DATA_HOME="$dir/data" exec "$prog" "$w" "$h" "$dir") &
  pid=$!
  wait_for '^ready '
  wid=$(xdotool search --sync --name '^visual-check$' | head -1)
  [ -n "$wid" ] || fail "no window"
  read -r ix iy lx ly <<<"$(grep -E '^ready ' "$results" | head -1 | cut -d' ' -f2-)"

  xdotool mousemove --window "$wid" "$ix" "$iy" click 1
  wait_for '^image-activated'
  xdotool mousemove --window "$wid" "$lx" "$ly" mousedown 1
  wait_for '^label-zoomed '
  xdotool mouseup 1
  wait_for '^label-activated'
  wait "$pid" || fail "the program failed"

  [ "$(field background 2)" = "$suffix" ] || fail "$size: background $(field background 2), wanted $suffix"
  [ "$(field label-ink 2)" -ge 50 ] || fail "$size: too little label ink"
  [ "$(field panel-ink 2)" -le 5 ] || fail "$size: ink beside the label"
  [ "$(field cjk-ink 2)" -ge 50 ] || fail "$size: too little ink in the wide face"
  [ "$(field cjk-ink 4)" = 1 ] || fail "$size: the wide face looks like the fallback's boxes"
  [ "$(field label-zoomed 2)" = "1.20" ] || fail "$size: the label item zoomed to $(field label-zoomed 2)"
  echo "$size: $(tr '\n' ' ' <"$results")"
done
echo "screenshots in $out/*/screen.png"
