#pragma once

// Lookup tables of the sound chip. The rate-independent ones are built once
// per process; the rate-dependent ones whenever the output rate changes.

#include <cstdint>

namespace ym2610 {

constexpr int kPowerSize = 13 * 2 * 256;   // attenuation -> linear amplitude
constexpr int kLogSineSize = 1024;
constexpr int kLogSineLimit = 4352;        // every log-sine value is below this
constexpr int kEnvQuiet = 832;             // attenuations at or above this are silent
constexpr int kEnvMax = 1023;
constexpr int kRateRowHold = 18;           // increment row that never moves the level
constexpr int kRateRowFastest = 17;        // attack index >= 94
constexpr int kPmSize = 128 * 256;
constexpr int kAdpcmAStepMax = 48 * 16;

struct Tables {
  // Built once.
  // Zero past kPowerSize: a log-sine value plus an attenuation up to
  // kEnvQuiet (times 8) always lands inside, so lookups need no bound test.
  int32_t power[kPowerSize + kLogSineLimit];
  int32_t logSine[kLogSineSize];
  uint8_t rateShift[128];
  uint8_t rateSelect[128];                 // row x 8
  uint8_t increment[19 * 8];
  int32_t pm[kPmSize];
  int32_t ssgVolume[32];
  int32_t adpcmA[49 * 16];

  // Depend on the frequency base.
  double builtForBase;
  int32_t detune[8][32];
  int32_t frequency[4096];
  int32_t lfoStep[8];
};

extern Tables tables;

// Builds what is missing for the frequency base fb (clock / rate / 144).
void build_tables(double fb);

// Key-code contribution of F-number bits 7-10 (or bits 8-11 of a 12-bit F).
extern const uint8_t kKeyCode[16];

// ADPCM-A step-index change by nibble AND 7.
extern const int16_t kAdpcmAIndexChange[8];

// ADPCM-B multiplier and step-size factor by nibble.
extern const int8_t kAdpcmBMultiplier[16];
extern const uint8_t kAdpcmBFactor[16];

}  // namespace ym2610
