// The Z80 interpreter: execution loop, interrupts, the unprefixed, CB, ED,
// DD/FD and DDCB/FDCB instruction sets and the idle-loop fast-forwards.
//
// Every instruction is a template instantiated on its opcode, so the decode
// of register fields happens at compile time. The unprefixed set runs from a
// switch inside z80_execute; the same routines fill z80_ops_main, which EI's
// single step and the DD/FD fall-through use.

#include <array>
#include <cstdint>
#include <utility>

#include "Emulator/tavril/z80/z80_core.h"
#include "Emulator/tavril/z80/z80_exec_ops.h"

// Interprets Z80 code from the flat memory image until a slice's cycle budget is spent.
// z80_execute fetches and charges an opcode, then runs its mop instance; prefix bytes lead to
// dispatchers that fetch and charge again before calling through a per-set table. z80_icount is
// the shared counter: routines take extra cycles from it for taken branches and repeats, and the
// idle fast-forwards burn it down in one go. Interrupt entry changes the registers at once but
// gathers its time in irq_cycles, which z80_execute settles at both ends of a slice.
uint16_t z80_ea;

using namespace z80_exec;

namespace {

// ---------------------------------------------------------------------------
// Unprefixed instructions

void op_nop() {}

// PC goes back onto the HALT, so each later fetch finds it again until an accepted interrupt or
// NMI steps over it. The skip rounds up to whole 4-cycle NOPs: with 10 cycles left, n is 3, 12 are
// charged and the counter ends at -2. With nothing left, the skip is omitted and the loop simply
// ends.
void op_halt() {
  Z.halt = 1;
  Z.PC = static_cast<uint16_t>(Z.PC - 1);
  if (!z80_fast_forward_off && z80_icount > 0) {
    // The halted CPU executes NOPs until the slice ends.
    const int32_t n = z80_icount / 4 + ((z80_icount & 3) != 0);
    step_r(static_cast<uint8_t>(n));
    z80_icount -= 4 * n;
  }
}

// Expects PC on the displacement byte. The signed offset counts from the byte after it, so the
// fetch must come before the addition. ex_op picks the extra cost of a taken branch; callers that
// don't branch step over the byte instead.
inline void jr_taken(uint8_t ex_op) {
  const int8_t e = static_cast<int8_t>(fetch());
  Z.PC = static_cast<uint16_t>(Z.PC + e);
  z80_icount -= z80_cycles_ex[ex_op];
}

// The opcode splits into bit fields x (7-6), y (5-3) and z (2-0), with y split again into p and q.
// For example 0x46 gives x = 1, y = 0, z = 6, which is LD B,(HL). The branches are resolved at
// compile time, so an instance holds just its own instruction.
template <int op> inline void mop() {
  [[maybe_unused]] constexpr int x = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1, q = y & 1;
  // Must be tested before the x == 1 loads, where 0x76 would decode as LD (HL),(HL).
  if constexpr (op == 0x76) {
    op_halt();
  } else if constexpr (x == 1) {
    set_reg8<y>(reg8<z>());
  } else if constexpr (x == 2) {
    alu<y>(reg8<z>());
  } else if constexpr (x == 0) {
    if constexpr (z == 0) {
      if constexpr (y == 0) {
      } else if constexpr (y == 1) {
        std::swap(Z.AF, Z.AF2);
      } else if constexpr (y == 2) {  // DJNZ
        // B is decremented before the test, so B = 0 on entry wraps to 255 and the loop runs 256
        // times. The flags stay untouched.
        const uint8_t b = static_cast<uint8_t>(hi(Z.BC) - 1);
        set_hi(Z.BC, b);
        if (b != 0) jr_taken(0x10);
        else Z.PC++;
      } else if constexpr (y == 3) {  // JR e
        // PC is already past the opcode, so PC - 1 is the address of the JR itself. It is kept for
        // the idle check, which also gets the cost of one pass.
        const uint16_t j = static_cast<uint16_t>(Z.PC - 1);
        const int8_t e = static_cast<int8_t>(fetch());
        Z.PC = static_cast<uint16_t>(Z.PC + e);
        idle_jump_check(j, z80_cycles_main[0x18]);
      } else {  // JR cc,e
        // y runs from 4 to 7 here, and cond takes 0 to 3: 0x20 (y = 4) tests condition 0, NZ.
        if (cond<y - 4>()) jr_taken(op);
        else Z.PC++;
      }
    } else if constexpr (z == 1) {
      if constexpr (q == 0) rp<p>() = fetch16();
      else Z.HL = add16(Z.HL, rp<p>());
    } else if constexpr (z == 2) {
      if constexpr (op == 0x02) wr(Z.BC, A());
      else if constexpr (op == 0x12) wr(Z.DE, A());
      else if constexpr (op == 0x22) wr16(fetch16(), Z.HL);
      else if constexpr (op == 0x32) wr(fetch16(), A());
      else if constexpr (op == 0x0A) setA(rd(Z.BC));
      else if constexpr (op == 0x1A) setA(rd(Z.DE));
      else if constexpr (op == 0x2A) Z.HL = rd16(fetch16());
      else setA(rd(fetch16()));
    } else if constexpr (z == 3) {
      if constexpr (q == 0) {
        rp<p>()++;
      } else {
        rp<p>()--;
        // BC, DE and HL can be the counter of a delay loop, so their decrement is followed by the
        // fast-forward check. SP (p = 3) is left out.
        if constexpr (p < 3) delay_loop_check<p>();
      }
    } else if constexpr (z == 4) {
      set_reg8<y>(inc8(reg8<y>()));
    } else if constexpr (z == 5) {
      set_reg8<y>(dec8(reg8<y>()));
    } else if constexpr (z == 6) {
      set_reg8<y>(fetch());
    } else {
      // The four rotates of A keep S, Z, P/V and bits 5 and 3 through the mask 0xEC, clear H and
      // N, and put the bit shifted out into C. RLCA on 0x81 gives 0x03 with C set.
      const uint8_t a = A(), f = F();
      if constexpr (y == 0) {  // RLCA
        const uint8_t r = static_cast<uint8_t>((a << 1) | (a >> 7));
        setAF(r, static_cast<uint8_t>((f & 0xEC) | (r & 1)));
      } else if constexpr (y == 1) {  // RRCA
        setAF(static_cast<uint8_t>((a >> 1) | (a << 7)), static_cast<uint8_t>((f & 0xEC) | (a & 1)));
      } else if constexpr (y == 2) {  // RLA
        setAF(static_cast<uint8_t>((a << 1) | (f & Z80_CF)), static_cast<uint8_t>((f & 0xEC) | (a >> 7)));
      } else if constexpr (y == 3) {  // RRA
        setAF(static_cast<uint8_t>((a >> 1) | ((f & Z80_CF) << 7)), static_cast<uint8_t>((f & 0xEC) | (a & 1)));
      } else if constexpr (y == 4) {  // DAA
        // The shifts move C from bit 0 to 8, H from bit 4 to 9 and N from bit 1 to 10 of the
        // index. A = 0x1F with H and N set and C clear reads entry 0x61F, which supplies the new A
        // and F together.
        Z.AF = z80_daa_table[a | ((f & Z80_CF) << 8) | ((f & Z80_HF) << 5) | ((f & Z80_NF) << 9)];
      } else if constexpr (y == 5) {  // CPL
        const uint8_t r = static_cast<uint8_t>(~a);
        // The mask 0xC5 keeps S, Z, P/V and C; bits 5 and 3 come from the complemented A.
        setAF(r, static_cast<uint8_t>((f & 0xC5) | Z80_HF | Z80_NF | (r & 0x28)));
      } else if constexpr (y == 6) {  // SCF
        setF(static_cast<uint8_t>((f & 0xC5) | (a & 0x28) | Z80_CF));
      } else {  // CCF
        // The old carry is copied into H before the XOR flips C, so C = 1 ends as H = 1, C = 0.
        setF(static_cast<uint8_t>(((f & 0xC5) | ((f & Z80_CF) << 4) | (a & 0x28)) ^ Z80_CF));
      }
    }
  } else {  // x == 3
    if constexpr (z == 0) {  // RET cc
      // The main cycle table covers the untaken case; a taken return adds the extra table's entry.
      if (cond<y>()) {
        Z.PC = pop();
        z80_icount -= z80_cycles_ex[op];
      }
    } else if constexpr (z == 1) {
      // PUSH and POP use rp2, whose fourth pair is AF, where rp has SP.
      if constexpr (q == 0) rp2<p>() = pop();
      else if constexpr (p == 0) Z.PC = pop();
      else if constexpr (p == 1) {
        std::swap(Z.BC, Z.BC2);
        std::swap(Z.DE, Z.DE2);
        std::swap(Z.HL, Z.HL2);
      } else if constexpr (p == 2) Z.PC = Z.HL;
      else Z.SP = Z.HL;
    } else if constexpr (z == 2) {  // JP cc,nn
      // PC stands on the operand. An untaken jump must still step over its two bytes, and costs
      // the same as a taken one.
      if (cond<y>()) Z.PC = rd16(Z.PC);
      else Z.PC = static_cast<uint16_t>(Z.PC + 2);
    } else if constexpr (z == 3) {
      if constexpr (y == 0) {  // JP nn
        const uint16_t j = static_cast<uint16_t>(Z.PC - 1);
        Z.PC = rd16(Z.PC);
        idle_jump_check(j, z80_cycles_main[0xC3]);
      } else if constexpr (y == 1) {
        z80_exec_cb();
      } else if constexpr (y == 2) {  // OUT (n),A
        const uint8_t a = A();
        z80_port_write(static_cast<uint16_t>((a << 8) | fetch()), a);
      } else if constexpr (y == 3) {  // IN A,(n)
        // A supplies the high byte of the port address, which is how a bank number reaches the
        // bank windows. A = 3 with port 11 gives 0x030B, so window 0 gets the region bytes from 3
        // * 0x4000 = 0xC000. The value read then replaces A.
        setA(z80_port_read(static_cast<uint16_t>((A() << 8) | fetch())));
      } else if constexpr (y == 4) {  // EX (SP),HL
        const uint16_t v = rd16(Z.SP);
        wr16(Z.SP, Z.HL);
        Z.HL = v;
      } else if constexpr (y == 5) {
        std::swap(Z.DE, Z.HL);
      } else if constexpr (y == 6) {
        Z.IFF1 = 0;
        Z.IFF2 = 0;
      } else {
        z80_op_ei();
      }
    } else if constexpr (z == 4) {  // CALL cc,nn
      if (cond<y>()) {
        // The target is fetched before the push, so that the pushed PC is the address after the
        // operand. Pushing first would return into the operand bytes.
        const uint16_t t = fetch16();
        push(Z.PC);
        Z.PC = t;
        z80_icount -= z80_cycles_ex[op];
      } else {
        Z.PC = static_cast<uint16_t>(Z.PC + 2);
      }
    } else if constexpr (z == 5) {
      if constexpr (q == 0) push(rp2<p>());
      else if constexpr (p == 0) {
        const uint16_t t = fetch16();
        push(Z.PC);
        Z.PC = t;
      } else if constexpr (p == 1) z80_exec_dd();
      else if constexpr (p == 2) z80_exec_ed();
      else z80_exec_fd();
    } else if constexpr (z == 6) {
      alu<y>(fetch());
    } else {  // RST
      push(Z.PC);
      Z.PC = static_cast<uint16_t>(op & 0x38);
    }
  }
}

template <int op> void mop_routine() { mop<op>(); }

// NOP and the loads of a register into itself change nothing, so they share one empty routine in
// the table.
constexpr bool is_empty_main(int op) {
  return op == 0x00 || op == 0x40 || op == 0x49 || op == 0x52 || op == 0x5B || op == 0x64 || op == 0x6D ||
         op == 0x7F;
}

// Prefixes and EI point straight at their functions, which saves a second call through
// mop_routine.
template <int op> constexpr Z80Op main_entry() {
  if constexpr (is_empty_main(op)) return op_nop;
  else if constexpr (op == 0xCB) return z80_exec_cb;
  else if constexpr (op == 0xDD) return z80_exec_dd;
  else if constexpr (op == 0xED) return z80_exec_ed;
  else if constexpr (op == 0xFD) return z80_exec_fd;
  else if constexpr (op == 0xFB) return z80_op_ei;
  else return mop_routine<op>;
}

// ---------------------------------------------------------------------------
// CB set

template <int op> void cb_op() {
  // x selects rotate/shift, BIT, RES or SET; y is the rotate kind or the bit number, and z the
  // operand, with 6 meaning (HL). 0xDE gives x = 3, y = 3, z = 6, which is SET 3,(HL). RES and SET
  // leave the flags alone.
  [[maybe_unused]] constexpr int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
  if constexpr (x == 0) set_reg8<z>(rot<y>(reg8<z>()));
  else if constexpr (x == 1) bit_test<y>(reg8<z>());
  else if constexpr (x == 2) set_reg8<z>(static_cast<uint8_t>(reg8<z>() & ~(1u << y)));
  else set_reg8<z>(static_cast<uint8_t>(reg8<z>() | (1u << y)));
}

// ---------------------------------------------------------------------------
// ED set

template <int op> void ed_op() {
  [[maybe_unused]] constexpr int y = (op >> 3) & 7, z = op & 7, p = y >> 1, q = y & 1;
  if constexpr (op >= 0x40 && op < 0x80) {
    if constexpr (z == 0) {  // IN r,(C); IN (C) for y = 6
      // The whole of BC is the port address. With y = 6 the value is dropped and just the flags
      // show it.
      const uint8_t v = z80_port_read(Z.BC);
      if constexpr (y != 6) set_reg8<y>(v);
      setF(static_cast<uint8_t>((F() & Z80_CF) | z80_flags_szp[v]));
    } else if constexpr (z == 1) {  // OUT (C),r; OUT (C),0 for y = 6
      if constexpr (y == 6) z80_port_write(Z.BC, 0);
      else z80_port_write(Z.BC, reg8<y>());
    } else if constexpr (z == 2) {
      // The sum is done in 32 bits so that a carry or borrow shows in bit 16. Overflow is found in
      // bit 15 and shifted by 13 onto P/V: 0x8000 - 1 = 0x7FFF changes the sign, so P/V is set.
      // XOR of both operands and the result exposes the carry out of bit 11, which becomes H.
      const uint32_t hl = Z.HL, v = rp<p>(), c = F() & Z80_CF;
      uint32_t res, f;
      if constexpr (q == 0) {  // SBC HL,rr
        res = hl - v - c;
        f = Z80_NF | (((v ^ hl) & (hl ^ res) & 0x8000) >> 13);
      } else {  // ADC HL,rr
        res = hl + v + c;
        f = ((~(hl ^ v) & (v ^ res) & 0x8000) >> 13);
      }
      Z.HL = static_cast<uint16_t>(res);
      f |= ((res >> 8) & (Z80_SF | Z80_YF | Z80_XF)) | (((hl ^ v ^ res) >> 8) & Z80_HF) | ((res >> 16) & Z80_CF);
      // Tested on the stored 16 bits, because res can still hold a carry: 0xFFFF + 1 is 0x10000
      // there but 0 in HL.
      if (Z.HL == 0) f |= Z80_ZF;
      setF(static_cast<uint8_t>(f));
    } else if constexpr (z == 3) {
      if constexpr (q == 0) wr16(fetch16(), rp<p>());
      else rp<p>() = rd16(fetch16());
    } else if constexpr (z == 4) {  // NEG
      // NEG is 0 - A, so the subtract table is read with carry 0 and old A 0, which leaves the
      // result alone as the index.
      const uint8_t r = static_cast<uint8_t>(0 - A());
      setAF(r, z80_flags_sub[r]);
    } else if constexpr (z == 5) {
      Z.PC = pop();
      if constexpr (y != 1) {  // RETN
        // RETN brings back the enable that an NMI left in IFF2. If this turns interrupts on while
        // the line is asserted, the waiting interrupt is accepted here; PC has already been
        // popped, so the handler returns to the right place.
        const uint8_t was = Z.IFF1;
        Z.IFF1 = Z.IFF2;
        if (!was && Z.IFF1 && Z.irq_state) z80_take_interrupt();
      }
    } else if constexpr (z == 6) {
      constexpr uint8_t modes[8] = {0, 0, 1, 2, 0, 0, 1, 2};
      Z.IM = modes[y];
    } else {
      if constexpr (y == 0) Z.I = A();
      else if constexpr (y == 1) {
        // R counts in all 8 bits, but the program must see bit 7 as it last wrote it, so that bit
        // is kept apart in r2. If R goes from 0xFF to 0x01, LD A,R reads 0x81.
        Z.R = A();
        Z.r2 = A() & 0x80;
      } else if constexpr (y == 2 || y == 3) {
        const uint8_t v = y == 2 ? Z.I : static_cast<uint8_t>((Z.R & 0x7F) | Z.r2);
        // P/V receives IFF2, which lets a program test whether interrupts were enabled.
        setAF(v, static_cast<uint8_t>((F() & Z80_CF) | z80_flags_sz[v] | (Z.IFF2 ? Z80_PF : 0)));
      } else if constexpr (y == 4) {  // RRD
        // Three nibbles rotate through the low half of A and the memory byte. With A = 0x12 and
        // memory 0x34, RRD leaves A = 0x14 and memory 0x23, while RLD leaves A = 0x13 and memory
        // 0x42.
        const uint8_t m = rd(Z.HL), a = A();
        wr(Z.HL, static_cast<uint8_t>((a << 4) | (m >> 4)));
        const uint8_t r = static_cast<uint8_t>((a & 0xF0) | (m & 0x0F));
        setAF(r, static_cast<uint8_t>((F() & Z80_CF) | z80_flags_szp[r]));
      } else if constexpr (y == 5) {  // RLD
        const uint8_t m = rd(Z.HL), a = A();
        wr(Z.HL, static_cast<uint8_t>((m << 4) | (a & 0x0F)));
        const uint8_t r = static_cast<uint8_t>((a & 0xF0) | (m >> 4));
        setAF(r, static_cast<uint8_t>((F() & Z80_CF) | z80_flags_szp[r]));
      }
      // 0x77, 0x7F: nothing.
    }
  } else if constexpr ((op & 0xE4) == 0xA0) {  // block instructions
    // Bit 3 gives the direction, bit 4 the repeat and the low two bits the kind: 0xB8 is a
    // repeating transfer going down, LDDR.
    constexpr int d = (op & 0x08) ? -1 : 1;
    constexpr bool repeat = (op & 0x10) != 0;
    constexpr int kind = op & 3;  // 0 transfer, 1 compare, 2 input, 3 output
    bool again;
    if constexpr (kind == 0) {
      wr(Z.DE, rd(Z.HL));
      Z.HL = static_cast<uint16_t>(Z.HL + d);
      Z.DE = static_cast<uint16_t>(Z.DE + d);
      // BC is decremented before it is tested, so 0 on entry wraps to 0xFFFF and a repeating
      // transfer moves 65536 bytes. The mask below keeps S, Z, C and bits 5 and 3.
      Z.BC--;
      setF(static_cast<uint8_t>((F() & 0xE9) | (Z.BC ? Z80_PF : 0)));
      again = Z.BC != 0;
    } else if constexpr (kind == 1) {
      const uint8_t a = A(), v = rd(Z.HL);
      const uint8_t res = static_cast<uint8_t>(a - v);
      Z.HL = static_cast<uint16_t>(Z.HL + d);
      Z.BC--;
      setF(static_cast<uint8_t>(z80_flags_sz[res] | ((a ^ v ^ res) & Z80_HF) | Z80_NF | (F() & Z80_CF) |
                                (Z.BC ? Z80_PF : 0)));
      // A repeating compare stops at a match or when BC runs out. Z then tells a match and P/V
      // whether bytes remain; A and C are not changed.
      again = Z.BC != 0 && res != 0;
    } else if constexpr (kind == 2) {
      // B is both the counter and the high byte of the port address. It is decremented first, in
      // the output form too, so the device sees the new count. B = 0 on entry gives 256 rounds
      // when repeating.
      set_hi(Z.BC, static_cast<uint8_t>(hi(Z.BC) - 1));
      wr(Z.HL, z80_port_read(Z.BC));
      Z.HL = static_cast<uint16_t>(Z.HL + d);
      setF(hi(Z.BC) ? Z80_NF : (Z80_NF | Z80_ZF));
      again = hi(Z.BC) != 0;
    } else {
      set_hi(Z.BC, static_cast<uint8_t>(hi(Z.BC) - 1));
      z80_port_write(Z.BC, rd(Z.HL));
      Z.HL = static_cast<uint16_t>(Z.HL + d);
      setF(hi(Z.BC) ? Z80_NF : (Z80_NF | Z80_ZF));
      again = hi(Z.BC) != 0;
    }
    if constexpr (repeat) {
      // One call performs one iteration. Moving PC back onto the ED prefix makes the next fetch
      // run it again, so a slice can end, or an interrupt be accepted, between two iterations with
      // the registers consistent.
      if (again) {
        Z.PC = static_cast<uint16_t>(Z.PC - 2);
        z80_icount -= z80_cycles_ex[op];
      }
    } else {
      (void)again;
    }
  }
  // Every other opcode: nothing.
}

constexpr bool is_empty_ed(int op) {
  if ((op & 0xE4) == 0xA0) return false;
  if (op < 0x40 || op >= 0x80) return true;
  return op == 0x77 || op == 0x7F;
}

// Duplicate encodings are folded onto one instance each: NEG onto 0x44, odd y of the return group
// onto RETI at 0x4D and even y onto RETN at 0x45.
template <int op> constexpr Z80Op ed_entry() {
  if constexpr (is_empty_ed(op)) return op_nop;
  else if constexpr (op == 0x63) return mop_routine<0x22>;  // LD (nn),HL
  else if constexpr (op == 0x6B) return mop_routine<0x2A>;  // LD HL,(nn)
  else if constexpr (op >= 0x40 && op < 0x80 && (op & 7) == 4) return ed_op<0x44>;                  // NEG
  else if constexpr (op >= 0x40 && op < 0x80 && (op & 7) == 5) return ed_op<(op == 0x4D || op == 0x5D || op == 0x6D || op == 0x7D) ? 0x4D : 0x45>;
  else if constexpr (op >= 0x40 && op < 0x80 && (op & 7) == 6) {
    // Must agree with the modes table in ed_op: 0x7E has y = 7, maps to 0x5E (y = 3) and sets mode
    // 2, as y = 7 would.
    constexpr int first[8] = {0x46, 0x46, 0x56, 0x5E, 0x46, 0x46, 0x56, 0x5E};
    return ed_op<first[(op >> 3) & 7]>;
  } else return ed_op<op>;
}

// ---------------------------------------------------------------------------
// DD / FD set (xy 1 = IX, 2 = IY)

// The forms with a routine of their own; every other opcode falls through
// to the main set (0xCB, 0xDD, 0xED, 0xFD are handled apart).
constexpr bool is_index_form(int op) {
  switch (op) {
    case 0x09: case 0x19: case 0x29: case 0x39:
    case 0x21: case 0x22: case 0x2A: case 0x23: case 0x2B:
    case 0x24: case 0x25: case 0x2C: case 0x2D: case 0x26: case 0x2E:
    case 0x34: case 0x35: case 0x36:
    case 0xE1: case 0xE5: case 0xE3: case 0xE9: case 0xF9:
      return true;
    default: break;
  }
  // A load counts as an index form when either side is (HL), H or L. 0x76 is kept out, so a
  // prefixed HALT runs as the plain one.
  if (op >= 0x40 && op < 0x80 && op != 0x76) {
    const int dst = (op >> 3) & 7, src = op & 7;
    if (src == 6 || dst == 6) return true;
    return src == 4 || src == 5 || dst == 4 || dst == 5;
  }
  if (op >= 0x80 && op < 0xC0) {
    const int src = op & 7;
    return src == 4 || src == 5 || src == 6;
  }
  return false;
}

// The offset is signed, -128 to 127, and the sum wraps at 16 bits. Fetching it moves PC, so it has
// to be called once, at the displacement's place in the instruction.
template <int xy> inline uint16_t displaced() {
  const int8_t d = static_cast<int8_t>(fetch());
  return static_cast<uint16_t>(XR<xy>() + d);
}

template <int op, int xy> void xy_op() {
  [[maybe_unused]] constexpr int x = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1;
  step_r();
  [[maybe_unused]] uint16_t &X = XR<xy>();
  if constexpr (x == 0) {
    // Bit 3 separates ADD from the immediate load 0x21, which has the same z. For p = 2 the second
    // operand is the index register itself, so 0x29 doubles it.
    if constexpr (z == 1 && (op & 8)) X = add16(X, rp<p, xy>());
    else if constexpr (op == 0x21) X = fetch16();
    else if constexpr (op == 0x22) wr16(fetch16(), X);
    else if constexpr (op == 0x2A) X = rd16(fetch16());
    else if constexpr (op == 0x23) X++;
    else if constexpr (op == 0x2B) X--;
    else if constexpr (op == 0x24 || op == 0x2C) set_reg8<y, xy>(inc8(reg8<y, xy>()));
    else if constexpr (op == 0x25 || op == 0x2D) set_reg8<y, xy>(dec8(reg8<y, xy>()));
    else if constexpr (op == 0x26 || op == 0x2E) set_reg8<y, xy>(fetch());
    else if constexpr (op == 0x34) { const uint16_t a = displaced<xy>(); wr(a, inc8(rd(a))); }
    else if constexpr (op == 0x35) { const uint16_t a = displaced<xy>(); wr(a, dec8(rd(a))); }
    else {  // 0x36 LD (IX+d),n
      // The displacement comes before the immediate byte. Keeping the address in a local fixes
      // that order; as two arguments of one call, the fetches could happen either way round.
      const uint16_t a = displaced<xy>();
      wr(a, fetch());
    }
  } else if constexpr (x == 1) {
    if constexpr (z == 6) set_reg8<y>(rd(displaced<xy>()));       // real H and L
    else if constexpr (y == 6) wr(displaced<xy>(), reg8<z>());     // real H and L
    else set_reg8<y, xy>(reg8<z, xy>());
  } else if constexpr (x == 2) {
    if constexpr (z == 6) alu<y>(rd(displaced<xy>()));
    else alu<y>(reg8<z, xy>());
  } else {
    if constexpr (op == 0xE1) X = pop();
    else if constexpr (op == 0xE5) push(X);
    else if constexpr (op == 0xE3) {
      const uint16_t v = rd16(Z.SP);
      wr16(Z.SP, X);
      X = v;
    } else if constexpr (op == 0xE9) Z.PC = X;
    else Z.SP = X;
  }
}

// LD IYh,IYh and LD IYl,IYl: only the index form's R step.
void fd_same_half() { step_r(); }

// A DD or FD right after a prefix: the prefix before it is dropped (only the
// last one counts). The instruction ends here, having cost the dropped
// prefix's 4 cycles and one R step, and the next step starts on this byte.
void xy_prefix_again() {
  // Both steps undo what the dispatcher did on fetching this byte, since the execution loop will
  // fetch and count it again as the start of an instruction.
  Z.PC--;
  Z.R--;
}

// The order of the tests matters: 0x64 and 0x6D would also pass is_index_form, and 0xCB would
// reach the plain CB dispatcher through main_entry. An ED after the prefix runs as an ordinary ED
// instruction.
template <int op, int xy> constexpr Z80Op xy_entry() {
  if constexpr (op == 0xCB) return xy == 1 ? z80_exec_ddcb : z80_exec_fdcb;
  else if constexpr (op == 0xDD || op == 0xFD) return xy_prefix_again;
  else if constexpr (op == 0xED) return z80_exec_ed;
  else if constexpr (op == 0x64 || op == 0x6D) return xy == 1 ? op_nop : fd_same_half;
  else if constexpr (is_index_form(op)) return xy_op<op, xy>;
  else return main_entry<op>();
}

// ---------------------------------------------------------------------------
// DDCB / FDCB set, on the byte at z80_ea

template <int op> void xycb_op() {
  [[maybe_unused]] constexpr int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
  const uint8_t m = rd(z80_ea);
  if constexpr (x == 1) {
    bit_test<y>(m);
  } else {
    // The result goes to memory and, unless z is 6, also into register z, where 4 and 5 are the
    // real H and L. Opcode 0xC0 sets bit 0 of the byte and copies the result to B.
    uint8_t r;
    if constexpr (x == 0) r = rot<y>(m);
    else if constexpr (x == 2) r = static_cast<uint8_t>(m & ~(1u << y));
    else r = static_cast<uint8_t>(m | (1u << y));
    wr(z80_ea, r);
    if constexpr (z != 6) set_reg8<z>(r);
  }
}

template <int op> constexpr Z80Op xycb_entry() {
  if constexpr ((op >> 6) == 1) return xycb_op<0x40 | (op & 0x38)>;  // BIT: one routine per bit
  else return xycb_op<op>;
}

// ---------------------------------------------------------------------------
// Tables

template <size_t... I> constexpr std::array<Z80Op, 256> make_main(std::index_sequence<I...>) {
  // The index pack expands to the opcodes 0 to 255 in order, so an entry's position is its opcode.
  return {{main_entry<static_cast<int>(I)>()...}};
}
template <size_t... I> constexpr std::array<Z80Op, 256> make_cb(std::index_sequence<I...>) {
  return {{cb_op<static_cast<int>(I)>...}};
}
template <size_t... I> constexpr std::array<Z80Op, 256> make_ed(std::index_sequence<I...>) {
  return {{ed_entry<static_cast<int>(I)>()...}};
}
template <int xy, size_t... I> constexpr std::array<Z80Op, 256> make_xy(std::index_sequence<I...>) {
  return {{xy_entry<static_cast<int>(I), xy>()...}};
}
template <size_t... I> constexpr std::array<Z80Op, 256> make_xycb(std::index_sequence<I...>) {
  return {{xycb_entry<static_cast<int>(I)>()...}};
}

using Seq256 = std::make_index_sequence<256>;

}  // namespace

