// ADD, ADDA, ADDI, ADDQ, ADDX, SUB, SUBA, SUBI, SUBQ, SUBX, CMP, CMPA, CMPI,
// CMPM, NEG, NEGX and NOT.
#include "Emulator/tavril/m68k/m68k_alu.h"
#include "Emulator/tavril/m68k/m68k_family.h"

namespace {

using namespace m68k_family;
namespace alu = m68k_alu;

// Builds the integer add, subtract, compare, negate and complement handlers as templates, so that
// operation, operand size and addressing form are settled at compile time. A handler gathers its
// operands, lets m68k_alu work out the value and the flag words, writes the value back and stores
// the flags in m68k_state. A compare is a subtraction whose value is dropped. The rows_ templates
// pair these handlers with opcode patterns and cycle counts, and m68k_rows_arith hands them to the
// sink for the three operand sizes.
enum Op { kAdd, kSub, kCmp };

// The source goes first in both calls, so the subtraction is d - s. kCmp takes the else branch and
// shares it.
template <int O, int S> inline alu::Result compute(uint32_t s, uint32_t d) {
    if constexpr (O == kAdd) return alu::add<S>(s, d);
    else return alu::sub<S>(s, d);
}

// Stores the flags of an ADD/SUB/CMP result; X follows C except for compares.
template <int O> inline void store(const alu::Result& f) {
    store_nzvc(f.n, f.nz, f.v, f.c);
    // X carries from one step of a multi-word ADDX or SUBX chain to the next, so a compare inside
    // such a loop must not disturb it.
    if constexpr (O != kCmp) m68k_state.flag_x = f.c;
}

// ADD <ea>,Dn, SUB <ea>,Dn, CMP <ea>,Dn.
template <int O, int S, Ea F> void op_to_dn() {
    const uint32_t s = read_source<F, S>();
    const unsigned n = m68k_reg_hi();
    // The mask matters for the carry, which byte and word arithmetic takes from the bit just above
    // the operand: 0xFF + 0x01 in bytes gives 0x100, and bit 8 is C. Leftover upper bits of Dn
    // would corrupt it.
    const uint32_t d = dreg(n) & m68k_size_mask<S>;
    const alu::Result f = compute<O, S>(s, d);
    if constexpr (O != kCmp) m68k_write_dn<S>(n, f.value);
    store<O>(f);
}

// Applies s to a data-alterable destination (compares write nothing back).
template <int O, int S, Ea F> inline void to_destination(uint32_t s) {
    if constexpr (F == Ea::Dn) {
        const unsigned n = m68k_reg_lo();
        const alu::Result f = compute<O, S>(s, dreg(n) & m68k_size_mask<S>);
        if constexpr (O != kCmp) m68k_write_dn<S>(n, f.value);
        store<O>(f);
    } else {
        // The address is formed once and serves both the read and the write. Forming it again
        // would step An twice in the postincrement and predecrement forms and fetch extension
        // words twice.
        const uint32_t a = address_of<F, S>();
        const alu::Result f = compute<O, S>(s, m68k_read<S>(a));
        if constexpr (O != kCmp) m68k_write<S>(a, f.value);
        store<O>(f);
    }
}

// ADD Dn,<ea>, SUB Dn,<ea>.
template <int O, int S, Ea F> void op_to_ea() { to_destination<O, S, F>(dreg(m68k_reg_hi()) & m68k_size_mask<S>); }

// ADDA, SUBA, CMPA: 32-bit operation on An, a word source sign-extended.
template <int O, int S, Ea F> void op_address() {
    // The source is read before An is used, so ADDA.L (A0)+,A0 adds to the already incremented A0.
    uint32_t s = read_source<F, S>();
    // A word of 0xFFFF becomes 0xFFFFFFFF, so ADDA.W with it lowers the whole register by 1.
    // CMPA.W likewise compares all 32 bits.
    if constexpr (S == 2) s = m68k_sext16(s);
    uint32_t& an = areg(m68k_reg_hi());
    if constexpr (O == kAdd) an += s;
    else if constexpr (O == kSub) an -= s;
    else store<kCmp>(alu::sub<4>(s, an));
}

// ADDI, SUBI, CMPI: the immediate first, then the destination.
template <int O, int S, Ea F> void op_immediate() { to_destination<O, S, F>(fetch_imm<S>()); }

// A field of 0 stands for 8: (0 - 1) & 7 is 7, plus 1 gives 8, while 3 gives 2 + 1 = 3. The mask
// also drops the opcode bits above the field.
inline uint32_t quick_data() { return ((((m68k_state.ir >> 9) - 1) & 7) + 1); }

// ADDQ, SUBQ to a data-alterable destination.
template <int O, int S, Ea F> void op_quick() { to_destination<O, S, F>(quick_data()); }

// ADDQ, SUBQ to An (word and long alike): no flags.
template <int O> void op_quick_an() {
    uint32_t& an = areg(m68k_reg_lo());
    if constexpr (O == kAdd) an += quick_data();
    else an -= quick_data();
}

// Stores the flags of ADDX, SUBX, NEGX: Z can only be cleared, X follows C.
inline void store_extended(const alu::Result& f) {
    m68k_state.flag_n = f.n;
    // ORing lets Z describe a whole multi-word number. If the low long gives 0 and the high long
    // gives 1, the word ends non-zero and Z is clear; a program sets Z before the chain starts.
    m68k_state.flag_nz |= f.nz;
    m68k_state.flag_v = f.v;
    m68k_state.flag_c = m68k_state.flag_x = f.c;
}

// X is read here as the incoming carry, so this has to run before store_extended replaces it.
template <int O, int S> inline alu::Result compute_x(uint32_t s, uint32_t d) {
    if constexpr (O == kAdd) return alu::add<S>(s, d, x_bit());
    else return alu::sub<S>(s, d, x_bit());
}

// ADDX, SUBX Dy,Dx: Z can only be cleared.
template <int O, int S> void op_x_reg() {
    const uint32_t s = dreg(m68k_reg_lo()) & m68k_size_mask<S>;
    const unsigned n = m68k_reg_hi();
    const alu::Result f = compute_x<O, S>(s, dreg(n) & m68k_size_mask<S>);
    m68k_write_dn<S>(n, f.value);
    store_extended(f);
}

// ADDX, SUBX -(Ay),-(Ax).
template <int O, int S, bool Y7, bool X7> void op_x_mem() {
    // The source register is stepped and read before the destination register is stepped. With Ax
    // and Ay the same and A0 = 0x1002, a byte operation takes its source from 0x1001 and its
    // destination from 0x1000.
    const uint32_t s = m68k_read<S>(predec<S, Y7>(m68k_reg_lo()));
    const uint32_t a = predec<S, X7>(m68k_reg_hi());
    const alu::Result f = compute_x<O, S>(s, m68k_read<S>(a));
    m68k_write<S>(a, f.value);
    store_extended(f);
}

// CMPM (Ay)+,(Ax)+.
template <int S, bool Y7, bool X7> void op_cmpm() {
    // The order counts when both fields name the same register: the source is then the first
    // element and the destination operand the one after it.
    const uint32_t s = m68k_read<S>(postinc<S, Y7>(m68k_reg_lo()));
    const uint32_t d = m68k_read<S>(postinc<S, X7>(m68k_reg_hi()));
    store<kCmp>(alu::sub<S>(s, d));
}

enum Unary { kNegx, kNeg, kNot };

template <int U, int S> inline void unary(uint32_t d, uint32_t& out) {
    if constexpr (U == kNot) {
        // ~d also sets the bits above the operand, and logic masks them off: the byte 0x0F becomes
        // 0xFFFFFFF0 and then 0xF0. X keeps its value.
        const alu::Result f = alu::logic<S>(~d);
        out = f.value;
        store_nzvc(f.n, f.nz, 0, 0);
    } else if constexpr (U == kNeg) {
        // C and X end up set for any non-zero operand. The byte 0x80 negates to itself and sets V
        // as well.
        const alu::Result f = alu::neg<S>(d);
        out = f.value;
        store_nzvc(f.n, f.nz, f.v, f.c);
        m68k_state.flag_x = f.c;
    } else {
        const alu::Result f = alu::neg<S>(d, x_bit());
        out = f.value;
        store_extended(f);
    }
}

// NEGX, NEG, NOT on a data-alterable operand.
template <int U, int S, Ea F> void op_unary() {
    uint32_t r = 0;
    if constexpr (F == Ea::Dn) {
        const unsigned n = m68k_reg_lo();
        unary<U, S>(dreg(n) & m68k_size_mask<S>, r);
        m68k_write_dn<S>(n, r);
    } else {
        const uint32_t a = address_of<F, S>();
        unary<U, S>(m68k_read<S>(a), r);
        m68k_write<S>(a, r);
    }
}

// ---- descriptor rows ----

template <int O, int S> void rows_register_forms(M68kRowSink& sink, uint16_t base) {
    constexpr bool L = S == 4;
    // <ea>,Dn
    auto to_dn = [&]<Ea F>() {
        int c = (L ? 6 : 4) + ea_cycles(F, L);
        // ADD and SUB with an immediate source have fixed totals that replace the sum; CMP keeps
        // base plus operand time.
        if (F == Ea::Imm && O != kCmp) c = L ? 16 : 10;
        row_reg9(sink, &op_to_dn<O, S, F>, static_cast<uint16_t>(base | size_bits<S>()), F, c);
    };
    // Byte size uses the data forms, as the 68000 has no byte access to an address register.
    for_forms(SizedForms<S, DataFormsB, AllForms>{}, to_dn);
    // In the 0xB000 group, bit 8 leads to other instructions, such as CMPM at 0xB108, so compares
    // get no rows here. For ADD and SUB the register modes with bit 8 set belong to rows_extended,
    // which is why this list holds memory forms.
    if constexpr (O != kCmp) {
        auto to_ea = [&]<Ea F>() {
            row_reg9(sink, &op_to_ea<O, S, F>, static_cast<uint16_t>(base | 0x100 | size_bits<S>()), F,
                     (L ? 12 : 8) + ea_cycles(F, L));
        };
        for_forms(MemAltFormsOf<S>{}, to_ea);
    }
}

template <int O, int S> void rows_address(M68kRowSink& sink, uint16_t base) {
    constexpr bool L = S == 4;
    for_forms(AllForms{}, [&]<Ea F>() {
        int c;
        if constexpr (O == kCmp) c = 6 + ea_cycles(F, L);
        else if (F == Ea::Imm) c = L ? 16 : 14;
        else c = (L ? 6 : 8) + ea_cycles(F, L);
        // Both sizes use 11 in bits 6-7, and bit 8 tells long (0x1C0) from word (0x0C0).
        row_reg9(sink, &op_address<O, S, F>, static_cast<uint16_t>(base | (L ? 0x1C0 : 0x0C0)), F, c);
    });
}

template <int O, int S> void rows_immediate(M68kRowSink& sink, uint16_t base) {
    constexpr bool L = S == 4;
    auto each = [&]<Ea F>() {
        int c;
        if constexpr (O == kCmp) c = F == Ea::Dn ? (L ? 14 : 8) : (L ? 12 : 8) + ea_cycles(F, L);
        else c = F == Ea::Dn ? (L ? 16 : 8) : (L ? 20 : 12) + ea_cycles(F, L);
        // Bits 9-11 are part of the opcode here, hence row_fixed9. row_reg9 suits encodings in
        // which they hold a register number or quick data.
        row_fixed9(sink, &op_immediate<O, S, F>, static_cast<uint16_t>(base | size_bits<S>()), F, c);
    };
    for_forms(DataAltFormsOf<S>{}, each);
}

template <int O, int S> void rows_quick(M68kRowSink& sink, uint16_t base) {
    constexpr bool L = S == 4;
    auto each = [&]<Ea F>() {
        const int c = F == Ea::Dn ? (L ? 8 : 4) : (L ? 12 : 8) + ea_cycles(F, L);
        row_reg9(sink, &op_quick<O, S, F>, static_cast<uint16_t>(base | size_bits<S>()), F, c);
    };
    for_forms(DataAltFormsOf<S>{}, each);
}

template <int O, int S> void rows_extended(M68kRowSink& sink, uint16_t base) {
    constexpr bool L = S == 4;
    const uint16_t b = static_cast<uint16_t>(base | 0x100 | size_bits<S>());
    // Mask 0xF1F8 leaves the two register fields free; bit 3, added below, selects the memory
    // form.
    sink.add(&op_x_reg<O, S>, 0xF1F8, b, L ? 8 : 4);
    const uint16_t m = static_cast<uint16_t>(b | 0x08);
    const uint8_t c = L ? 30 : 18;
    sink.add(&op_x_mem<O, S, false, false>, 0xF1F8, m, c);
    // A byte step on A7 moves it by 2 to keep the stack even, so A7 needs its own handlers. The
    // masks pin the low field, the high field or both to 7. Word and long steps are even already
    // and use the general row.
    if constexpr (S == 1) {
        sink.add(&op_x_mem<O, S, true, false>, 0xF1FF, static_cast<uint16_t>(m | 7), c);
        sink.add(&op_x_mem<O, S, false, true>, 0xFFF8, static_cast<uint16_t>(m | 0xE00), c);
        sink.add(&op_x_mem<O, S, true, true>, 0xFFFF, static_cast<uint16_t>(m | 0xE07), c);
    }
}

template <int S> void rows_cmpm(M68kRowSink& sink) {
    const uint16_t m = static_cast<uint16_t>(0xB108 | size_bits<S>());
    const uint8_t c = S == 4 ? 20 : 12;
    sink.add(&op_cmpm<S, false, false>, 0xF1F8, m, c);
    if constexpr (S == 1) {
        sink.add(&op_cmpm<S, true, false>, 0xF1FF, static_cast<uint16_t>(m | 7), c);
        sink.add(&op_cmpm<S, false, true>, 0xFFF8, static_cast<uint16_t>(m | 0xE00), c);
        sink.add(&op_cmpm<S, true, true>, 0xFFFF, static_cast<uint16_t>(m | 0xE07), c);
    }
}

template <int U, int S> void rows_unary(M68kRowSink& sink, uint16_t base) {
    constexpr bool L = S == 4;
    auto each = [&]<Ea F>() {
        const int c = F == Ea::Dn ? (L ? 6 : 4) : (L ? 12 : 8) + ea_cycles(F, L);
        row_fixed9(sink, &op_unary<U, S, F>, static_cast<uint16_t>(base | size_bits<S>()), F, c);
    };
    for_forms(DataAltFormsOf<S>{}, each);
}

template <int S> void rows_size(M68kRowSink& sink) {
    rows_register_forms<kAdd, S>(sink, 0xD000);
    rows_register_forms<kSub, S>(sink, 0x9000);
    rows_register_forms<kCmp, S>(sink, 0xB000);
    rows_immediate<kAdd, S>(sink, 0x0600);
    rows_immediate<kSub, S>(sink, 0x0400);
    rows_immediate<kCmp, S>(sink, 0x0C00);
    rows_quick<kAdd, S>(sink, 0x5000);
    rows_quick<kSub, S>(sink, 0x5100);
    rows_extended<kAdd, S>(sink, 0xD000);
    rows_extended<kSub, S>(sink, 0x9000);
    rows_cmpm<S>(sink);
    rows_unary<kNegx, S>(sink, 0x4000);
    rows_unary<kNeg, S>(sink, 0x4400);
    rows_unary<kNot, S>(sink, 0x4600);
}

}  // namespace

void m68k_rows_arith(M68kRowSink& sink) {
    rows_size<1>(sink);
    rows_size<2>(sink);
    rows_size<4>(sink);
    // The address forms exist for word and long, so they stay out of rows_size, which also runs
    // for bytes.
    rows_address<kAdd, 2>(sink, 0xD000);
    rows_address<kAdd, 4>(sink, 0xD000);
    rows_address<kSub, 2>(sink, 0x9000);
    rows_address<kSub, 4>(sink, 0x9000);
    rows_address<kCmp, 2>(sink, 0xB000);
    rows_address<kCmp, 4>(sink, 0xB000);
    // ADDQ and SUBQ to An: one handler each for the word and the long encoding.
    sink.add(&op_quick_an<kAdd>, 0xF1F8, 0x5048, 8);
    sink.add(&op_quick_an<kAdd>, 0xF1F8, 0x5088, 8);
    sink.add(&op_quick_an<kSub>, 0xF1F8, 0x5148, 8);
    sink.add(&op_quick_an<kSub>, 0xF1F8, 0x5188, 8);
}
