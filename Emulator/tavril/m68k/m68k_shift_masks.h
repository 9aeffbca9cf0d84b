// Shift-mask tables of the shifts and rotates: entry n has the top
// min(n, width) bits set (ASR's sign fill, ASL's overflow test).
#pragma once

#include <cstdint>

extern const uint8_t m68k_shift_mask8[65];
extern const uint16_t m68k_shift_mask16[65];
extern const uint32_t m68k_shift_mask32[65];
