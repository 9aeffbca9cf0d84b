#include "Emulator/tavril/ym2610/ym2610.h"

#include <algorithm>
#include <cstring>

#include "Emulator/tavril/ym2610/ym2610_chip.h"

// The four-operator FM channels: registers, envelopes, LFO and the block generator.

using namespace ym2610;

namespace ym2610::chip_detail {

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


}  // namespace ym2610::chip_detail
