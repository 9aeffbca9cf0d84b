// Operand access for the 68000 instruction handlers: extension fetches, the
// addressing modes as compile-time forms, bus access with masking, flag and
// condition helpers. Everything here is inline: a handler instantiates the
// forms it needs and no mode is decoded at run time.
//
// Order rules every handler keeps:
//  - extension words are fetched in instruction order (immediate first, then
//    the source's, then the destination's); PC is advanced before each read;
//  - the source is completed (extensions, register step, read) before the
//    destination's address is computed;
//  - read-modify-write operands compute their address once (M68kOperand);
//  - flags are written after the last bus access (or between read and write).
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "Emulator/tavril/m68k/m68k.h"

// Effective-address forms. Pi7/Pd7 are the byte-size (A7)+ and -(A7) forms,
// which step A7 by 2 and have handlers of their own.
enum class Ea : uint8_t { Dn, An, Ai, Pi, Pi7, Pd, Pd7, Di, Ix, Aw, Al, PcDi, PcIx, Imm };

// The 6-bit mode/register field of a form (register 0 for forms whose
// register varies).
constexpr uint16_t m68k_ea_field(Ea e) {
    switch (e) {
        case Ea::Dn: return 0x00;
        case Ea::An: return 0x08;
        case Ea::Ai: return 0x10;
        case Ea::Pi: return 0x18;
        case Ea::Pi7: return 0x1F;
        case Ea::Pd: return 0x20;
        case Ea::Pd7: return 0x27;
        case Ea::Di: return 0x28;
        case Ea::Ix: return 0x30;
        case Ea::Aw: return 0x38;
        case Ea::Al: return 0x39;
        case Ea::PcDi: return 0x3A;
        case Ea::PcIx: return 0x3B;
        case Ea::Imm: return 0x3C;
    }
    return 0;
}

// True when the form fixes the register field (mode 7 forms and the A7 byte
// forms); such rows fix all six bits of the field.
constexpr bool m68k_ea_fixes_register(Ea e) {
    return e == Ea::Pi7 || e == Ea::Pd7 || e == Ea::Aw || e == Ea::Al || e == Ea::PcDi ||
           e == Ea::PcIx || e == Ea::Imm;
}

// Row mask bits of a single EA in bits 0-5.
constexpr uint16_t m68k_ea_mask(Ea e) { return m68k_ea_fixes_register(e) ? 0x3F : 0x38; }

// The same for MOVE's destination, held in bits 6-11 as register then mode.
constexpr uint16_t m68k_ea_dst_field(Ea e) {
    const uint16_t f = m68k_ea_field(e);
    return static_cast<uint16_t>(((f & 7) << 9) | ((f >> 3) << 6));
}
constexpr uint16_t m68k_ea_dst_mask(Ea e) { return m68k_ea_fixes_register(e) ? 0x0FC0 : 0x01C0; }

// Published effective-address calculation times (byte/word, long).
constexpr int m68k_ea_time(Ea e, int size) {
    const bool l = size == 4;
    switch (e) {
        case Ea::Dn:
        case Ea::An: return 0;
        case Ea::Ai:
        case Ea::Pi:
        case Ea::Pi7: return l ? 8 : 4;
        case Ea::Pd:
        case Ea::Pd7: return l ? 10 : 6;
        case Ea::Di:
        case Ea::Aw:
        case Ea::PcDi: return l ? 12 : 8;
        case Ea::Ix:
        case Ea::PcIx: return l ? 14 : 10;
        case Ea::Al: return l ? 16 : 12;
        case Ea::Imm: return l ? 8 : 4;
    }
    return 0;
}

template <int Size>
inline constexpr uint32_t m68k_size_mask = Size == 1 ? 0xFFu : Size == 2 ? 0xFFFFu : 0xFFFFFFFFu;

inline uint32_t m68k_sext8(uint32_t v) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(v & 0xFF))); }
inline uint32_t m68k_sext16(uint32_t v) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v & 0xFFFF))); }

