#include "Emulator/tavril/ym2610/ym2610.h"

#include <algorithm>
#include <cstring>

#include "Emulator/tavril/ym2610/ym2610_chip.h"

// The chip's snapshot section: the register image, the timers and, in the
// layout's padding, the running state the registers cannot rebuild.

using namespace ym2610;
using namespace ym2610::chip_detail;

namespace {

struct Writer {
  uint8_t *p;
  void u8(uint8_t v) { *p++ = v; }
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) *p++ = uint8_t(v >> (8 * i));
  }
  void i32(int32_t v) { u32(uint32_t(v)); }
  void f64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) *p++ = uint8_t(bits >> (8 * i));
  }
  void zero(int n) {
    std::memset(p, 0, size_t(n));
    p += n;
  }
};

struct Reader {
  const uint8_t *p;
  uint8_t u8() { return *p++; }
  uint32_t u32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(*p++) << (8 * i);
    return v;
  }
  int32_t i32() { return int32_t(u32()); }
  double f64() {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= uint64_t(*p++) << (8 * i);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
  }
  void skip(int n) { p += n; }
};

// The section's padding carries the running state that the register image
// cannot rebuild (envelope and LFO clocks, the SSG's counters, the FM delay
// values), so that playback continues exactly after a load. A section whose
// padding is all zero (marker 0) loads with that state rebuilt from nothing.
struct PadSpan {
  int offset;
  int length;
};

constexpr int kFmBase = 544;
constexpr int kFmChannelBytes = 60;
constexpr int kAdpcmABase = 924;
constexpr int kAdpcmABytes = 24;
constexpr uint8_t kContinuationMarker = 0xC5;

constexpr int kContinuationBytes = 1 + 4 + 4 + 4 + 6 * 4 + 6 + 3 * 4 + 4 + 4 + 4 + 1 + 1 + 1 + 1;

struct Pads {
  PadSpan span[6 * 4 + 6 + 2];
  int count;
};

constexpr Pads make_pads() {
  Pads pads{};
  int n = 0;
  for (int c = 0; c < 6; ++c)
    for (int o = 0; o < 4; ++o) pads.span[n++] = {kFmBase + c * kFmChannelBytes + 12 + o * 12 + 5, 3};
  pads.span[n++] = {922, 2};
  for (int c = 0; c < 6; ++c) pads.span[n++] = {kAdpcmABase + c * kAdpcmABytes + 2, 2};
  pads.span[n++] = {1092, 4};
  pads.count = n;
  return pads;
}

constexpr Pads kPads = make_pads();

constexpr int pad_capacity() {
  int total = 0;
  for (int i = 0; i < kPads.count; ++i) total += kPads.span[i].length;
  return total;
}
static_assert(kContinuationBytes <= pad_capacity(), "the running state must fit the padding");

void scatter(uint8_t *section, const uint8_t *bytes, int n) {
  int k = 0;
  for (int i = 0; i < kPads.count && k < n; ++i)
    for (int j = 0; j < kPads.span[i].length && k < n; ++j) section[kPads.span[i].offset + j] = bytes[k++];
}

void gather(const uint8_t *section, uint8_t *bytes, int n) {
  int k = 0;
  for (int i = 0; i < kPads.count && k < n; ++i)
    for (int j = 0; j < kPads.span[i].length && k < n; ++j) bytes[k++] = section[kPads.span[i].offset + j];
}

void write_continuation(uint8_t *section) {
  uint8_t bytes[kContinuationBytes];
  Writer w{bytes};
  w.u8(kContinuationMarker);
  w.u32(chip.envCounter);
  w.u32(chip.envTimer);
  w.u32(chip.lfoCounter);
  for (const Channel &ch : chip.ch) w.i32(ch.memValue);
  for (int c = 0; c < 6; c += 1) {
    uint8_t packed = 0;
    for (int o = 0; o < 4; ++o) packed |= uint8_t((chip.ch[c].op[o].ssgState & 3) << (2 * o));
    w.u8(packed);
  }
  const SsgState &s = chip.ssg;
  for (int c = 0; c < 3; ++c) w.i32(s.count[c]);
  w.i32(s.noiseCount);
  w.i32(s.random);
  w.i32(s.envelopeCount);
  w.u8(uint8_t(s.output[0] | (s.output[1] << 1) | (s.output[2] << 2) | (s.noiseOutput ? 8 : 0)));
  w.u8(uint8_t(int8_t(s.envelopePosition)));
  w.u8(s.attack);
  w.u8(s.holding);
  scatter(section, bytes, kContinuationBytes);
}

