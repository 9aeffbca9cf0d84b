#include "Emulator/tavril/ym2610/ym2610.h"

#include <algorithm>
#include <cstring>

#include "Emulator/tavril/board/RomSet.h"
#include "Emulator/tavril/board/tavril_timers.h"
#include "Emulator/tavril/ym2610/ym2610_tables.h"

using namespace ym2610;

namespace {

// ---------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------

enum EnvState : uint8_t { kOff = 0, kRelease = 1, kSustain = 2, kDecay = 3, kAttack = 4 };

struct Rate {
  uint8_t shift;
  uint8_t select;
};

struct Operator {
  int detuneRow;
  int ar, d1r, d2r, rr;
  int mul;
  uint32_t amMask;
  uint32_t phase;
  int32_t increment;     // -1 on operator 1 marks the channel for a refresh
  int tl;
  int level;
  int sl;
  int outLevel;
  uint8_t key;
  uint8_t ksShift;
  uint8_t ksr;
  uint8_t state;
  Rate attack, decay, sustain, release;
  uint8_t ssg;
  uint8_t ssgState;
};

struct Channel {
  Operator op[4];        // register order: operators 1, 3, 2, 4
  uint8_t algorithm;
  uint8_t feedbackShift;
  int32_t op1Out[2];
  int32_t memValue;      // the one-sample delayed modulator of algorithms 0-3 and 5
  uint32_t envWait;      // envelope ticks to the next one worth working (1 at each generation call)
  int pmDepth;
  uint8_t amShift;
  uint32_t fc;
  uint8_t keyCode;
  uint32_t blockFnum;
};

struct SsgState {
  int step;
  int period[3];
  int count[3];
  uint8_t output[3];
  int noisePeriod;
  int noiseCount;
  uint8_t noiseOutput;
  int32_t random;
  int volume[3];
  uint8_t envelopeMode[3];
  uint8_t silentMask;    // channels with volume register 0 during this generation call
  int envelopePeriod;
  int envelopeCount;
  int envelopePosition;  // 31 down to 0, negative for one check
  uint8_t hold, alternate, attack, holding;
  int envelopeVolume;
};

struct AdpcmAChannel {
  uint8_t playing;
  uint8_t flagMask;
  uint8_t data;
  uint32_t address;      // in nibbles
  uint32_t counter;      // 16.16
  uint32_t step;
  uint32_t start, end;   // byte addresses
  uint8_t instrumentLevel;
  int32_t accumulator;
  int stepIndex;
  int32_t output;
  uint8_t volumeMul, volumeShift;
  int pan;               // index of the pan sum: 0 none, 1 right, 2 left, 3 both
};

struct AdpcmB {
  uint8_t portState;
  uint8_t control2;
  int pan;
  uint32_t start, end;
  int deltaN;
  uint32_t step;
  uint32_t counter;
  uint32_t address;
  uint8_t data;
  int32_t accumulator;
  int32_t prevAccumulator;
  int32_t stepSize;
  int volume;
  int32_t outputLevel;
  uint8_t endMask;
};

struct Chip {
  uint8_t regs[512];
  int clock;
  int rate;
  double freqBase;
  double timerTick;
  double busyUntil;
  uint8_t addressLatch;
  uint8_t portB;
  uint8_t irqOutput;
  uint8_t irqMask;
  uint8_t status;
  int mode;
  uint8_t freqHighLatch;
  int ta;
  uint8_t tb;
  int timerACount;
  int timerBCount;
  int timerHandle[2];
  uint8_t adpcmEndFlags;

  Channel ch[6];
  uint32_t specialFc[3];
  uint8_t specialKeyCode[3];
  uint8_t specialFreqHighLatch;
  uint32_t panLeft[6], panRight[6];
  uint32_t envCounter;
  uint32_t envTimer;
  uint32_t envTimerStep;
  uint32_t lfoCounter;
  uint32_t lfoStep;