// Extension fetches at PC (PC moves before the read is issued).
inline uint32_t m68k_fetch_word() {
    const uint32_t a = m68k_state.pc;
    m68k_state.pc = a + 2;
    return tavril_read_word(m68k_bus_address(a));
}
inline uint32_t m68k_fetch_long() {
    const uint32_t a = m68k_state.pc;
    m68k_state.pc = a + 4;
    return tavril_read_long(m68k_bus_address(a));
}

// Sized bus access; the address is masked here.
template <int Size>
inline uint32_t m68k_read(uint32_t address) {
    address = m68k_bus_address(address);
    if constexpr (Size == 1) return tavril_read_byte(address);
    else if constexpr (Size == 2) return tavril_read_word(address);
    else return tavril_read_long(address);
}
template <int Size>
inline void m68k_write(uint32_t address, uint32_t value) {
    address = m68k_bus_address(address);
    if constexpr (Size == 1) tavril_write_byte(address, value);
    else if constexpr (Size == 2) tavril_write_word(address, value);
    else tavril_write_long(address, value);
}

// Register numbers from the opcode.
inline unsigned m68k_reg_lo() { return m68k_state.ir & 7; }
inline unsigned m68k_reg_hi() { return (m68k_state.ir >> 9) & 7; }

// base + index + d8 from a brief extension word fetched at PC.
inline uint32_t m68k_index_address(uint32_t base) {
    const uint32_t ext = m68k_fetch_word();
    uint32_t index = m68k_state.regs[(ext >> 12) & 15];
    if (!(ext & 0x800)) index = m68k_sext16(index);
    return base + index + m68k_sext8(ext);
}

// Address of a memory form, with its extension fetches and register step.
// r is the register field (ignored by forms that fix it).
template <Ea M, int Size>
inline uint32_t m68k_ea_address(unsigned r) {
    uint32_t* const a = m68k_state.regs + 8;
    if constexpr (M == Ea::Ai) {
        return a[r];
    } else if constexpr (M == Ea::Pi) {
        const uint32_t v = a[r];
        a[r] = v + Size;
        return v;
    } else if constexpr (M == Ea::Pi7) {
        const uint32_t v = a[7];
        a[7] = v + (Size == 1 ? 2 : Size);
        return v;
    } else if constexpr (M == Ea::Pd) {
        const uint32_t v = a[r] - Size;
        a[r] = v;
        return v;
    } else if constexpr (M == Ea::Pd7) {
        const uint32_t v = a[7] - (Size == 1 ? 2 : Size);
        a[7] = v;
        return v;
    } else if constexpr (M == Ea::Di) {
        const uint32_t d = m68k_sext16(m68k_fetch_word());
        return a[r] + d;
    } else if constexpr (M == Ea::Ix) {
        return m68k_index_address(a[r]);
    } else if constexpr (M == Ea::Aw) {
        return m68k_sext16(m68k_fetch_word());
    } else if constexpr (M == Ea::Al) {
        return m68k_fetch_long();
    } else if constexpr (M == Ea::PcDi) {
        const uint32_t base = m68k_state.pc;
        return base + m68k_sext16(m68k_fetch_word());
    } else if constexpr (M == Ea::PcIx) {
        return m68k_index_address(m68k_state.pc);
    } else {
        static_assert(M == Ea::Ai, "form has no address");
        return 0;
    }
}

// Reads a source operand of the given size (zero-extended).
template <Ea M, int Size>
inline uint32_t m68k_ea_read(unsigned r) {
    if constexpr (M == Ea::Dn) {
        return m68k_state.regs[r] & m68k_size_mask<Size>;
    } else if constexpr (M == Ea::An) {
        static_assert(Size != 1, "no byte access to An");
        return m68k_state.regs[8 + r] & m68k_size_mask<Size>;
    } else if constexpr (M == Ea::Imm) {
        if constexpr (Size == 1) return m68k_fetch_word() & 0xFF;
        else if constexpr (Size == 2) return m68k_fetch_word();
        else return m68k_fetch_long();
    } else {
        return m68k_read<Size>(m68k_ea_address<M, Size>(r));
    }
}

// Replaces the low Size bytes of a data register.
template <int Size>
inline void m68k_write_dn(unsigned r, uint32_t v) {
    uint32_t& d = m68k_state.regs[r];
    d = (d & ~m68k_size_mask<Size>) | (v & m68k_size_mask<Size>);
}

