// Program flow and system control: Bcc, BRA, BSR, DBcc, Scc, JMP, JSR, RTS,
// RTE, RTR, TRAP, TRAPV, CHK, STOP, RESET, NOP, LINK, UNLK and the moves to
// and from SR, CCR and USP.
#include "Emulator/tavril/m68k/m68k_ea.h"
#include "Emulator/tavril/m68k/m68k_family.h"
#include "Emulator/tavril/m68k/m68k_table.h"

namespace {

// Runs the 68000 instructions that move PC, enter or leave exceptions, or touch SR, CCR and USP. A
// handler finds PC already past its opcode word, takes registers and short displacements from the
// opcode in ir, fetches extension words itself, and leaves its result in the shared CPU state. The
// row tables charge a base cycle count, and handlers whose cost depends on the outcome correct
// m68k_cycles_left. Handlers that may load SR test the mode first and check for interrupts last,
// since the new mask may admit one. The function at the end binds handlers to opcode masks through
// the sink.
Cpu68kState& S = m68k_state;

// Moves A7 before the write, so A7 already points at the new long when the bus access happens.
// Callers must have finished their extension fetches if they push PC.
inline void push_long(uint32_t v) {
    S.regs[15] -= 4;
    m68k_write<4>(S.regs[15], v);
}

// True (and the violation raised) when a privileged instruction runs in
// user mode.
inline bool not_supervisor() {
    // A true result means the exception has already been raised, so the caller must return at once
    // and touch nothing more.
    if (S.flag_s) return false;
    m68k_raise_privilege_violation();
    return true;
}

// --- Branches -------------------------------------------------------------

template <int CC>
void op_bcc8() {
    // The low opcode byte is the displacement, counted from the word after the opcode: 0x66FE at
    // 0x1000 has PC 0x1002 and, when taken, goes to 0x1000. The row charges the taken case; the
    // other path corrects it.
    if (m68k_cond<CC>()) S.pc += m68k_sext8(S.ir);
    else m68k_cycles_left -= S.adj_bcc_byte_not_taken;
}

template <int CC>
void op_bcc16() {
    if (m68k_cond<CC>()) {
        // The base is saved because the fetch moves PC. With the opcode at 0x1000 and displacement
        // 0x10 the target is 0x1012; adding to the moved PC would give 0x1014.
        const uint32_t base = S.pc;
        S.pc = base + m68k_sext16(m68k_fetch_word());
    } else {
        // The untaken path steps over the displacement without a bus read.
        S.pc += 2;
        m68k_cycles_left -= S.adj_bcc_word_not_taken;
    }
}

void op_bra8() {
    S.pc += m68k_sext8(S.ir);
    // Landing on prev_pc again gives up the rest of the cycle budget instead of spending it one
    // turn of the loop at a time.
    if (S.pc == S.prev_pc) m68k_cycles_left = 0;
}

void op_bra16() {
    const uint32_t base = S.pc;
    S.pc = base + m68k_sext16(m68k_fetch_word());
    if (S.pc == S.prev_pc) m68k_cycles_left = 0;
}

void op_bsr8() {
    push_long(S.pc);
    S.pc += m68k_sext8(S.ir);
}

void op_bsr16() {
    const uint32_t base = S.pc;
    const uint32_t disp = m68k_sext16(m68k_fetch_word());
    // Pushed after the fetch, so the return address lies past the displacement, while the target
    // still counts from base. An opcode at 0x1000 with displacement 0x100 pushes 0x1004 and jumps
    // to 0x1102.
    push_long(S.pc);
    S.pc = base + disp;
}

template <int CC>
void op_dbcc() {
    // A true condition ends the loop before the counter is touched.
    if (m68k_cond<CC>()) {
        S.pc += 2;
        return;
    }
    uint32_t& d = S.regs[m68k_reg_lo()];
    // The counter is the low word alone and the upper half is kept. It expires on the wrap from 0
    // to 0xFFFF, so a count of 3 runs the loop body four times, and 0x00020000 becomes 0x0002FFFF
    // and falls through.
    const uint32_t low = (d - 1) & 0xFFFF;
    d = (d & 0xFFFF0000u) | low;
    if (low != 0xFFFF) {
        const uint32_t base = S.pc;
        S.pc = base + m68k_sext16(m68k_fetch_word());
        // With CC 1 the true path cannot occur, so that form's row carries a count of its own and
        // takes no correction here.
        if constexpr (CC != 1) m68k_cycles_left -= S.adj_dbcc_branch;
    } else {
        S.pc += 2;
        if constexpr (CC != 1) m68k_cycles_left -= S.adj_dbcc_expired;
    }
}

template <int CC, Ea M>
void op_scc() {
    const bool c = m68k_cond<CC>();
    const uint32_t v = c ? 0xFF : 0x00;
    if constexpr (M == Ea::Dn) {
        m68k_write_dn<1>(m68k_reg_lo(), v);
        // Conditions 0 and 1 are constant, so their register cost is settled in the row; the
        // others learn it here.
        if constexpr (CC >= 2) {
            if (c) m68k_cycles_left -= S.adj_scc_reg_true;
        }
    } else {
        m68k_ea_write<M, 1>(m68k_reg_lo(), v);
    }
}

// --- Jumps and returns -----------------------------------------------------

template <Ea M>
void op_jmp() {
    // The size argument has no effect, because the control forms used for jumps have no register
    // step.
    S.pc = m68k_ea_address<M, 4>(m68k_reg_lo());
    if (S.pc == S.prev_pc) m68k_cycles_left = 0;
}

template <Ea M>
void op_jsr() {
    // The target is completed before the push for two reasons: its extension words must be behind
    // PC for the return address, and a target based on A7 must see the old value. JSR (A7) with A7
    // at 0x2000 jumps to 0x2000 and pushes at 0x1FFC.
    const uint32_t target = m68k_ea_address<M, 4>(m68k_reg_lo());
    push_long(S.pc);
    S.pc = target;
}

void op_rts() {
    S.pc = m68k_read<4>(S.regs[15]);
    S.regs[15] += 4;
}

void op_rtr() {
    // The frame is a CCR word followed by the PC long, six bytes in all; the upper byte of the
    // word is ignored, so the mode cannot change.
    m68k_set_ccr(m68k_read<2>(S.regs[15]));
    S.pc = m68k_read<4>(S.regs[15] + 2);
    S.regs[15] += 6;
}

void op_rte() {
    if (not_supervisor()) return;
    const uint32_t sr = m68k_read<2>(S.regs[15]);
    S.regs[15] += 2;
    S.pc = m68k_read<4>(S.regs[15]);
    S.regs[15] += 4;
    // Loaded after both pops, because a new SR may leave supervisor mode, where A7 is the user
    // stack pointer and would no longer address this frame.
    m68k_set_sr(sr);
    m68k_check_interrupt();
}

// --- Traps -----------------------------------------------------------------

void op_trap() { m68k_raise_trap(32 + (S.ir & 15)); }

void op_trapv() {
    // V lives in bit 7 of flag_v; the other bits carry no meaning and must be masked off.
    if (S.flag_v & 0x80) m68k_raise_trap(7);
}

template <Ea M>
void op_chk() {
    // Both sides compare as signed words, and the bound itself passes. With bound 100, 100
    // continues, 101 traps with N clear and -1 traps with N set. A negative bound traps for every
    // value.
    const int32_t bound = static_cast<int16_t>(m68k_ea_read<M, 2>(m68k_reg_lo()));
    const uint32_t raw = S.regs[m68k_reg_hi()] & 0xFFFF;
    const int32_t value = static_cast<int16_t>(raw);
    S.flag_nz = raw;
    S.flag_v = 0;
    S.flag_c = 0;
    if (value < 0 || value > bound) {
        // N is written on the trapping path alone; a value in range leaves it as it was. It has to
        // be set before the raise, since the exception stacks SR.
        S.flag_n = value < 0 ? 0x80 : 0;
        m68k_raise_trap(6);
    }
}

// --- System control --------------------------------------------------------

void op_stop() {
    if (not_supervisor()) return;
    const uint32_t sr = m68k_fetch_word();
    // Set ahead of the interrupt check, so that the check already sees a stopped CPU. The budget
    // is cleared last, whether or not an interrupt was found.
    S.stop_state = 1;
    m68k_set_sr(sr);
    m68k_check_interrupt();
    m68k_cycles_left = 0;
}

void op_reset() {
    if (not_supervisor()) return;
    // The row charges 0 cycles, so this is the instruction's whole cost.
    m68k_cycles_left -= static_cast<int32_t>(S.reset_cycles);
}

void op_nop() {}

void op_link() {
    const unsigned r = m68k_reg_lo();
    S.regs[15] -= 4;
    // With A7 at 0x2000 and displacement 0xFFF8 (-8), the old An is saved at 0x1FFC, An becomes
    // 0x1FFC and A7 ends at 0x1FF4.
    m68k_write<4>(S.regs[15], S.regs[8 + r]);
    S.regs[8 + r] = S.regs[15];
    S.regs[15] += m68k_sext16(m68k_fetch_word());
}

void op_link_a7() {
    S.regs[15] -= 4;
    // The long stored is A7 after its decrement: starting from 0x2000, the value 0x1FFC goes to
    // address 0x1FFC.
    m68k_write<4>(S.regs[15], S.regs[15]);
    S.regs[15] += m68k_sext16(m68k_fetch_word());
}

void op_unlk() {
    const unsigned r = m68k_reg_lo();
    // An is copied first because it is both the frame address and the register to be restored.
    const uint32_t frame = S.regs[8 + r];
    S.regs[15] = frame + 4;
    S.regs[8 + r] = m68k_read<4>(frame);
}

void op_unlk_a7() { S.regs[15] = m68k_read<4>(S.regs[15]); }

// --- Status register, condition codes, user stack pointer -------------------

template <Ea M>
void op_move_to_ccr() {
    // A full word is read although five bits count, so (An)+ steps by 2.
    m68k_set_ccr(m68k_ea_read<M, 2>(m68k_reg_lo()));
}

template <Ea M>
void op_move_from_sr() {
    // No mode test: on the 68000 this move is open to user programs.
    m68k_ea_write<M, 2>(m68k_reg_lo(), m68k_get_sr());
}

template <Ea M>
void op_move_to_sr() {
    // Tested before the operand is touched, so a refused move fetches no extension and steps no
    // register.
    if (not_supervisor()) return;
    uint32_t v;
    if constexpr (M == Ea::Ix) v = m68k_read_word_indexed();
    else v = m68k_ea_read<M, 2>(m68k_reg_lo());
    m68k_set_sr(v);
    m68k_check_interrupt();
}

void op_move_to_usp() {
    if (not_supervisor()) return;
    // In supervisor mode A7 is the supervisor's own pointer, and slot 0 holds the user's.
    S.stack_slots[0] = S.regs[8 + m68k_reg_lo()];
}

void op_move_from_usp() {
    if (not_supervisor()) return;
    S.regs[8 + m68k_reg_lo()] = S.stack_slots[0];
}

// --- Rows --------------------------------------------------------------------

// Adds the row of a single-EA form in bits 0-5 over a base opcode whose bits
// 6-15 are fixed.
// Rows of one EA form in bits 0-5, the other bits fixed.
using m68k_family::row_fixed9;

// Form and cycle arrays are read by the same index and must stay in step, and the loop counts
// below must match their lengths.
constexpr Ea kControl[] = {Ea::Ai, Ea::Di, Ea::Ix, Ea::Aw, Ea::Al, Ea::PcDi, Ea::PcIx};
constexpr int kJmpCycles[] = {8, 10, 14, 10, 12, 10, 14};
constexpr int kJsrCycles[] = {16, 18, 22, 18, 20, 18, 22};

constexpr Ea kSccForms[] = {Ea::Dn, Ea::Ai, Ea::Pi, Ea::Pi7, Ea::Pd, Ea::Pd7, Ea::Di, Ea::Ix, Ea::Aw, Ea::Al};
// The first entry is a placeholder, as the register form's cycles are worked out in the row loop.
// The rest are 8 plus the byte address time, such as 8 + 6 = 14 for -(An).
constexpr int kSccMemCycles[] = {0, 12, 12, 12, 14, 14, 16, 18, 16, 20};

// Word source forms of CHK, MOVE to CCR and MOVE to SR.
constexpr Ea kWordData[] = {Ea::Dn, Ea::Ai, Ea::Pi, Ea::Pd, Ea::Di, Ea::Ix,
                            Ea::Aw, Ea::Al, Ea::PcDi, Ea::PcIx, Ea::Imm};
constexpr int kChkCycles[] = {10, 14, 14, 16, 18, 20, 18, 22, 18, 20, 14};
constexpr int kToCcrCycles[] = {12, 16, 16, 18, 20, 22, 20, 24, 20, 22, 16};

constexpr Ea kFromSr[] = {Ea::Dn, Ea::Ai, Ea::Pi, Ea::Pd, Ea::Di, Ea::Ix, Ea::Aw, Ea::Al};
constexpr int kFromSrCycles[] = {6, 12, 12, 14, 16, 18, 16, 20};

}  // namespace

