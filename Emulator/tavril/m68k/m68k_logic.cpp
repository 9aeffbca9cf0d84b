// AND, OR, EOR and their immediate forms, including the CCR and SR forms.
#include "Emulator/tavril/m68k/m68k_alu.h"
#include "Emulator/tavril/m68k/m68k_family.h"

namespace {

using namespace m68k_family;
namespace alu = m68k_alu;

// Performs the 68000's AND, OR and EOR on registers, memory, CCR and SR, with operation, size and
// addressing form fixed as template arguments. An ordinary handler completes its source, combines
// it with the destination, cuts the result to size, writes it back and then stores the flags. The
// CCR and SR forms instead rebuild the whole status value and load it back. The row templates at
// the end walk the form lists, so a form gets a handler and an opcode row together.
enum Op { kAnd, kOr, kEor };

template <int O> constexpr uint32_t apply(uint32_t a, uint32_t b) {
    if constexpr (O == kAnd) return a & b;
    else if constexpr (O == kOr) return a | b;
    else return a ^ b;
}

// Expects a result already cut to the operand size. V and C are cleared, and X keeps its value
// because store_nzvc does not write it.
template <int S> inline void store_logic(uint32_t r) {
    const alu::Result f = alu::logic<S>(r);
    store_nzvc(f.n, f.nz, 0, 0);
}

// AND <ea>,Dn, OR <ea>,Dn.
template <int O, int S, Ea F> void op_to_dn() {
    const uint32_t s = read_source<F, S>();
    const unsigned n = m68k_reg_hi();
    const uint32_t r = apply<O>(dreg(n), s) & m68k_size_mask<S>;
    m68k_write_dn<S>(n, r);
    store_logic<S>(r);
}

// Applies s to a data-alterable destination.
template <int O, int S, Ea F> inline void to_destination(uint32_t s) {
    if constexpr (F == Ea::Dn) {
        const unsigned n = m68k_reg_lo();
        const uint32_t r = apply<O>(dreg(n), s) & m68k_size_mask<S>;
        m68k_write_dn<S>(n, r);
        store_logic<S>(r);
    } else {
        // The address is computed once and used for both accesses; asking for it again would step
        // (An)+ or -(An) twice and refetch extension words.
        const uint32_t a = address_of<F, S>();
        const uint32_t r = apply<O>(m68k_read<S>(a), s) & m68k_size_mask<S>;
        m68k_write<S>(a, r);
        store_logic<S>(r);
    }
}

// AND Dn,<ea>, OR Dn,<ea>, EOR Dn,<ea> (EOR also to Dn).
template <int O, int S, Ea F> void op_to_ea() { to_destination<O, S, F>(dreg(m68k_reg_hi())); }

// ANDI, ORI, EORI to a data-alterable destination.
template <int O, int S, Ea F> void op_immediate() { to_destination<O, S, F>(fetch_imm<S>()); }

template <int O> void op_ccr() {
    const uint32_t w = m68k_fetch_word();
    // Both masks limit the work to X, N, Z, V and C. With all five set, ANDI #0xFE gives 0x1E and
    // clears C alone.
    m68k_set_ccr(apply<O>(m68k_get_sr() & 0x1F, w) & 0x1F);
}

// The SR forms are privileged: in user mode nothing is fetched.
template <int O> void op_sr() {
    if (m68k_state.flag_s == 0) {
        m68k_raise_privilege_violation();
        return;
    }
    const uint32_t w = m68k_fetch_word();
    // The whole word is replaced, mode and interrupt mask included: ANDI #0xF8FF clears bits 8-10,
    // which drops the mask to 0. The interrupt check has to follow for that reason.
    m68k_set_sr(apply<O>(m68k_get_sr(), w) & 0xFFFF);
    m68k_check_interrupt();
}

// Cycle bytes of the logical forms.
template <int S> constexpr int to_dn_cycles(Ea f) {
    constexpr bool L = S == 4;
    // Immediate sources do not fit the sum below: a long would come to 6 + 8 = 14 instead of 16, a
    // word to 4 + 4 = 8 instead of 10.
    if (f == Ea::Imm) return L ? 16 : 10;
    return (L ? 6 : 4) + ea_cycles(f, L);
}

template <int S> constexpr int to_ea_cycles(Ea f) {
    constexpr bool L = S == 4;
    // Reached by EOR alone, as AND and OR have no register destination in this direction.
    if (f == Ea::Dn) return L ? 8 : 4;
    return (L ? 12 : 8) + ea_cycles(f, L);
}

template <int O, int S> constexpr int immediate_cycles(Ea f) {
    constexpr bool L = S == 4;
    // AND to a data register is the one long case that differs, 14 against 16.
    if (f == Ea::Dn) return L ? (O == kAnd ? 14 : 16) : 8;
    return (L ? 20 : 12) + ea_cycles(f, L);
}

template <int O, int S> void rows_size(M68kRowSink& sink, uint16_t reg_base, uint16_t imm_base) {
    const uint16_t sb = size_bits<S>();
    if constexpr (O != kEor) {
        auto to_dn = [&]<Ea F>() {
            row_reg9(sink, &op_to_dn<O, S, F>, static_cast<uint16_t>(reg_base | sb), F, to_dn_cycles<S>(F));
        };
        for_forms(DataFormsOf<S>{}, to_dn);
        auto to_ea = [&]<Ea F>() {
            row_reg9(sink, &op_to_ea<O, S, F>, static_cast<uint16_t>(reg_base | 0x100 | sb), F, to_ea_cycles<S>(F));
        };
        // Memory forms only: the register modes here encode other instructions. AND.W with a Dn
        // destination would be 0xC140, which is EXG.
        for_forms(MemAltFormsOf<S>{}, to_ea);
    } else {
        auto to_ea = [&]<Ea F>() {
            row_reg9(sink, &op_to_ea<O, S, F>, static_cast<uint16_t>(reg_base | 0x100 | sb), F, to_ea_cycles<S>(F));
        };
        // EOR does accept Dn as a destination, and has no rows for the opposite direction.
        for_forms(DataAltFormsOf<S>{}, to_ea);
    }
    auto imm = [&]<Ea F>() {
        row_fixed9(sink, &op_immediate<O, S, F>, static_cast<uint16_t>(imm_base | sb), F, immediate_cycles<O, S>(F));
    };
    for_forms(DataAltFormsOf<S>{}, imm);
}

template <int O> void rows_op(M68kRowSink& sink, uint16_t reg_base, uint16_t imm_base) {
    rows_size<O, 1>(sink, reg_base, imm_base);
    rows_size<O, 2>(sink, reg_base, imm_base);
    rows_size<O, 4>(sink, reg_base, imm_base);
    // The immediate mode is not a valid destination, so its encoding is free for these: with the
    // byte size it selects CCR, with the word size SR. For AND that gives 0x023C and 0x027C.
    sink.add(&op_ccr<O>, 0xFFFF, static_cast<uint16_t>(imm_base | 0x3C), 20);
    sink.add(&op_sr<O>, 0xFFFF, static_cast<uint16_t>(imm_base | 0x7C), 20);
}

}  // namespace

void m68k_rows_logic(M68kRowSink& sink) {
    rows_op<kAnd>(sink, 0xC000, 0x0200);
    rows_op<kOr>(sink, 0x8000, 0x0000);
    rows_op<kEor>(sink, 0xB000, 0x0A00);
}
