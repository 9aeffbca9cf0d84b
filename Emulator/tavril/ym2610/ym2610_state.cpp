/*
 * Streams the chip's state in one fixed byte layout, with a single function serving both save and
 * load. Saving writes the fields and then packs 71 bytes of live counters into the gaps between
 * them. Loading has stages whose order matters: the fields are read and clamped, the registers are
 * replayed through their handlers, and the packed counters are laid over the result, because the
 * replay resets them. Everything acts on the shared chip object, whose tables must be built
 * beforehand.
 */
#include "Emulator/tavril/ym2610/ym2610.h"

#include <algorithm>
#include <cstring>

#include "Emulator/tavril/board/StateStream.h"
#include "Emulator/tavril/ym2610/ym2610_chip.h"

// The chip's snapshot section: the register image, the timers and, in the
// layout's padding, the running state the registers cannot rebuild.

using namespace ym2610;
using namespace ym2610::chip_detail;

namespace {

// The section's padding carries the running state that the register image
// cannot rebuild (envelope and LFO clocks, the SSG's counters, the FM delay
// values), so that playback continues exactly after a load. A section whose
// padding is all zero (marker 0) loads with that state rebuilt from nothing.
struct PadSpan {
  int offset;
  int length;
};

// The FM channels start after 512 register bytes and 32 bytes of other fields. A channel takes 12
// bytes of its own and 12 per operator, which makes 60. These offsets are written by hand, so a
// field added or moved in ym2610_stream_state must be followed here, or packed bytes would land on
// real data.
constexpr int kFmBase = 544;
constexpr int kFmChannelBytes = 60;
constexpr int kAdpcmABase = 924;
constexpr int kAdpcmABytes = 24;
constexpr uint8_t kContinuationMarker = 0xC5;

// The terms follow the order in which stream_continuation packs its values, 71 bytes in total.
// Both must change together, since the stream runs over a buffer of exactly this length.
constexpr int kContinuationBytes = 1 + 4 + 4 + 4 + 6 * 4 + 6 + 3 * 4 + 4 + 4 + 4 + 1 + 1 + 1 + 1;

struct Pads {
  PadSpan span[6 * 4 + 6 + 2];
  int count;
};

// Lists the gaps in the order they are filled. An operator's gap comes after its 4-byte phase and
// 1-byte state, hence the 5: operator 2 of channel 1 gives 544 + 60 + 12 + 24 + 5 = 645. The 24
// operator gaps hold 72 bytes, so the 71 packed bytes end before the later spans are reached.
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

// Comes to 24 * 3 + 2 + 6 * 2 + 4 = 90 bytes at compile time; running state that outgrows this
// stops the build.
constexpr int pad_capacity() {
  int total = 0;
  for (int i = 0; i < kPads.count; ++i) total += kPads.span[i].length;
  return total;
}
static_assert(kContinuationBytes <= pad_capacity(), "the running state must fit the padding");

// Stops after n bytes and leaves the remaining gaps untouched. gather has to walk the spans in the
// same order.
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

// The running state, as it is packed into the padding.
void stream_continuation(StateStream &c) {
  uint8_t marker = kContinuationMarker;
  c.u8(marker);
  // Without the marker nothing more is read, and the state stays as rebuild_after_load prepared
  // it.
  if (c.reading() && marker != kContinuationMarker) return;
  c.u32(chip.envCounter);
  c.u32(chip.envTimer);
  c.u32(chip.lfoCounter);
  for (Channel &ch : chip.ch) c.i32(ch.memValue);
  for (Channel &ch : chip.ch) {
    uint8_t packed = 0;
    // Two bits per operator, operator 0 lowest: states 1, 0, 2, 3 pack to 1 + 32 + 192 = 225.
    for (int o = 0; o < 4; ++o) packed |= uint8_t((ch.op[o].ssgState & 3) << (2 * o));
    c.u8(packed);
    if (c.reading())
      for (int o = 0; o < 4; ++o) ch.op[o].ssgState = uint8_t((packed >> (2 * o)) & 3);
  }
  SsgState &s = chip.ssg;
  for (int k = 0; k < 3; ++k) c.i32(s.count[k]);
  c.i32(s.noiseCount);
  c.i32(s.random);
  c.i32(s.envelopeCount);
  // The tone outputs are 0 or 1 and fill bits 0 to 2; the noise's 0xFF or 0x00 is folded into bit
  // 3. Tones 1, 0, 1 with the noise high give 13.
  uint8_t outs = uint8_t(s.output[0] | (s.output[1] << 1) | (s.output[2] << 2) | (s.noiseOutput ? 8 : 0));
  uint8_t position = uint8_t(int8_t(s.envelopePosition));
  c.u8(outs);
  c.u8(position);
  c.u8(s.attack);
  c.u8(s.holding);
  if (!c.reading()) return;

  chip.envTimer = std::min<uint32_t>(chip.envTimer, kEnvTimerOverflow - 1);
  for (Channel &ch : chip.ch) ch.memValue = clampi(ch.memValue, -65536, 65536);
  // The limits use periods set by the register replay, which therefore has to run first. A count
  // of at least 1 keeps the next edge ahead of the current position.
  for (int k = 0; k < 3; ++k) s.count[k] = clampi(s.count[k], 1, std::max(1, s.period[k] * 2));
  s.noiseCount = clampi(s.noiseCount, 1, std::max(1, s.noisePeriod));
  // The noise register is 17 bits wide: its feedback sets bit 17 just before the shift moves that
  // bit to 16.
  s.random &= 0x1FFFF;
  s.envelopeCount = clampi(s.envelopeCount, 1, std::max(1, s.envelopePeriod));
  for (int k = 0; k < 3; ++k) s.output[k] = (outs >> k) & 1;
  s.noiseOutput = (outs & 8) ? 0xFF : 0x00;
  s.envelopePosition = clampi(int8_t(position), 0, 31);
  // attack is an XOR mask over the 5-bit position, so only all zeros or all ones gives a straight
  // ramp.
  s.attack = (s.attack & 0x1F) ? 0x1F : 0;
  s.holding = s.holding ? 1 : 0;
  // The volume is not stored but follows from position and direction. Channels in envelope mode
  // keep their own copy, so they must be updated too.
  s.envelopeVolume = tables.ssgVolume[(s.attack ^ s.envelopePosition) & 31];
  ssg_envelope_volume_changed();
}

void write_continuation(uint8_t *section) {
  uint8_t bytes[kContinuationBytes];
  StateStream c = StateStream::writer(bytes);
  stream_continuation(c);
  scatter(section, bytes, kContinuationBytes);
}

void read_continuation(const uint8_t *section) {
  uint8_t bytes[kContinuationBytes];
  gather(section, bytes, kContinuationBytes);
  StateStream c = StateStream::reader(bytes);
  stream_continuation(c);
}

// Rebuilds what the section does not hold from the loaded registers, then
// takes the running state from the padding.
void rebuild_after_load(const uint8_t *section, uint8_t portState) {
  // The counts must start from zero, because ssg_register adds the difference between new and old
  // period to them.
  ssg_clear_state();
  for (int a = 0; a <= 0x0D; ++a) ssg_register(a);

  for (int a = 0x30; a <= 0xB6; ++a) {
    // Each half has three channels, so addresses ending in binary 11 belong to none. The frequency
    // registers are read directly in the next loop instead of being replayed.
    if ((a & 3) == 3 || (a >= 0xA0 && a <= 0xAF)) continue;
    fm_register(a, chip.regs[a]);
    fm_register(a | 0x100, chip.regs[a | 0x100]);
  }
  for (int c = 0; c < 6; ++c) {
    // Key codes and block/F-number words come from the channel's frequency
    // registers; fc stays as loaded.
    Channel &ch = chip.ch[c];
    // Channel 4 gives 0x101, so its frequency comes from registers 0x1A5 and 0x1A1.
    const int base = (c < 3 ? 0 : 0x100) + (c % 3);
    uint32_t fcUnused;
    fm_frequency(chip.regs[base + 0xA4] & 0x3F, chip.regs[base + 0xA0], fcUnused, ch.keyCode, &ch.blockFnum);
    for (Operator &op : ch.op) {
      // The key flag is not in the section; it is inferred from the envelope state, where sustain
      // and the states above it count as held.
      op.key = op.state >= kSustain ? 1 : 0;
      op.outLevel = op.tl + op.level;
    }
  }
  lfo_register(chip.regs[0x22]);
  // Starting values for a section without packed state; read_continuation replaces them when the
  // marker is present.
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
  AdpcmB &b = chip.adpcmB;
  // The port state is taken from the section, and the replay begins at 0x11, so register 0x10 is
  // not written again.
  b.portState = portState;
  b.volume = 0;
  for (int a = 0x11; a <= 0x1F; ++a) adpcm_b_register(a, chip.regs[a]);
  // The address counts nibbles, so half of it is the byte index. An address past the ROM fetches
  // nothing.
  if (const SampleRom rom = rom_b(); (b.address >> 1) < rom.size) b.data = rom.data[b.address >> 1];

  read_continuation(section);
  for (Channel &ch : chip.ch)
    for (Operator &op : ch.op) {
      // Computed a second time because ssgState, which the next line tests, has only now come out
      // of the padding.
      op.outLevel = op.tl + op.level;
      if ((op.ssg & 8) && (op.ssgState & 2)) op.outLevel ^= kEnvMax;
    }
  for (int c = 0; c < 6; ++c) channel_refresh(c, true);
  ym2610_sync_timer_handles();
}

}  // namespace