void m68k_rows_flow(M68kRowSink& sink) {
    // Branches: 8-bit forms take every low byte; the 16-bit forms (low byte 0)
    // and the illegal 0x6nFF opcodes override them from the one-opcode group.
    sink.add(op_bra8, 0xFF00, 0x6000, 10);
    sink.add(op_bsr8, 0xFF00, 0x6100, 18);
    m68k_for_each_index<14>([&](auto i) {
        // Codes 0 and 1 are the BRA and BSR encodings, so conditions start at 2.
        constexpr int cc = i + 2;
        sink.add(op_bcc8<cc>, 0xFF00, static_cast<uint16_t>(0x6000 | (cc << 8)), 8);
    });
    sink.add(op_bra16, 0xFFFF, 0x6000, 10);
    sink.add(op_bsr16, 0xFFFF, 0x6100, 18);
    m68k_for_each_index<14>([&](auto i) {
        constexpr int cc = i + 2;
        sink.add(op_bcc16<cc>, 0xFFFF, static_cast<uint16_t>(0x6000 | (cc << 8)), 10);
    });
    for (uint16_t cc = 0; cc < 16; ++cc)
        sink.add(m68k_op_illegal, 0xFFFF, static_cast<uint16_t>(0x60FF | (cc << 8)), 0);

    // DBcc and Scc.
    m68k_for_each_index<16>([&](auto i) {
        constexpr int cc = i;
        const uint16_t base = static_cast<uint16_t>(0x50C0 | (cc << 8));
        // DBcc occupies the address-register mode of the Scc encoding, which is why kSccForms has
        // no An entry.
        sink.add(op_dbcc<cc>, 0xFFF8, static_cast<uint16_t>(base | 0x08), cc == 1 ? 14 : 12);
        m68k_for_each_index<10>([&](auto f) {
            constexpr Ea e = kSccForms[f];
            const int cycles = e == Ea::Dn ? (cc == 0 ? 6 : 4) : kSccMemCycles[f];
            row_fixed9(sink, op_scc<cc, e>, base, e, cycles);
        });
    });

    // Jumps.
    m68k_for_each_index<7>([&](auto f) {
        constexpr Ea e = kControl[f];
        row_fixed9(sink, op_jmp<e>, 0x4EC0, e, kJmpCycles[f]);
        row_fixed9(sink, op_jsr<e>, 0x4E80, e, kJsrCycles[f]);
    });

    sink.add(op_rts, 0xFFFF, 0x4E75, 16);
    sink.add(op_rte, 0xFFFF, 0x4E73, 20);
    sink.add(op_rtr, 0xFFFF, 0x4E77, 20);
    sink.add(op_trap, 0xFFF0, 0x4E40, 4);
    sink.add(op_trapv, 0xFFFF, 0x4E76, 4);
    sink.add(op_stop, 0xFFFF, 0x4E72, 4);
    sink.add(op_reset, 0xFFFF, 0x4E70, 0);
    sink.add(op_nop, 0xFFFF, 0x4E71, 4);
    sink.add(op_link, 0xFFF8, 0x4E50, 16);
    // Overlaps the eight-register row above and relies on a one-opcode row winning, as do the
    // other A7 rows.
    sink.add(op_link_a7, 0xFFFF, 0x4E57, 16);
    sink.add(op_unlk, 0xFFF8, 0x4E58, 12);
    sink.add(op_unlk_a7, 0xFFFF, 0x4E5F, 12);
    sink.add(op_move_to_usp, 0xFFF8, 0x4E60, 4);
    sink.add(op_move_from_usp, 0xFFF8, 0x4E68, 4);

    // CHK.W <ea>,Dn: Dn in bits 9-11.
    m68k_for_each_index<11>([&](auto f) {
        constexpr Ea e = kWordData[f];
        // Bits 9-11 stay out of the mask. For d16(An) the mask is 0xF1F8 and the match 0x41A8.
        sink.add(op_chk<e>, static_cast<uint16_t>(0xF1C0 | m68k_ea_mask(e)),
                 static_cast<uint16_t>(0x4180 | m68k_ea_field(e)), kChkCycles[f]);
        row_fixed9(sink, op_move_to_ccr<e>, 0x44C0, e, kToCcrCycles[f]);
        row_fixed9(sink, op_move_to_sr<e>, 0x46C0, e, kToCcrCycles[f]);
    });
    m68k_for_each_index<8>([&](auto f) {
        constexpr Ea e = kFromSr[f];
        row_fixed9(sink, op_move_from_sr<e>, 0x40C0, e, kFromSrCycles[f]);
    });
}
