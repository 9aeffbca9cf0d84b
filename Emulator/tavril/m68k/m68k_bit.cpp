// BTST, BCHG, BCLR and BSET, with the bit number in a register or an
// extension word. Only Z changes.
#include "Emulator/tavril/m68k/m68k_family.h"

namespace {

using namespace m68k_family;

enum Op { kTst = 0, kChg = 1, kClr = 2, kSet = 3 };

template <int O> constexpr uint32_t apply(uint32_t v, uint32_t bit) {
    if constexpr (O == kChg) return v ^ bit;
    else if constexpr (O == kClr) return v & ~bit;
    else return v | bit;
}

// Static forms take the bit number from an extension word before the operand's own.
template <bool Static> inline uint32_t bit_number() {
    if constexpr (Static) return m68k_fetch_word();
    else return dreg(m68k_reg_hi());
}

template <int O, bool Static, Ea F> void op_bit() {
    const uint32_t number = bit_number<Static>();
    if constexpr (F == Ea::Dn) {
        uint32_t& d = dreg(m68k_reg_lo());
        const uint32_t bit = 1u << (number & 31);
        m68k_state.flag_nz = d & bit;
        if constexpr (O != kTst) d = apply<O>(d, bit);
    } else if constexpr (F == Ea::Imm) {
        // BTST Dn,#imm: the operand is the low byte of the extension word.
        const uint32_t v = m68k_fetch_word() & 0xFF;
        m68k_state.flag_nz = v & (1u << (number & 7));
    } else {
        const uint32_t bit = 1u << (number & 7);
        const uint32_t a = address_of<F, 1>();
        const uint32_t v = m68k_read<1>(a);
        m68k_state.flag_nz = v & bit;
        if constexpr (O != kTst) m68k_write<1>(a, apply<O>(v, bit));
    }
}

// BTST reads only, so it also takes PC-relative operands (and, dynamic, #imm).
using BtstDynamicForms = DataFormsB;
using BtstStaticForms = Forms<Ea::Dn, Ea::Ai, Ea::Pi, Ea::Pd, Ea::Di, Ea::Ix, Ea::Aw, Ea::Al, Ea::PcDi, Ea::PcIx,
                              Ea::Pi7, Ea::Pd7>;

constexpr int bit_cycles(int op, bool is_static, Ea f) {
    if (f == Ea::Dn) {
        if (op == kTst) return is_static ? 10 : 6;
        if (op == kClr) return is_static ? 14 : 10;
        return is_static ? 12 : 8;
    }
    const int ea = ea_cycles(f, false);
    if (op == kTst) return (is_static ? 8 : 4) + ea;
    return (is_static ? 12 : 8) + ea;
}

template <int O> void rows_op(M68kRowSink& sink) {
    const uint16_t dyn = static_cast<uint16_t>(0x0100 | (O << 6));
    const uint16_t sta = static_cast<uint16_t>(0x0800 | (O << 6));
    auto dynamic = [&]<Ea F>() { row_reg9(sink, &op_bit<O, false, F>, dyn, F, bit_cycles(O, false, F)); };
    auto fixed = [&]<Ea F>() { row_fixed9(sink, &op_bit<O, true, F>, sta, F, bit_cycles(O, true, F)); };
    if constexpr (O == kTst) {
        for_forms(BtstDynamicForms{}, dynamic);
        for_forms(BtstStaticForms{}, fixed);
    } else {
        for_forms(DataAltFormsB{}, dynamic);
        for_forms(DataAltFormsB{}, fixed);
    }
}

}  // namespace

void m68k_rows_bits(M68kRowSink& sink) {
    rows_op<kTst>(sink);
    rows_op<kChg>(sink);
    rows_op<kClr>(sink);
    rows_op<kSet>(sink);
}
