#pragma once

// The Z80 core's own tables and dispatchers, shared by its source files and
// its tests. The board needs only z80.h.

#include <array>
#include <cstddef>
#include <cstdint>

#include "Emulator/tavril/z80/z80.h"

// F bits.
constexpr uint8_t Z80_CF = 0x01;
constexpr uint8_t Z80_NF = 0x02;
constexpr uint8_t Z80_PF = 0x04;   // parity / overflow
constexpr uint8_t Z80_XF = 0x08;   // undocumented bit 3
constexpr uint8_t Z80_HF = 0x10;
constexpr uint8_t Z80_YF = 0x20;   // undocumented bit 5
constexpr uint8_t Z80_ZF = 0x40;
constexpr uint8_t Z80_SF = 0x80;

// Flag tables, built by z80_reset. None of them sets bit 5 or bit 3.
extern uint8_t z80_flags_sz[256];
extern uint8_t z80_flags_sz_bit[256];
extern uint8_t z80_flags_szp[256];
extern uint8_t z80_flags_inc[256];   // by the result of an 8-bit increment
extern uint8_t z80_flags_dec[256];   // by the result of an 8-bit decrement
// 131072 entries each, index (carry << 16) | (old A << 8) | result.
extern uint8_t *z80_flags_add;
extern uint8_t *z80_flags_sub;
// DAA: index A | C << 8 | H << 9 | N << 10; entry (new A << 8) | new F.
extern const std::array<uint16_t, 2048> z80_daa_table;

// Cycle tables.
extern const uint8_t z80_cycles_main[256];
extern const uint8_t z80_cycles_ex[256];
extern const std::array<uint8_t, 256> z80_cycles_cb;
extern const std::array<uint8_t, 256> z80_cycles_ed;
extern const std::array<uint8_t, 256> z80_cycles_xy;
extern const std::array<uint8_t, 256> z80_cycles_xycb;

// Routine tables: one routine per opcode of each set.
using Z80Op = void (*)();
extern const std::array<Z80Op, 256> z80_ops_main;
extern const std::array<Z80Op, 256> z80_ops_cb;
extern const std::array<Z80Op, 256> z80_ops_ed;
extern const std::array<Z80Op, 256> z80_ops_dd;
extern const std::array<Z80Op, 256> z80_ops_fd;
extern const std::array<Z80Op, 256> z80_ops_xycb;

// Effective address of the running DDCB / FDCB instruction.
extern uint16_t z80_ea;

// Prefix dispatchers: fetch the next byte, charge it, run it.
void z80_exec_cb();
void z80_exec_ed();
void z80_exec_dd();
void z80_exec_fd();
void z80_exec_ddcb();
void z80_exec_fdcb();

// EI (opcode 0xFB).
void z80_op_ei();

// Skips whole iterations of an idle loop: when available > 0, charges
// (available / cost) iterations of cost cycles and steps R increments each.
void z80_burn_idle_loop(int32_t available, int steps, int cost);
