#!/usr/bin/env bash
# Installs what the project needs, builds it and runs the board on the demo
# ROM set without a window: pictures of chosen frames go to out/demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)"
out="$PWD/out/demo"
mkdir -p "$out"
# 120 frames; the player holds the joystick right over frames 61-100 and down
# over 81-100, with button A (faster score) over 61-120.
./build/tools/board/tavril-run --resources build/demo --frames 120 \
  --input 61-100:right --input 81-100:down --input 61-120:a \
  --shot 60 --shot 120 --out "$out" --wav "$out/demo.wav"
echo "Pictures of the demo ROM set's frames 60 and 120 (and its sound) are in $out"
