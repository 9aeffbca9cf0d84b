// Descriptor rows of the arithmetic, BCD, multiply/divide, logical, shift
// and bit families, handed to the opcode table builder.
#pragma once

#include "m68k_family.h"

void m68k_arith_rows(m68k_family::RowSink sink);
void m68k_bcd_muldiv_rows(m68k_family::RowSink sink);
void m68k_logic_rows(m68k_family::RowSink sink);
void m68k_shift_rows(m68k_family::RowSink sink);
void m68k_bit_rows(m68k_family::RowSink sink);

// Shift-mask tables: entry n has the top min(n, width) bits set.
extern const uint8_t m68k_shift_mask8[65];
extern const uint16_t m68k_shift_mask16[65];
extern const uint32_t m68k_shift_mask32[65];
