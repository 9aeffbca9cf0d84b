#include <ostream>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Emulator/tavril/board/EventTimers.h"
#include "Emulator/tavril/ym2610/ym2610.h"
#include "ym2610_test_util.h"

namespace {

constexpr int kRate = 44100;

// ---------------------------------------------------------------------------
// Register interface, status and timers
// ---------------------------------------------------------------------------

TEST(Ym2610Ports, StatusAfterResetAndLatchReads) {
  chip_start();
  EXPECT_EQ(ym2610_read(0), 0);
  EXPECT_EQ(ym2610_read(2), 0);
  EXPECT_EQ(ym2610_read(3), 0);
  ym2610_write(0, 0xFF);
  EXPECT_EQ(ym2610_read(1), 1);
  reg(0x01, 0xFF);  // SSG high period: only 4 bits are kept
  ym2610_write(0, 0x01);
  EXPECT_EQ(ym2610_read(1), 0x0F);
  ym2610_write(0, 0x20);
  EXPECT_EQ(ym2610_read(1), 0);
}

TEST(Ym2610Ports, DataThroughTheWrongPortPairIsIgnored) {
  chip_start();
  ym2610_write(2, 0x08);  // address B
  ym2610_write(1, 0x0F);  // data A: ignored, not even stored
  EXPECT_EQ(ym2610_register(0x08), 0);
  EXPECT_EQ(ym2610_register(0x108), 0);
  ym2610_write(0, 0x30);  // address A
  ym2610_write(3, 0x55);  // data B: ignored
  EXPECT_EQ(ym2610_register(0x130), 0);
  ym2610_write(7, 0x77);  // ports are taken modulo 4: data B, still ignored
  EXPECT_EQ(ym2610_register(0x130), 0);
}

// Advances the clock until the fake Z80 sees the n-th assertion; returns the
// number of advances, or -1.
int advances_until_irq(int asserts, int limit) {
  for (int i = 1; i <= limit; ++i) {
    tavril_timers_advance();
    if (fake_irq_asserts >= asserts) return i;
  }
  return -1;
}

TEST(Ym2610Timers, TimerAFlagAndInterrupt) {
  chip_start();
  reg(0x24, 0xFF);
  reg(0x25, 0x03);  // TA = 1023: 18 microseconds
  reg(0x27, 0x05);  // enable flag A, run A
  EXPECT_EQ(ym2610_read(0) & 1, 0);
  tavril_timers_advance();
  EXPECT_EQ(ym2610_read(0) & 1, 1);
  EXPECT_EQ(ym2610_irq_output(), 1);
  EXPECT_NE(z80_state.irq_state, 0);
  reg(0x27, 0x15);  // reset flag A, keep running
  EXPECT_EQ(ym2610_read(0) & 1, 0);
  EXPECT_EQ(ym2610_irq_output(), 0);
  EXPECT_EQ(z80_state.irq_state, 0);
  tavril_timers_advance();
  EXPECT_EQ(ym2610_read(0) & 1, 1) << "timer A keeps running after a flag reset";
}

struct PeriodCase {
  const char *name;
  int ta;       // -1: timer B
  int tb;
  int lines[3]; // advances at which the interrupt is raised, counted from the start
};

void PrintTo(const PeriodCase &c, std::ostream *os) { *os << c.name; }
class Ym2610TimerPeriods : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(Ym2610TimerPeriods, InterruptAtComputedLines) {
  const PeriodCase &c = GetParam();
  chip_start();
  if (c.ta >= 0) {
    reg(0x24, uint8_t(c.ta >> 2));
    reg(0x25, uint8_t(c.ta & 3));
    reg(0x27, 0x05);
  } else {
    reg(0x26, uint8_t(c.tb));
    reg(0x27, 0x0A);
  }
  const uint8_t reset = c.ta >= 0 ? 0x15 : 0x2A;
  int elapsed = 0;
  for (int k = 0; k < 3; ++k) {
    const int n = advances_until_irq(k + 1, 5000);
    ASSERT_GT(n, 0);
    elapsed += n;
    EXPECT_EQ(elapsed, c.lines[k]) << "interrupt " << k;
    reg(0x27, reset);  // acknowledge: the output falls, the timer runs on
  }
}

// Timer A: (1024 - TA) x 18 us; timer B: (256 - TB) x 288 us; each fires at
// the first 64 us line at or after its due time and restarts from there.
INSTANTIATE_TEST_SUITE_P(
    Periods, Ym2610TimerPeriods,
    ::testing::Values(PeriodCase{"A_1000", 24, 0, {282, 564, 846}},      // 18000 us = 281.25 lines
                      PeriodCase{"A_100", 924, 0, {29, 58, 87}},         // 1800 us = 28.1 lines
                      PeriodCase{"B_55", -1, 201, {248, 496, 744}},     // 15840 us = 247.5 lines
                      PeriodCase{"B_1", -1, 255, {5, 10, 15}}),          // 288 us = 4.5 lines
    [](const auto &info) { return std::string(info.param.name); });

TEST(Ym2610Timers, NewTaTakesEffectOnTheNextPeriod) {
  chip_start();
  reg(0x24, 6);  // TA = 24: 1000 ticks, 18 ms
  reg(0x27, 0x05);
  for (int i = 0; i < 100; ++i) tavril_timers_advance();
  reg(0x24, 231);  // TA = 924: 100 ticks, from the next period on
  EXPECT_EQ(advances_until_irq(1, 1000), 182);
  reg(0x27, 0x15);
  EXPECT_EQ(advances_until_irq(2, 1000), 29);
}

TEST(Ym2610Timers, StopAndRestartGivesAFullPeriod) {
  chip_start();
  reg(0x24, 231);  // 100 ticks = 28.1 lines
  reg(0x27, 0x05);
  for (int i = 0; i < 20; ++i) tavril_timers_advance();
  reg(0x27, 0x04);  // stop
  for (int i = 0; i < 50; ++i) tavril_timers_advance();
  EXPECT_EQ(fake_irq_asserts, 0);
  reg(0x27, 0x05);  // start again: a full period
  EXPECT_EQ(advances_until_irq(1, 1000), 29);
}

TEST(Ym2610Timers, DisabledFlagRaisesNothingButTimerRuns) {
  chip_start();
  reg(0x24, 0xFF);
  reg(0x25, 0x03);
  reg(0x27, 0x01);  // run A, flag not enabled
  for (int i = 0; i < 10; ++i) tavril_timers_advance();
  EXPECT_EQ(ym2610_read(0), 0);
  EXPECT_EQ(fake_irq_asserts, 0);
  reg(0x27, 0x05);
  tavril_timers_advance();
  EXPECT_EQ(ym2610_read(0) & 1, 1);
}

// ---------------------------------------------------------------------------
// FM
// ---------------------------------------------------------------------------

// Channel 2 (register channel index 1) as one sine: algorithm 7, operators 1-3
// silent, operator 4 with the given total level.
void fm_sine(int block, int fnum, int tl4, int sustainField = 0, int d1r = 0) {
  for (int op = 0; op < 4; ++op) {
    const int o = 0x31 + op * 4;
    reg(0x30 + (o - 0x30), 0x01);                        // mul 1
    reg(0x40 + (o - 0x30), op == 3 ? uint8_t(tl4) : 0x7F);
    reg(0x50 + (o - 0x30), 0x1F);                        // fastest attack
    reg(0x60 + (o - 0x30), uint8_t(d1r));
    reg(0x70 + (o - 0x30), 0x00);
    reg(0x80 + (o - 0x30), uint8_t((sustainField << 4) | 0x0F));
  }
  reg(0xB1, 0x07);
  reg(0xB5, 0xC0);
  reg(0xA5, uint8_t((block << 3) | (fnum >> 8)));
  reg(0xA1, uint8_t(fnum & 0xFF));
  reg(0x28, 0xF1);
}

TEST(Ym2610Fm, Block4Fnum1038IsA440) {
  chip_start();
  fm_sine(4, 1038, 0);
  const auto out = generate(kRate);
  const auto left = channel_of(out, 0), right = channel_of(out, 1);
  EXPECT_NEAR(measure_frequency(left, kRate), 440.0, 1.0);
  EXPECT_EQ(left, right);
  EXPECT_GT(peak(left), 6000);
}

TEST(Ym2610Fm, OctaveUpAndMulZeroHalves) {
  chip_start();
  fm_sine(5, 1038, 0);
  EXPECT_NEAR(measure_frequency(channel_of(generate(kRate), 0), kRate), 880.0, 2.0);
  chip_start();
  fm_sine(4, 1038, 0);
  reg(0x3D, 0x00);  // operator 4 mul field 0: half of mul 1
  EXPECT_NEAR(measure_frequency(channel_of(generate(kRate), 0), kRate), 220.0, 1.0);
}

TEST(Ym2610Fm, TotalLevelEightStepsHalvesTheAmplitude) {
  chip_start();
  fm_sine(4, 1038, 0);
  const int loud = peak(channel_of(generate(4000), 0), 1000);
  chip_start();
  fm_sine(4, 1038, 8);  // 8 x 8 = 64 attenuation units: 6 dB
  const int soft = peak(channel_of(generate(4000), 0), 1000);
  EXPECT_NEAR(double(loud) / soft, 2.0, 0.03);
}

TEST(Ym2610Fm, DecayStopsAtTheSustainLevel) {
  chip_start();
  fm_sine(4, 1038, 0, 2, 0x10);  // sustain level 64 units: 6 dB below the peak
  const auto left = channel_of(generate(kRate / 2), 0);
  const int early = peak(std::vector<int16_t>(left.begin(), left.begin() + 100));
  const int settled = peak(left, left.size() - 2000);
  EXPECT_NEAR(double(early) / settled, 2.0, 0.1);
}

TEST(Ym2610Fm, WritesBetweenCallsReachAHeldEnvelope) {
  // Sustain level 0 with both decay rates 0: the level holds at full volume
  // and no envelope tick moves it, so only a write can.
  chip_start();
  fm_sine(4, 1038, 0);
  const int loud = peak(channel_of(generate(4000), 0), 1000);
  EXPECT_GT(loud, 6000);
  reg(0x4D, 8);  // operator 4 total level 8: 6 dB down from the next call on
  const int soft = peak(channel_of(generate(4000), 0), 1000);
  EXPECT_NEAR(double(loud) / soft, 2.0, 0.03);
  reg(0x7D, 0x1F);  // operator 4 second decay rate 31: it fades out
  const auto fading = channel_of(generate(kRate / 2), 0);
  EXPECT_GT(peak(std::vector<int16_t>(fading.begin(), fading.begin() + 50)), soft / 2);
  EXPECT_EQ(peak(fading, fading.size() - 1000), 0);
}

TEST(Ym2610Fm, KeyOffReleasesToSilenceAndStopsTheChannel) {
  chip_start();
  fm_sine(4, 1038, 0);
  generate(2000);
  reg(0x28, 0x01);  // key off channel 2
  const auto left = channel_of(generate(kRate), 0);
  EXPECT_EQ(peak(left, left.size() - 1000), 0);
}

TEST(Ym2610Fm, KeyScaleWriteRecomputesTheAttackRate) {
  chip_start();
  // Key code 0 (block 0, F-number below 128): the key-scaling offset is 0 at
  // every key-scale setting. Attack rate 0 never moves the level...
  fm_sine(0, 100, 0);
  reg(0x5D, 0x00);
  reg(0x28, 0x01);
  reg(0x28, 0xF1);
  generate(10);
  // ...until a key-scale write that also sets the fastest attack.
  reg(0x5D, 0x5F);
  reg(0x28, 0x01);
  reg(0x28, 0xF1);
  EXPECT_GT(peak(channel_of(generate(4000), 0)), 1000);
}

TEST(Ym2610Fm, CsmKeysOnChannel3FromTimerA) {
  chip_start();
  for (int op = 0; op < 4; ++op) {
    const int o = 0x02 + op * 4;
    reg(0x30 + o, 0x01);
    reg(0x40 + o, op == 3 ? 0 : 0x7F);
    reg(0x50 + o, 0x1F);
    reg(0x80 + o, 0x0F);
  }
  reg(0xB2, 0x07);
  reg(0xB6, 0xC0);
  reg(0xA6, 0x24);
  reg(0xA2, 0x0E);
  EXPECT_EQ(peak(channel_of(generate(1000), 0)), 0);
  reg(0x24, 0xFF);
  reg(0x25, 0x03);
  reg(0x27, 0x81);  // CSM, run A
  tavril_timers_advance();
  EXPECT_GT(peak(channel_of(generate(2000), 0)), 1000);
}

TEST(Ym2610Fm, LoudChannelsClampAtTheSixteenBitRange) {
  chip_start();
  for (int c : {1, 2, 0x101, 0x102}) {
    for (int op = 0; op < 4; ++op) {
      const int o = c + op * 4;
      reg(0x30 + o, 0x01);
      reg(0x40 + o, 0);
      reg(0x50 + o, 0x1F);
      reg(0x80 + o, 0x0F);
    }
    reg(0xB0 + c, 0x07);
    reg(0xB4 + c, 0xC0);
    reg(0xA4 + c, 0x24);
    reg(0xA0 + c, 0x0E);
  }
  reg(0x28, 0xF1);
  reg(0x28, 0xF2);
  reg(0x28, 0xF5);
  reg(0x28, 0xF6);
  const auto left = channel_of(generate(2000), 0);
  int top = 0;
  for (int16_t s : left) top = std::max<int>(top, s);
  EXPECT_EQ(top, 32767);
}

// ---------------------------------------------------------------------------
// SSG
// ---------------------------------------------------------------------------

TEST(Ym2610Ssg, Period284IsA440) {
  chip_start();
  reg(0x00, 284 & 0xFF);
  reg(0x01, 284 >> 8);
  reg(0x07, 0x3E);  // tone A only
  reg(0x08, 0x0F);
  const auto left = channel_of(generate(kRate), 0);
  EXPECT_NEAR(measure_frequency(left, kRate), 440.0, 1.0);
}

TEST(Ym2610Ssg, ToneOffIsAConstantLevel) {
  chip_start();
  reg(0x07, 0x3F);
  reg(0x08, 0x0F);
  const auto out = generate(100);
  for (int16_t s : out) ASSERT_EQ(s, 2 * (32767 / 3));
}

TEST(Ym2610Ssg, ThreeFullChannelsDoNotOverflowTheMix) {
  chip_start();
  reg(0x07, 0x3F);
  for (int r = 0x08; r <= 0x0A; ++r) reg(r, 0x0F);
  const auto out = generate(50);
  for (int16_t s : out) ASSERT_EQ(s, 32767);
}

TEST(Ym2610Ssg, VolumeStepsFollowTheTable) {
  chip_start();
  reg(0x07, 0x3F);
  reg(0x08, 0x0E);
  EXPECT_EQ(generate(1)[0], 2 * (23197 / 3));
  reg(0x08, 0x00);
  EXPECT_EQ(generate(1)[0], 0);
}

TEST(Ym2610Ssg, PeriodZeroBehavesAsPeriodOne) {
  chip_start();
  reg(0x07, 0x3E);
  reg(0x08, 0x0F);
  reg(0x00, 0);
  const auto zero = generate(200);
  chip_start();
  reg(0x07, 0x3E);
  reg(0x08, 0x0F);
  reg(0x00, 1);
  EXPECT_EQ(generate(200), zero);
}

TEST(Ym2610Ssg, NoiseOnlyChannelFollowsTheNoise) {
  chip_start();
  reg(0x07, 0x37);  // tones off, noise on A
  reg(0x06, 0x01);
  reg(0x08, 0x0F);
  const auto left = channel_of(generate(4000), 0);
  int lo = 32767, hi = 0;
  for (int16_t s : left) {
    lo = std::min<int>(lo, s);
    hi = std::max<int>(hi, s);
  }
  EXPECT_LT(lo, 2000);
  EXPECT_GT(hi, 20000);
}

// Envelope level trace: channel A in envelope mode, tone off.
std::vector<int> envelope_trace(int shape, int samples) {
  chip_start();
  reg(0x07, 0x3F);
  reg(0x08, 0x10);
  reg(0x0B, 57);   // about ten samples per step
  reg(0x0C, 0);
  reg(0x0D, uint8_t(shape));
  const auto left = channel_of(generate(samples), 0);
  return std::vector<int>(left.begin(), left.end());
}

enum Phase { kFall, kRise, kLow, kHigh };

// The direction of the trace in each 320-sample cycle.
Phase phase_of(const std::vector<int> &t, int cycle) {
  const int a = t[size_t(cycle * 320 + 40)], b = t[size_t(cycle * 320 + 280)];
  if (a > b + 1000) return kFall;
  if (b > a + 1000) return kRise;
  return a > 20000 ? kHigh : kLow;
}

struct ShapeCase {
  int shape;
  Phase cycles[4];
};

void PrintTo(const ShapeCase &c, std::ostream *os) { *os << "shape " << c.shape; }
class Ym2610EnvelopeShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(Ym2610EnvelopeShapes, FollowTheShape) {
  const ShapeCase &c = GetParam();
  const auto t = envelope_trace(c.shape, 4 * 320 + 10);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(phase_of(t, k), c.cycles[k]) << "shape " << c.shape << " cycle " << k;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, Ym2610EnvelopeShapes,
    ::testing::Values(ShapeCase{0, {kFall, kLow, kLow, kLow}}, ShapeCase{3, {kFall, kLow, kLow, kLow}},
                      ShapeCase{4, {kRise, kLow, kLow, kLow}}, ShapeCase{7, {kRise, kLow, kLow, kLow}},
                      ShapeCase{8, {kFall, kFall, kFall, kFall}}, ShapeCase{9, {kFall, kLow, kLow, kLow}},
                      ShapeCase{10, {kFall, kRise, kFall, kRise}}, ShapeCase{11, {kFall, kHigh, kHigh, kHigh}},
                      ShapeCase{12, {kRise, kRise, kRise, kRise}}, ShapeCase{13, {kRise, kHigh, kHigh, kHigh}},
                      ShapeCase{14, {kRise, kFall, kRise, kFall}}, ShapeCase{15, {kRise, kLow, kLow, kLow}}));

TEST(Ym2610Ssg, EnvelopePeriodZeroStepsTwiceAsFastAsOne) {
  auto steps = [](int period) {
    chip_start();
    reg(0x07, 0x3F);
    reg(0x08, 0x10);
    reg(0x0B, uint8_t(period));
    reg(0x0D, 0x08);  // repeat falling
    const auto left = channel_of(generate(400), 0);
    int changes = 0;
    for (size_t i = 1; i < left.size(); ++i) changes += left[i] > left[i - 1];  // wrap-arounds
    return changes;
  };
  const int zero = steps(0), one = steps(1);
  EXPECT_GT(one, 0);
  EXPECT_NEAR(double(zero) / one, 2.0, 0.2);
}

// ---------------------------------------------------------------------------
// ADPCM-A
// ---------------------------------------------------------------------------

// Distinct consecutive values of a trace (the held outputs between nibbles).
std::vector<int> steps_of(const std::vector<int16_t> &mono) {
  std::vector<int> v;
  for (int16_t s : mono)
    if (v.empty() || v.back() != s) v.push_back(s);
  return v;
}

void adpcm_a_channel(int c, int startBlock, int endBlock, uint8_t level = 0xDF) {
  reg(0x101, 0x3F);  // total level: loudest
  reg(0x108 + c, level);
  reg(0x110 + c, uint8_t(startBlock));
  reg(0x118 + c, uint8_t(startBlock >> 8));
  reg(0x120 + c, uint8_t(endBlock));
  reg(0x128 + c, uint8_t(endBlock >> 8));
}

TEST(Ym2610AdpcmA, DecodesTheKnownSequence) {
  // Nibbles 7, 7, 0, 8: accumulator 30, 99, 110, 100 (step sizes 16, 37,
  // 88, 80); level 0 multiplies by 15, shifts by 1 and clears 2 bits; the mix
  // doubles.
  std::vector<uint8_t> rom(512, 0x80);
  rom[0] = 0x77;
  rom[1] = 0x08;
  set_adpcm_rom(rom);
  chip_start();
  adpcm_a_channel(0, 0, 0);
  reg(0x100, 0x01);
  const auto left = channel_of(generate(12), 0);
  const std::vector<int> expect = {0, 2 * 224, 2 * 740, 2 * 824, 2 * 748};
  const auto got = steps_of(left);
  ASSERT_GE(got.size(), expect.size());
  EXPECT_EQ(std::vector<int>(got.begin(), got.begin() + 5), expect);
  clear_adpcm_rom();
}

TEST(Ym2610AdpcmA, PlaysTheBlockWithoutItsLastByteThenFlagsTheEnd) {
  std::vector<uint8_t> rom(1024, 0x11);
  set_adpcm_rom(rom);
  chip_start();
  adpcm_a_channel(2, 1, 1);
  reg(0x100, 0x04);
  // 27520 / 65536 of a nibble per sample: the 510 nibbles take 1215 samples.
  generate(1210);
  EXPECT_EQ(ym2610_read(2), 0);
  generate(20);
  EXPECT_EQ(ym2610_read(2), 0x04);
  reg(0x1C, 0x04);  // clear the flag and mask it
  EXPECT_EQ(ym2610_read(2), 0);
  reg(0x100, 0x04);
  generate(1300);
  EXPECT_EQ(ym2610_read(2), 0) << "masked: the flag stays clear";
  reg(0x1C, 0x00);
  reg(0x100, 0x04);
  generate(1300);
  EXPECT_EQ(ym2610_read(2), 0x04);
  clear_adpcm_rom();
}

TEST(Ym2610AdpcmA, AccumulatorWrapsWithinTwelveBits) {
  // Nibble 7 repeated climbs past 2047 and wraps to negative values.
  std::vector<uint8_t> rom(256, 0x77);
  set_adpcm_rom(rom);
  chip_start();
  adpcm_a_channel(0, 0, 0);
  reg(0x100, 0x01);
  const auto left = channel_of(generate(40), 0);
  bool positive = false, wrapped = false;
  for (int16_t s : left) {
    if (s > 0) positive = true;
    if (positive && s < 0) wrapped = true;
  }
  EXPECT_TRUE(wrapped);
  clear_adpcm_rom();
}

TEST(Ym2610AdpcmA, SilentLevelStillReachesTheEnd) {
  std::vector<uint8_t> rom(512, 0x77);
  set_adpcm_rom(rom);
  chip_start();
  adpcm_a_channel(1, 0, 0, 0xC0);  // instrument level 31
  reg(0x101, 0x00);               // total level 63: silent
  reg(0x100, 0x02);
  EXPECT_EQ(peak(channel_of(generate(1300), 0)), 0);
  EXPECT_EQ(ym2610_read(2), 0x02);
  clear_adpcm_rom();
}

TEST(Ym2610AdpcmA, KeyOffStopsWithoutAFlag) {
  std::vector<uint8_t> rom(512, 0x77);
  set_adpcm_rom(rom);
  chip_start();
  adpcm_a_channel(0, 0, 0);
  reg(0x100, 0x01);
  generate(10);
  reg(0x100, 0x81);
  generate(1300);
  EXPECT_EQ(ym2610_read(2), 0);
  clear_adpcm_rom();
}

TEST(Ym2610AdpcmA, NoRegionOrStartPastItDoesNotPlay) {
  clear_adpcm_rom();
  chip_start();
  adpcm_a_channel(0, 0, 0);
  reg(0x100, 0x01);
  EXPECT_EQ(peak(channel_of(generate(100), 0)), 0);
  EXPECT_EQ(ym2610_read(2), 0);
  std::vector<uint8_t> rom(256, 0x77);
  set_adpcm_rom(rom);
  adpcm_a_channel(0, 1, 1);  // starts at 256: past the region
  reg(0x100, 0x01);
  EXPECT_EQ(peak(channel_of(generate(100), 0)), 0);
  clear_adpcm_rom();
}

struct EarlyEndCase {
  const char *name;
  size_t romBytes;
  int startBlock, endBlock;
};

void PrintTo(const EarlyEndCase &c, std::ostream *os) { *os << c.name; }
class Ym2610AdpcmAEarlyEnd : public ::testing::TestWithParam<EarlyEndCase> {};

// A region that ends before the end address, or an end below the start: the
// channel plays to the region's last byte and ends there with its flag.
TEST_P(Ym2610AdpcmAEarlyEnd, StopsAtTheRegionEndWithItsFlag) {
  const EarlyEndCase &c = GetParam();
  std::vector<uint8_t> rom(c.romBytes, 0x12);
  set_adpcm_rom(rom);
  chip_start();
  adpcm_a_channel(5, c.startBlock, c.endBlock);
  reg(0x100, 0x20);
  const double samplesPerNibble = 65536.0 / 27520.0;
  const int nibbles = int(2 * (c.romBytes - size_t(c.startBlock) * 256));
  generate(int(nibbles * samplesPerNibble) - 10);
  EXPECT_EQ(ym2610_read(2), 0);
  generate(30);
  EXPECT_EQ(ym2610_read(2), 0x20);
  clear_adpcm_rom();
}

INSTANTIATE_TEST_SUITE_P(Cases, Ym2610AdpcmAEarlyEnd,
                         ::testing::Values(EarlyEndCase{"EndPastRegion", 300, 0, 0x10},
                                           EarlyEndCase{"EndBelowStart", 700, 1, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// ADPCM-B
// ---------------------------------------------------------------------------

// One nibble per sample: delta-N 52023 gives a step of exactly 65536.
void adpcm_b_setup(uint8_t volume) {
  reg(0x11, 0xC0);
  reg(0x12, 0);
  reg(0x13, 0);
  reg(0x14, 0);
  reg(0x15, 0);
  reg(0x19, 52023 & 0xFF);
  reg(0x1A, 52023 >> 8);
  reg(0x1B, volume);
}

TEST(Ym2610AdpcmB, DecodesTheKnownSequence) {
  // Nibbles 7, 0, 8, 15 from step size 127: accumulator 238, 275, 242, -206
  // (step sizes 303, 269, 239, 571). With no fraction the output is the
  // previous accumulator times the volume, shifted by 9 and doubled.
  std::vector<uint8_t> rom(256, 0x00);
  rom[0] = 0x70;
  rom[1] = 0x8F;
  set_adpcm_rom(rom);
  chip_start();
  adpcm_b_setup(255);
  reg(0x10, 0x80);
  const auto left = channel_of(generate(5), 0);
  const int prev[5] = {0, 238, 275, 242, -206};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(left[size_t(i)], 2 * ((prev[i] * 255) >> 9)) << i;
  clear_adpcm_rom();
}

TEST(Ym2610AdpcmB, EndFlagsAndStopsWithoutRepeat) {
  std::vector<uint8_t> rom(256, 0x77);
  set_adpcm_rom(rom);
  chip_start();
  adpcm_b_setup(255);
  reg(0x10, 0x80);
  generate(510);
  EXPECT_EQ(ym2610_read(2), 0x00);
  generate(4);
  EXPECT_EQ(ym2610_read(2), 0x80);
  EXPECT_EQ(peak(channel_of(generate(50), 0)), 0);
  reg(0x1C, 0x80);
  EXPECT_EQ(ym2610_read(2), 0x00);
  reg(0x10, 0x80);
  generate(600);
  EXPECT_EQ(ym2610_read(2), 0x00) << "masked by register 0x1C bit 7";
  clear_adpcm_rom();
}

TEST(Ym2610AdpcmB, RepeatRestartsWithAFreshStepSize) {
  std::vector<uint8_t> rom(256, 0x00);
  rom[0] = 0x70;
  rom[1] = 0x8F;
  set_adpcm_rom(rom);
  chip_start();
  adpcm_b_setup(255);
  reg(0x10, 0x90);
  // A pass is 510 nibbles (the end block without its last byte), one per
  // sample; the second pass starts from a cleared accumulator and step size.
  const auto left = channel_of(generate(1100), 0);
  EXPECT_EQ(ym2610_read(2), 0);
  for (size_t k = 0; k < 20; ++k) {
    EXPECT_EQ(left[510 + k], left[k]) << k;
    EXPECT_EQ(left[1020 + k], left[k]) << k;
  }
  clear_adpcm_rom();
}

TEST(Ym2610AdpcmB, VolumeZeroSilences) {
  std::vector<uint8_t> rom(256, 0x11);
  set_adpcm_rom(rom);
  chip_start();
  adpcm_b_setup(0);
  reg(0x10, 0x80);
  EXPECT_EQ(peak(channel_of(generate(100), 0)), 0);
  clear_adpcm_rom();
}

int32_t saved_adpcm_b_output_level() {
  std::vector<uint8_t> s(YM2610_STATE_SIZE);
  uint8_t *c = s.data();
  ym2610_save_state(c);
  int32_t v;
  std::memcpy(&v, &s[1068 + 20], 4);
  return v;
}

TEST(Ym2610AdpcmB, VolumeChangeRescalesTheOutputLevel) {
  std::vector<uint8_t> rom(256, 0x33);
  set_adpcm_rom(rom);
  chip_start();
  adpcm_b_setup(200);
  reg(0x10, 0x80);
  generate(7);
  const int32_t before = saved_adpcm_b_output_level();
  ASSERT_NE(before, 0);
  reg(0x1B, 120);
  EXPECT_EQ(saved_adpcm_b_output_level(), int32_t(double(before) / 200 * 120));
  clear_adpcm_rom();
}

TEST(Ym2610AdpcmB, EndRegisterRewrittenPastTheRegionIsReadSafely) {
  std::vector<uint8_t> rom(256, 0x11);
  set_adpcm_rom(rom);
  chip_start();
  adpcm_b_setup(255);
  reg(0x10, 0x80);
  generate(100);
  reg(0x15, 0x10);  // end far beyond the 256-byte region
  generate(1000);
  EXPECT_EQ(ym2610_read(2), 0x80);
  clear_adpcm_rom();
}

TEST(Ym2610Generate, SplittingACallChangesNoSample) {
  // Every unit busy: four FM channels with LFO and moving envelopes, three
  // SSG tones with noise and the envelope, ADPCM-A and ADPCM-B. Calls of any
  // size, across the chip's internal blocks, make the same samples.
  std::vector<uint8_t> rom(64 * 1024);
  uint32_t x = 99;
  for (uint8_t &b : rom) {
    x = x * 1103515245u + 12345u;
    b = uint8_t(x >> 16);
  }
  const auto start = [&] {
    chip_start();
    set_adpcm_rom(rom);
    reg(0x22, 0x0B);
    const int channels[4] = {0x01, 0x02, 0x101, 0x102};
    for (int k = 0; k < 4; ++k) {
      const int c = channels[k];
      for (int op = 0; op < 4; ++op) {
        const int o = c + op * 4;
        reg(0x30 + o, uint8_t(0x11 + op + k));
        reg(0x40 + o, uint8_t(op == 3 ? 0 : 16 + 4 * k));
        reg(0x50 + o, uint8_t(0x1C - k));
        reg(0x60 + o, uint8_t(0x88 + k));
        reg(0x70 + o, uint8_t(0x04 + op));
        reg(0x80 + o, 0x46);
      }
      reg(0xB0 + c, uint8_t(0x28 | (2 * k + 1)));
      reg(0xB4 + c, uint8_t(0xC0 | (k << 4) | (k + 2)));
      reg(0xA4 + c, uint8_t(0x22 + 8 * k));
      reg(0xA0 + c, uint8_t(0x40 + 16 * k));
      reg(0x28, uint8_t(0xF0 | (c & 3) | (c >> 8) << 2));
    }
    for (int c = 0; c < 3; ++c) {
      reg(0x00 + 2 * c, uint8_t(0x80 + 40 * c));
      reg(0x01 + 2 * c, 0x01);
    }
    reg(0x06, 0x03);
    reg(0x07, 0x30);
    reg(0x08, 0x0F);
    reg(0x09, 0x0B);
    reg(0x0A, 0x10);
    reg(0x0B, 0x20);
    reg(0x0D, 0x0E);
    reg(0x101, 0x3F);
    for (int c = 0; c < 6; ++c) {
      reg(0x108 + c, uint8_t(0x1F | ((c % 3 + 1) << 6)));
      reg(0x110 + c, uint8_t(c * 0x10));
      reg(0x118 + c, 0);
      reg(0x120 + c, uint8_t(c * 0x10 + 0x0C));
      reg(0x128 + c, 0);
    }
    reg(0x100, 0x3F);
    reg(0x11, 0xC0);
    reg(0x14, 0xFF);
    reg(0x15, 0x00);
    reg(0x19, 0x00);
    reg(0x1A, 0x30);
    reg(0x1B, 0xC0);
    reg(0x10, 0x90);
  };
  constexpr int kTotal = 9000;
  start();
  const auto whole = generate(kTotal);
  start();
  std::vector<int16_t> pieces;
  const int sizes[] = {1, 127, 128, 129, 2, 747, 3, 255, 1000};
  for (int done = 0, k = 0; done < kTotal; ++k) {
    const int n = std::min(sizes[k % 9], kTotal - done);
    const auto part = generate(n);
    pieces.insert(pieces.end(), part.begin(), part.end());
    done += n;
  }
  EXPECT_GT(peak(channel_of(whole, 0)), 1000);
  EXPECT_EQ(pieces, whole);
  clear_adpcm_rom();
}

TEST(Ym2610Generate, ZeroFramesWritesNothing) {
  chip_start();
  int16_t guard[2] = {123, 456};
  ym2610_generate(0, guard);
  EXPECT_EQ(guard[0], 123);
  EXPECT_EQ(guard[1], 456);
}

}  // namespace

namespace {

TEST(Ym2610Generate, RatesTooLowToAdvanceGiveSilenceAndReturn) {
  for (int rate : {0, 1, 7, -5}) {
    chip_start(rate);
    reg(0x07, 0x3E);
    reg(0x08, 0x0F);
    const auto out = generate(100);
    for (int16_t s : out) ASSERT_EQ(s, 0) << "rate " << rate;
  }
  chip_start();
}

}  // namespace