void read_continuation(const uint8_t *section) {
  uint8_t bytes[kContinuationBytes];
  gather(section, bytes, kContinuationBytes);
  Reader r{bytes};
  if (r.u8() != kContinuationMarker) return;
  chip.envCounter = r.u32();
  chip.envTimer = std::min<uint32_t>(r.u32(), kEnvTimerOverflow - 1);
  chip.lfoCounter = r.u32();
  for (Channel &ch : chip.ch) ch.memValue = clampi(r.i32(), -65536, 65536);
  for (int c = 0; c < 6; ++c) {
    const uint8_t packed = r.u8();
    for (int o = 0; o < 4; ++o) chip.ch[c].op[o].ssgState = uint8_t((packed >> (2 * o)) & 3);
  }
  SsgState &s = chip.ssg;
  for (int c = 0; c < 3; ++c) s.count[c] = clampi(r.i32(), 1, std::max(1, s.period[c] * 2));
  s.noiseCount = clampi(r.i32(), 1, std::max(1, s.noisePeriod));
  s.random = r.i32() & 0x1FFFF;
  s.envelopeCount = clampi(r.i32(), 1, std::max(1, s.envelopePeriod));
  const uint8_t outs = r.u8();
  for (int c = 0; c < 3; ++c) s.output[c] = (outs >> c) & 1;
  s.noiseOutput = (outs & 8) ? 0xFF : 0x00;
  s.envelopePosition = clampi(int8_t(r.u8()), 0, 31);
  s.attack = (r.u8() & 0x1F) ? 0x1F : 0;
  s.holding = r.u8() ? 1 : 0;
  s.envelopeVolume = tables.ssgVolume[(s.attack ^ s.envelopePosition) & 31];
  ssg_envelope_volume_changed();
}


}  // namespace

void ym2610_save_state(uint8_t *&cursor) {
  uint8_t *const section = cursor;
  Writer w{cursor};
  std::memcpy(w.p, chip.regs, 512);
  w.p += 512;
  w.f64(chip.busyUntil);
  w.u8(chip.addressLatch);
  w.u8(chip.irqOutput);
  w.u8(chip.irqMask);
  w.u8(chip.status);
  w.i32(chip.mode);
  w.u8(0);
  w.u8(chip.freqHighLatch);
  w.u8(chip.tb);
  w.u8(chip.adpcmB.portState);
  w.i32(chip.ta);
  w.i32(chip.timerACount);
  w.i32(chip.timerBCount);
  for (const Channel &ch : chip.ch) {
    w.i32(ch.op1Out[0]);
    w.i32(ch.op1Out[1]);
    w.u32(ch.fc);
    for (const Operator &op : ch.op) {
      w.u32(op.phase);
      w.u8(op.state);
      w.zero(3);
      w.i32(op.level);
    }
  }
  for (uint32_t fc : chip.specialFc) w.u32(fc);
  w.u8(chip.specialFreqHighLatch);
  for (uint8_t kc : chip.specialKeyCode) w.u8(kc);
  w.u8(chip.portB);
  w.u8(chip.adpcmEndFlags);
  w.zero(2);
  for (const AdpcmAChannel &a : chip.adpcmA) {
    w.u8(a.playing);
    w.u8(a.data);
    w.zero(2);
    w.u32(a.address);
    w.u32(a.counter);
    w.i32(a.accumulator);
    w.i32(a.stepIndex);
    w.i32(a.output);
  }
  const AdpcmB &b = chip.adpcmB;
  w.u32(b.address);
  w.u32(b.counter);
  w.i32(b.accumulator);
  w.i32(b.prevAccumulator);
  w.i32(b.stepSize);
  w.i32(b.outputLevel);
  w.zero(4);
  write_continuation(section);
  cursor = w.p;
}