// Writes a write-only destination (no read first).
template <Ea M, int Size>
inline void m68k_ea_write(unsigned r, uint32_t v) {
    if constexpr (M == Ea::Dn) {
        m68k_write_dn<Size>(r, v);
    } else {
        static_assert(M != Ea::An && M != Ea::Imm && M != Ea::PcDi && M != Ea::PcIx,
                      "not a data-alterable destination");
        m68k_write<Size>(m68k_ea_address<M, Size>(r), v);
    }
}

// A read-modify-write operand: address and register step happen once, in
// the constructor; read() and write() then use the same location.
template <Ea M, int Size>
struct M68kOperand {
    unsigned reg;
    uint32_t address;
    explicit M68kOperand(unsigned r) : reg(r), address(0) {
        if constexpr (M != Ea::Dn && M != Ea::An) address = m68k_ea_address<M, Size>(r);
    }
    uint32_t read() const {
        if constexpr (M == Ea::Dn) return m68k_state.regs[reg] & m68k_size_mask<Size>;
        else if constexpr (M == Ea::An) return m68k_state.regs[8 + reg] & m68k_size_mask<Size>;
        else return m68k_read<Size>(address);
    }
    void write(uint32_t v) const {
        if constexpr (M == Ea::Dn) m68k_write_dn<Size>(reg, v);
        else if constexpr (M == Ea::An) m68k_state.regs[8 + reg] = v;
        else m68k_write<Size>(address, v);
    }
};

// N and Z of a value of the size; V and C cleared; X untouched.
template <int Size>
inline void m68k_set_move_flags(uint32_t v) {
    m68k_state.flag_n = v >> (Size * 8 - 8);
    m68k_state.flag_nz = v & m68k_size_mask<Size>;
    m68k_state.flag_v = 0;
    m68k_state.flag_c = 0;
}

// Sets X, N, Z, V, C from bits 4-0 of a word (RTR, MOVE to CCR).
inline void m68k_set_ccr(uint32_t w) {
    m68k_state.flag_x = (w & 0x10) << 4;
    m68k_state.flag_n = (w & 0x08) << 4;
    m68k_state.flag_nz = (w & 0x04) ? 0 : 1;
    m68k_state.flag_v = (w & 0x02) << 6;
    m68k_state.flag_c = (w & 0x01) << 8;
}

// The sixteen condition tests (bits 8-11 of Bcc, DBcc, Scc).
template <int CC>
inline bool m68k_cond() {
    const Cpu68kState& s = m68k_state;
    if constexpr (CC == 0) return true;
    else if constexpr (CC == 1) return false;
    else if constexpr (CC == 2) return !(s.flag_c & 0x100) && s.flag_nz != 0;
    else if constexpr (CC == 3) return (s.flag_c & 0x100) || s.flag_nz == 0;
    else if constexpr (CC == 4) return !(s.flag_c & 0x100);
    else if constexpr (CC == 5) return (s.flag_c & 0x100) != 0;
    else if constexpr (CC == 6) return s.flag_nz != 0;
    else if constexpr (CC == 7) return s.flag_nz == 0;
    else if constexpr (CC == 8) return !(s.flag_v & 0x80);
    else if constexpr (CC == 9) return (s.flag_v & 0x80) != 0;
    else if constexpr (CC == 10) return !(s.flag_n & 0x80);
    else if constexpr (CC == 11) return (s.flag_n & 0x80) != 0;
    else if constexpr (CC == 12) return !((s.flag_n ^ s.flag_v) & 0x80);
    else if constexpr (CC == 13) return ((s.flag_n ^ s.flag_v) & 0x80) != 0;
    else if constexpr (CC == 14) return !((s.flag_n ^ s.flag_v) & 0x80) && s.flag_nz != 0;
    else return ((s.flag_n ^ s.flag_v) & 0x80) || s.flag_nz == 0;
}

// Calls f(std::integral_constant<int, I>{}) for I in [0, N).
template <int N, typename F>
inline void m68k_for_each_index(F&& f) {
    [&]<int... I>(std::integer_sequence<int, I...>) {
        (f(std::integral_constant<int, I>{}), ...);
    }(std::make_integer_sequence<int, N>{});
}
