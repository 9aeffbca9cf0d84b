// The Z80 core alone, one emulated frame (264 lines of 256 cycles) per
// iteration: a busy instruction mix that never idles, and a program that
// waits for interrupts. The counter "realtime" is emulated time over host
// time (one frame is 16.896 ms).
#include <benchmark/benchmark.h>

#include <vector>

#include "Emulator/tavril/board/MemoryMap.h"
#include "Emulator/tavril/board/RomSet.h"
#include "Emulator/tavril/z80/z80.h"

// The Z80's surroundings: no ROM set, latches, and a sound chip that ignores
// everything.
RomSet tavril_roms = {};
BusState tavril_bus = {};
uint8_t ym2610_write(int, uint8_t) { return 0; }
uint8_t ym2610_read(int) { return 0; }

namespace {

constexpr double kFrameSeconds = 264 * 64e-6;

// A loop of everyday sound-driver work: table reads through IX, 8- and 16-bit
// arithmetic, bit tests, a short block copy, calls, pushes and chip writes.
const std::vector<uint8_t> kBusy = {
    0x31, 0x00, 0x00,        // LD SP,0
    0xDD, 0x21, 0x00, 0x10,  // loop: LD IX,0x1000
    0x06, 0x10,              // LD B,16
    0xDD, 0x7E, 0x00,        // inner: LD A,(IX+0)
    0xC6, 0x07,              // ADD A,7
    0xDD, 0x77, 0x01,        // LD (IX+1),A
    0xCB, 0x47,              // BIT 0,A
    0x28, 0x02,              // JR Z,+2
    0xD3, 0x04,              // OUT (4),A
    0xDD, 0x23,              // INC IX
    0xC5,                    // PUSH BC
    0x21, 0x00, 0x10,        // LD HL,0x1000
    0x09,                    // ADD HL,BC
    0xC1,                    // POP BC
    0x10, 0xE9,              // DJNZ inner
    0x21, 0x00, 0x10,        // LD HL,0x1000
    0x11, 0x00, 0x20,        // LD DE,0x2000
    0x01, 0x08, 0x00,        // LD BC,8
    0xED, 0xB0,              // LDIR
    0xCD, 0x40, 0x00,        // CALL sub
    0xC3, 0x03, 0x00,        // JP loop
};
const std::vector<uint8_t> kSub = {0x3C, 0xCB, 0x3F, 0xB7, 0xC9};  // INC A; SRL A; OR A; RET

// The idle shape of a sound program: EI, then a jump to itself.
const std::vector<uint8_t> kIdle = {0x31, 0x00, 0x00, 0xFB, 0x18, 0xFE};

void load(const std::vector<uint8_t> &main, const std::vector<uint8_t> *sub) {
  z80_machine_reset();
  for (size_t i = 0; i < main.size(); ++i) z80_image[i] = main[i];
  if (sub)
    for (size_t i = 0; i < sub->size(); ++i) z80_image[0x40 + i] = (*sub)[i];
}

void run_frames(benchmark::State &state) {
  int64_t cycles = 0;
  for (auto _ : state) {
    for (int line = 0; line < 264; ++line) cycles += z80_execute(256);
  }
  state.counters["MHz"] = benchmark::Counter(double(cycles) / 1e6, benchmark::Counter::kIsRate);
  state.counters["realtime"] =
      benchmark::Counter(double(state.iterations()) * kFrameSeconds, benchmark::Counter::kIsRate);
}

void BM_Z80BusyFrame(benchmark::State &state) {
  load(kBusy, &kSub);
  run_frames(state);
}
BENCHMARK(BM_Z80BusyFrame);

void BM_Z80IdleFrame(benchmark::State &state) {
  load(kIdle, nullptr);
  run_frames(state);
}
BENCHMARK(BM_Z80IdleFrame);

}  // namespace

BENCHMARK_MAIN();
