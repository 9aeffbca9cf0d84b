#include "Emulator/tavril/ym2610/ym2610.h"

#include <algorithm>
#include <cstring>

#include "Emulator/tavril/ym2610/ym2610_chip.h"

// The SSG: three square-wave channels, noise and the envelope generator.

using namespace ym2610;

namespace ym2610::chip_detail {

// ---------------------------------------------------------------------------
// SSG
// ---------------------------------------------------------------------------

void ssg_set_channel_volume(int c) {
  SsgState &s = chip.ssg;
  const uint8_t v = chip.regs[0x08 + c];
  s.envelopeMode[c] = (v & 0x10) ? 1 : 0;
  if (s.envelopeMode[c]) s.volume[c] = s.envelopeVolume;
  else s.volume[c] = (v & 0x0F) ? tables.ssgVolume[2 * (v & 0x0F) + 1] : 0;
}

void ssg_envelope_volume_changed() {
  SsgState &s = chip.ssg;
  for (int c = 0; c < 3; ++c)
    if (s.envelopeMode[c]) s.volume[c] = s.envelopeVolume;
}

void ssg_register(int r) {
  SsgState &s = chip.ssg;
  uint8_t *regs = chip.regs;
  switch (r) {
    case 0x00: case 0x01: case 0x02: case 0x03: case 0x04: case 0x05: {
      const int c = r >> 1;
      regs[(c << 1) + 1] &= 0x0F;
      const int raw = (regs[(c << 1) + 1] << 8) | regs[c << 1];
      const int period = raw ? raw * s.step : s.step;
      s.count[c] += period - s.period[c];
      s.period[c] = period;
      if (s.count[c] < 1) s.count[c] = 1;
      return;
    }
    case 0x06: {
      regs[6] &= 0x1F;
      const int period = regs[6] ? regs[6] * s.step : s.step;
      s.noiseCount += period - s.noisePeriod;
      s.noisePeriod = period;
      if (s.noiseCount < 1) s.noiseCount = 1;
      return;
    }
    case 0x07:
      return;
    case 0x08: case 0x09: case 0x0A:
      regs[r] &= 0x1F;
      ssg_set_channel_volume(r - 0x08);
      return;
    case 0x0B: case 0x0C: {
      const int raw = (regs[0x0C] << 8) | regs[0x0B];
      const int period = raw ? raw * s.step : s.step / 2;
      s.envelopeCount += period - s.envelopePeriod;
      s.envelopePeriod = period;
      if (s.envelopeCount < 1) s.envelopeCount = 1;
      return;
    }
    case 0x0D: {
      regs[0x0D] &= 0x0F;
      const uint8_t v = regs[0x0D];
      s.attack = (v & 4) ? 0x1F : 0;
      if (!(v & 8)) {
        s.hold = 1;
        s.alternate = s.attack;
      } else {
        s.hold = v & 1;
        s.alternate = (v >> 1) & 1;
      }
      s.envelopeCount = s.envelopePeriod;
      s.envelopePosition = 31;
      s.holding = 0;
      s.envelopeVolume = tables.ssgVolume[31 ^ s.attack];
      ssg_envelope_volume_changed();
      return;
    }
    default:
      return;
  }
}

// Clears the SSG's running state so a register replay rebuilds it from nothing.
void ssg_clear_state() {
  SsgState &s = chip.ssg;
  const int step = s.step;
  s = SsgState{};
  s.step = step;
  s.random = 1;
  s.noiseOutput = 0xFF;
}

void ssg_reset() {
  ssg_clear_state();
  for (int r = 0; r <= 0x0D; ++r) {
    chip.regs[r] = 0;
    ssg_register(r);
  }
}

void ssg_prepare(int n) {
  SsgState &s = chip.ssg;
  const int u = n * 0x8000;
  const uint8_t r7 = chip.regs[7];
  for (int c = 0; c < 3; ++c) {
    if (r7 & (1 << c)) {
      if (s.count[c] <= u) s.count[c] += u;
      s.output[c] = 1;
    } else if (chip.regs[0x08 + c] == 0) {
      if (s.count[c] <= u) s.count[c] += u;
    }
  }
  if ((r7 & 0x38) == 0x38 && s.noiseCount <= u) s.noiseCount += u;
  // A channel whose volume register is 0 adds nothing and, pushed past the
  // call above, meets no edge: the sample loop only moves its count.
  s.silentMask = 0;
  for (int c = 0; c < 3; ++c)
    if (chip.regs[0x08 + c] == 0) s.silentMask |= uint8_t(1 << c);
}

// Moves a tone channel len units on, across the edges on the way; returns
// the units it spent high. The count is the distance to the next edge, so
// the result is the exact integral of the output: two calls for a and b
// units give what one call for a + b gives.
inline int ssg_tone(int &count, int &output, int period, int len) {
  if (count > len) {
    count -= len;
    return len & -output;
  }
  int on = count & -output;
  count -= len;
  while (count <= 0) {
    count += period;
    if (count > 0) {
      output ^= 1;
      on += period & -output;
      break;
    }
    count += period;
    on += period;
  }
  on -= count & -output;
  return on;
}

inline void ssg_envelope_step() {
  SsgState &s = chip.ssg;
  if (s.holding) return;
  s.envelopeCount -= 0x8000;
  if (s.envelopeCount > 0) return;
  do {
    --s.envelopePosition;
    s.envelopeCount += s.envelopePeriod;
  } while (s.envelopeCount <= 0);
  if (s.envelopePosition < 0) {
    if (s.hold) {
      if (s.alternate) s.attack ^= 0x1F;
      s.holding = 1;
      s.envelopePosition = 0;
    } else {
      if (s.alternate && (s.envelopePosition & 0x20)) s.attack ^= 0x1F;
      s.envelopePosition &= 0x1F;
    }
  }
  s.envelopeVolume = tables.ssgVolume[(s.attack ^ s.envelopePosition) & 31];
  ssg_envelope_volume_changed();
}

// The noise over a block, and the N channels that follow it (their on-times
// are added to onTime). A channel only needs to catch up with the time where
// the noise changes its level, not with every noise edge.
template <int N>
void ssg_noise_block(int n, const int *noisy, uint32_t (*onTime)[kBlock]) {
  SsgState &s = chip.ssg;
  // Work on locals: the 8-bit outputs would otherwise alias every field.
  int count[N + 1], output[N + 1], period[N + 1];
  for (int j = 0; j < N; ++j) {
    count[j] = s.count[noisy[j]];
    output[j] = s.output[noisy[j]];
    period[j] = s.period[noisy[j]];
  }
  int noiseCount = s.noiseCount;
  const int noisePeriod = s.noisePeriod;
  int32_t random = s.random;
  int noiseOutput = s.noiseOutput;
  if constexpr (N == 0) {
    // No channel follows the noise: only its edges over the whole block.
    int units = n * 0x8000;
    while (noiseCount <= units) {
      units -= noiseCount;
      noiseOutput ^= 0xFF & -(((random + 1) >> 1) & 1);
      random ^= 0x24000 & -(random & 1);
      random >>= 1;
      noiseCount = noisePeriod;
    }
    noiseCount -= units;
  } else {
    for (int i = 0; i < n; ++i) {
      uint32_t on[N + 1] = {};
      int gate = -(noiseOutput & 1);
      int left = 0x8000;
      int done = 0;   // units of this sample the channels have been moved
      while (left > 0) {
        const int next = noiseCount < left ? noiseCount : left;
        noiseCount -= next;
        left -= next;
        if (noiseCount <= 0) {
          const int flip = 0xFF & -(((random + 1) >> 1) & 1);
          if (flip) {
            const int len = 0x8000 - left - done;
            for (int j = 0; j < N; ++j) on[j] += uint32_t(ssg_tone(count[j], output[j], period[j], len) & gate);
            done += len;
            gate = ~gate;
          }
          noiseOutput ^= flip;
          random ^= 0x24000 & -(random & 1);
          random >>= 1;
          noiseCount += noisePeriod;
        }
      }
      for (int j = 0; j < N; ++j) {
        on[j] += uint32_t(ssg_tone(count[j], output[j], period[j], 0x8000 - done) & gate);
        onTime[noisy[j]][i] += on[j];
      }
    }
  }
  for (int j = 0; j < N; ++j) {
    s.count[noisy[j]] = count[j];
    s.output[noisy[j]] = uint8_t(output[j]);
  }
  s.noiseCount = noiseCount;
  s.random = random;
  s.noiseOutput = uint8_t(noiseOutput);
}

// The SSG over a block. Each sample is 0x8000 units; a channel counts the
// units it is high while its gate is open: always for a channel with its
// noise off, else while the noise is high. So each channel with its noise
// off runs through the block on its own, and only the channels that follow
// the noise are split at the noise's edges inside each sample.
void ssg_block(int n, int32_t *mixL, int32_t *mixR) {
  SsgState &s = chip.ssg;
  const int r7 = chip.regs[7];
  uint32_t onTime[3][kBlock];
  int noisy[3];
  int noisyCount = 0;
  for (int c = 0; c < 3; ++c) {
    uint32_t *on = onTime[c];
    if ((s.silentMask >> c) & 1) {
      // Pushed past the generation call by the preparation: no edge here.
      s.count[c] -= n * 0x8000;
      for (int i = 0; i < n; ++i) on[i] = 0;
    } else if (r7 & (8 << c)) {
      int count = s.count[c];
      int output = s.output[c];
      const int period = s.period[c];
      for (int i = 0; i < n;) {
        // Whole samples before the next edge are all high or all low.
        const int quiet = std::min(count > 0 ? (count - 1) >> 15 : 0, n - i);
        const uint32_t level = uint32_t(0x8000 & -output);
        for (int j = 0; j < quiet; ++j) on[i + j] = level;
        count -= quiet * 0x8000;
        i += quiet;
        if (i < n) on[i++] = uint32_t(ssg_tone(count, output, period, 0x8000));
      }
      s.count[c] = count;
      s.output[c] = uint8_t(output);
    } else {
      noisy[noisyCount++] = c;
      for (int i = 0; i < n; ++i) on[i] = 0;
    }
  }

  switch (noisyCount) {
    case 0: ssg_noise_block<0>(n, noisy, onTime); break;
    case 1: ssg_noise_block<1>(n, noisy, onTime); break;
    case 2: ssg_noise_block<2>(n, noisy, onTime); break;
    default: ssg_noise_block<3>(n, noisy, onTime); break;
  }

  // Volumes are at most 32767 and on-times at most 0x8000: the sum of the
  // three products stays below 2^32.
  const auto mix = [&](int from, int to) {
    const uint32_t v0 = uint32_t(s.volume[0]), v1 = uint32_t(s.volume[1]), v2 = uint32_t(s.volume[2]);
    for (int i = from; i < to; ++i) {
      const int32_t v = int32_t((v2 * onTime[2][i] + v1 * onTime[1][i] + v0 * onTime[0][i]) / 0x18000);
      mixL[i] += v;
      mixR[i] += v;
    }
  };
  // The volumes hold between the envelope's steps.
  for (int i = 0; i < n;) {
    int run = n - i;
    if (!s.holding) {
      const int quiet = s.envelopeCount > 0 ? (s.envelopeCount - 1) >> 15 : 0;   // samples before a step
      run = std::min(run, quiet);
      s.envelopeCount -= run * 0x8000;
    }
    mix(i, i + run);
    i += run;
    if (i < n) {
      ssg_envelope_step();
      mix(i, i + 1);
      ++i;
    }
  }
}


}  // namespace ym2610::chip_detail