// The extern declarations in the core header give these const arrays external linkage; without
// them they would be local to this source file.
const std::array<Z80Op, 256> z80_ops_main = make_main(Seq256{});
const std::array<Z80Op, 256> z80_ops_cb = make_cb(Seq256{});
const std::array<Z80Op, 256> z80_ops_ed = make_ed(Seq256{});
const std::array<Z80Op, 256> z80_ops_dd = make_xy<1>(Seq256{});
const std::array<Z80Op, 256> z80_ops_fd = make_xy<2>(Seq256{});
const std::array<Z80Op, 256> z80_ops_xycb = make_xycb(Seq256{});

// ---------------------------------------------------------------------------
// Dispatchers

void z80_exec_cb() {
  // The prefix was already counted and charged by whoever fetched it; this step and charge belong
  // to the second byte. The charge comes before the call because a routine may add to it or, in
  // the sets that reach the main routines, burn what is left.
  step_r();
  const uint8_t op = fetch();
  z80_icount -= z80_cycles_cb[op];
  z80_ops_cb[op]();
}

void z80_exec_ed() {
  step_r();
  const uint8_t op = fetch();
  z80_icount -= z80_cycles_ed[op];
  z80_ops_ed[op]();
}

void z80_exec_dd() {
  step_r();
  const uint8_t op = fetch();
  z80_icount -= z80_cycles_xy[op];
  z80_ops_dd[op]();
}

