#pragma once

#include <cstdint>

// The 68000's program counter, as the video controller's odd-address read
// needs it.
uint32_t tavril_program_counter();
