#pragma once

// The sound chip's record and the pieces its units share. Internal to the
// chip: the board reaches it only through ym2610.h.

#include <cstdint>

#include "Emulator/tavril/board/RomSet.h"
#include "Emulator/tavril/ym2610/ym2610_tables.h"

namespace ym2610::chip_detail {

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

extern Chip chip;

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


// Interrupt output (ym2610.cpp).
void irq_after_set();
void irq_after_clear();

// FM (ym2610_fm.cpp).
void channel_refresh(int c, bool forceRates);
void key_on(Operator &op);
void fm_key_register(uint8_t v);
void fm_frequency(uint8_t latch, uint8_t value, uint32_t &fc, uint8_t &kc, uint32_t *blockFnum);
void fm_register(int r, uint8_t v);
void fm_reset_channels();
void block_clock(BlockClock &clk, int n);
void fm_block(int c, const BlockClock &clk, bool &active, int32_t *mixL, int32_t *mixR);

// SSG (ym2610_ssg.cpp).
void ssg_set_channel_volume(int c);
void ssg_envelope_volume_changed();
void ssg_register(int r);
void ssg_clear_state();
void ssg_reset();
void ssg_prepare(int n);
void ssg_block(int n, int32_t *mixL, int32_t *mixR);

// ADPCM-A and ADPCM-B (ym2610_adpcm.cpp).
void adpcm_a_volume(AdpcmAChannel &a);
void adpcm_a_register(int r, uint8_t v);
void adpcm_a_reset();
void adpcm_a_block(AdpcmAChannel &a, int n, int32_t *deltaL, int32_t *deltaR);
void adpcm_b_register(int r, uint8_t v);
void adpcm_b_reset();
void adpcm_b_block(int n, int32_t *mixL, int32_t *mixR);

// Timer control and rates (ym2610.cpp).
void mode_write(uint8_t v);
void lfo_register(uint8_t v);
void common_register(int a, uint8_t v);
void end_flag_control(uint8_t v);
void rate_setup();

}  // namespace ym2610::chip_detail