void z80_exec_fd() {
  step_r();
  const uint8_t op = fetch();
  z80_icount -= z80_cycles_xy[op];
  z80_ops_fd[op]();
}

namespace {
inline void exec_xycb(uint16_t base) {
  step_r();
  // The displacement stands before the opcode here: DD CB 05 C6 with IX = 0x4000 puts 0x4005 in
  // z80_ea and runs SET 0 on it. Both bytes are read straight from memory, with no R step of their
  // own.
  const int8_t d = static_cast<int8_t>(M[Z.PC]);
  z80_ea = static_cast<uint16_t>(base + d);
  const uint8_t op = M[static_cast<uint16_t>(Z.PC + 1)];
  Z.PC = static_cast<uint16_t>(Z.PC + 2);
  z80_icount -= z80_cycles_xycb[op];
  z80_ops_xycb[op]();
}
}  // namespace

void z80_exec_ddcb() { exec_xycb(Z.IX); }
void z80_exec_fdcb() { exec_xycb(Z.IY); }

void z80_burn_idle_loop(int32_t available, int steps, int cost) {
  if (available <= 0 || cost <= 0) return;
  // The remainder is left to run normally: 100 cycles at 12 per round skip 8 rounds, charge 96 and
  // leave 4. R is stepped modulo 256, and the unsigned product keeps a large count from
  // overflowing.
  const int32_t q = available / cost;
  z80_icount -= q * cost;
  step_r(static_cast<uint8_t>(static_cast<uint32_t>(q) * static_cast<uint32_t>(steps)));
}

