// Helpers with which the arithmetic, logical, shift and bit families list
// their handlers and descriptor rows.
#pragma once

#include <cstdint>
#include <utility>

#include "Emulator/tavril/m68k/m68k_operands.h"
#include "Emulator/tavril/m68k/m68k_table.h"

namespace m68k_family {

using m68k_operand::Form;

using RowSink = M68kRowSink&;

template <int... Fs> using Forms = std::integer_sequence<int, Fs...>;

using namespace m68k_operand;

// Operand form lists by the 68000's mode categories. Byte lists carry the
// A7 forms, which step by 2, as forms of their own.
using AllForms = Forms<kDn, kAn, kAi, kPi, kPd, kDi, kIx, kAw, kAl, kPcDi, kPcIx, kImm>;
using DataForms = Forms<kDn, kAi, kPi, kPd, kDi, kIx, kAw, kAl, kPcDi, kPcIx, kImm>;
using DataFormsB = Forms<kDn, kAi, kPi, kPd, kDi, kIx, kAw, kAl, kPcDi, kPcIx, kImm, kPi7, kPd7>;
using MemAltForms = Forms<kAi, kPi, kPd, kDi, kIx, kAw, kAl>;
using MemAltFormsB = Forms<kAi, kPi, kPd, kDi, kIx, kAw, kAl, kPi7, kPd7>;
using DataAltForms = Forms<kDn, kAi, kPi, kPd, kDi, kIx, kAw, kAl>;
using DataAltFormsB = Forms<kDn, kAi, kPi, kPd, kDi, kIx, kAw, kAl, kPi7, kPd7>;

// Calls fn.template operator()<F>() for every form of the list.
template <typename Fn, int... Fs> inline void for_forms(std::integer_sequence<int, Fs...>, Fn&& fn) {
    (fn.template operator()<Fs>(), ...);
}

// Row of a form whose other register sits in bits 9-11 (it varies in the row).
inline void row_reg9(RowSink sink, M68kHandler h, uint16_t base, int form, int cycles) {
    const uint16_t mask = ea_reg_fixed(form) ? 0xF1FF : 0xF1F8;
    sink.add(h, mask, static_cast<uint16_t>(base | ea_bits(form)), cycles);
}

// Row of a form with bits 9-11 fixed in the opcode.
inline void row_fixed9(RowSink sink, M68kHandler h, uint16_t base, int form, int cycles) {
    const uint16_t mask = ea_reg_fixed(form) ? 0xFFFF : 0xFFF8;
    sink.add(h, mask, static_cast<uint16_t>(base | ea_bits(form)), cycles);
}

template <int Size> constexpr uint16_t size_bits() { return Size == 1 ? 0x00 : Size == 2 ? 0x40 : 0x80; }

// Flag words of an integer result.
inline void store_nzvc(uint32_t n, uint32_t nz, uint32_t v, uint32_t c) {
    m68k_state.flag_n = n;
    m68k_state.flag_nz = nz;
    m68k_state.flag_v = v;
    m68k_state.flag_c = c;
}

inline uint32_t x_bit() { return (m68k_state.flag_x >> 8) & 1; }

}  // namespace m68k_family
