/*
 * Fills the lookup tables for levels, envelope rates, pitch and ADPCM decoding. build_tables is
 * the entry point: its first call computes the entries that do not depend on fb, and the part
 * scaled by fb is redone whenever fb changes. The results live in one shared object that needs
 * this call before its first use.
 */
#include "Emulator/tavril/ym2610/ym2610_tables.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ym2610 {

Tables tables = {};

const uint8_t kKeyCode[16] = {0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 3, 3, 3, 3, 3, 3};

// Moves are whole rows of tables.adpcmA, 16 entries each: 32 goes up two step sizes, -16 down one.
const int16_t kAdpcmAIndexChange[8] = {-16, -16, -16, -16, 32, 80, 112, 144};

const int8_t kAdpcmBMultiplier[16] = {1, 3, 5, 7, 9, 11, 13, 15, -1, -3, -5, -7, -9, -11, -13, -15};
const uint8_t kAdpcmBFactor[16] = {57, 57, 57, 57, 77, 102, 128, 153, 57, 57, 57, 57, 77, 102, 128, 153};

namespace {

bool staticBuilt = false;

// Each row is a cycle of eight increments. Rows 0 to 4 add 4, 5, 6, 7 and 8 per cycle, so four
// rows double the speed; the last row never moves the envelope.
const uint8_t kIncrementRows[19][8] = {
    {0, 1, 0, 1, 0, 1, 0, 1},         {0, 1, 0, 1, 1, 1, 0, 1},
    {0, 1, 1, 1, 0, 1, 1, 1},         {0, 1, 1, 1, 1, 1, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 1},         {1, 1, 1, 2, 1, 1, 1, 2},
    {1, 2, 1, 2, 1, 2, 1, 2},         {1, 2, 2, 2, 1, 2, 2, 2},
    {2, 2, 2, 2, 2, 2, 2, 2},         {2, 2, 2, 4, 2, 2, 2, 4},
    {2, 4, 2, 4, 2, 4, 2, 4},         {2, 4, 4, 4, 2, 4, 4, 4},
    {4, 4, 4, 4, 4, 4, 4, 4},         {4, 4, 4, 8, 4, 4, 4, 8},
    {4, 8, 4, 8, 4, 8, 4, 8},         {4, 8, 8, 8, 4, 8, 8, 8},
    {8, 8, 8, 8, 8, 8, 8, 8},         {16, 16, 16, 16, 16, 16, 16, 16},
    {0, 0, 0, 0, 0, 0, 0, 0},
};

const uint8_t kDetune[4][32] = {
    {0},
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 8, 8},
    {1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 16, 16, 16},
    {2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 20, 22, 22, 22, 22},
};

// Pitch-modulation contribution of F-number bits 4-8, by depth and LFO step.
// Bits 9 and 10 contribute twice and four times bit 8's row.
const uint8_t kPmBits[5][8][8] = {
    {{0}, {0}, {0}, {0}, {0}, {0}, {0}, {0, 0, 0, 0, 1, 1, 1, 1}},
    {{0}, {0}, {0}, {0}, {0}, {0}, {0, 0, 0, 0, 1, 1, 1, 1}, {0, 0, 1, 1, 2, 2, 2, 3}},
    {{0}, {0}, {0}, {0}, {0, 0, 0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 1, 1, 1, 1}, {0, 0, 1, 1, 2, 2, 2, 3},
     {0, 0, 2, 3, 4, 4, 5, 6}},
    {{0}, {0}, {0, 0, 0, 0, 0, 0, 1, 1}, {0, 0, 0, 0, 1, 1, 1, 1}, {0, 0, 0, 1, 1, 1, 1, 2},
     {0, 0, 1, 1, 2, 2, 2, 3}, {0, 0, 2, 3, 4, 4, 5, 6}, {0, 0, 4, 6, 8, 8, 10, 12}},
    {{0}, {0, 0, 0, 0, 1, 1, 1, 1}, {0, 0, 0, 1, 1, 1, 2, 2}, {0, 0, 1, 1, 2, 2, 3, 3},
     {0, 0, 1, 2, 2, 2, 3, 4}, {0, 0, 2, 3, 4, 4, 5, 6}, {0, 0, 4, 6, 8, 8, 10, 12},
     {0, 0, 8, 12, 16, 16, 20, 24}},
};

const int kAdpcmASizes[49] = {16,  17,  19,  21,  23,  25,  28,  31,  34,  37,  41,  45,  50,
                              55,  60,  66,  73,  80,  88,  97,  107, 118, 130, 143, 157, 173,
                              190, 209, 230, 253, 279, 307, 337, 371, 408, 449, 494, 544, 598,
                              658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552};

// A larger entry means a slower LFO, since lfoStep is built from its reciprocal.
const int kLfoSamples[8] = {108, 77, 71, 67, 62, 44, 8, 5};

int pm_bit(int b, int depth, int step) {
  if (b < 5) return kPmBits[b][depth][step];
  return kPmBits[4][depth][step] << (b - 4);  // bit 9: x2, bit 10: x4
}

