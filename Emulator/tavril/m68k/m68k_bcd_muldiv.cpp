// ABCD, SBCD, NBCD, MULU, MULS, DIVU and DIVS.
#include "Emulator/tavril/m68k/m68k_alu.h"
#include "Emulator/tavril/m68k/m68k_family.h"

namespace {

using namespace m68k_family;
namespace alu = m68k_alu;

// Runs the packed-decimal and the 16-bit multiply and divide instructions on top of m68k_alu. The
// decimal handlers take X as the incoming carry or borrow and leave the outgoing one in X and C,
// so a program can chain bytes into long numbers. Multiply and divide replace the whole of Dn,
// except that a zero divisor or an overflowing quotient leaves it untouched.
enum Bcd { kAbcd, kSbcd };

template <int B> inline alu::BcdResult bcd(uint32_t s, uint32_t d) {
    if constexpr (B == kAbcd) return alu::abcd(s, d, x_bit());
    else return alu::sbcd(s, d, x_bit());
}

inline void store_bcd(const alu::BcdResult& f) {
    m68k_state.flag_n = f.n;
    m68k_state.flag_v = f.v;
    // Z can be cleared but not set here, so it reports on the whole chain of bytes.
    m68k_state.flag_nz |= f.nz_or;
    m68k_state.flag_c = m68k_state.flag_x = f.c;
}

// ABCD, SBCD Dy,Dx.
template <int B> void op_bcd_reg() {
    const unsigned n = m68k_reg_hi();
    // The registers go in unmasked because the decimal functions keep the low byte themselves.
    // ABCD of 0x45 and 0x67 with X clear gives 0x12 and a carry.
    const alu::BcdResult f = bcd<B>(dreg(m68k_reg_lo()), dreg(n));
    m68k_write_dn<1>(n, f.value);
    store_bcd(f);
}

// ABCD, SBCD -(Ay),-(Ax).
template <int B, bool Y7, bool X7> void op_bcd_mem() {
    const uint32_t s = m68k_read<1>(predec<1, Y7>(m68k_reg_lo()));
    const uint32_t a = predec<1, X7>(m68k_reg_hi());
    const alu::BcdResult f = bcd<B>(s, m68k_read<1>(a));
    m68k_write<1>(a, f.value);
    store_bcd(f);
}

// NBCD: the operand of 0 with X clear is left unwritten.
template <Ea F> void op_nbcd() {
    if constexpr (F == Ea::Dn) {
        const unsigned n = m68k_reg_lo();
        const alu::BcdResult f = alu::nbcd(dreg(n), x_bit());
        if (f.write) m68k_write_dn<1>(n, f.value);
        // The flags are stored even when the write is skipped: C and X are cleared and Z stays as
        // it was.
        store_bcd(f);
    } else {
        const uint32_t a = address_of<F, 1>();
        const alu::BcdResult f = alu::nbcd(m68k_read<1>(a), x_bit());
        if (f.write) m68k_write<1>(a, f.value);
        store_bcd(f);
    }
}

template <bool Signed, Ea F> void op_mul() {
    const uint32_t s = read_source<F, 2>();
    uint32_t& dn = dreg(m68k_reg_hi());
    uint32_t r;
    if constexpr (Signed) {
        const int32_t p = static_cast<int32_t>(static_cast<int16_t>(static_cast<uint16_t>(s))) *
                          static_cast<int32_t>(static_cast<int16_t>(static_cast<uint16_t>(dn & 0xFFFF)));
        r = static_cast<uint32_t>(p);  // |p| <= 2^30: no overflow
    } else {
        // The largest product, 0xFFFF * 0xFFFF = 0xFFFE0001, still fits in 32 bits.
        r = (dn & 0xFFFF) * s;
    }
    dn = r;
    store_nzvc(r >> 24, r, 0, 0);
}

template <bool Signed, Ea F> void op_div() {
    const uint32_t s = read_source<F, 2>();
    if (s == 0) {
        // C is cleared before the trap so that the stacked status register shows it. The operand
        // has been read by now, so the stacked pc lies past its extension words.
        m68k_state.flag_c = 0;
        m68k_raise_trap(5);
        return;
    }
    uint32_t& dn = dreg(m68k_reg_hi());
    const alu::DivResult q = Signed ? alu::divs(dn, s) : alu::divu(dn, s);
    // Dividing 0x00100000 by 0x0010 gives 0x10000, too big for a word. Dn, N, Z and X then keep
    // their values.
    if (q.overflow) {
        m68k_state.flag_v = 0x80;
        m68k_state.flag_c = 0;
        return;
    }
    dn = q.value;
    store_nzvc(q.n, q.nz, 0, 0);
}

}  // namespace

void m68k_rows_bcd_muldiv(M68kRowSink& sink) {
    const struct {
        M68kHandler reg, mem, mem_y7, mem_x7, mem_both;
        uint16_t base;
    } bcd_rows[] = {
        {&op_bcd_reg<kAbcd>, &op_bcd_mem<kAbcd, false, false>, &op_bcd_mem<kAbcd, true, false>,
         &op_bcd_mem<kAbcd, false, true>, &op_bcd_mem<kAbcd, true, true>, 0xC100},
        {&op_bcd_reg<kSbcd>, &op_bcd_mem<kSbcd, false, false>, &op_bcd_mem<kSbcd, true, false>,
         &op_bcd_mem<kSbcd, false, true>, &op_bcd_mem<kSbcd, true, true>, 0x8100},
    };
    for (const auto& b : bcd_rows) {
        sink.add(b.reg, 0xF1F8, b.base, 6);
        sink.add(b.mem, 0xF1F8, static_cast<uint16_t>(b.base | 0x08), 18);
        sink.add(b.mem_y7, 0xF1FF, static_cast<uint16_t>(b.base | 0x0F), 18);
        sink.add(b.mem_x7, 0xFFF8, static_cast<uint16_t>(b.base | 0xE08), 18);
        sink.add(b.mem_both, 0xFFFF, static_cast<uint16_t>(b.base | 0xE0F), 18);
    }
    for_forms(DataAltFormsB{}, [&]<Ea F>() {
        row_fixed9(sink, &op_nbcd<F>, 0x4800, F, F == Ea::Dn ? 6 : 8 + ea_cycles(F, false));
    });
    for_forms(DataForms{}, [&]<Ea F>() {
        const int ea = ea_cycles(F, false);
        // The cost is fixed per opcode, whatever the operand values.
        row_reg9(sink, &op_mul<false, F>, 0xC0C0, F, 54 + ea);
        row_reg9(sink, &op_mul<true, F>, 0xC1C0, F, 54 + ea);
        row_reg9(sink, &op_div<false, F>, 0x80C0, F, 140 + ea);
        row_reg9(sink, &op_div<true, F>, 0x81C0, F, 158 + ea);
    });
}
