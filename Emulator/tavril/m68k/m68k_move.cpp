// Data movement: MOVE, MOVEA, MOVEQ, MOVEM, MOVEP, LEA, PEA, EXG, EXT, SWAP,
// CLR, TST and TAS.
#include "Emulator/tavril/m68k/m68k_ea.h"
#include "Emulator/tavril/m68k/m68k_family.h"
#include "Emulator/tavril/m68k/m68k_table.h"

namespace {

// Moves data between registers, memory and the stack, and holds the small register operations
// beside it: exchange, extend, swap, clear and test. Handlers are templates over size and
// addressing form; they take operands through the shared address helpers, so extension fetches and
// register steps follow the same order everywhere. MOVEM walks a register list by itself and
// charges its per-register cycles after the transfers. The row section pairs the handlers with
// opcode masks and base cycles, and some MOVEA forms borrow LEA's handlers.
Cpu68kState& S = m68k_state;

// --- MOVE, MOVEA, MOVEQ ----------------------------------------------------

template <int Size, Ea Src, Ea Dst>
void op_move() {
    // The source is finished, register step included, before the destination address exists.
    // MOVE.W (A0)+,-(A0) with A0 at 0x1000 reads 0x1000, steps to 0x1002, then steps back and
    // writes 0x1000.
    const uint32_t v = m68k_ea_read<Src, Size>(m68k_reg_lo());
    m68k_ea_write<Dst, Size>(m68k_reg_hi(), v);
    m68k_set_move_flags<Size>(v);
}

template <int Size, Ea Src>
void op_movea() {
    uint32_t v = m68k_ea_read<Src, Size>(m68k_reg_lo());
    // An address register is loaded whole, so a word is widened first: 0x8000 becomes 0xFFFF8000.
    // No flags change, and the load replaces any step the source made to the same register.
    if constexpr (Size == 2) v = m68k_sext16(v);
    S.regs[8 + m68k_reg_hi()] = v;
}

void op_moveq() {
    // The data is the low opcode byte, so 0x70FF puts 0xFFFFFFFF in D0 and sets N.
    const uint32_t v = m68k_sext8(S.ir);
    S.regs[m68k_reg_hi()] = v;
    m68k_set_move_flags<4>(v);
}

// --- LEA, PEA ----------------------------------------------------------------

template <Ea M>
void op_lea() {
    // Stores the address without reading memory there. The MOVEA rows depend on this handler
    // leaving the flags alone and not masking the address.
    S.regs[8 + m68k_reg_hi()] = m68k_ea_address<M, 4>(m68k_reg_lo());
}

template <Ea M>
void op_pea() {
    // Taken before A7 moves: PEA (A7) with A7 at 0x2000 stores 0x2000 at 0x1FFC.
    const uint32_t a = m68k_ea_address<M, 4>(m68k_reg_lo());
    S.regs[15] -= 4;
    m68k_write<4>(S.regs[15], a);
}

// --- MOVEM -------------------------------------------------------------------

template <int Size>
inline void charge_movem(uint32_t count) {
    const uint32_t shift = Size == 2 ? S.movem_word_cycle_shift : S.movem_long_cycle_shift;
    // Adds the per-register part to the row's base count; five registers with a shift of 2 cost 20
    // cycles. Masking the shift keeps it below 32, where a C++ shift is defined, and an empty list
    // costs nothing.
    m68k_cycles_left -= static_cast<int32_t>((count << (shift & 31)) & 0xFFFF);
}

template <int Size, Ea M>
void op_movem_to_mem() {
    // The list word precedes the address's extension words, so it must be fetched first.
    const uint32_t list = m68k_fetch_word();
    uint32_t count = 0;
    // The list is reversed here: bit 0 is A7 and bit 15 is D0, which leaves the lowest register at
    // the lowest address. With A0 at 0x1000 and word list 0x0003, A7 goes to 0xFFE, A6 to 0xFFC,
    // and A0 ends at 0xFFC.
    if constexpr (M == Ea::Pd) {
        const unsigned r = m68k_reg_lo();
        uint32_t a = S.regs[8 + r];
        for (int i = 0; i < 16; ++i) {
            if (!(list & (1u << i))) continue;
            a -= Size;
            m68k_write<Size>(a, S.regs[15 - i]);
            ++count;
        }
        // Written back after the loop, so a base register that is itself in the list is stored
        // with its original value.
        if (count) S.regs[8 + r] = a;
    } else {
        uint32_t a = m68k_ea_address<M, Size>(m68k_reg_lo());
        for (int i = 0; i < 16; ++i) {
            if (!(list & (1u << i))) continue;
            m68k_write<Size>(a, S.regs[i]);
            a += Size;
            ++count;
        }
    }
    charge_movem<Size>(count);
}

template <int Size, Ea M>
void op_movem_to_regs() {
    const uint32_t list = m68k_fetch_word();
    const unsigned r = m68k_reg_lo();
    uint32_t a;
    // Read directly, because the address helper would step the register by one element and not by
    // the whole list.
    if constexpr (M == Ea::Pi) a = S.regs[8 + r];
    else a = m68k_ea_address<M, Size>(r);
    uint32_t count = 0;
    for (int i = 0; i < 16; ++i) {
        if (!(list & (1u << i))) continue;
        const uint32_t v = m68k_read<Size>(a);
        // Words fill the full register, data registers included: 0x8000 loads as 0xFFFF8000. The
        // running address is a local copy, so loading the base register does not disturb later
        // reads.
        S.regs[i] = Size == 2 ? m68k_sext16(v) : v;
        a += Size;
        ++count;
    }
    if constexpr (M == Ea::Pi) {
        // Comes after the loads, so the final address wins over a value loaded into the same
        // register.
        if (count) S.regs[8 + r] = a;
    }
    charge_movem<Size>(count);
}

// --- MOVEP -------------------------------------------------------------------

template <int Size, bool ToMemory>
void op_movep() {
    const uint32_t base = S.regs[8 + m68k_reg_lo()] + m68k_sext16(m68k_fetch_word());
    uint32_t& d = S.regs[m68k_reg_hi()];
    if constexpr (ToMemory) {
        if constexpr (Size == 4) {
            // Bytes go to every second address, highest first. D0 = 0x11223344 at base 0x101 puts
            // 0x11, 0x22, 0x33 and 0x44 at 0x101, 0x103, 0x105 and 0x107. No flags change.
            m68k_write<1>(base, d >> 24);
            m68k_write<1>(base + 2, d >> 16);
            m68k_write<1>(base + 4, d >> 8);
            m68k_write<1>(base + 6, d);
        } else {
            m68k_write<1>(base, d >> 8);
            m68k_write<1>(base + 2, d);
        }
    } else {
        if constexpr (Size == 4) {
            uint32_t v = m68k_read<1>(base) << 24;
            v |= m68k_read<1>(base + 2) << 16;
            v |= m68k_read<1>(base + 4) << 8;
            v |= m68k_read<1>(base + 6);
            d = v;
        } else {
            uint32_t v = m68k_read<1>(base) << 8;
            v |= m68k_read<1>(base + 2);
            // The word form replaces the low half and keeps the upper one.
            d = (d & 0xFFFF0000u) | v;
        }
    }
}

// --- EXG, EXT, SWAP -------------------------------------------------------------

template <unsigned X, unsigned Y>  // register file offsets (0 = D, 8 = A)
void op_exg() {
    // X belongs to the register in bits 9-11 and Y to the one in bits 0-2, so in the mixed form
    // the data register is the upper field. Naming one register twice leaves it unchanged.
    uint32_t& a = S.regs[X + m68k_reg_hi()];
    uint32_t& b = S.regs[Y + m68k_reg_lo()];
    const uint32_t t = a;
    a = b;
    b = t;
}

void op_ext_w() {
    uint32_t& d = S.regs[m68k_reg_lo()];
    // Widens the byte to a word and keeps the upper half: 0x12340080 becomes 0x1234FF80. The flags
    // describe the word.
    const uint32_t low = m68k_sext8(d) & 0xFFFF;
    d = (d & 0xFFFF0000u) | low;
    m68k_set_move_flags<2>(low);
}

void op_ext_l() {
    uint32_t& d = S.regs[m68k_reg_lo()];
    d = m68k_sext16(d);
    m68k_set_move_flags<4>(d);
}

void op_swap() {
    uint32_t& d = S.regs[m68k_reg_lo()];
    d = (d << 16) | (d >> 16);
    // N and Z describe all 32 bits after the exchange, so 0x00008000 becomes 0x80000000 and sets
    // N.
    m68k_set_move_flags<4>(d);
}

// --- CLR, TST, TAS ---------------------------------------------------------------

template <int Size, Ea M>
void op_clr() {
    // The destination is written without a read. Zero in flag_nz means Z is set.
    m68k_ea_write<M, Size>(m68k_reg_lo(), 0);
    S.flag_n = 0;
    S.flag_nz = 0;
    S.flag_v = 0;
    S.flag_c = 0;
}

template <int Size, Ea M>
void op_tst() {
    m68k_set_move_flags<Size>(m68k_ea_read<M, Size>(m68k_reg_lo()));
}

template <Ea M>
void op_tas() {
    // The operand object computes its address once, so read and write meet at the same byte even
    // for the stepping forms.
    const M68kOperand<M, 1> op(m68k_reg_lo());
    const uint32_t v = op.read();
    // Flags come from the byte as it was before bit 7 is set: a zero byte gives Z and is written
    // back as 0x80.
    m68k_set_move_flags<1>(v);
    op.write(v | 0x80);
}

// --- Rows ------------------------------------------------------------------------

constexpr Ea kSrcByte[] = {Ea::Dn, Ea::Ai, Ea::Pi, Ea::Pi7, Ea::Pd, Ea::Pd7, Ea::Di,
                           Ea::Ix, Ea::Aw, Ea::Al, Ea::PcDi, Ea::PcIx, Ea::Imm};
// Serves words and longs, which step A7 like any other register and may read An; the byte list has
// the A7 forms and no An.
constexpr Ea kSrcAll[] = {Ea::Dn, Ea::An, Ea::Ai, Ea::Pi, Ea::Pd, Ea::Di,
                          Ea::Ix, Ea::Aw, Ea::Al, Ea::PcDi, Ea::PcIx, Ea::Imm};
constexpr Ea kDstByte[] = {Ea::Dn, Ea::Ai, Ea::Pi, Ea::Pi7, Ea::Pd, Ea::Pd7, Ea::Di, Ea::Ix, Ea::Aw, Ea::Al};
constexpr Ea kDst[] = {Ea::Dn, Ea::Ai, Ea::Pi, Ea::Pd, Ea::Di, Ea::Ix, Ea::Aw, Ea::Al};
constexpr Ea kControl[] = {Ea::Ai, Ea::Di, Ea::Ix, Ea::Aw, Ea::Al, Ea::PcDi, Ea::PcIx};
constexpr int kLeaCycles[] = {4, 8, 12, 8, 12, 8, 12};
constexpr int kPeaCycles[] = {10, 16, 20, 16, 20, 16, 20};

// MOVE's destination time: -(An) costs as (An).
constexpr int move_dst_time(Ea e, int size) {
    // MOVE.W D0,-(A0) therefore costs 4 + 0 + 4 = 8 cycles, where the general table would give 10.
    return (e == Ea::Pd || e == Ea::Pd7) ? (size == 4 ? 8 : 4) : m68k_ea_time(e, size);
}

// MOVE has its own size code in bits 12-13, with word as 3 and long as 2, unlike the bits 6-7 code
// of the other families.
constexpr uint16_t move_size_bits(int size) { return size == 1 ? 0x1000 : size == 2 ? 0x3000 : 0x2000; }

// One row per source and destination form of a size.
template <int Size>
void add_move_rows(M68kRowSink& sink) {
    // These counts must match the lengths of the arrays they index.
    constexpr int kSources = Size == 1 ? 13 : 12;
    constexpr int kDestinations = Size == 1 ? 10 : 8;
    m68k_for_each_index<kSources>([&](auto s) {
        constexpr Ea se = (Size == 1 ? kSrcByte : kSrcAll)[s];
        m68k_for_each_index<kDestinations>([&](auto d) {
            constexpr Ea de = (Size == 1 ? kDstByte : kDst)[d];
            // Register fields that vary stay out of the mask. MOVE.W (An),Dn has mask 0xF1F8 and
            // match 0x3010, so one row covers 64 opcodes.
            const uint16_t mask = static_cast<uint16_t>(0xF000 | m68k_ea_dst_mask(de) | m68k_ea_mask(se));
            const uint16_t match =
                static_cast<uint16_t>(move_size_bits(Size) | m68k_ea_dst_field(de) | m68k_ea_field(se));
            sink.add(op_move<Size, se, de>, mask, match, 4 + m68k_ea_time(se, Size) + move_dst_time(de, Size));
        });
    });
}

template <int Size>
void add_movea_rows(M68kRowSink& sink) {
    m68k_for_each_index<12>([&](auto s) {
        constexpr Ea se = kSrcAll[s];
        M68kHandler h = op_movea<Size, se>;
        // Forms that compute the same thing as a load-address form share its
        // handler (each opcode keeps its own cycles).
        if constexpr (Size == 4 && se == Ea::An) h = op_lea<Ea::Ai>;
        // An immediate word and an absolute short address are both one sign-extended extension
        // word, so the register receives the same value.
        if constexpr (Size == 2 && se == Ea::Imm) h = op_lea<Ea::Aw>;
        if constexpr (Size == 4 && se == Ea::Imm) h = op_lea<Ea::Al>;
        // The 0x0040 is address-register mode in the destination field, which is why MOVE's own
        // destination lists have no An.
        sink.add(h, static_cast<uint16_t>(0xF1C0 | m68k_ea_mask(se)),
                 static_cast<uint16_t>(move_size_bits(Size) | 0x0040 | m68k_ea_field(se)),
                 4 + m68k_ea_time(se, Size));
    });
}

// Rows of one EA form in bits 0-5, the other bits fixed.
using m68k_family::row_fixed9;

constexpr Ea kMovemToMem[] = {Ea::Ai, Ea::Pd, Ea::Di, Ea::Ix, Ea::Aw, Ea::Al};
// Base counts for an empty list; charge_movem adds the registers at run time.
constexpr int kMovemToMemW[] = {12, 8, 16, 18, 16, 20};
constexpr int kMovemToMemL[] = {16, 8, 20, 22, 20, 24};
constexpr Ea kMovemToRegs[] = {Ea::Ai, Ea::Pi, Ea::Di, Ea::Ix, Ea::Aw, Ea::Al, Ea::PcDi, Ea::PcIx};
constexpr int kMovemToRegsW[] = {16, 12, 20, 22, 20, 24, 16, 18};
constexpr int kMovemToRegsL[] = {20, 12, 24, 26, 24, 28, 20, 22};

}  // namespace