// ---------------------------------------------------------------------------
// Interrupts

void z80_take_interrupt() {
  // A refused interrupt is not lost: irq_state stays set, and EI or RETN tries again. Accepting
  // does not clear the line either; that takes a call of z80_set_irq_line with state 0.
  if (!Z.IFF1) return;
  // PC still points at the HALT. Without this step the handler would return to it and the CPU
  // would halt again.
  if (Z.halt) {
    Z.PC++;
    Z.halt = 0;
  }
  Z.IFF1 = 0;
  Z.IFF2 = 0;
  // The acknowledge value matters in modes 0 and 2; mode 1 ignores it. The board's default of 0
  // makes mode 2 read its vector at I * 256 and mode 0 run RST 0.
  const uint32_t v = static_cast<uint32_t>(Z.irq_callback ? Z.irq_callback(0) : 0);
  if (Z.IM == 2) {
    push(Z.PC);
    Z.PC = rd16(static_cast<uint16_t>((Z.I << 8) | (v & 0xFF)));
    // Time is added to irq_cycles and not taken from z80_icount, because an interrupt may be
    // accepted between slices, when z80_execute is about to overwrite the counter.
    Z.irq_cycles += 19;
  } else if (Z.IM == 1) {
    push(Z.PC);
    Z.PC = 0x0038;
    Z.irq_cycles += z80_cycles_main[0xFF] + z80_cycles_ex[0xFF];
  } else if ((v & 0xFF0000) == 0xC30000) {  // JP nn on the bus
    // The cast drops the opcode byte: 0xC31234 jumps to 0x1234. A jump pushes no return address,
    // unlike the CALL and RST cases.
    Z.PC = static_cast<uint16_t>(v);
    Z.irq_cycles += z80_cycles_main[0xC3] + z80_cycles_ex[0xFF];
  } else if ((v & 0xFF0000) == 0xCD0000) {  // CALL nn on the bus
    push(Z.PC);
    Z.PC = static_cast<uint16_t>(v);
    Z.irq_cycles += z80_cycles_main[0xCD] + z80_cycles_ex[0xFF];
  } else {  // RST
    push(Z.PC);
    Z.PC = static_cast<uint16_t>(v & 0x38);
    // Rebuilds the RST opcode to look up its cost: a bus value of 0xFF gives address 0x38 and
    // opcode 0xFF.
    const int rst = 0xC7 | (v & 0x38);
    Z.irq_cycles += z80_cycles_main[rst] + z80_cycles_ex[rst];
  }
}