void build_static() {
  Tables &t = tables;
  // Even entries are positive and odd ones their negatives, so the index's low bit is the sign.
  // Each block of 512 halves the one before: x = 0 gives 8168 in block 0 and 1021 in block 3.
  for (int x = 0; x < 256; ++x) {
    double m = std::floor(65536.0 / std::pow(2.0, (x + 1) / 256.0));
    int n = int(m) >> 4;
    n = (n >> 1) + (n & 1);
    n *= 4;
    for (int i = 0; i < 13; ++i) {
      t.power[2 * x + 512 * i] = n >> i;
      t.power[2 * x + 1 + 512 * i] = -(n >> i);
    }
  }
  // The attenuation is doubled to leave the low bit for the sign, matching the power table. For i
  // = 0, n rounds to 2137 and the entry is 4274; its negative counterpart is 4275.
  for (int i = 0; i < kLogSineSize; ++i) {
    const double m = std::sin((2 * i + 1) * std::numbers::pi / 1024.0);
    const double o = 8.0 * std::log2(1.0 / std::fabs(m)) * 32.0;
    int n = int(2.0 * o);
    n = (n >> 1) + (n & 1);
    // The largest value is 4275 (next to the zero crossings); the limit only
    // keeps the power lookups inside their table.
    t.logSine[i] = std::min(2 * n + (m < 0.0 ? 1 : 0), kLogSineLimit - 1);
  }
  for (int row = 0; row < 19; ++row)
    for (int s = 0; s < 8; ++s) t.increment[row * 8 + s] = kIncrementRows[row][s];
  // The first 32 entries hold the envelope still. The next 48 use rows 0 to 3 while the shift
  // falls from 11 to 0: i = 45 gives r = 13, so row 1 and shift 8. Beyond that the shift stays 0
  // and the rows climb to 16, where they stop.
  for (int i = 0; i < 128; ++i) {
    int shift = 0, row = kRateRowHold;
    if (i >= 32) {
      const int r = i - 32;
      if (r < 48) {
        row = r % 4;
        shift = 11 - r / 4;
      } else if (r < 60) {
        row = 4 + (r - 48);
      } else {
        row = 16;
      }
    }
    t.rateShift[i] = uint8_t(shift);
    t.rateSelect[i] = uint8_t(row * 8);
  }
  for (int fnum7 = 0; fnum7 < 128; ++fnum7) {
    for (int depth = 0; depth < 8; ++depth) {
      for (int step = 0; step < 8; ++step) {
        int value = 0;
        for (int b = 0; b < 7; ++b)
          if (fnum7 & (1 << b)) value += pm_bit(b, depth, step);
        // One LFO cycle has 32 steps: a rise, its mirror image, then both negated. With all seven
        // bits set, depth 7 peaks at 1 + 3 + 6 + 12 + 24 + 48 + 96 = 190.
        int32_t *row = &t.pm[fnum7 * 256 + depth * 32];
        row[step] = value;
        row[8 + (7 - step)] = value;
        row[16 + step] = -value;
        row[24 + (7 - step)] = -value;
      }
    }
  }
  t.ssgVolume[0] = 0;
  // Each step down is about 1.5 dB: entry 31 is 32767 and entry 30 is 27570. Fixed channel volumes
  // use only the odd entries, so they move by about 3 dB.
  double v = 32767.0;
  for (int i = 31; i >= 1; --i) {
    t.ssgVolume[i] = int(v + 0.5);
    v /= 1.188502227;
  }
  for (int s = 0; s < 49; ++s) {
    for (int nib = 0; nib < 16; ++nib) {
      // Bit 3 of the nibble is the sign. At size 16, nibble 11 has magnitude 3 and yields 7 * 16 /
      // 8 = 14, stored as -14.
      const int value = ((2 * (nib & 7) + 1) * kAdpcmASizes[s]) / 8;
      t.adpcmA[16 * s + nib] = (nib & 8) ? -value : value;
    }
  }
  staticBuilt = true;
}

}  // namespace

void build_tables(double fb) {
  if (!staticBuilt) {
    build_static();
    // No positive fb equals -1, so the scaled part is certain to be built on the first call.
    tables.builtForBase = -1.0;
  }
  if (tables.builtForBase == fb) return;
  Tables &t = tables;
  for (int d = 0; d < 4; ++d) {
    for (int kc = 0; kc < 32; ++kc) {
      const int32_t v = int32_t(kDetune[d][kc] * fb * 64.0);
      t.detune[d][kc] = v;
      // The upper four rows mirror the lower ones, which makes bit 2 of the detune index its sign.
      t.detune[d + 4][kc] = -v;
    }
  }
  for (int i = 0; i < 4096; ++i) t.frequency[i] = int32_t(i * 32.0 * fb * 64.0);
  // Steps have 24 fractional bits: with fb = 1, entry 0 is 16777216 / 108, cut to 155344.
  for (int i = 0; i < 8; ++i) t.lfoStep[i] = int32_t((1.0 / kLfoSamples[i]) * 16777216.0 * fb);
  t.builtForBase = fb;
}

}  // namespace ym2610