void m68k_rows_move(M68kRowSink& sink) {
    // Bit 8 is in the mask and must be zero; the low byte is data and stays free.
    sink.add(op_moveq, 0xF100, 0x7000, 4);

    add_move_rows<1>(sink);
    add_move_rows<2>(sink);
    add_move_rows<4>(sink);
    add_movea_rows<2>(sink);
    add_movea_rows<4>(sink);

    m68k_for_each_index<7>([&](auto f) {
        constexpr Ea e = kControl[f];
        sink.add(op_lea<e>, static_cast<uint16_t>(0xF1C0 | m68k_ea_mask(e)),
                 static_cast<uint16_t>(0x41C0 | m68k_ea_field(e)), kLeaCycles[f]);
        row_fixed9(sink, op_pea<e>, 0x4840, e, kPeaCycles[f]);
    });

    m68k_for_each_index<6>([&](auto f) {
        constexpr Ea e = kMovemToMem[f];
        row_fixed9(sink, op_movem_to_mem<2, e>, 0x4880, e, kMovemToMemW[f]);
        row_fixed9(sink, op_movem_to_mem<4, e>, 0x48C0, e, kMovemToMemL[f]);
    });
    m68k_for_each_index<8>([&](auto f) {
        constexpr Ea e = kMovemToRegs[f];
        row_fixed9(sink, op_movem_to_regs<2, e>, 0x4C80, e, kMovemToRegsW[f]);
        row_fixed9(sink, op_movem_to_regs<4, e>, 0x4CC0, e, kMovemToRegsL[f]);
    });

    sink.add(op_movep<2, false>, 0xF1F8, 0x0108, 16);
    sink.add(op_movep<4, false>, 0xF1F8, 0x0148, 24);
    sink.add(op_movep<2, true>, 0xF1F8, 0x0188, 16);
    sink.add(op_movep<4, true>, 0xF1F8, 0x01C8, 24);

    sink.add(op_exg<0, 0>, 0xF1F8, 0xC140, 6);
    sink.add(op_exg<8, 8>, 0xF1F8, 0xC148, 6);
    sink.add(op_exg<0, 8>, 0xF1F8, 0xC188, 6);
    // EXT and SWAP sit in the data-register mode of the MOVEM and PEA encodings. They do not
    // collide, because those form lists leave out Dn; adding it there would.
    sink.add(op_ext_w, 0xFFF8, 0x4880, 4);
    sink.add(op_ext_l, 0xFFF8, 0x48C0, 4);
    sink.add(op_swap, 0xFFF8, 0x4840, 4);

    m68k_for_each_index<10>([&](auto f) {
        constexpr Ea e = kDstByte[f];
        const int t = m68k_ea_time(e, 1);
        // The register form has a count of its own; memory forms add the address time, so CLR.B
        // -(An) costs 8 + 6 = 14.
        row_fixed9(sink, op_clr<1, e>, 0x4200, e, e == Ea::Dn ? 4 : 8 + t);
        row_fixed9(sink, op_tst<1, e>, 0x4A00, e, 4 + t);
        row_fixed9(sink, op_tas<e>, 0x4AC0, e, e == Ea::Dn ? 4 : 14 + t);
    });
    m68k_for_each_index<8>([&](auto f) {
        constexpr Ea e = kDst[f];
        row_fixed9(sink, op_clr<2, e>, 0x4240, e, e == Ea::Dn ? 4 : 8 + m68k_ea_time(e, 2));
        // Long memory forms start from 12, so CLR.L (An) costs 12 + 8 = 20.
        row_fixed9(sink, op_clr<4, e>, 0x4280, e, e == Ea::Dn ? 6 : 12 + m68k_ea_time(e, 4));
        row_fixed9(sink, op_tst<2, e>, 0x4A40, e, 4 + m68k_ea_time(e, 2));
        row_fixed9(sink, op_tst<4, e>, 0x4A80, e, 4 + m68k_ea_time(e, 4));
    });
}
