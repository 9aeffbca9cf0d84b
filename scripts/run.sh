#!/usr/bin/env bash
# Installs what the project needs, builds the program and starts it in its
# window. On a machine without a display it says so and runs the program in a
# virtual display instead, leaving a screenshot in build/screenshots/.
#
#   bash scripts/run.sh          the program, brkvey
#   bash scripts/run.sh board    the emulated board alone on the demo ROM set,
#                                pictures of chosen frames in out/demo/
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null

if [ "${1:-}" = board ]; then
  cmake --build build -j "${JOBS:-$(nproc)}" --target tavril-run demo_romset
  out="$PWD/out/demo"
  mkdir -p "$out"
  # 120 frames; the player holds the joystick right over frames 61-100 and down
  # over 81-100, with button A (faster score) over 61-120.
  ./build/tools/board/tavril-run --resources build/demo --frames 120 \
    --input 61-100:right --input 81-100:down --input 61-120:a \
    --shot 60 --shot 120 --out "$out" --wav "$out/demo.wav"
  echo "Pictures of the demo ROM set's frames 60 and 120 (and its sound) are in $out"
  exit 0
fi

cmake --build build -j "${JOBS:-$(nproc)}"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/bin/brkvey
fi

echo "There is no display here: running brkvey in a virtual display (Xvfb) for a few seconds instead."
shots="$PWD/build/screenshots"
mkdir -p "$shots"
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  set -eu
  ./build/bin/brkvey & pid=$!
  for _ in $(seq 100); do
    win=$(xdotool search --name "^Brakka Vey$" 2>/dev/null | head -1) && [ -n "$win" ] && break
    sleep 0.1
  done
  sleep 3
  xwd -root -silent > "$1/brkvey_run.xwd"
  python3 scripts/xwd_tool.py png "$1/brkvey_run.xwd" "$1/brkvey_run.png"
  rm -f "$1/brkvey_run.xwd"
  ./build/tests/game/x_close_window "$win"
  wait "$pid"
' run "$shots"
echo "brkvey ran and closed; what it showed is in $shots/brkvey_run.png"
