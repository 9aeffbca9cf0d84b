#!/usr/bin/env bash
# Installs what the project needs, builds it and runs the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)"
echo "Nothing to run yet: the board and its tools are being built."
