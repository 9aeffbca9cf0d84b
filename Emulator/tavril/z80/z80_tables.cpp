// Flag tables and cycle tables of the Z80 core.

#include <array>
#include <csignal>
#include <cstdlib>

#include "Emulator/tavril/z80/z80_core.h"

// These five arrays are zero until z80_reset() fills them, so it must run before the first
// instruction that sets flags.
uint8_t z80_flags_sz[256];
// Indexed by the value after masking with the tested bit, so only entry 0x80 can yield S, and
// entry 0 yields Z and P/V together.
uint8_t z80_flags_sz_bit[256];
uint8_t z80_flags_szp[256];
// Indexed by the result, not the operand. C is absent because INC and DEC keep it: the caller ORs
// the old carry in.
uint8_t z80_flags_inc[256];
uint8_t z80_flags_dec[256];
// 128 KB each, indexed by (carry in << 16) | (A << 8) | result. Null until z80_reset() has built
// them.
uint8_t *z80_flags_add = nullptr;
uint8_t *z80_flags_sub = nullptr;

namespace {

// Needs v already cut to 0..255: 0x100 would give neither Z nor S.
constexpr uint8_t sz_of(int v) { return (v & 0x80) | (v == 0 ? Z80_ZF : 0); }

// Zero has no bits set and counts as even, so a zero result gets P/V.
constexpr bool even_parity(int v) {
  int ones = 0;
  for (int b = 0; b < 8; ++b) ones += (v >> b) & 1;
  return (ones & 1) == 0;
}

// The index is A in bits 0-7, then C, H and N in bits 8, 9 and 10. The entry has the layout of AF:
// new A high, new F low. Index 0x09A (A = 0x9A, no flags) takes correction 0x66, the sum 0x100
// wraps to 0, and Z, H, P/V and C give 0x0055.
constexpr uint16_t daa_entry(int index) {
  const int a = index & 0xFF;
  const bool c = (index & 0x100) != 0;
  const bool h = (index & 0x200) != 0;
  const bool n = (index & 0x400) != 0;
  int correction = (c || a > 0x99) ? 0x60 : 0;
  if (h || (a & 0x0F) > 9) correction |= 0x06;
  const int r = (n ? a - correction : a + correction) & 0xFF;
  int f = sz_of(r) | (even_parity(r) ? Z80_PF : 0) | (r & (Z80_YF | Z80_XF));
  // Decided from the incoming A and carry, since r has already lost its ninth bit. A carry that
  // was set stays set.
  if (c || a > 0x99) f |= Z80_CF;
  if (n) {
    f |= Z80_NF;
    // Taking 6 from a low digit below 6 borrows from bit 4; from 6 or more it does not.
    if (h && (a & 0x0F) < 6) f |= Z80_HF;
  } else if ((a & 0x0F) > 9) {
    // A low digit of 10 or more carries into bit 4 when 6 is added; 9 + 6 = 15 does not.
    f |= Z80_HF;
  }
  return static_cast<uint16_t>((r << 8) | f);
}

constexpr std::array<uint16_t, 2048> make_daa() {
  std::array<uint16_t, 2048> t{};
  for (int i = 0; i < 2048; ++i) t[i] = daa_entry(i);
  return t;
}

// Flags of a + x + c = r and a - x - c = r, x implied by a, r and c.
uint8_t add_flags(int c, int a, int r) {
  // A sum wrapped if the result is below a. With a carry in, equality means a wrap too: 0x12 +
  // 0xFF + 1 gives 0x12 again, with H and C set.
  int f = sz_of(r);
  if (c ? (r & 0x0F) <= (a & 0x0F) : (r & 0x0F) < (a & 0x0F)) f |= Z80_HF;
  if (c ? r <= a : r < a) f |= Z80_CF;
  const int x = (r - a - c) & 0xFF;
  // Signed overflow: both operands share a sign and the result has the other, as in 0x7F + 0x01 =
  // 0x80.
  if (((a ^ x) & 0x80) == 0 && ((r ^ a) & 0x80) != 0) f |= Z80_PF;
  return static_cast<uint8_t>(f);
}

// Mirror of add_flags: a result above a means a borrow, and with a carry in so does an equal one,
// as in 0x12 - 0xFF - 1 = 0x12.
uint8_t sub_flags(int c, int a, int r) {
  int f = sz_of(r) | Z80_NF;
  if (c ? (r & 0x0F) >= (a & 0x0F) : (r & 0x0F) > (a & 0x0F)) f |= Z80_HF;
  if (c ? r >= a : r > a) f |= Z80_CF;
  const int x = (a - r - c) & 0xFF;
  // Subtraction overflows only when the operands' signs differ, as in 0x80 - 0x01 = 0x7F.
  if (((a ^ x) & 0x80) != 0 && ((r ^ a) & 0x80) != 0) f |= Z80_PF;
  return static_cast<uint8_t>(f);
}

}  // namespace

