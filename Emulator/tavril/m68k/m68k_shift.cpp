// ASL, ASR, LSL, LSR, ROL, ROR, ROXL and ROXR.
#include "Emulator/tavril/m68k/m68k_family.h"
#include "Emulator/tavril/m68k/m68k_shift_ops.h"

// Shift-mask tables: entry n has the top min(n, width) bits set.
const uint8_t m68k_shift_mask8[65] = {
    0x00, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF,
};

// Left shifts use entry count + 1, so ASL can test the sign together with each bit that moves into
// it. ASL.W by 2 tests the top three bits with 0xE000: operand 0x4000 gives 0x4000, neither zero
// nor the full mask, so V is set.
const uint16_t m68k_shift_mask16[65] = {
    0x0000, 0x8000, 0xC000, 0xE000, 0xF000, 0xF800, 0xFC00, 0xFE00,
    0xFF00, 0xFF80, 0xFFC0, 0xFFE0, 0xFFF0, 0xFFF8, 0xFFFC, 0xFFFE,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF,
};

// Entry 32 is reached by ASL.L with count 31; looking it up avoids a host shift by 32, which is
// undefined in C++.
const uint32_t m68k_shift_mask32[65] = {
    0x00000000, 0x80000000, 0xC0000000, 0xE0000000, 0xF0000000, 0xF8000000, 0xFC000000, 0xFE000000,
    0xFF000000, 0xFF800000, 0xFFC00000, 0xFFE00000, 0xFFF00000, 0xFFF80000, 0xFFFC0000, 0xFFFE0000,
    0xFFFF0000, 0xFFFF8000, 0xFFFFC000, 0xFFFFE000, 0xFFFFF000, 0xFFFFF800, 0xFFFFFC00, 0xFFFFFE00,
    0xFFFFFF00, 0xFFFFFF80, 0xFFFFFFC0, 0xFFFFFFE0, 0xFFFFFFF0, 0xFFFFFFF8, 0xFFFFFFFC, 0xFFFFFFFE,
    0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
    0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
    0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
    0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
    0xFFFFFFFF,
};

namespace {

using namespace m68k_family;
using namespace m68k_shift_ops;

// N is stored as the result's top byte, with the sign in bit 7: word 0x8000 gives 0x80. This
// relies on the value being truncated to S bytes. X is left alone by ROL and ROR, and by a zero
// count.
template <int S> inline void store_shift(const ShiftResult& f) {
    m68k_state.flag_n = f.value >> (S * 8 - 8);
    m68k_state.flag_nz = f.value;
    m68k_state.flag_v = f.v;
    m68k_state.flag_c = f.c;
    if (f.x_changed) m68k_state.flag_x = f.c;
}

// Register form with an immediate count of 1-8 (field 0 is 8).
template <int K, bool Left, int S> void op_shift_imm() {
    // Field 0 minus 1 leaves 7 in the low three bits, giving 8; field 3 gives 2 + 1 = 3. No time
    // is charged here because m68k_expand_descriptors already added it to the cycle table.
    const uint32_t count = ((((m68k_state.ir >> 9) - 1) & 7) + 1);
    const unsigned n = m68k_reg_lo();
    const ShiftResult f = shift<K, Left, S>(dreg(n) & m68k_size_mask<S>, count, x_bit());
    m68k_write_dn<S>(n, f.value);
    store_shift<S>(f);
}

// Register form with the count in a data register, modulo 64; the count's
// time is charged here.
template <int K, bool Left, int S> void op_shift_reg() {
    const uint32_t count = dreg(m68k_reg_hi()) & 63;
    if (count != 0) m68k_cycles_left -= static_cast<int32_t>(count << m68k_state.shift_cycle_shift);
    const unsigned n = m68k_reg_lo();
    // A zero count still goes through here: the operand is written back unchanged, V is cleared,
    // and C is cleared or, for ROXL and ROXR, copied from X.
    const ShiftResult f = shift<K, Left, S>(dreg(n) & m68k_size_mask<S>, count, x_bit());
    m68k_write_dn<S>(n, f.value);
    store_shift<S>(f);
}

// Memory form: one word shifted by one position.
template <int K, bool Left, Ea F> void op_shift_mem() {
    // The address is taken once and serves both the read and the write, so a register step in the
    // addressing form happens once.
    const uint32_t a = address_of<F, 2>();
    const ShiftResult f = shift<K, Left, 2>(m68k_read<2>(a), 1, x_bit());
    m68k_write<2>(a, f.value);
    store_shift<2>(f);
}

// The kind sits in bits 3-4 of the register forms but in bits 9-10 of the memory form; bit 8 is
// the direction in both. LSL to memory thus starts from 0xE0C0 + 0x200 + 0x100 = 0xE3C0.
template <int K, bool Left> void rows_kind(M68kRowSink& sink) {
    const uint16_t kd = static_cast<uint16_t>((K << 3) | (Left ? 0x100 : 0));
    auto reg = [&]<int S>() {
        const uint16_t b = static_cast<uint16_t>(0xE000 | kd | size_bits<S>());
        // Base time without the count: LSL.W by an immediate 3 ends at 6 + 2 * 3 = 12 cycles.
        const uint8_t c = S == 4 ? 8 : 6;
        sink.add(&op_shift_imm<K, Left, S>, 0xF1F8, b, c);
        sink.add(&op_shift_reg<K, Left, S>, 0xF1F8, static_cast<uint16_t>(b | 0x20), c);
    };
    reg.template operator()<1>();
    reg.template operator()<2>();
    reg.template operator()<4>();
    const uint16_t mem = static_cast<uint16_t>(0xE0C0 | (K << 9) | (Left ? 0x100 : 0));
    for_forms(MemAltForms{}, [&]<Ea F>() {
        row_fixed9(sink, &op_shift_mem<K, Left, F>, mem, F, 8 + ea_cycles(F, false));
    });
}

}  // namespace

// The calls can stand in any order, since their match bits differ; repeating one would leave the
// earlier rows without a slot and stop the table build.
void m68k_rows_shift(M68kRowSink& sink) {
    rows_kind<kAs, false>(sink);
    rows_kind<kAs, true>(sink);
    rows_kind<kLs, false>(sink);
    rows_kind<kLs, true>(sink);
    rows_kind<kRox, false>(sink);
    rows_kind<kRox, true>(sink);
    rows_kind<kRo, false>(sink);
    rows_kind<kRo, true>(sink);
}
