// Helpers with which the arithmetic, logical, shift and bit families list
// their handlers and descriptor rows. Operands come from m68k_ea.h.
#pragma once

#include <cstdint>
#include <type_traits>

#include "Emulator/tavril/m68k/m68k_ea.h"
#include "Emulator/tavril/m68k/m68k_table.h"

namespace m68k_family {

// A list of addressing forms.
template <Ea... Fs> struct Forms {};

// Operand form lists by the 68000's mode categories. Byte lists carry the
// A7 forms, which step by 2, as forms of their own.
using AllForms = Forms<Ea::Dn, Ea::An, Ea::Ai, Ea::Pi, Ea::Pd, Ea::Di, Ea::Ix, Ea::Aw, Ea::Al, Ea::PcDi,
                       Ea::PcIx, Ea::Imm>;
using DataForms = Forms<Ea::Dn, Ea::Ai, Ea::Pi, Ea::Pd, Ea::Di, Ea::Ix, Ea::Aw, Ea::Al, Ea::PcDi, Ea::PcIx,
                        Ea::Imm>;
using DataFormsB = Forms<Ea::Dn, Ea::Ai, Ea::Pi, Ea::Pd, Ea::Di, Ea::Ix, Ea::Aw, Ea::Al, Ea::PcDi, Ea::PcIx,
                         Ea::Imm, Ea::Pi7, Ea::Pd7>;
using MemAltForms = Forms<Ea::Ai, Ea::Pi, Ea::Pd, Ea::Di, Ea::Ix, Ea::Aw, Ea::Al>;
using MemAltFormsB = Forms<Ea::Ai, Ea::Pi, Ea::Pd, Ea::Di, Ea::Ix, Ea::Aw, Ea::Al, Ea::Pi7, Ea::Pd7>;
using DataAltForms = Forms<Ea::Dn, Ea::Ai, Ea::Pi, Ea::Pd, Ea::Di, Ea::Ix, Ea::Aw, Ea::Al>;
using DataAltFormsB = Forms<Ea::Dn, Ea::Ai, Ea::Pi, Ea::Pd, Ea::Di, Ea::Ix, Ea::Aw, Ea::Al, Ea::Pi7, Ea::Pd7>;

// The list of an operand size: Byte for byte operands, Wider for the others.
template <int Size, typename Byte, typename Wider> using SizedForms = std::conditional_t<Size == 1, Byte, Wider>;
template <int Size> using DataFormsOf = SizedForms<Size, DataFormsB, DataForms>;
template <int Size> using MemAltFormsOf = SizedForms<Size, MemAltFormsB, MemAltForms>;
template <int Size> using DataAltFormsOf = SizedForms<Size, DataAltFormsB, DataAltForms>;

// Calls fn.template operator()<F>() for every form of the list.
template <typename Fn, Ea... Fs> inline void for_forms(Forms<Fs...>, Fn&& fn) {
    (fn.template operator()<Fs>(), ...);
}

// Row of a form whose other register sits in bits 9-11 (it varies in the row).
inline void row_reg9(M68kRowSink& sink, M68kHandler h, uint16_t base, Ea form, int cycles) {
    const uint16_t mask = m68k_ea_fixes_register(form) ? 0xF1FF : 0xF1F8;
    sink.add(h, mask, static_cast<uint16_t>(base | m68k_ea_field(form)), cycles);
}

// Row of a form with bits 9-11 fixed in the opcode.
inline void row_fixed9(M68kRowSink& sink, M68kHandler h, uint16_t base, Ea form, int cycles) {
    const uint16_t mask = m68k_ea_fixes_register(form) ? 0xFFFF : 0xFFF8;
    sink.add(h, mask, static_cast<uint16_t>(base | m68k_ea_field(form)), cycles);
}

// Size field (bits 6-7) of the byte, word and long forms.
template <int Size> constexpr uint16_t size_bits() { return Size == 1 ? 0x00 : Size == 2 ? 0x40 : 0x80; }

// Effective-address time of a form for a byte/word (false) or long operand.
constexpr int ea_cycles(Ea form, bool long_size) { return m68k_ea_time(form, long_size ? 4 : 2); }

inline uint32_t& dreg(unsigned n) { return m68k_state.regs[n]; }
inline uint32_t& areg(unsigned n) { return m68k_state.regs[8 + n]; }

// Pre-decrement and post-increment of the register-pair forms (ADDX, SUBX,
// CMPM, ABCD, SBCD); a byte step on A7 is 2.
template <int S, bool A7> inline uint32_t predec(unsigned n) {
    uint32_t& an = areg(A7 ? 7 : n);
    an -= (S == 1 && A7) ? 2 : S;
    return an;
}

template <int S, bool A7> inline uint32_t postinc(unsigned n) {
    uint32_t& an = areg(A7 ? 7 : n);
    const uint32_t a = an;
    an = a + ((S == 1 && A7) ? 2 : S);
    return a;
}

// An operand of a form, with the register from bits 0-2.
template <Ea F, int Size> inline uint32_t read_source() { return m68k_ea_read<F, Size>(m68k_reg_lo()); }
template <Ea F, int Size> inline uint32_t address_of() { return m68k_ea_address<F, Size>(m68k_reg_lo()); }
template <int Size> inline uint32_t fetch_imm() { return m68k_ea_read<Ea::Imm, Size>(0); }

// Flag words of an integer result.
inline void store_nzvc(uint32_t n, uint32_t nz, uint32_t v, uint32_t c) {
    m68k_state.flag_n = n;
    m68k_state.flag_nz = nz;
    m68k_state.flag_v = v;
    m68k_state.flag_c = c;
}

inline uint32_t x_bit() { return (m68k_state.flag_x >> 8) & 1; }

}  // namespace m68k_family
