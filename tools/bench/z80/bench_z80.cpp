// Speed of the Z80 core alone on an instruction mix, in slices of 256 cycles
// (one scan line of the board), reported as emulated cycles per second and as
// a multiple of real time (a 4 MHz chip).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Emulator/tavril/board/MemoryMap.h"
#include "Emulator/tavril/board/RomSet.h"
#include "Emulator/tavril/z80/z80.h"

// The core alone: a sound chip that takes every write and answers 0, and the
// board's latches.
RomSet tavril_roms = {};
BusState tavril_bus = {};
int64_t g_chipWrites = 0;
uint8_t ym2610_write(int, uint8_t) {
  ++g_chipWrites;
  return 0;
}
uint8_t ym2610_read(int) { return 0; }

namespace {

std::vector<uint8_t> &program() {
  static std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> b(0x10000, 0);
    FILE *f = std::fopen(Z80_BENCH_PROGRAM, "rb");
    if (!f) {
      std::fprintf(stderr, "cannot open %s\n", Z80_BENCH_PROGRAM);
      std::exit(1);
    }
    const size_t n = std::fread(b.data(), 1, b.size(), f);
    std::fclose(f);
    if (n == 0) std::exit(1);
    return b;
  }();
  return bytes;
}

void BM_Z80InstructionMix(benchmark::State &state) {
  std::vector<uint8_t> &rom = program();
  tavril_roms.gameZ80 = RomRegion{rom.data(), reinterpret_cast<uint16_t *>(rom.data()), int32_t(rom.size())};
  z80_machine_reset();
  g_chipWrites = 0;
  int64_t cycles = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (int line = 0; line < 264; ++line) cycles += z80_execute(256);  // one frame
  }
  benchmark::DoNotOptimize(z80_state.DE);
  // The program writes the chip twice per table step: proof that it ran.
  state.counters["chip_writes_per_frame"] = benchmark::Counter(double(g_chipWrites), benchmark::Counter::kAvgIterations);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double rate = seconds > 0 ? double(cycles) / seconds : 0;
  state.counters["emulated_MHz"] = rate / 1e6;
  state.counters["x_real_time"] = rate / 4e6;
}
BENCHMARK(BM_Z80InstructionMix)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