void z80_set_irq_line(int line, int state) {
  const uint8_t s = state != 0 ? 1 : 0;
  if (line == Z80_NMI_LINE) {
    // The NMI acts on an edge: repeating the same state does nothing, and the line must drop to 0
    // before another can be taken.
    if (s == Z.nmi_state) return;
    Z.nmi_state = s;
    if (!s) return;
    if (Z.halt) {
      Z.PC++;
      Z.halt = 0;
    }
    push(Z.PC);
    // IFF2 is left alone so that RETN can restore the enable from it. IFF1 is not consulted, as
    // this interrupt cannot be masked.
    Z.IFF1 = 0;
    Z.PC = 0x0066;
    Z.irq_cycles += 11;
    return;
  }
  // The maskable line is a level. It is stored before the attempt, so that a request refused now
  // is still seen by a later EI or RETN.
  Z.irq_state = s;
  if (s) z80_take_interrupt();
}

// Interrupts are let in after the instruction that follows EI, so a handler ending in EI and RET
// gets to return before the next one enters. That instruction is therefore run from here, and the
// interrupt is tried after it. With IFF1 already set there is nothing to delay.
void z80_op_ei() {
  if (Z.IFF1) {
    Z.IFF2 = 1;
    return;
  }
  Z.IFF1 = 1;
  Z.IFF2 = 1;
  step_r();  // the fetch of the next opcode
  // A run of EIs is swallowed here, each charged like an executed EI. The run
  // is bounded so that an image full of EIs cannot hold the core.
  for (int n = 0; M[Z.PC] == 0xFB && n < Z80_IMAGE_SIZE; ++n) {
    Z.PC++;
    step_r();
    z80_icount -= z80_cycles_main[0xFB];
  }
  const uint8_t op = fetch();
  z80_icount -= z80_cycles_main[op];
  if (Z.irq_state) {
    // A fast-forward in this one instruction would burn the slice ahead of the waiting interrupt,
    // for instance at a HALT right after EI. The old value is put back, not 0, because it may be
    // held at 1 from outside.
    const uint8_t outer = z80_fast_forward_off;
    z80_fast_forward_off = 1;
    z80_ops_main[op]();
    z80_fast_forward_off = outer;
    // IFF1 is tested again inside, so a DI as the single instruction still blocks the interrupt.
    z80_take_interrupt();
  } else {
    z80_ops_main[op]();
  }
}