void ym2610_load_state(const uint8_t *&cursor) {
  const uint8_t *const section = cursor;
  Reader r{cursor};
  std::memcpy(chip.regs, r.p, 512);
  r.skip(512);
  const double busy = r.f64();
  chip.busyUntil = (busy == busy) ? busy : 0.0;   // a NaN never reads as busy
  chip.addressLatch = r.u8();
  chip.irqOutput = r.u8() ? 1 : 0;
  chip.irqMask = r.u8();
  chip.status = r.u8() & 3;
  chip.mode = r.i32() & 0xFF;
  r.skip(1);
  chip.freqHighLatch = r.u8() & 0x3F;
  chip.tb = r.u8();
  const uint8_t portState = r.u8();
  chip.ta = r.i32() & 0x3FF;
  chip.timerACount = clampi(r.i32(), 0, 1024);
  chip.timerBCount = clampi(r.i32(), 0, 256 * 16);
  const uint32_t maxFc = uint32_t(tables.frequency[4095]);
  for (Channel &ch : chip.ch) {
    ch.op1Out[0] = clampi(r.i32(), -8168, 8168);
    ch.op1Out[1] = clampi(r.i32(), -8168, 8168);
    ch.fc = std::min(r.u32(), maxFc);
    for (Operator &op : ch.op) {
      op.phase = r.u32();
      op.state = std::min<uint8_t>(r.u8(), kAttack);
      r.skip(3);
      op.level = clampi(r.i32(), 0, kEnvMax);
    }
  }
  for (uint32_t &fc : chip.specialFc) fc = std::min(r.u32(), maxFc);
  chip.specialFreqHighLatch = r.u8() & 0x3F;
  for (uint8_t &kc : chip.specialKeyCode) kc = r.u8() & 31;
  chip.portB = r.u8() ? 1 : 0;
  chip.adpcmEndFlags = r.u8() & 0xBF;
  r.skip(2);
  for (AdpcmAChannel &a : chip.adpcmA) {
    a.playing = r.u8() ? 1 : 0;
    a.data = r.u8();
    r.skip(2);
    a.address = r.u32();
    a.counter = r.u32() & 0xFFFF;
    a.accumulator = ((r.i32() & 0xFFF) ^ 0x800) - 0x800;
    a.stepIndex = clampi(r.i32(), 0, kAdpcmAStepMax) & ~15;
    a.output = r.i32();
  }
  AdpcmB &b = chip.adpcmB;
  b.address = r.u32() & 0x1FFFFFF;
  b.counter = r.u32() & 0xFFFF;
  b.accumulator = clampi(r.i32(), -32768, 32767);
  b.prevAccumulator = clampi(r.i32(), -32768, 32767);
  b.stepSize = clampi(r.i32(), 127, 24576);
  b.outputLevel = clampi(r.i32(), -32768 * 255, 32767 * 255);
  r.skip(4);
  cursor = r.p;

  // Rebuild what the section does not hold from the loaded registers.
  ssg_clear_state();
  for (int a = 0; a <= 0x0D; ++a) ssg_register(a);

  for (int a = 0x30; a <= 0xB6; ++a) {
    if ((a & 3) == 3 || (a >= 0xA0 && a <= 0xAF)) continue;
    fm_register(a, chip.regs[a]);
    fm_register(a | 0x100, chip.regs[a | 0x100]);
  }
  for (int c = 0; c < 6; ++c) {
    // Key codes and block/F-number words come from the channel's frequency
    // registers; fc stays as loaded.
    Channel &ch = chip.ch[c];
    const int base = (c < 3 ? 0 : 0x100) + (c % 3);
    uint32_t fcUnused;
    fm_frequency(chip.regs[base + 0xA4] & 0x3F, chip.regs[base + 0xA0], fcUnused, ch.keyCode, &ch.blockFnum);
    for (Operator &op : ch.op) {
      op.key = op.state >= kSustain ? 1 : 0;
      op.outLevel = op.tl + op.level;
    }
  }
  lfo_register(chip.regs[0x22]);
  chip.lfoCounter = 0;
  chip.envCounter = 0;
  chip.envTimer = 0;
  for (Channel &ch : chip.ch) ch.memValue = 0;

  end_flag_control(chip.regs[0x1C]);
  adpcm_a_register(0x101, chip.regs[0x101]);
  for (int c = 0; c < 6; ++c) {
    for (int a : {0x108, 0x110, 0x118, 0x120, 0x128}) adpcm_a_register(a + c, chip.regs[a + c]);
  }
  for (AdpcmAChannel &a : chip.adpcmA) a.step = chip.adpcmAStep;
  b.portState = portState;
  b.volume = 0;
  for (int a = 0x11; a <= 0x1F; ++a) adpcm_b_register(a, chip.regs[a]);
  if (const SampleRom rom = rom_b(); (b.address >> 1) < rom.size) b.data = rom.data[b.address >> 1];

  read_continuation(section);
  for (Channel &ch : chip.ch)
    for (Operator &op : ch.op) {
      op.outLevel = op.tl + op.level;
      if ((op.ssg & 8) && (op.ssgState & 2)) op.outLevel ^= kEnvMax;
    }
  for (int c = 0; c < 6; ++c) channel_refresh(c, true);
  ym2610_sync_timer_handles();
}

void ym2610_load_state(uint8_t *&cursor) {
  const uint8_t *c = cursor;
  ym2610_load_state(c);
  cursor += c - cursor;
}

uint8_t ym2610_register(int address) { return chip.regs[address & 0x1FF]; }

uint8_t ym2610_irq_output() { return chip.irqOutput; }