const std::array<uint16_t, 2048> z80_daa_table = make_daa();

// Builds the flag tables and touches no registers. The two large tables are allocated on the first
// successful call and kept; later calls only rewrite the small ones with the same values.
void z80_reset() {
  if (z80_flags_add == nullptr || z80_flags_sub == nullptr) {
    uint8_t *add = static_cast<uint8_t *>(std::malloc(0x20000));
    uint8_t *sub = static_cast<uint8_t *>(std::malloc(0x20000));
    if (add == nullptr || sub == nullptr) {
      // Both or neither: free() accepts null, and the global pointers stay null if a SIGABRT
      // handler returns.
      std::free(add);
      std::free(sub);
      std::raise(SIGABRT);
      return;
    }
    for (int c = 0; c < 2; ++c) {
      for (int a = 0; a < 256; ++a) {
        for (int r = 0; r < 256; ++r) {
          // Must match the index that alu() computes for ADD, ADC, SUB, SBC and CP.
          const int i = (c << 16) | (a << 8) | r;
          add[i] = add_flags(c, a, r);
          sub[i] = sub_flags(c, a, r);
        }
      }
    }
    z80_flags_add = add;
    z80_flags_sub = sub;
  }
  for (int v = 0; v < 256; ++v) {
    const uint8_t sz = sz_of(v);
    z80_flags_sz[v] = sz;
    z80_flags_sz_bit[v] = v == 0 ? (Z80_ZF | Z80_PF) : (v & 0x80);
    z80_flags_szp[v] = sz | (even_parity(v) ? Z80_PF : 0);
    // A low digit of 0 means it wrapped from F, and 0x80 can only have come from 0x7F, the one
    // overflowing increment.
    z80_flags_inc[v] = sz | ((v & 0x0F) == 0 ? Z80_HF : 0) | (v == 0x80 ? Z80_PF : 0);
    // Likewise, a low digit of F means a borrow, and 0x7F came from 0x80.
    z80_flags_dec[v] = sz | ((v & 0x0F) == 0x0F ? Z80_HF : 0) | (v == 0x7F ? Z80_PF : 0) | Z80_NF;
  }
}

// T-states of the unprefixed opcodes (conditional branches: not taken).
const uint8_t z80_cycles_main[256] = {
  //0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F
     4,10, 7, 6, 4, 4, 7, 4, 4,11, 7, 6, 4, 4, 7, 4,  // 0x00
     8,10, 7, 6, 4, 4, 7, 4,12,11, 7, 6, 4, 4, 7, 4,  // 0x10
     7,10,16, 6, 4, 4, 7, 4, 7,11,16, 6, 4, 4, 7, 4,  // 0x20
     7,10,13, 6,11,11,10, 4, 7,11,13, 6, 4, 4, 7, 4,  // 0x30
     4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,  // 0x40
     4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,  // 0x50
     4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,  // 0x60
     7, 7, 7, 7, 7, 7, 4, 7, 4, 4, 4, 4, 4, 4, 7, 4,  // 0x70
     4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,  // 0x80
     4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,  // 0x90
     4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,  // 0xA0
     4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,  // 0xB0
     5,10,10,10,10,11, 7,11, 5,10,10, 0,10,17, 7,11,  // 0xC0
     5,10,10,11,10,11, 7,11, 5, 4,10,11,10, 0, 7,11,  // 0xD0
     5,10,10,19,10,11, 7,11, 5, 4,10, 4,10, 0, 7,11,  // 0xE0
     5,10,10, 4,10,11, 7,11, 5, 6,10, 4,10, 0, 7,11,  // 0xF0
};

// Extra T-states, charged by the routine when the extra case happens: taken
// branches, interrupt acknowledge of RST, repeats of the ED block loops.
const uint8_t z80_cycles_ex[256] = {
  //0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F
     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0x00
     5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0x10
     5, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0,  // 0x20
     5, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0,  // 0x30
     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0x40
     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0x50
     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0x60
     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0x70
     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0x80
     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0x90
     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0xA0
     5, 5, 5, 5, 0, 0, 0, 0, 5, 5, 5, 5, 0, 0, 0, 0,  // 0xB0
     6, 0, 0, 0, 7, 0, 0, 2, 6, 0, 0, 0, 7, 0, 0, 2,  // 0xC0
     6, 0, 0, 0, 7, 0, 0, 2, 6, 0, 0, 0, 7, 0, 0, 2,  // 0xD0
     6, 0, 0, 0, 7, 0, 0, 2, 6, 0, 0, 0, 7, 0, 0, 2,  // 0xE0
     6, 0, 0, 0, 7, 0, 0, 2, 6, 0, 0, 0, 7, 0, 0, 2,  // 0xF0
};