  SsgState ssg;
  AdpcmAChannel adpcmA[6];
  uint8_t adpcmATotalLevel;
  uint32_t adpcmAStep;
  AdpcmB adpcmB;
};

Chip chip = {};

// The channels that sound (register channels 2, 3, 5 and 6).
constexpr int kSounding[4] = {1, 2, 4, 5};
constexpr int kSpecialChannel = 2;
constexpr uint32_t kEnvTimerOverflow = 0x30000;
constexpr int kGenerateChunk = 4096;   // keeps the SSG's unit counts inside 32 bits
constexpr int kMaxRate = 192000;
constexpr int kMinRate = 8;

inline int clampi(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The sample ROMs, read in place: ADPCM-A plays from the "adpcm" region,
// ADPCM-B from the board's second reference to it. Size 0 = no region.
struct SampleRom {
  const uint8_t *data;
  uint32_t size;
};

inline SampleRom rom_of(const RomRegion &r) {
  if (!r.data || r.size <= 0) return SampleRom{nullptr, 0};
  return SampleRom{r.data, uint32_t(r.size)};
}
inline SampleRom rom_a() { return rom_of(tavril_roms.adpcm); }
inline SampleRom rom_b() { return rom_of(tavril_roms.adpcmB); }

// ---------------------------------------------------------------------------
// Interrupt output and timers
// ---------------------------------------------------------------------------

void irq_after_set() {
  if (chip.irqOutput == 0 && (chip.status & chip.irqMask) != 0) {
    chip.irqOutput = 1;
    ym2610_irq_handler(1);
  }
}

void irq_after_clear() {
  if (chip.irqOutput == 1 && (chip.status & chip.irqMask) == 0) {
    chip.irqOutput = 0;
    ym2610_irq_handler(0);
  }
}

// ---------------------------------------------------------------------------
// FM
// ---------------------------------------------------------------------------

Rate rate_at(int index) {
  index = clampi(index, 0, 127);
  return Rate{tables.rateShift[index], tables.rateSelect[index]};
}

Rate attack_rate_at(int index) {
  if (index >= 94) return Rate{0, uint8_t(kRateRowFastest * 8)};
  return rate_at(index);
}

void op_update_rates(Operator &op) {
  op.attack = attack_rate_at(op.ar + op.ksr);
  op.decay = rate_at(op.d1r + op.ksr);
  op.sustain = rate_at(op.d2r + op.ksr);
  op.release = rate_at(op.rr + op.ksr);
}

inline uint32_t op_increment(const Operator &op, uint32_t fc, int kc) {
  return (uint32_t(tables.detune[op.detuneRow][kc]) + fc) * uint32_t(op.mul) >> 1;
}

void op_refresh(Operator &op, uint32_t fc, int kc, bool forceRates) {
  op.increment = int32_t(op_increment(op, fc, kc));
  const uint8_t ksr = uint8_t(kc >> op.ksShift);
  if (ksr != op.ksr || forceRates) {
    op.ksr = ksr;
    op_update_rates(op);
  }
}

void channel_refresh(int c, bool forceRates) {
  Channel &ch = chip.ch[c];
  if (c == kSpecialChannel && (chip.mode & 0xC0) != 0) {
    op_refresh(ch.op[0], chip.specialFc[1], chip.specialKeyCode[1], forceRates);
    op_refresh(ch.op[2], chip.specialFc[2], chip.specialKeyCode[2], forceRates);
    op_refresh(ch.op[1], chip.specialFc[0], chip.specialKeyCode[0], forceRates);
    op_refresh(ch.op[3], ch.fc, ch.keyCode, forceRates);
  } else {
    for (Operator &op : ch.op) op_refresh(op, ch.fc, ch.keyCode, forceRates);
  }
}

inline void mark_refresh(Channel &ch) { ch.op[0].increment = -1; }

void key_on(Operator &op) {
  if (op.key) return;
  op.key = 1;
  op.phase = 0;
  op.state = kAttack;
}

void key_off(Operator &op) {
  if (!op.key) return;
  op.key = 0;
  if (op.state > kRelease) op.state = kRelease;
}

void fm_key_register(uint8_t v) {
  int c = v & 3;
  if (c == 3) return;
  if (v & 4) c += 3;
  Channel &ch = chip.ch[c];
  // Bits 4-7 key operators 1, 2, 3, 4 = register offsets +0, +8, +4, +0xC.
  static constexpr int kOpOfBit[4] = {0, 2, 1, 3};
  for (int b = 0; b < 4; ++b) {
    Operator &op = ch.op[kOpOfBit[b]];
    if (v & (0x10 << b)) key_on(op);
    else key_off(op);
  }
}

void fm_frequency(uint8_t latch, uint8_t value, uint32_t &fc, uint8_t &kc, uint32_t *blockFnum) {
  const uint32_t fnum = (uint32_t(latch & 7) << 8) + value;
  const uint32_t block = latch >> 3;
  kc = uint8_t((block << 2) | kKeyCode[fnum >> 7]);
  fc = uint32_t(tables.frequency[2 * fnum]) >> (7 - block);
  if (blockFnum) *blockFnum = (block << 11) | fnum;
}

// Channel and operator registers 0x30-0xB6 of either port (r is 0x000-0x1FF).
void fm_register(int r, uint8_t v) {
  const int low = r & 0xFF;
  if ((low & 3) == 3) return;
  const int c = (low & 3) + ((r & 0x100) ? 3 : 0);
  Channel &ch = chip.ch[c];
  Operator &op = ch.op[(low >> 2) & 3];
  switch (low & 0xF0) {
    case 0x30:
      op.mul = (v & 0x0F) ? (v & 0x0F) * 2 : 1;
      op.detuneRow = (v >> 4) & 7;
      mark_refresh(ch);
      return;
    case 0x40:
      op.tl = (v & 0x7F) << 3;
      return;
    case 0x50: {
      op.ar = (v & 0x1F) ? 32 + ((v & 0x1F) << 1) : 0;
      const uint8_t ks = uint8_t(3 - (v >> 6));
      if (ks != op.ksShift) {
        op.ksShift = ks;
        mark_refresh(ch);
      }
      // Always recompute the attack rate: the refresh only revisits the rates
      // when the key-scaling offset changes, which would leave a new ar unused.
      op.attack = attack_rate_at(op.ar + op.ksr);
      return;
    }
    case 0x60:
      op.d1r = (v & 0x1F) ? 32 + ((v & 0x1F) << 1) : 0;
      op.amMask = (v & 0x80) ? ~0u : 0u;
      op.decay = rate_at(op.d1r + op.ksr);
      return;
    case 0x70:
      op.d2r = (v & 0x1F) ? 32 + ((v & 0x1F) << 1) : 0;
      op.sustain = rate_at(op.d2r + op.ksr);
      return;
    case 0x80:
      op.sl = (v >> 4) == 15 ? 992 : (v >> 4) * 32;
      op.rr = 34 + ((v & 0x0F) << 2);
      op.release = rate_at(op.rr + op.ksr);
      return;
    case 0x90:
      op.ssg = v & 0x0F;
      op.ssgState = uint8_t((v & 4) >> 1);
      return;
    case 0xA0: {
      const int sel = low & 0x0C;
      const int slot = low & 3;
      if (sel == 0x00) {
        fm_frequency(chip.freqHighLatch, v, ch.fc, ch.keyCode, &ch.blockFnum);
        mark_refresh(ch);
      } else if (sel == 0x04) {
        chip.freqHighLatch = v & 0x3F;
      } else if (!(r & 0x100)) {
        if (sel == 0x08) {
          fm_frequency(chip.specialFreqHighLatch, v, chip.specialFc[slot], chip.specialKeyCode[slot], nullptr);
          mark_refresh(chip.ch[kSpecialChannel]);
        } else {
          chip.specialFreqHighLatch = v & 0x3F;
        }
      }
      return;
    }
    case 0xB0:
      if ((low & 0x0C) == 0x00) {
        ch.algorithm = v & 7;
        const int fb = (v >> 3) & 7;
        ch.feedbackShift = uint8_t(fb ? fb + 6 : 0);
      } else if ((low & 0x0C) == 0x04) {
        static constexpr uint8_t kAmShift[4] = {8, 3, 1, 0};
        ch.pmDepth = (v & 7) * 32;
        ch.amShift = kAmShift[(v >> 4) & 3];
        chip.panLeft[c] = (v & 0x80) ? ~0u : 0u;
        chip.panRight[c] = (v & 0x40) ? ~0u : 0u;
      }
      return;
    default:
      return;
  }
}

void fm_reset_channels() {
  for (Channel &ch : chip.ch) {
    ch.fc = 0;
    for (Operator &op : ch.op) {
      op.ssg = 0;
      op.ssgState = 0;
      op.state = kOff;
      op.key = 0;
      op.level = kEnvMax;
      op.outLevel = kEnvMax;
    }
  }
}

// Ticks from tick t to the next one that can move one of the channel's
// operators: a rate acts only on the ticks that are multiples of 2^shift,
// and a rate whose increments are all 0 only moves an operator whose level
// has reached its state's limit. Operators that cannot move are left out
// (kNever when none can). When all four are off, the next tick is the one
// that finds them so.
constexpr uint32_t kNever = 1u << 30;   // more ticks than a generation call has

inline uint32_t envelope_wait(const Channel &ch, uint32_t t) {
  uint32_t wait = kNever;
  bool allOff = true;
  for (const Operator &op : ch.op) {
    Rate rate;
    bool stuck;   // with the hold increments, would a tick leave it as it is?
    switch (op.state) {
      case kAttack: rate = op.attack; stuck = op.level > 0; break;
      case kDecay: rate = op.decay; stuck = op.level < op.sl; break;
      case kSustain: rate = op.sustain; stuck = op.level < kEnvMax; break;
      case kRelease: rate = op.release; stuck = op.level < kEnvMax; break;
      default: continue;
    }
    allOff = false;
    if (rate.select == kRateRowHold * 8 && stuck) continue;
    const uint32_t mask = (1u << rate.shift) - 1;
    wait = std::min(wait, ((t | mask) + 1) - t);
  }
  return allOff ? 1 : wait;
}

// One envelope tick of one channel; false when all four operators were off.
// wait receives the ticks to the next one that can change anything. Between
// the two no level or SSG-EG state moves, so those ticks would only repeat
// the attenuations worked out here (the register values stay put during a
// generation call).
inline bool channel_envelope(Channel &ch, uint32_t t, uint32_t &wait) {
  int off = 0;
  bool swapped = false;
  for (Operator &op : ch.op) {
    uint8_t swap = 0;
    switch (op.state) {
      case kAttack:
        if ((t & ((1u << op.attack.shift) - 1)) == 0) {
          const int inc = tables.increment[op.attack.select + ((t >> op.attack.shift) & 7)];
          op.level += ((~op.level) * inc) >> 4;
          if (op.level <= 0) {
            op.level = 0;
            op.state = kDecay;
          }
        }
        break;
      case kDecay:
        if ((t & ((1u << op.decay.shift) - 1)) == 0) {
          const int inc = tables.increment[op.decay.select + ((t >> op.decay.shift) & 7)];
          op.level += (op.ssg & 8) ? inc * 4 : inc;
          if (op.level >= op.sl) op.state = kSustain;
        }
        break;
      case kSustain:
        if ((t & ((1u << op.sustain.shift) - 1)) == 0) {
          const int inc = tables.increment[op.sustain.select + ((t >> op.sustain.shift) & 7)];
          if (op.ssg & 8) {
            op.level += 4 * inc;
            if (op.level >= kEnvMax) {
              op.level = kEnvMax;
              if (op.ssg & 1) {
                if (!(op.ssgState & 1)) swap = uint8_t((op.ssg & 2) | 1);
              } else {
                swap = op.ssg & 2;
                op.state = kAttack;
              }
            }
          } else {
            op.level += inc;
            if (op.level >= kEnvMax) op.level = kEnvMax;
          }
        }
        break;
      case kRelease:
        if ((t & ((1u << op.release.shift) - 1)) == 0) {
          op.level += tables.increment[op.release.select + ((t >> op.release.shift) & 7)];
          if (op.level >= kEnvMax) {
            op.level = kEnvMax;
            op.state = kOff;
          }
        }
        break;
      default:
        ++off;
        break;
    }
    op.outLevel = op.tl + op.level;
    if ((op.ssg & 8) && (op.ssgState & 2)) op.outLevel ^= kEnvMax;
    op.ssgState ^= swap;
    swapped = swapped || swap != 0;
  }
  // A swapped SSG-EG state shows in the attenuation from the next tick on.
  wait = swapped ? 1 : envelope_wait(ch, t);
  return off < 4;
}

// An operator's output for attenuation env8 (the attenuation shifted up by
// 3, held at kEnvQuiet: all of those are silent) and a phase moved by pm.
// Indexes past kPowerSize read the table's zero padding: silent. The sine
// index is bits 16-25 of the phase's upper half plus pm * 2^15, which is the
// phase's upper half plus pm / 2 (rounded down), modulo 1024.
inline int32_t op_calc(uint32_t phase, uint32_t env8, int32_t pm) {
  const uint32_t p = ((phase >> 16) + uint32_t(pm >> 1)) & 1023;
  return tables.power[uint32_t(tables.logSine[p]) + env8];
}

// The attenuation of an operator with the AM value am added, ready for
// op_calc.
inline uint32_t op_env8(const Operator &op, uint32_t am) {
  static_assert(kEnvQuiet * 8 == kPowerSize, "the padding holds every quiet index");
  return std::min(uint32_t(op.outLevel) + (op.amMask & am), uint32_t(kEnvQuiet)) << 3;
}

// Sound is made in blocks of up to kBlock samples, one unit at a time: the
// units share nothing inside a block but the LFO and the envelope clock,
// which are worked out once per block for all four FM channels.
constexpr int kBlock = 128;

struct BlockClock {
  int n;
  uint32_t envStart;              // envelope counter before the block's first sample
  uint32_t ticksBefore[kBlock + 1];  // envelope ticks of the block before each sample's output
  uint32_t am[kBlock];            // LFO amplitude modulation of each sample
  int32_t pm[kBlock];             // LFO pitch-modulation step of each sample
  int runEnd[kBlock];             // the first later sample with other LFO values, or n
};

void block_clock(BlockClock &clk, int n) {
  clk.n = n;
  clk.envStart = chip.envCounter;
  uint32_t ticks = 0;
  for (int i = 0; i < n; ++i) {
    if (chip.lfoStep == 0) {
      clk.am[i] = 0;
      clk.pm[i] = 0;
    } else {
      chip.lfoCounter += chip.lfoStep;
      const uint32_t pos = (chip.lfoCounter >> 24) & 127;
      clk.am[i] = pos < 64 ? 2 * (pos & 63) : 2 * (63 - (pos & 63));
      clk.pm[i] = int32_t(pos >> 2);
    }
    chip.envTimer += chip.envTimerStep;
    const uint32_t due = chip.envTimer / kEnvTimerOverflow;
    chip.envTimer -= due * kEnvTimerOverflow;
    ticks += due;
    clk.ticksBefore[i + 1] = ticks;
  }
  clk.ticksBefore[0] = 0;
  chip.envCounter += ticks;
  int end = n;
  for (int i = n - 1; i >= 0; --i) {
    clk.runEnd[i] = end;
    if (i > 0 && (clk.am[i] != clk.am[i - 1] || clk.pm[i] != clk.pm[i - 1])) end = i;
  }
}

// Increments of the four operators for a pitch-modulation offset: all four
// follow the channel's own block and F-number.
void pm_increments(const Channel &ch, int32_t offset, uint32_t inc[4]) {
  const int32_t w = int32_t(ch.blockFnum * 2) + offset;
  const int block = (w >> 12) & 7;
  const int f = w & 0xFFF;
  const int kc = (block << 2) | kKeyCode[f >> 8];
  const uint32_t fc = uint32_t(tables.frequency[f]) >> (7 - block);
  for (int k = 0; k < 4; ++k) inc[k] = op_increment(ch.op[k], fc, kc);
}

// One FM channel over a block, with its connection fixed at compile time.
// Operators in register order: o[0] = 1 (with feedback), o[1] = 3, o[2] = 2,
// o[3] = 4; c2 is the input of operator 4 and memValue the value delayed by
// one sample. The channel stops at the first envelope tick that finds all
// four operators off and stays silent for the rest of the generation call
// (active). Writes the channel's output of each sample to out and returns
// how many samples it made.
template <int Alg>
int fm_channel_block(Channel &ch, const BlockClock &clk, bool &active, int32_t *out) {
  const Operator *o = ch.op;
  uint32_t phase[4] = {o[0].phase, o[1].phase, o[2].phase, o[3].phase};
  // The increments for pitch-modulation offset incOffset (0: the operators' own).
  uint32_t inc[4] = {uint32_t(o[0].increment), uint32_t(o[1].increment), uint32_t(o[2].increment),
                     uint32_t(o[3].increment)};
  int32_t incOffset = 0;
  int32_t lfoPm = -1;        // the LFO step incOffset was looked up for
  // Attenuations with the AM added, shifted up by 3: they move only with an
  // envelope tick that changed something or with the LFO's AM value.
  uint32_t env8[4] = {};
  uint32_t envAm = ~0u;      // the AM value env8 holds, ~0u for none
  int32_t fb0 = ch.op1Out[0], fb1 = ch.op1Out[1];
  int32_t memValue = ch.memValue;
  const uint8_t amShift = ch.amShift;
  // Feedback moves operator 1's sine index by bits 16-25 of the sum shifted
  // up by feedbackShift: the sum shifted down by 16 - feedbackShift.
  const int fbDown = 16 - ch.feedbackShift;
  const uint32_t fbMask = ch.feedbackShift ? 1023u : 0u;   // feedback 0: none
  const bool hasPm = ch.pmDepth != 0;
  const int32_t *pmRow = &tables.pm[((ch.blockFnum >> 4) & 0x7F) * 256 + ch.pmDepth];
  uint32_t t = clk.envStart;
  uint32_t wait = ch.envWait;

  int i = 0;
  uint32_t tk = 0;          // ticks of the block worked through
  while (i < clk.n) {
    // The ticks that come before sample i's output.
    for (const uint32_t last = clk.ticksBefore[i + 1]; tk < last; ++tk) {
      ++t;
      if (--wait == 0) {
        active = channel_envelope(ch, t, wait);
        envAm = ~0u;
        if (!active) break;
      }
    }
    if (!active) break;

    if (clk.am[i] != envAm) {
      envAm = clk.am[i];
      const uint32_t am = envAm >> amShift;
      for (int k = 0; k < 4; ++k) env8[k] = op_env8(o[k], am);
    }
    if (clk.pm[i] != lfoPm) {
      lfoPm = clk.pm[i];
      const int32_t offset = hasPm ? pmRow[lfoPm] : 0;
      if (offset != incOffset) {
        incOffset = offset;
        if (offset == 0) {
          for (int k = 0; k < 4; ++k) inc[k] = uint32_t(o[k].increment);
        } else {
          pm_increments(ch, offset, inc);
        }
      }
    }

    // A run of samples with the same attenuations and increments: up to the
    // LFO's next change or the sample of the next tick to be worked. The
    // ticks in between change nothing.
    int end = clk.runEnd[i];
    const uint32_t due = tk + wait - 1;
    if (due < clk.ticksBefore[end]) {
      const uint32_t *at = std::upper_bound(clk.ticksBefore + i + 1, clk.ticksBefore + end + 1, due);
      end = int(at - clk.ticksBefore) - 1;
    }
    const uint32_t skipped = clk.ticksBefore[end] - tk;
    t += skipped;
    wait -= skipped;
    tk += skipped;

    for (; i < end; ++i) {
      // Operator 1 feeds back the sum of its last two outputs.
      const int32_t s = fb0 + fb1;
      fb0 = fb1;
      {
        const uint32_t p = ((phase[0] >> 16) + (uint32_t(s >> fbDown) & fbMask)) & 1023;
        fb1 = tables.power[uint32_t(tables.logSine[p]) + env8[0]];
      }
      const int32_t op1 = fb0;

      int32_t sum;
      if constexpr (Alg == 0) {        // 1 -> 2 -> 3 -> 4
        const int32_t c2 = op_calc(phase[1], env8[1], memValue);
        memValue = op_calc(phase[2], env8[2], op1);
        sum = op_calc(phase[3], env8[3], c2);
      } else if constexpr (Alg == 1) { // (1 + 2) -> 3 -> 4
        const int32_t c2 = op_calc(phase[1], env8[1], memValue);
        memValue = op1 + op_calc(phase[2], env8[2], 0);
        sum = op_calc(phase[3], env8[3], c2);
      } else if constexpr (Alg == 2) { // (1 + (2 -> 3)) -> 4
        const int32_t c2 = op1 + op_calc(phase[1], env8[1], memValue);
        memValue = op_calc(phase[2], env8[2], 0);
        sum = op_calc(phase[3], env8[3], c2);
      } else if constexpr (Alg == 3) { // ((1 -> 2) + 3) -> 4
        const int32_t c2 = memValue + op_calc(phase[1], env8[1], 0);
        memValue = op_calc(phase[2], env8[2], op1);
        sum = op_calc(phase[3], env8[3], c2);
      } else if constexpr (Alg == 4) { // (1 -> 2) + (3 -> 4)
        const int32_t c2 = op_calc(phase[1], env8[1], 0);
        sum = op_calc(phase[2], env8[2], op1);
        sum += op_calc(phase[3], env8[3], c2);
      } else if constexpr (Alg == 5) { // 1 -> each of 2, 3, 4
        sum = op_calc(phase[1], env8[1], memValue);
        sum += op_calc(phase[2], env8[2], op1);
        sum += op_calc(phase[3], env8[3], op1);
        memValue = op1;
      } else if constexpr (Alg == 6) { // (1 -> 2) + 3 + 4
        sum = op_calc(phase[1], env8[1], 0);
        sum += op_calc(phase[2], env8[2], op1);
        sum += op_calc(phase[3], env8[3], 0);
      } else {                         // 1 + 2 + 3 + 4
        sum = op1;
        sum += op_calc(phase[1], env8[1], 0);
        sum += op_calc(phase[2], env8[2], 0);
        sum += op_calc(phase[3], env8[3], 0);
      }
      out[i] = sum;
      for (int k = 0; k < 4; ++k) phase[k] += inc[k];
    }
  }

  for (int k = 0; k < 4; ++k) ch.op[k].phase = phase[k];
  ch.op1Out[0] = fb0;
  ch.op1Out[1] = fb1;
  ch.memValue = memValue;
  ch.envWait = wait;
  return i;
}

void fm_block(int c, const BlockClock &clk, bool &active, int32_t *mixL, int32_t *mixR) {
  if (!active) return;
  Channel &ch = chip.ch[c];
  int32_t out[kBlock];
  int n;
  switch (ch.algorithm & 7) {
    case 0: n = fm_channel_block<0>(ch, clk, active, out); break;
    case 1: n = fm_channel_block<1>(ch, clk, active, out); break;
    case 2: n = fm_channel_block<2>(ch, clk, active, out); break;
    case 3: n = fm_channel_block<3>(ch, clk, active, out); break;
    case 4: n = fm_channel_block<4>(ch, clk, active, out); break;
    case 5: n = fm_channel_block<5>(ch, clk, active, out); break;
    case 6: n = fm_channel_block<6>(ch, clk, active, out); break;
    default: n = fm_channel_block<7>(ch, clk, active, out); break;
  }
  const uint32_t panL = chip.panLeft[c], panR = chip.panRight[c];
  for (int i = 0; i < n; ++i) {
    mixL[i] += int32_t(panL & uint32_t(out[i] >> 1));
    mixR[i] += int32_t(panR & uint32_t(out[i] >> 1));
  }
}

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

// ---------------------------------------------------------------------------
// Timer control
// ---------------------------------------------------------------------------

void mode_write(uint8_t v) {
  chip.mode = v;
  if (v & 0x20) {
    chip.status &= ~2;
    irq_after_clear();
  }
  if (v & 0x10) {
    chip.status &= ~1;
    irq_after_clear();
  }
  if (v & 0x02) {
    if (chip.timerBCount == 0) {
      chip.timerBCount = (256 - chip.tb) << 4;
      ym2610_set_timer(1, chip.timerBCount, chip.timerTick);
    }
  } else if (chip.timerBCount != 0) {
    chip.timerBCount = 0;
    ym2610_set_timer(1, 0, chip.timerTick);
  }
  if (v & 0x01) {
    if (chip.timerACount == 0) {
      chip.timerACount = 1024 - chip.ta;
      ym2610_set_timer(0, chip.timerACount, chip.timerTick);
    }
  } else if (chip.timerACount != 0) {
    chip.timerACount = 0;
    ym2610_set_timer(0, 0, chip.timerTick);
  }
}

void lfo_register(uint8_t v) {
  chip.lfoStep = (v & 8) ? uint32_t(tables.lfoStep[v & 7]) : 0u;
}

void common_register(int a, uint8_t v) {
  switch (a) {
    case 0x22: lfo_register(v); return;
    case 0x24: chip.ta = (chip.ta & 0x003) | (v << 2); return;
    case 0x25: chip.ta = (chip.ta & 0x3FC) | (v & 3); return;
    case 0x26: chip.tb = v; return;
    case 0x27: mode_write(v); return;
    case 0x28: fm_key_register(v); return;
    default: return;
  }
}

void end_flag_control(uint8_t v) {
  for (int c = 0; c < 6; ++c) chip.adpcmA[c].flagMask = uint8_t(~v & (1 << c));
  chip.adpcmB.endMask = uint8_t(~v & 0x80);
}

void rate_setup() {
  chip.freqBase = chip.rate ? double(chip.clock) / chip.rate / 144.0 : 0.0;
  chip.timerTick = 1.0 / (double(chip.clock) / 144.0);
  build_tables(chip.freqBase);
  chip.envTimerStep = uint32_t(int(chip.freqBase * 65536.0));
  chip.ssg.step = int(double(chip.rate) * 32768.0 * 8.0 / 2000000.0);
  chip.adpcmAStep = uint32_t(int(double(float(chip.freqBase) * 65536.0f) / 3.0));
}

// ---------------------------------------------------------------------------
// Snapshot helpers
// ---------------------------------------------------------------------------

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

// ---------------------------------------------------------------------------
// Public interface
// ---------------------------------------------------------------------------

void ym2610_init(int sampleRate) {
  chip = Chip{};
  chip.timerHandle[0] = chip.timerHandle[1] = -1;
  chip.clock = YM2610_CLOCK;
  // Rates above this would overflow the SSG's unit counts; below 8 Hz the SSG
  // never advances, so such a rate is no rate (silence).
  chip.rate = clampi(sampleRate, 0, kMaxRate);
  if (chip.rate < kMinRate) chip.rate = 0;
  chip.adpcmB.endMask = 0x80;
  ym2610_reset();
}

void ym2610_reset() {
  rate_setup();
  ssg_reset();
  chip.irqMask = 3;
  if ((chip.status & chip.irqMask) != 0) irq_after_set();
  else irq_after_clear();
  chip.busyUntil = 0.0;
  mode_write(0x30);
  chip.envCounter = 0;
  chip.envTimer = 0;
  chip.status = 0;
  irq_after_clear();
  fm_reset_channels();
  chip.mode = 0;
  chip.ta = 0;
  chip.tb = 0;
  chip.timerACount = 0;
  chip.timerBCount = 0;
  for (int r = 0xB6; r >= 0xB4; --r) {
    fm_register(r, 0xC0);
    fm_register(0x100 | r, 0xC0);
  }
  for (int r = 0xB2; r >= 0x30; --r) {
    fm_register(r, 0);
    fm_register(0x100 | r, 0);
  }
  adpcm_a_reset();
  adpcm_b_reset();
  chip.adpcmEndFlags = 0;
}

uint8_t ym2610_write(int port, uint8_t value) {
  switch (port & 3) {
    case 0:
      chip.addressLatch = value;
      chip.portB = 0;
      break;
    case 2:
      chip.addressLatch = value;
      chip.portB = 1;
      break;
    case 1: {
      if (chip.portB) break;
      const int a = chip.addressLatch;
      chip.regs[a] = value;
      if (a <= 0x0D) ssg_register(a);
      else if (a < 0x10) {
      } else if (a <= 0x1F) {
        if (a == 0x1C) {
          end_flag_control(value);
          chip.adpcmEndFlags &= uint8_t(~value);
        } else if (a <= 0x15 || (a >= 0x19 && a <= 0x1B)) {
          adpcm_b_register(a, value);
        }
      } else if (a < 0x30) {
        common_register(a, value);
      } else {
        fm_register(a, value);
      }
      break;
    }
    case 3: {
      if (!chip.portB) break;
      const int a = 0x100 | chip.addressLatch;
      chip.regs[a] = value;
      if (a < 0x130) adpcm_a_register(a, value);
      else fm_register(a, value);
      break;
    }
  }
  return chip.irqOutput;
}

uint8_t ym2610_read(int port) {
  switch (port & 3) {
    case 0:
      if (chip.busyUntil != 0.0 && chip.busyUntil > tavril_timers_clock())
        return uint8_t((chip.status | 0x80) & 0x83);
      chip.busyUntil = 0.0;
      return chip.status & 0x83;
    case 1:
      if (chip.addressLatch < 0x0E) return chip.regs[chip.addressLatch];
      return chip.addressLatch == 0xFF ? 1 : 0;
    case 2:
      return chip.adpcmEndFlags;
    default:
      return 0;
  }
}

void ym2610_set_timer(int timer, int count, double tick) {
  if (timer < 0 || timer > 1) return;
  int &handle = chip.timerHandle[timer];
  if (count == 0) {
    if (handle >= 0) {
      tavril_timer_stop(handle);
      handle = -1;
    }
    return;
  }
  if (handle < 0) handle = tavril_timer_schedule(count * tick, timer);
}

void ym2610_timer_expired(int timer) {
  if (timer < 0 || timer > 1) return;
  chip.timerHandle[timer] = -1;
  ym2610_timer_over(timer);
}

uint8_t ym2610_timer_over(int timer) {
  if (timer) {
    if (chip.mode & 0x08) {
      chip.status |= 2;
      irq_after_set();
    }
    chip.timerBCount = (256 - chip.tb) << 4;
    ym2610_set_timer(1, chip.timerBCount, chip.timerTick);
  } else {
    if (chip.mode & 0x04) {
      chip.status |= 1;
      irq_after_set();
    }
    chip.timerACount = 1024 - chip.ta;
    ym2610_set_timer(0, chip.timerACount, chip.timerTick);
    if (chip.mode & 0x80) {
      for (Operator &op : chip.ch[kSpecialChannel].op) key_on(op);
    }
  }
  return chip.irqOutput;
}

void ym2610_forget_timers() { chip.timerHandle[0] = chip.timerHandle[1] = -1; }

void ym2610_sync_timer_handles() {
  for (int t = 0; t < 2; ++t) {
    chip.timerHandle[t] = -1;
    for (int s = 0; s < TAVRIL_TIMER_SLOTS; ++s) {
      const EventTimer &slot = tavril_event_timers.slots[s];
      if (slot.stopped == 0 && slot.param == t) {
        chip.timerHandle[t] = s;
        break;
      }
    }
  }
}

namespace {

// The mix of one block, before the final doubling and clamp.
int32_t mixLeft[kBlock], mixRight[kBlock];
// The ADPCM-A channels' output changes, by sample (see adpcm_a_block).
int32_t deltaLeft[kBlock], deltaRight[kBlock];
BlockClock blockClock;

void generate_chunk(int n, int16_t *out) {
  for (int c = 0; c < 6; ++c)
    if (chip.ch[c].op[0].increment == -1) channel_refresh(c, false);
  ssg_prepare(n);
  bool active[4] = {true, true, true, true};
  // The first envelope tick of a call takes in register writes made since the last.
  for (Channel &ch : chip.ch) ch.envWait = 1;

  for (int done = 0; done < n; done += kBlock) {
    const int len = std::min(n - done, kBlock);
    int32_t *const mixL = mixLeft, *const mixR = mixRight;
    for (int i = 0; i < len; ++i) mixL[i] = mixR[i] = 0;

    block_clock(blockClock, len);
    for (int k = 0; k < 4; ++k) fm_block(kSounding[k], blockClock, active[k], mixL, mixR);
    ssg_block(len, mixL, mixR);
    if (chip.adpcmB.portState & 0x80) adpcm_b_block(len, mixL, mixR);
    bool anyA = false;
    for (AdpcmAChannel &a : chip.adpcmA) {
      if (!a.playing) continue;
      if (!anyA) {
        for (int i = 0; i < len; ++i) deltaLeft[i] = deltaRight[i] = 0;
        anyA = true;
      }
      adpcm_a_block(a, len, deltaLeft, deltaRight);
    }
    if (anyA) {
      int32_t accL = 0, accR = 0;
      for (int i = 0; i < len; ++i) {
        accL += deltaLeft[i];
        accR += deltaRight[i];
        mixL[i] += accL;
        mixR[i] += accR;
      }
    }

    for (int i = 0; i < len; ++i) {
      out[0] = int16_t(clampi(mixL[i] * 2, -32768, 32767));
      out[1] = int16_t(clampi(mixR[i] * 2, -32768, 32767));
      out += 2;
    }
  }
}

}  // namespace

void ym2610_generate(int n, int16_t *out) {
  if (chip.rate == 0) {
    // No output rate, no time: silence (the SSG would never reach an edge).
    for (int i = 0; i < 2 * n; ++i) out[i] = 0;
    return;
  }
  if (n <= 0) {
    generate_chunk(0, out);
    return;
  }
  while (n > 0) {
    const int part = std::min(n, kGenerateChunk);
    generate_chunk(part, out);
    out += 2 * part;
    n -= part;
  }
}

// ---------------------------------------------------------------------------
// Snapshot section
// ---------------------------------------------------------------------------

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
