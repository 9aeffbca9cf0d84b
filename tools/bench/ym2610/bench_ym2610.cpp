// One frame of sound generation with every channel of the chip busy: four FM
// channels with LFO, feedback and pan, three SSG tones with noise and the
// envelope, six ADPCM-A channels and ADPCM-B on repeat.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "Emulator/tavril/board/RomSet.h"
#include "Emulator/tavril/board/EventTimers.h"
#include "Emulator/tavril/ym2610/ym2610.h"

// The chip alone: an interrupt output that nobody listens to and a sample ROM
// of our own.
RomSet tavril_roms = {};
void ym2610_irq_handler(int) {}

namespace {

constexpr int kFrame = 44100 / 59;

void reg(int address, uint8_t value) {
  const int bank = (address & 0x100) ? 2 : 0;
  ym2610_write(bank, uint8_t(address));
  ym2610_write(bank + 1, value);
}

std::vector<uint8_t> &sample_rom() {
  static std::vector<uint8_t> rom = [] {
    std::vector<uint8_t> r(1 << 20);
    uint32_t x = 12345;
    for (uint8_t &b : r) {
      x = x * 1103515245u + 12345u;
      b = uint8_t(x >> 16);
    }
    return r;
  }();
  return rom;
}

void everything_busy() {
  std::vector<uint8_t> &rom = sample_rom();
  tavril_roms.adpcm = RomRegion{rom.data(), nullptr, int32_t(rom.size())};
  tavril_roms.adpcmB = tavril_roms.adpcm;
  ym2610_init(44100);
  reg(0x22, 0x0C);
  const int channels[4] = {0x01, 0x02, 0x101, 0x102};
  for (int k = 0; k < 4; ++k) {
    const int c = channels[k];
    for (int op = 0; op < 4; ++op) {
      const int o = c + op * 4;
      reg(0x30 + o, uint8_t(0x11 + op));
      reg(0x40 + o, uint8_t(op == 3 ? 0 : 20));
      reg(0x50 + o, 0x5F);
      reg(0x60 + o, 0x80);
      reg(0x70 + o, 0x00);
      reg(0x80 + o, 0x0F);
    }
    reg(0xB0 + c, uint8_t(0x38 | (k + 2)));
    reg(0xB4 + c, 0xF3);
    reg(0xA4 + c, uint8_t(0x20 + k));
    reg(0xA0 + c, uint8_t(0x40 + 16 * k));
  }
  reg(0x28, 0xF1);
  reg(0x28, 0xF2);
  reg(0x28, 0xF5);
  reg(0x28, 0xF6);
  for (int c = 0; c < 3; ++c) {
    reg(0x00 + 2 * c, uint8_t(0x80 + 40 * c));
    reg(0x01 + 2 * c, 0x01);
  }
  reg(0x06, 0x05);
  reg(0x07, 0x30);  // three tones, noise on A and B
  reg(0x08, 0x0F);
  reg(0x09, 0x0C);
  reg(0x0A, 0x10);
  reg(0x0B, 0x40);
  reg(0x0D, 0x0E);
  reg(0x101, 0x3F);
  for (int c = 0; c < 6; ++c) {
    reg(0x108 + c, 0xDF);
    reg(0x110 + c, uint8_t(c * 0x10));
    reg(0x118 + c, 0);
    reg(0x120 + c, 0xFF);  // long samples: they keep playing through the run
    reg(0x128 + c, 0x0F);
  }
  reg(0x11, 0xC0);
  reg(0x14, 0xFF);
  reg(0x15, 0x0F);
  reg(0x19, 0x00);
  reg(0x1A, 0x40);
  reg(0x1B, 0xFF);
  reg(0x10, 0x90);
}

void BM_SoundFrameEverythingBusy(benchmark::State &state) {
  tavril_timers_advance();
  everything_busy();
  std::vector<int16_t> out(2 * kFrame);
  int frames = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (++frames % 400 == 0) {
      // Key the sample players again so they never run out.
      reg(0x100, 0x3F);
      reg(0x28, 0xF1);
    }
    ym2610_generate(kFrame, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kFrame);
  state.SetLabel("747 stereo frames per iteration");
  // One iteration is one emulated frame (16.896 ms) of sound.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.counters["x_real_time"] = seconds > 0 ? double(state.iterations()) * 0.016896 / seconds : 0;
}
BENCHMARK(BM_SoundFrameEverythingBusy)->Unit(benchmark::kMicrosecond);

void BM_SoundFrameSilent(benchmark::State &state) {
  ym2610_init(44100);
  std::vector<int16_t> out(2 * kFrame);
  for (auto _ : state) {
    ym2610_generate(kFrame, out.data());
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_SoundFrameSilent)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
