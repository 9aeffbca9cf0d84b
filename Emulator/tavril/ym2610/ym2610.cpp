/*
 * Decodes port writes into the handlers of the FM, SSG and ADPCM parts, runs the two timers and
 * mixes the stereo output. All parts share the one global chip, which ym2610_init must set up
 * before anything else. A timer goes in a circle: mode_write starts it, ym2610_set_timer books an
 * event on the board's timers, and ym2610_timer_expired passes the expiry to ym2610_timer_over,
 * which sets the status flag and books the next period. ym2610_generate renders in chunks, and
 * each chunk is mixed block by block from the current registers.
 */
#include "Emulator/tavril/ym2610/ym2610.h"

#include <algorithm>
#include <cstring>

#include "Emulator/tavril/board/EventTimers.h"
#include "Emulator/tavril/ym2610/ym2610_chip.h"

using namespace ym2610;
using namespace ym2610::chip_detail;

namespace ym2610::chip_detail {

Chip chip = {};

// ---------------------------------------------------------------------------
// Interrupt output and timers
// ---------------------------------------------------------------------------

void irq_after_set() {
  // The handler is called on the change from 0 to 1 only; a second flag set while the output is
  // high makes no further call.
  if (chip.irqOutput == 0 && (chip.status & chip.irqMask) != 0) {
    chip.irqOutput = 1;
    ym2610_irq_handler(1);
  }
}

void irq_after_clear() {
  // The output falls only when no flag under the mask is left, so clearing one timer's flag keeps
  // it high while the other's is set.
  if (chip.irqOutput == 1 && (chip.status & chip.irqMask) == 0) {
    chip.irqOutput = 0;
    ym2610_irq_handler(0);
  }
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
  // A non-zero count means the timer is running. Writing the run bit again therefore does not
  // restart it, and a changed tb or ta counts from the next load. For timer B, tb 0 gives 4096
  // ticks and 255 gives 16.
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
      // One tick per unit: ta 0 gives 1024 ticks, 1023 gives 1.
      chip.timerACount = 1024 - chip.ta;
      ym2610_set_timer(0, chip.timerACount, chip.timerTick);
    }
  } else if (chip.timerACount != 0) {
    chip.timerACount = 0;
    ym2610_set_timer(0, 0, chip.timerTick);
  }
}

void lfo_register(uint8_t v) {
  // Bit 3 enables the LFO; without it the step is 0 and the speed bits are ignored.
  chip.lfoStep = (v & 8) ? uint32_t(tables.lfoStep[v & 7]) : 0u;
}

void common_register(int a, uint8_t v) {
  switch (a) {
    case 0x22: lfo_register(v); return;
    // ta has 10 bits: this register holds the upper eight and 0x25 the lower two, so 0xFF followed
    // by 3 gives 1023.
    case 0x24: chip.ta = (chip.ta & 0x003) | (v << 2); return;
    case 0x25: chip.ta = (chip.ta & 0x3FC) | (v & 3); return;
    case 0x26: chip.tb = v; return;
    case 0x27: mode_write(v); return;
    case 0x28: fm_key_register(v); return;
    default: return;
  }
}

void end_flag_control(uint8_t v) {
  // A set bit blocks that channel's end flag: 0x01 gives channel 0 a mask of 0, while the others
  // keep their own bit.
  for (int c = 0; c < 6; ++c) chip.adpcmA[c].flagMask = uint8_t(~v & (1 << c));
  chip.adpcmB.endMask = uint8_t(~v & 0x80);
}

void rate_setup() {
  // Chip samples, at clock / 144, per output sample. A rate of 0 would divide by zero, hence the
  // separate case.
  chip.freqBase = chip.rate ? double(chip.clock) / chip.rate / 144.0 : 0.0;
  chip.timerTick = 1.0 / (double(chip.clock) / 144.0);
  build_tables(chip.freqBase);
  chip.envTimerStep = uint32_t(int(chip.freqBase * 65536.0));
  // The result is truncated: a rate of 7 gives step 0 and 8 gives step 1.
  chip.ssg.step = int(double(chip.rate) * 32768.0 * 8.0 / 2000000.0);
  // A third of the FM step in 16.16 fixed point. The product is taken in float first; doing it in
  // double could change the truncated integer.
  chip.adpcmAStep = uint32_t(int(double(float(chip.freqBase) * 65536.0f) / 3.0));
}

}  // namespace ym2610::chip_detail

// ---------------------------------------------------------------------------
// Public interface
// ---------------------------------------------------------------------------

void ym2610_init(int sampleRate) {
  chip = Chip{};
  // Slot 0 is a valid handle, so -1 marks "none". With a zero left here, ym2610_set_timer would
  // take the timer as already booked and never schedule it.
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
  // Clears both timer flags and, with the run bits off, stops both timers. It must come before the
  // counts are zeroed below, because mode_write cancels only a timer whose count is not 0.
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
      // A data write counts only if the address was last latched through the same pair of ports.
      if (chip.portB) break;
      const int a = chip.addressLatch;
      // The value is stored first because ssg_register gets only the register number.
      chip.regs[a] = value;
      if (a <= 0x0D) ssg_register(a);
      else if (a < 0x10) {
      } else if (a <= 0x1F) {
        if (a == 0x1C) {
          end_flag_control(value);
          // Set bits also clear end flags that are already raised, besides blocking new ones.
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
      // Below 0x30 the second bank belongs to ADPCM-A; above it the 0x100 bit tells fm_register
      // which bank is meant.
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
      // Once the busy time has passed it is zeroed, so later reads skip the clock query.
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
  // An event already booked is left alone; the timer number goes along as the parameter by which
  // ym2610_sync_timer_handles finds it again.
  if (handle < 0) handle = tavril_timer_schedule(count * tick, timer);
}

void ym2610_timer_expired(int timer) {
  if (timer < 0 || timer > 1) return;
  // The handle has to go first: ym2610_timer_over books the next period, and ym2610_set_timer does
  // that only when no handle is held.
  chip.timerHandle[timer] = -1;
  ym2610_timer_over(timer);
}

uint8_t ym2610_timer_over(int timer) {
  if (timer) {
    // The enable bit governs only the flag and interrupt; the timer reloads either way, with the
    // current tb.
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
    // With this mode bit, each expiry of timer A also keys on the operators of the special
    // channel.
    if (chip.mode & 0x80) {
      for (Operator &op : chip.ch[kSpecialChannel].op) key_on(op);
    }
  }
  return chip.irqOutput;
}

// Drops the handles without stopping their events.
void ym2610_forget_timers() { chip.timerHandle[0] = chip.timerHandle[1] = -1; }

void ym2610_sync_timer_handles() {
  for (int t = 0; t < 2; ++t) {
    // The first slot that is not stopped and carries this timer's number wins; if there is none,
    // the handle stays -1.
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
  // An increment of -1 in the first operator marks the channel as needing a refresh before it is
  // rendered.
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
        // The buffers hold changes, so a running sum restores the level: 5, 0, -2 adds 5, 5, 3.
        // The sum starts at 0 in each block, so a level held from the block before must be in the
        // deltas again.
        accL += deltaLeft[i];
        accR += deltaRight[i];
        mixL[i] += accL;
        mixR[i] += accR;
      }
    }

    for (int i = 0; i < len; ++i) {
      // The clamp follows the doubling: a mix of 20000 becomes 32767, not a wrapped negative
      // sample.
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
    // No samples are written, but the pending channel refreshes and the SSG preparation still take
    // place.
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