namespace {

// Whole costs, prefix included, as z80_cycles_main holds 0 for 0xCB. BIT on (HL) is cheaper than
// the others because it writes nothing back.
constexpr std::array<uint8_t, 256> make_cb_cycles() {
  std::array<uint8_t, 256> v{};
  for (int op = 0; op < 256; ++op) {
    const bool mem = (op & 7) == 6;
    const bool bit = (op & 0xC0) == 0x40;
    v[op] = mem ? (bit ? 12 : 15) : 8;
  }
  return v;
}

constexpr std::array<uint8_t, 256> make_ed_cycles() {
  std::array<uint8_t, 256> v{};
  for (int op = 0; op < 256; ++op) {
    int c = 8;
    if (op >= 0x40 && op <= 0x7F) {
      switch (op & 0x0F) {
        case 0x0: case 0x8: case 0x1: case 0x9: c = 12; break;  // IN r,(C) / OUT (C),r
        case 0x2: case 0xA: c = 15; break;                       // SBC / ADC HL,rr
        case 0x3: case 0xB: c = 20; break;                       // LD (nn),rr / LD rr,(nn)
        default: break;
      }
      if (op == 0x47 || op == 0x4F || op == 0x57 || op == 0x5F) c = 9;
      if (op == 0x67 || op == 0x6F) c = 18;
    }
    // The mask ignores bits 3 and 4, which select direction and repeat. A repeating pass adds the
    // 5 from z80_cycles_ex, making 21.
    if ((op & 0xE4) == 0xA0) c = 16;  // block instructions A0-A3, A8-AB, B0-B3, B8-BB
    v[op] = static_cast<uint8_t>(c);
  }
  return v;
}

constexpr std::array<uint8_t, 256> make_xy_cycles() {
  std::array<uint8_t, 256> v{};
  for (int op = 0; op < 256; ++op) v[op] = 4;  // prefix before a main-set opcode
  // The whole cost of these opcodes is in z80_cycles_xycb.
  v[0xCB] = 0;
  for (int op : {0x09, 0x19, 0x29, 0x39}) v[op] = 15;
  v[0x21] = 14;
  v[0x22] = 20; v[0x2A] = 20;
  v[0x23] = 10; v[0x2B] = 10;
  for (int op : {0x24, 0x25, 0x2C, 0x2D, 0x26, 0x2E}) v[op] = 9;
  v[0x34] = 23; v[0x35] = 23;
  v[0x36] = 19;
  for (int op = 0x40; op < 0x80; ++op) {
    const int dst = (op >> 3) & 7, src = op & 7;
    // HALT sits in the LD block with both operand codes 6; without this it would be priced as a
    // memory load.
    if (op == 0x76) continue;
    // Memory is tested first: 0x66 has destination 4 but source 6, and must cost 19, not 9.
    if (src == 6 || dst == 6) v[op] = 19;
    else if (src == 4 || src == 5 || dst == 4 || dst == 5) v[op] = 9;
  }
  for (int op = 0x80; op < 0xC0; ++op) {
    const int src = op & 7;
    if (src == 6) v[op] = 19;
    else if (src == 4 || src == 5) v[op] = 9;
  }
  v[0xE1] = 14; v[0xE5] = 15;
  v[0xE3] = 23;
  v[0xE9] = 8;
  v[0xF9] = 10;
  return v;
}

// Every opcode here addresses memory, so the operand code does not matter; only BIT skips the
// write back.
constexpr std::array<uint8_t, 256> make_xycb_cycles() {
  std::array<uint8_t, 256> v{};
  for (int op = 0; op < 256; ++op) v[op] = (op & 0xC0) == 0x40 ? 20 : 23;
  return v;
}

}  // namespace

const std::array<uint8_t, 256> z80_cycles_cb = make_cb_cycles();
const std::array<uint8_t, 256> z80_cycles_ed = make_ed_cycles();
const std::array<uint8_t, 256> z80_cycles_xy = make_xy_cycles();
const std::array<uint8_t, 256> z80_cycles_xycb = make_xycb_cycles();
