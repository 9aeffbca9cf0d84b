#!/usr/bin/env bash
# Installs what the project needs, builds it and runs every test.
#   build/        Release build: all tests
#   build-asan/   AddressSanitizer + UndefinedBehaviorSanitizer: tests labelled "asan"
#   build-tsan/   ThreadSanitizer: tests labelled "tsan"
#   build-fuzz/   clang with libFuzzer: bounded fuzz runs, tests labelled "fuzz"
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=${TAVRIL_JOBS:-$(nproc)}  # TAVRIL_JOBS: fewer on a shared machine
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy}

configure() {  # dir, extra cmake arguments...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DTAVRIL_WERROR=ON "$@" >/dev/null
}

configure build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"

configure build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRIL_SANITIZE=address,undefined
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan -L asan -j "$jobs" --output-on-failure

configure build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRIL_SANITIZE=thread
cmake --build build-tsan -j "$jobs"
TSAN_OPTIONS=halt_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --test-dir build-tsan -L tsan -j "$jobs" --output-on-failure

configure build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 \
  -DCMAKE_CXX_COMPILER=clang++-14 -DTAVRIL_FUZZ=ON -DTAVRIL_WERROR=OFF
cmake --build build-fuzz -j "$jobs" --target fuzzers
# A sanitizer report ends the fuzz run (the targets are built not to recover)
# and fails its test; the options say so again for a run from elsewhere.
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-fuzz -L fuzz -j "$jobs" --output-on-failure

# Last, so its summary closes the run.
ctest --test-dir build -j "$jobs" --output-on-failure
