// Operand access shared by the arithmetic, logical, shift and bit families.
//
// Every handler of these families is an instantiation of a template whose
// operand size and addressing form are template arguments, so that the
// address arithmetic of one form is inlined straight into its handler and
// nothing is decoded at run time but the register numbers in the opcode.
#pragma once

#include <cstdint>

#include "Emulator/tavril/m68k/m68k.h"

namespace m68k_operand {

// Addressing forms. The first twelve follow the order of the mode table; the
// last two are the byte-size (A7)+ and -(A7) forms, in which A7 steps by 2.
enum Form : int {
    kDn = 0, kAn, kAi, kPi, kPd, kDi, kIx, kAw, kAl, kPcDi, kPcIx, kImm, kPi7, kPd7
};

constexpr bool is_register(int f) { return f == kDn || f == kAn; }
constexpr bool is_memory(int f) { return !is_register(f) && f != kImm; }

// Mode and register fields (bits 5-0) of a form whose register is fixed in
// the opcode; for the register-indexed forms the register bits are zero.
constexpr uint16_t ea_bits(int f) {
    switch (f) {
    case kDn: return 0x00;
    case kAn: return 0x08;
    case kAi: return 0x10;
    case kPi: return 0x18;
    case kPd: return 0x20;
    case kDi: return 0x28;
    case kIx: return 0x30;
    case kAw: return 0x38;
    case kAl: return 0x39;
    case kPcDi: return 0x3A;
    case kPcIx: return 0x3B;
    case kImm: return 0x3C;
    case kPi7: return 0x1F;
    case kPd7: return 0x27;
    }
    return 0;
}

// True when the form's bits 0-2 are fixed (mode 7 sub-modes and the A7 forms).
constexpr bool ea_reg_fixed(int f) { return f >= kAw; }

// Effective-address calculation time, byte or word (long = false) and long.
constexpr int ea_cycles(int f, bool long_size) {
    switch (f) {
    case kDn: case kAn: return 0;
    case kAi: case kPi: case kPi7: return long_size ? 8 : 4;
    case kPd: case kPd7: return long_size ? 10 : 6;
    case kDi: case kAw: case kPcDi: return long_size ? 12 : 8;
    case kIx: case kPcIx: return long_size ? 14 : 10;
    case kAl: return long_size ? 16 : 12;
    case kImm: return long_size ? 8 : 4;
    }
    return 0;
}

template <int Size> constexpr uint32_t size_mask() {
    return Size == 1 ? 0xFFu : Size == 2 ? 0xFFFFu : 0xFFFFFFFFu;
}

// Shift that brings the operand's top byte down to bits 0-7.
template <int Size> constexpr int top_shift() { return Size == 1 ? 0 : Size == 2 ? 8 : 24; }

inline uint32_t& dreg(int n) { return m68k_state.regs[n]; }
inline uint32_t& areg(int n) { return m68k_state.regs[8 + n]; }
inline int ir_reg0() { return static_cast<int>(m68k_state.ir & 7); }
inline int ir_reg9() { return static_cast<int>((m68k_state.ir >> 9) & 7); }

inline uint32_t fetch_word() {
    const uint32_t a = m68k_state.pc;
    m68k_state.pc = a + 2;
    return tavril_read_word(a & m68k_state.addr_mask);
}

inline uint32_t fetch_long() {
    const uint32_t a = m68k_state.pc;
    m68k_state.pc = a + 4;
    return tavril_read_long(a & m68k_state.addr_mask);
}

inline uint32_t sign_extend_word(uint32_t w) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(w & 0xFFFF))); }
inline uint32_t sign_extend_byte(uint32_t b) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(b & 0xFF))); }

// Immediate operand of the given size (a byte immediate is the low byte of one word).
template <int Size> inline uint32_t fetch_imm() {
    if constexpr (Size == 4) return fetch_long();
    else if constexpr (Size == 2) return fetch_word();
    else return fetch_word() & 0xFF;
}

// Base plus index plus displacement of a brief extension word.
inline uint32_t indexed(uint32_t base, uint32_t ext) {
    const uint32_t xn = m68k_state.regs[(ext >> 12) & 15];
    const uint32_t index = (ext & 0x800) ? xn : sign_extend_word(xn);
    return base + index + sign_extend_byte(ext);
}

// The address of a memory form, with the register side effect of (An)+ and -(An).
// The result is the full 32-bit address; callers mask it on the bus.
template <int Size, int F> inline uint32_t ea_address() {
    static_assert(is_memory(F), "not a memory form");
    if constexpr (F == kAi) {
        return areg(ir_reg0());
    } else if constexpr (F == kPi) {
        uint32_t& an = areg(ir_reg0());
        const uint32_t a = an;
        an = a + Size;
        return a;
    } else if constexpr (F == kPi7) {
        uint32_t& an = areg(7);
        const uint32_t a = an;
        an = a + 2;
        return a;
    } else if constexpr (F == kPd) {
        uint32_t& an = areg(ir_reg0());
        an -= Size;
        return an;
    } else if constexpr (F == kPd7) {
        uint32_t& an = areg(7);
        an -= 2;
        return an;
    } else if constexpr (F == kDi) {
        const uint32_t d = sign_extend_word(fetch_word());
        return areg(ir_reg0()) + d;
    } else if constexpr (F == kIx) {
        const uint32_t ext = fetch_word();
        return indexed(areg(ir_reg0()), ext);
    } else if constexpr (F == kAw) {
        return sign_extend_word(fetch_word());
    } else if constexpr (F == kAl) {
        return fetch_long();
    } else if constexpr (F == kPcDi) {
        const uint32_t base = m68k_state.pc;
        return base + sign_extend_word(fetch_word());
    } else {
        static_assert(F == kPcIx, "unhandled form");
        const uint32_t base = m68k_state.pc;
        const uint32_t ext = fetch_word();
        return indexed(base, ext);
    }
}

template <int Size> inline uint32_t read_at(uint32_t address) {
    const uint32_t a = address & m68k_state.addr_mask;
    if constexpr (Size == 1) return tavril_read_byte(a);
    else if constexpr (Size == 2) return tavril_read_word(a);
    else return tavril_read_long(a);
}

template <int Size> inline void write_at(uint32_t address, uint32_t value) {
    const uint32_t a = address & m68k_state.addr_mask;
    if constexpr (Size == 1) tavril_write_byte(a, value);
    else if constexpr (Size == 2) tavril_write_word(a, value);
    else tavril_write_long(a, value);
}

// A source operand of any form, zero-extended; the register is taken from bits 0-2.
template <int Size, int F> inline uint32_t read_source() {
    if constexpr (F == kDn) return dreg(ir_reg0()) & size_mask<Size>();
    else if constexpr (F == kAn) return areg(ir_reg0()) & size_mask<Size>();
    else if constexpr (F == kImm) return fetch_imm<Size>();
    else return read_at<Size>(ea_address<Size, F>());
}

// Replaces the low Size bytes of a data register.
template <int Size> inline void write_dreg(int n, uint32_t value) {
    uint32_t& d = dreg(n);
    if constexpr (Size == 4) d = value;
    else d = (d & ~size_mask<Size>()) | (value & size_mask<Size>());
}

}  // namespace m68k_operand
