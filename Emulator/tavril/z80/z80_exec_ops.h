#pragma once

// The building blocks of the Z80 interpreter (z80_exec.cpp, which alone
// includes this): register and memory access, the ALU, rotates, bit tests and
// the idle-loop fast-forwards. All inline, resolved at compile time.

#include <cstdint>

#include "Emulator/tavril/z80/z80_core.h"

namespace z80_exec {

inline Z80State &Z = z80_state;
inline uint8_t *const M = z80_image;

// ---------------------------------------------------------------------------
// Registers and memory

inline uint8_t hi(uint16_t p) { return static_cast<uint8_t>(p >> 8); }
inline uint8_t lo(uint16_t p) { return static_cast<uint8_t>(p); }
inline void set_hi(uint16_t &p, uint8_t v) { p = static_cast<uint16_t>((p & 0x00FF) | (v << 8)); }
inline void set_lo(uint16_t &p, uint8_t v) { p = static_cast<uint16_t>((p & 0xFF00) | v); }

inline uint8_t A() { return hi(Z.AF); }
inline uint8_t F() { return lo(Z.AF); }
inline void setA(uint8_t v) { set_hi(Z.AF, v); }
inline void setF(uint8_t v) { set_lo(Z.AF, v); }
inline void setAF(uint8_t a, uint8_t f) { Z.AF = static_cast<uint16_t>((a << 8) | f); }

inline uint8_t rd(uint16_t a) { return M[a]; }
inline void wr(uint16_t a, uint8_t v) { M[a] = v; }
inline uint16_t rd16(uint16_t a) { return static_cast<uint16_t>(M[a] | (M[static_cast<uint16_t>(a + 1)] << 8)); }
inline void wr16(uint16_t a, uint16_t v) {
  M[a] = lo(v);
  M[static_cast<uint16_t>(a + 1)] = hi(v);
}
inline uint8_t fetch() { return M[Z.PC++]; }
inline uint16_t fetch16() {
  const uint16_t v = rd16(Z.PC);
  Z.PC = static_cast<uint16_t>(Z.PC + 2);
  return v;
}
inline void push(uint16_t v) {
  Z.SP = static_cast<uint16_t>(Z.SP - 2);
  wr16(Z.SP, v);
}
inline uint16_t pop() {
  const uint16_t v = rd16(Z.SP);
  Z.SP = static_cast<uint16_t>(Z.SP + 2);
  return v;
}
inline void step_r(int n = 1) { Z.R = static_cast<uint8_t>(Z.R + n); }

// Index register selector: 0 HL, 1 IX, 2 IY.
template <int xy> inline uint16_t &XR() {
  if constexpr (xy == 1) return Z.IX;
  else if constexpr (xy == 2) return Z.IY;
  else return Z.HL;
}

// 8-bit register by its 3-bit code (6, the memory operand, is handled by the
// callers). With xy != 0, codes 4 and 5 are the index register's halves.
template <int r, int xy = 0> inline uint8_t reg8() {
  if constexpr (r == 0) return hi(Z.BC);
  else if constexpr (r == 1) return lo(Z.BC);
  else if constexpr (r == 2) return hi(Z.DE);
  else if constexpr (r == 3) return lo(Z.DE);
  else if constexpr (r == 4) return hi(XR<xy>());
  else if constexpr (r == 5) return lo(XR<xy>());
  else if constexpr (r == 6) return M[Z.HL];
  else return A();
}
template <int r, int xy = 0> inline void set_reg8(uint8_t v) {
  if constexpr (r == 0) set_hi(Z.BC, v);
  else if constexpr (r == 1) set_lo(Z.BC, v);
  else if constexpr (r == 2) set_hi(Z.DE, v);
  else if constexpr (r == 3) set_lo(Z.DE, v);
  else if constexpr (r == 4) set_hi(XR<xy>(), v);
  else if constexpr (r == 5) set_lo(XR<xy>(), v);
  else if constexpr (r == 6) M[Z.HL] = v;
  else setA(v);
}

// Register pairs: rp 0 BC, 1 DE, 2 HL (or the index register), 3 SP; rp2 has
// AF in place of SP.
template <int p, int xy = 0> inline uint16_t &rp() {
  if constexpr (p == 0) return Z.BC;
  else if constexpr (p == 1) return Z.DE;
  else if constexpr (p == 2) return XR<xy>();
  else return Z.SP;
}
template <int p, int xy = 0> inline uint16_t &rp2() {
  if constexpr (p == 3) return Z.AF;
  else return rp<p, xy>();
}

template <int cc> inline bool cond() {
  const uint8_t f = F();
  if constexpr (cc == 0) return !(f & Z80_ZF);
  else if constexpr (cc == 1) return f & Z80_ZF;
  else if constexpr (cc == 2) return !(f & Z80_CF);
  else if constexpr (cc == 3) return f & Z80_CF;
  else if constexpr (cc == 4) return !(f & Z80_PF);
  else if constexpr (cc == 5) return f & Z80_PF;
  else if constexpr (cc == 6) return !(f & Z80_SF);
  else return f & Z80_SF;
}

// ---------------------------------------------------------------------------
// ALU

// Operation 0 ADD, 1 ADC, 2 SUB, 3 SBC, 4 AND, 5 XOR, 6 OR, 7 CP.
template <int op> inline void alu(uint8_t x) {
  const unsigned a = A();
  if constexpr (op == 0) {
    const unsigned r = (a + x) & 0xFF;
    setAF(static_cast<uint8_t>(r), z80_flags_add[(a << 8) | r]);
  } else if constexpr (op == 1) {
    const unsigned c = F() & Z80_CF;
    const unsigned r = (a + x + c) & 0xFF;
    setAF(static_cast<uint8_t>(r), z80_flags_add[(c << 16) | (a << 8) | r]);
  } else if constexpr (op == 2) {
    const unsigned r = (a - x) & 0xFF;
    setAF(static_cast<uint8_t>(r), z80_flags_sub[(a << 8) | r]);
  } else if constexpr (op == 3) {
    const unsigned c = F() & Z80_CF;
    const unsigned r = (a - x - c) & 0xFF;
    setAF(static_cast<uint8_t>(r), z80_flags_sub[(c << 16) | (a << 8) | r]);
  } else if constexpr (op == 4) {
    const uint8_t r = static_cast<uint8_t>(a & x);
    setAF(r, z80_flags_szp[r] | Z80_HF);
  } else if constexpr (op == 5) {
    const uint8_t r = static_cast<uint8_t>(a ^ x);
    setAF(r, z80_flags_szp[r]);
  } else if constexpr (op == 6) {
    const uint8_t r = static_cast<uint8_t>(a | x);
    setAF(r, z80_flags_szp[r]);
  } else {
    const unsigned r = (a - x) & 0xFF;
    setF(static_cast<uint8_t>((z80_flags_sub[(a << 8) | r] & ~(Z80_YF | Z80_XF)) | (x & (Z80_YF | Z80_XF))));
  }
}

inline uint8_t inc8(uint8_t v) {
  const uint8_t r = static_cast<uint8_t>(v + 1);
  setF(static_cast<uint8_t>((F() & Z80_CF) | z80_flags_inc[r]));
  return r;
}
inline uint8_t dec8(uint8_t v) {
  const uint8_t r = static_cast<uint8_t>(v - 1);
  setF(static_cast<uint8_t>((F() & Z80_CF) | z80_flags_dec[r]));
  return r;
}

// 16-bit ADD: S, Z, P/V kept; H from bit 12; C from bit 16; bits 5, 3 from
// the result's bits 13 and 11.
inline uint16_t add16(uint16_t p, uint16_t q) {
  const uint32_t sum = static_cast<uint32_t>(p) + q;
  const uint32_t f = (F() & (Z80_SF | Z80_ZF | Z80_PF)) | (((p ^ q ^ sum) >> 8) & Z80_HF) |
                     ((sum >> 16) & Z80_CF) | ((sum >> 8) & (Z80_YF | Z80_XF));
  setF(static_cast<uint8_t>(f));
  return static_cast<uint16_t>(sum);
}

// Rotates and shifts of the CB set: 0 RLC, 1 RRC, 2 RL, 3 RR, 4 SLA, 5 SRA,
// 6 SLL, 7 SRL. F is replaced whole.
template <int op> inline uint8_t rot(uint8_t v) {
  unsigned r, c;
  const unsigned cin = F() & Z80_CF;
  if constexpr (op == 0) { r = (v << 1) | (v >> 7); c = v >> 7; }
  else if constexpr (op == 1) { r = (v >> 1) | (v << 7); c = v & 1; }
  else if constexpr (op == 2) { r = (v << 1) | cin; c = v >> 7; }
  else if constexpr (op == 3) { r = (v >> 1) | (cin << 7); c = v & 1; }
  else if constexpr (op == 4) { r = v << 1; c = v >> 7; }
  else if constexpr (op == 5) { r = (v >> 1) | (v & 0x80); c = v & 1; }
  else if constexpr (op == 6) { r = (v << 1) | 1; c = v >> 7; }
  else { r = v >> 1; c = v & 1; }
  const uint8_t res = static_cast<uint8_t>(r);
  setF(static_cast<uint8_t>(z80_flags_szp[res] | c));
  return res;
}

template <int b> inline void bit_test(uint8_t v) {
  setF(static_cast<uint8_t>((F() & Z80_CF) | z80_flags_sz_bit[v & (1u << b)] | Z80_HF));
}

// ---------------------------------------------------------------------------
// Idle-loop fast-forwards

// JR e and JP nn, after PC was set to the target: j is the jump's address, c
// its cost.
inline void idle_jump_check(uint16_t j, int c) {
  if (z80_fast_forward_off) return;
  const uint16_t t = Z.PC;
  if (t == j) {
    if (z80_icount > 0) {
      const int32_t q = z80_icount / c;
      step_r(static_cast<uint8_t>(q));
      z80_icount -= q * c;
    }
  } else if (t == static_cast<uint16_t>(j - 1) && (M[t] == 0x00 || (M[t] == 0xFB && Z.IFF1))) {
    // An EI skipped with IFF1 clear would have enabled interrupts (and maybe
    // taken one) at the first iteration: that loop runs plainly.
    const int32_t available = z80_icount - z80_cycles_main[0x00];
    if (available > 0) {
      const int32_t q = available / (c + 4);
      step_r(static_cast<uint8_t>(2 * q));
      z80_icount -= q * (c + 4);
    }
  } else if (t == static_cast<uint16_t>(j - 3) && M[t] == 0x31) {
    z80_burn_idle_loop(z80_icount - z80_cycles_main[0x31], 2, c + z80_cycles_main[0x31]);
  }
}

// DEC BC / DE / HL followed by LD A,hi; OR lo (or lo then hi) and a JR NZ or
// JP NZ back to the DEC: count the pair down while the budget lasts.
template <int p> inline void delay_loop_check() {
  // Inside EI's single step with an interrupt pending, the interrupt comes
  // right after this DEC: the loop must not be skipped past it.
  if (z80_fast_forward_off) return;
  uint16_t &rr = rp<p>();
  const uint16_t pc = Z.PC;
  if (rr <= 1 || pc >= 0xFFFC) return;
  constexpr uint8_t ld_hi = 0x78 + 2 * p, ld_lo = 0x79 + 2 * p;  // LD A,hi / LD A,lo
  constexpr uint8_t or_lo = 0xB1 + 2 * p, or_hi = 0xB0 + 2 * p;  // OR lo / OR hi
  const uint8_t b0 = M[pc], b1 = M[pc + 1];
  if (!((b0 == ld_hi && b1 == or_lo) || (b0 == ld_lo && b1 == or_hi))) return;
  int32_t cost;
  const uint8_t b2 = M[pc + 2];
  if (b2 == 0x20 && M[pc + 3] == 0xFB) {
    cost = z80_cycles_main[0x0B] + 4 + 4 + z80_cycles_main[0x20] + z80_cycles_ex[0x20];  // 26
  } else if (b2 == 0xC2 && rd16(static_cast<uint16_t>(pc + 3)) == static_cast<uint16_t>(pc - 1)) {
    cost = z80_cycles_main[0x0B] + 4 + 4 + z80_cycles_main[0xC2] + z80_cycles_ex[0xC2];  // 24
  } else {
    return;
  }
  if (z80_icount <= cost) return;
  // Iterations while the pair is not 0 and more than one iteration's cost is left.
  int32_t n = (z80_icount - 1) / cost;
  if (n > rr) n = rr;
  z80_icount -= n * cost;
  step_r(static_cast<uint8_t>(4 * n));
  rr = static_cast<uint16_t>(rr - n);
  // A and F as the last skipped LD and OR left them, so that the state at any
  // point equals that of running the loop instruction by instruction.
  const uint16_t seen = static_cast<uint16_t>(rr + 1);
  const uint8_t a = static_cast<uint8_t>(hi(seen) | lo(seen));
  setAF(a, z80_flags_szp[a]);
}

}  // namespace z80_exec
