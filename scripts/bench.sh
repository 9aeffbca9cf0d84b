#!/usr/bin/env bash
# Builds the Release tree and runs every benchmark, printing the figures.
# Speeds are multiples of real time (x_real_time; one emulated frame is
# 16.896 ms; the 68000's x_12MHz), the CPUs' also in emulated MHz, and the
# rollback budget (share_of_frame) as a share of one frame.
#
#   bash scripts/bench.sh [build-dir] [extra benchmark arguments...]
#
# Without extra arguments each benchmark runs five times and reports the mean,
# median and spread: on a shared machine single runs differ by up to 2x.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
shift || true

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
benches=(bench_machine m68k_bench bench_z80 bench_ym2610 bench_board)
known="$(ninja -C "$build" -t targets all 2>/dev/null)"
targets=()
for b in "${benches[@]}"; do
  if grep -q "^$b:" <<< "$known"; then targets+=("$b"); fi
done
ninja -C "$build" "${targets[@]}" > /dev/null

if [ $# -eq 0 ]; then
  set -- --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
fi

for b in "${targets[@]}"; do
  exe="$(find "$build/tools/bench" -type f -name "$b" -perm -u+x | head -n 1)"
  echo "== $b"
  "$exe" --benchmark_counters_tabular=false "$@" 2>&1 | grep -v "^\*\*\*WARNING\*\*\* Library was built as DEBUG"
done