// ---------------------------------------------------------------------------
// Execution loop

#define Z80_CASE(n) \
  case n: mop<n>(); break;
// mop takes its opcode as a template argument, which must be a constant, so the 256 cases are
// written out by doubling up these macros.
#define Z80_CASE4(n) Z80_CASE(n) Z80_CASE(n + 1) Z80_CASE(n + 2) Z80_CASE(n + 3)
#define Z80_CASE16(n) Z80_CASE4(n) Z80_CASE4(n + 4) Z80_CASE4(n + 8) Z80_CASE4(n + 12)
#define Z80_CASE64(n) Z80_CASE16(n) Z80_CASE16(n + 16) Z80_CASE16(n + 32) Z80_CASE16(n + 48)

namespace {
// The slice's counter is kept well inside 32 bits, so that no instruction or
// skip can overflow it whatever budget a caller passes.
constexpr int64_t kMaxSlice = int64_t{1} << 30;
inline int32_t clamp32(int64_t v, int64_t limit) {
  return static_cast<int32_t>(v > limit ? limit : v < -limit ? -limit : v);
}
}  // namespace

int32_t z80_execute(int32_t cycles) {
  // Interrupts accepted since the last run are paid for first. With a budget of 100 and 19 cycles
  // pending, the instructions get 81.
  z80_icount = clamp32(static_cast<int64_t>(cycles) - Z.irq_cycles, kMaxSlice);
  Z.irq_cycles = 0;
  do {
    step_r();
    const uint8_t op = fetch();
    // Charged before the instruction runs, so that the idle skips inside it see the cycles that
    // are really left.
    z80_icount -= z80_cycles_main[op];
    switch (op) {
      Z80_CASE64(0x00)
      Z80_CASE64(0x40)
      Z80_CASE64(0x80)
      Z80_CASE64(0xC0)
    }
  } while (z80_icount > 0);
  // Interrupts accepted during the slice are settled now. If the counter stands at -3 and 19
  // cycles were added, it becomes -22 and a budget of 100 returns 122. The loop ends at 0 or
  // below, so just the lower limit can matter, and -2^31 still fits.
  z80_icount = clamp32(static_cast<int64_t>(z80_icount) - Z.irq_cycles, kMaxSlice * 2);
  const int32_t used = clamp32(static_cast<int64_t>(cycles) - z80_icount, INT32_MAX);
  Z.irq_cycles = 0;
  return used;
}
