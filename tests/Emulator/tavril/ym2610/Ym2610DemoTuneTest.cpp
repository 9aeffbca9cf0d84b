#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Emulator/tavril/board/MemoryMap.h"
#include "Emulator/tavril/board/RomSet.h"
#include "Emulator/tavril/board/EventTimers.h"
#include "Emulator/tavril/ym2610/ym2610.h"
#include "Emulator/tavril/z80/z80.h"
#include "tests/Emulator/tavril/ym2610/tone_power.h"

// The demo set's sound program on the Z80 with the sound chip: the sound side
// of the board, run the way the frame runs it (per line 256 Z80 cycles and one
// timer step; a frame of samples at the end).
namespace {

constexpr int kRate = 44100;
constexpr int kFrameSamples = kRate / 59;

std::vector<uint8_t> read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class DemoTune : public ::testing::Test {
protected:
  void SetUp() override {
    const std::string dir = TAVRIL_BINARY_DIR "/demo/resources/game/";
    z80rom = read_file(dir + "brkvey_game_z80");
    adpcm = read_file(dir + "brkvey_adpcm");
    ASSERT_GE(z80rom.size(), 0xF800u) << "the demo set is built with the tests";
    ASSERT_FALSE(adpcm.empty());
    tavril_roms.adpcm = RomRegion{adpcm.data(), nullptr, int32_t(adpcm.size())};
    tavril_roms.adpcmB = tavril_roms.adpcm;
    if (!tavril_event_timers.initialised) tavril_timers_advance();
    tavril_timers_stop_all();
    ym2610_forget_timers();
    z80_set_rom(z80rom.data(), z80rom.size());
    z80_machine_reset();
    ym2610_init(kRate);
    tavril_bus = BusState{};
  }
  void TearDown() override { tavril_roms = RomSet{}; }

  void frame(std::vector<int16_t> *left) {
    for (int line = 0; line < 264; ++line) {
      z80_execute(256);
      tavril_timers_advance();
    }
    int16_t out[2 * kFrameSamples];
    ym2610_generate(kFrameSamples, out);
    if (left)
      for (int i = 0; i < kFrameSamples; ++i) left->push_back(out[2 * i]);
  }

  void command(uint8_t c) {
    tavril_bus.soundLatch = c;
    tavril_bus.soundPending = 1;
    z80_set_irq_line(Z80_NMI_LINE, 1);
    z80_state.nmi_state = 0;
    z80_execute(300);
  }

  std::vector<uint8_t> z80rom, adpcm;
};

TEST_F(DemoTune, SilentUntilTheCommandThenPlaysTheTune) {
  std::vector<int16_t> left;
  for (int f = 0; f < 30; ++f) frame(&left);
  for (int16_t s : left) ASSERT_EQ(s, 0) << "nothing sounds before the command";
  left.clear();

  command(0x01);
  for (int f = 0; f < 6 * 59; ++f) frame(&left);

  size_t t0 = 0;
  while (t0 < left.size() && std::abs(left[t0]) < 100) ++t0;
  ASSERT_LT(t0, size_t(kRate / 10)) << "the first step comes within a timer B period";

  // One step is two timer B periods: 2 x 256 x 288 us.
  const double stepSamples = 2 * 256 * 288e-6 * kRate;
  struct Note {
    int step;
    double freq;
  };
  const double semitone = std::pow(2.0, 1.0 / 12.0);
  for (const Note n : {Note{0, 440.0}, Note{1, 523.25}, Note{2, 659.26}, Note{6, 392.0}}) {
    const size_t from = t0 + size_t(n.step * stepSamples) + 800;
    const size_t len = size_t(stepSamples) - 1600;
    const double on = power_at(left, from, len, n.freq);
    const double off = power_at(left, from, len, n.freq / semitone);
    EXPECT_GT(on, 20 * off) << "melody step " << n.step << " at " << n.freq << " Hz";
  }
  // The bass under the first four steps: A at 110 Hz on the SSG.
  const size_t len = size_t(4 * stepSamples) - 1600;
  EXPECT_GT(power_at(left, t0 + 800, len, 110.0), 20 * power_at(left, t0 + 800, len, 110.0 / semitone));

  // Both drums played to their end; after the 32 steps the tune is over.
  EXPECT_EQ(ym2610_read(2) & 3, 3);
  const size_t end = t0 + size_t(33 * stepSamples) + kRate / 2;
  ASSERT_LT(end, left.size());
  int tail = 0;
  for (size_t i = end; i < left.size(); ++i) tail = std::max(tail, std::abs(int(left[i])));
  EXPECT_LT(tail, 64);
}

}  // namespace