void ym2610_stream_state(StateStream &s) {
  // Streaming moves the cursor, so the section's start is kept here; the padding offsets count
  // from it.
  uint8_t *const writeSection = s.writeCursor();
  const uint8_t *const readSection = s.readCursor();
  s.bytes(chip.regs, 512);
  s.f64(chip.busyUntil);
  s.u8(chip.addressLatch);
  s.u8(chip.irqOutput);
  s.u8(chip.irqMask);
  s.u8(chip.status);
  s.i32(chip.mode);
  s.reserved(1);
  s.u8(chip.freqHighLatch);
  s.u8(chip.tb);
  uint8_t portState = chip.adpcmB.portState;   // applied after the ADPCM-B registers are replayed
  s.u8(portState);
  s.i32(chip.ta);
  s.i32(chip.timerACount);
  s.i32(chip.timerBCount);
  for (Channel &ch : chip.ch) {
    s.i32(ch.op1Out[0]);
    s.i32(ch.op1Out[1]);
    s.u32(ch.fc);
    for (Operator &op : ch.op) {
      s.u32(op.phase);
      s.u8(op.state);
      s.reserved(3);
      s.i32(op.level);
    }
  }
  for (uint32_t &fc : chip.specialFc) s.u32(fc);
  s.u8(chip.specialFreqHighLatch);
  for (uint8_t &kc : chip.specialKeyCode) s.u8(kc);
  s.u8(chip.portB);
  s.u8(chip.adpcmEndFlags);
  s.reserved(2);
  for (AdpcmAChannel &a : chip.adpcmA) {
    s.u8(a.playing);
    s.u8(a.data);
    s.reserved(2);
    s.u32(a.address);
    s.u32(a.counter);
    s.i32(a.accumulator);
    s.i32(a.stepIndex);
    s.i32(a.output);
  }
  AdpcmB &b = chip.adpcmB;
  s.u32(b.address);
  s.u32(b.counter);
  s.i32(b.accumulator);
  s.i32(b.prevAccumulator);
  s.i32(b.stepSize);
  s.i32(b.outputLevel);
  s.reserved(4);

  if (s.writing()) write_continuation(writeSection);
  if (!s.reading()) return;

  // Every value that indexes a table or steps a counter is brought into range.
  if (chip.busyUntil != chip.busyUntil) chip.busyUntil = 0.0;   // a NaN never reads as busy
  chip.irqOutput = chip.irqOutput ? 1 : 0;
  chip.status &= 3;
  chip.mode &= 0xFF;
  chip.freqHighLatch &= 0x3F;
  chip.ta &= 0x3FF;
  chip.timerACount = clampi(chip.timerACount, 0, 1024);
  chip.timerBCount = clampi(chip.timerBCount, 0, 256 * 16);
  // Taken from the built table; if it were still zero, every loaded fc would be clamped to 0.
  const uint32_t maxFc = uint32_t(tables.frequency[4095]);
  for (Channel &ch : chip.ch) {
    // 8168 is the largest magnitude build_static puts into tables.power.
    ch.op1Out[0] = clampi(ch.op1Out[0], -8168, 8168);
    ch.op1Out[1] = clampi(ch.op1Out[1], -8168, 8168);
    ch.fc = std::min(ch.fc, maxFc);
    for (Operator &op : ch.op) {
      op.state = std::min<uint8_t>(op.state, kAttack);
      op.level = clampi(op.level, 0, kEnvMax);
    }
  }
  for (uint32_t &fc : chip.specialFc) fc = std::min(fc, maxFc);
  chip.specialFreqHighLatch &= 0x3F;
  for (uint8_t &kc : chip.specialKeyCode) kc &= 31;
  chip.portB = chip.portB ? 1 : 0;
  chip.adpcmEndFlags &= 0xBF;
  for (AdpcmAChannel &a : chip.adpcmA) {
    a.playing = a.playing ? 1 : 0;
    a.counter &= 0xFFFF;
    // Sign-extends 12 bits: 0xFFF becomes 0x7FF - 0x800 = -1, and 0x800 becomes -2048.
    a.accumulator = ((a.accumulator & 0xFFF) ^ 0x800) - 0x800;
    // The index must stay a multiple of 16, as each step size owns 16 entries of tables.adpcmA; 37
    // becomes 32.
    a.stepIndex = clampi(a.stepIndex, 0, kAdpcmAStepMax) & ~15;
  }
  b.address &= 0x1FFFFFF;
  b.counter &= 0xFFFF;
  b.accumulator = clampi(b.accumulator, -32768, 32767);
  b.prevAccumulator = clampi(b.prevAccumulator, -32768, 32767);
  b.stepSize = clampi(b.stepSize, 127, 24576);
  b.outputLevel = clampi(b.outputLevel, -32768 * 255, 32767 * 255);

  rebuild_after_load(readSection, portState);
}

void ym2610_save_state(uint8_t *&cursor) { tavril_state_save(ym2610_stream_state, cursor); }
void ym2610_load_state(const uint8_t *&cursor) { tavril_state_load(ym2610_stream_state, cursor); }

// The mask wraps the address into the 512 registers, so 0x210 reads 0x010.
uint8_t ym2610_register(int address) { return chip.regs[address & 0x1FF]; }

uint8_t ym2610_irq_output() { return chip.irqOutput; }
