#include "Emulator/tavril/ym2610/ym2610.h"

#include <algorithm>
#include <cstring>

#include "Emulator/tavril/ym2610/ym2610_chip.h"

// The two ADPCM units: six ADPCM-A channels and the ADPCM-B channel.

using namespace ym2610;

namespace ym2610::chip_detail {

// ---------------------------------------------------------------------------
// ADPCM-A
// ---------------------------------------------------------------------------

void adpcm_a_volume(AdpcmAChannel &a) {
  const int level = a.instrumentLevel + chip.adpcmATotalLevel;
  if (level < 63) {
    a.volumeMul = uint8_t(15 - (level & 7));
    a.volumeShift = uint8_t((level >> 3) + 1);
  } else {
    a.volumeMul = 0;
    a.volumeShift = 0;
  }
  a.output = ((a.volumeMul * a.accumulator) >> a.volumeShift) & ~3;
}

void adpcm_a_register(int r, uint8_t v) {
  const int c = r & 7;
  switch (r & 0x1F8) {
    case 0x100:
      if (r == 0x100) {
        for (int i = 0; i < 6; ++i) {
          if (!(v & (1 << i))) continue;
          AdpcmAChannel &a = chip.adpcmA[i];
          if (v & 0x80) {
            a.playing = 0;
            continue;
          }
          a.step = chip.adpcmAStep;
          a.counter = 0;
          a.accumulator = 0;
          a.stepIndex = 0;
          a.address = a.start * 2;
          a.output = 0;
          a.playing = a.start < rom_a().size ? 1 : 0;
        }
      } else if (r == 0x101) {
        chip.adpcmATotalLevel = uint8_t(~v & 0x3F);
        for (AdpcmAChannel &a : chip.adpcmA) adpcm_a_volume(a);
      }
      return;
    case 0x108:
      if (c < 6) {
        AdpcmAChannel &a = chip.adpcmA[c];
        a.instrumentLevel = uint8_t(~v & 0x1F);
        a.pan = (v >> 6) & 3;
        adpcm_a_volume(a);
      }
      return;
    case 0x110: case 0x118:
      if (c < 6)
        chip.adpcmA[c].start = ((uint32_t(chip.regs[0x118 + c]) << 8) | chip.regs[0x110 + c]) << 8;
      return;
    case 0x120: case 0x128:
      if (c < 6)
        chip.adpcmA[c].end = (((uint32_t(chip.regs[0x128 + c]) << 8) | chip.regs[0x120 + c]) << 8) + 0xFF;
      return;
    default:
      return;
  }
}

void adpcm_a_reset() {
  for (int c = 0; c < 6; ++c) {
    AdpcmAChannel &a = chip.adpcmA[c];
    a = AdpcmAChannel{};
    a.step = chip.adpcmAStep;
    a.pan = 3;
    a.flagMask = uint8_t(1 << c);
  }
  chip.adpcmATotalLevel = 0x3F;
}

inline void adpcm_a_stop_at_end(AdpcmAChannel &a) {
  a.playing = 0;
  chip.adpcmEndFlags |= a.flagMask;
}

// One ADPCM-A channel over a block. Its output only moves when it decodes,
// so the channel adds the change of its output at the sample where it
// happens to deltaL / deltaR (a running sum of those makes the mix), and
// skips from one decoding sample to the next: a nibble is decoded as the
// step counter passes a whole unit.
void adpcm_a_block(AdpcmAChannel &a, int n, int32_t *deltaL, int32_t *deltaR) {
  const SampleRom rom = rom_a();
  const int32_t maskL = (a.pan & 2) ? -1 : 0;
  const int32_t maskR = (a.pan & 1) ? -1 : 0;
  const uint32_t step = a.step;
  const int volumeMul = a.volumeMul, volumeShift = a.volumeShift;
  uint32_t counter = a.counter;
  uint32_t address = a.address;
  uint8_t data = a.data;
  int32_t accumulator = a.accumulator;
  int stepIndex = a.stepIndex;
  int32_t output = a.output;
  // Nibbles to go before the end address or the end of the loaded samples
  // (an end below the start or past the region would otherwise never be met).
  const uint32_t toEnd = ((a.end & 0xFFFFF) * 2 - address) & 0x1FFFFF;
  const uint64_t romNibbles = uint64_t(rom.size) * 2;
  uint32_t left = uint32_t(std::min<uint64_t>(toEnd, address < romNibbles ? romNibbles - address : 0));

  deltaL[0] += output & maskL;
  deltaR[0] += output & maskR;
  bool ended = false;
  int i = 0;   // the next sample to make
  // For a quotient by step without a division: (y * stepInverse) >> 32 is
  // y / step or one less, for every y below 2^32.
  const uint64_t stepInverse = step ? 0xFFFFFFFFu / step : 0;
  while (step != 0) {
    // The counter stays below one unit between samples: it passes one on the
    // r-th sample from here, r = (0xFFFF - counter) / step + 1.
    const uint32_t y = 0xFFFF - counter;
    uint32_t q = uint32_t((y * stepInverse) >> 32);
    q += (q + 1) * step <= y ? 1 : 0;
    const uint32_t r = q + 1;
    if (r > uint32_t(n - i)) {
      counter += uint32_t(n - i) * step;
      break;
    }
    i += int(r) - 1;
    counter += r * step;
    uint32_t k = counter >> 16;
    counter &= 0xFFFF;
    do {
      if (left == 0) {
        ended = true;
        break;
      }
      --left;
      int v;
      if (!(address & 1)) {
        data = rom.data[address >> 1];
        v = data >> 4;
      } else {
        v = data & 0x0F;
      }
      ++address;
      accumulator += tables.adpcmA[stepIndex + v];
      accumulator = ((accumulator & 0xFFF) ^ 0x800) - 0x800;
      stepIndex = clampi(stepIndex + kAdpcmAIndexChange[v & 7], 0, kAdpcmAStepMax);
    } while (--k);
    if (ended) {
      // This sample already has nothing from the channel.
      deltaL[i] -= output & maskL;
      deltaR[i] -= output & maskR;
      break;
    }
    const int32_t next = ((volumeMul * accumulator) >> volumeShift) & ~3;
    deltaL[i] += (next - output) & maskL;
    deltaR[i] += (next - output) & maskR;
    output = next;
    ++i;
  }
  a.counter = counter;
  a.address = address;
  a.data = data;
  a.accumulator = accumulator;
  a.stepIndex = stepIndex;
  a.output = output;
  if (ended) adpcm_a_stop_at_end(a);
}

// ---------------------------------------------------------------------------
// ADPCM-B
// ---------------------------------------------------------------------------

void adpcm_b_register(int r, uint8_t v) {
  AdpcmB &b = chip.adpcmB;
  const uint8_t *regs = chip.regs;
  switch (r) {
    case 0x10:
      b.portState = uint8_t((v & 0xF1) | 0x20);
      if (v & 0x80) {
        b.counter = 0;
        b.accumulator = 0;
        b.prevAccumulator = 0;
        b.outputLevel = 0;
        b.stepSize = 127;
        b.data = 0;
      }
      b.address = b.start * 2;
      if (const SampleRom rom = rom_b(); rom.size == 0) {
        b.portState = 0;
      } else {
        if (b.end >= rom.size) b.end = rom.size - 1;
        if (b.start >= rom.size) b.portState = 0;
      }
      if (b.portState & 1) b.portState = 0;
      return;
    case 0x11:
      b.pan = (v >> 6) & 3;
      b.control2 = v | 1;
      return;
    case 0x12: case 0x13:
      b.start = ((uint32_t(regs[0x13]) << 8) | regs[0x12]) << 8;
      return;
    case 0x14: case 0x15:
      b.end = (((uint32_t(regs[0x15]) << 8) | regs[0x14]) << 8) + 0xFF;
      return;
    case 0x19: case 0x1A:
      b.deltaN = (regs[0x1A] << 8) | regs[0x19];
      b.step = uint32_t(int(b.deltaN * chip.freqBase));
      return;
    case 0x1B: {
      const int newVolume = ((0x800000 / 256) * v) / 32768;
      if (b.volume != 0) b.outputLevel = int32_t(double(b.outputLevel) / b.volume * newVolume);
      b.volume = newVolume;
      return;
    }
    default:
      return;
  }
}

void adpcm_b_reset() {
  AdpcmB &b = chip.adpcmB;
  const uint8_t mask = b.endMask;
  b = AdpcmB{};
  b.endMask = mask;
  b.control2 = 1;
  b.stepSize = 127;
  b.pan = 3;
  b.portState = 0x20;
}

inline void adpcm_b_stop(AdpcmB &b) {
  chip.adpcmEndFlags |= b.endMask;
  b.portState = 0;
  b.outputLevel = 0;
  b.prevAccumulator = 0;
}

// ADPCM-B over a block: decodes as the counter passes whole units and
// blends the last two values by the counter's fraction.
void adpcm_b_block(int n, int32_t *mixL, int32_t *mixR) {
  AdpcmB &b = chip.adpcmB;
  const SampleRom rom = rom_b();
  const int32_t maskL = (b.pan & 2) ? -1 : 0;
  const int32_t maskR = (b.pan & 1) ? -1 : 0;
  const uint32_t step = b.step;
  const uint32_t endNibble = b.end * 2;
  const int volume = b.volume;
  // Work on locals, stored back on the way out.
  uint32_t counter = b.counter;
  uint32_t address = b.address;
  uint8_t data = b.data;
  int32_t accumulator = b.accumulator;
  int32_t prevAccumulator = b.prevAccumulator;
  int32_t stepSize = b.stepSize;
  int32_t outputLevel = b.outputLevel;
  bool ended = false;
  for (int i = 0; i < n; ++i) {
    counter += step;
    if (counter >= 0x10000) {
      uint32_t k = counter >> 16;
      counter &= 0xFFFF;
      do {
        if (address == endNibble) {
          if (b.portState & 0x10) {
            accumulator = 0;
            prevAccumulator = 0;
            stepSize = 127;
            address = b.start * 2;
          } else {
            ended = true;
            break;
          }
        }
        // Reads stay inside the loaded samples: past them the channel ends.
        if ((address >> 1) >= rom.size) {
          ended = true;
          break;
        }
        int v;
        if (!(address & 1)) {
          data = rom.data[address >> 1];
          v = data >> 4;
        } else {
          v = data & 0x0F;
        }
        address = (address + 1) & 0x1FFFFFF;
        prevAccumulator = accumulator;
        accumulator = clampi(accumulator + (kAdpcmBMultiplier[v] * stepSize) / 8, -32768, 32767);
        stepSize = clampi((kAdpcmBFactor[v] * stepSize) / 64, 127, 24576);
      } while (--k);
      if (ended) break;
    }
    const int64_t mixed =
        (int64_t(0x10000 - counter) * prevAccumulator + int64_t(accumulator) * counter) >> 16;
    outputLevel = int32_t(mixed * volume);
    mixL[i] += (outputLevel >> 9) & maskL;
    mixR[i] += (outputLevel >> 9) & maskR;
  }
  b.counter = counter;
  b.address = address;
  b.data = data;
  b.accumulator = accumulator;
  b.prevAccumulator = prevAccumulator;
  b.stepSize = stepSize;
  b.outputLevel = outputLevel;
  if (ended) adpcm_b_stop(b);
}


}  // namespace ym2610::chip_detail
