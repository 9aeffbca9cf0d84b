// The opcode table against a legality map of the 68000 encodings written
// from the published instruction set (not from the table's rows).
#include <gtest/gtest.h>

#include <set>

#include "Emulator/tavril/m68k/m68k.h"
#include "Emulator/tavril/m68k/m68k_table.h"
#include "tests/Emulator/tavril/m68k/m68k_test_memory.h"

namespace {

enum class Kind { LineA, LineF, Illegal, Built, NotYetBuilt };

// Addressing categories of a 6-bit mode/register field.
bool valid(unsigned f) { return (f >> 3) != 7 || (f & 7) <= 4; }
bool data(unsigned f) { return valid(f) && (f >> 3) != 1; }
bool alterable(unsigned f) { return (f >> 3) != 7 || (f & 7) <= 1; }
bool data_alterable(unsigned f) { return alterable(f) && (f >> 3) != 1; }
bool memory_alterable(unsigned f) { return alterable(f) && (f >> 3) >= 2; }
bool control(unsigned f) {
    const unsigned m = f >> 3;
    return m == 2 || m == 5 || m == 6 || (m == 7 && (f & 7) <= 3);
}

// Which instructions this build runs: program flow, system control and data
// movement; the arithmetic, logic, shift and bit families come separately.
Kind classify(unsigned op) {
    const unsigned ea = op & 0x3F, mode = (op >> 3) & 7, size = (op >> 6) & 3;
    const unsigned opmode = (op >> 6) & 7;
    auto yes = [](bool b, Kind k) { return b ? k : Kind::Illegal; };
    switch (op >> 12) {
        case 0x0:
            if (op & 0x100) {
                if (mode == 1) return Kind::Built;  // MOVEP
                return yes(size == 0 ? data(ea) : data_alterable(ea), Kind::NotYetBuilt);
            }
            switch ((op >> 9) & 7) {
                case 4:  // bit operations with an immediate bit number
                    if (size == 0) return yes(data(ea) && ea != 0x3C, Kind::NotYetBuilt);
                    return yes(data_alterable(ea), Kind::NotYetBuilt);
                case 0:
                case 1:
                case 5:  // ORI, ANDI, EORI, with their CCR and SR forms
                    if (ea == 0x3C && size <= 1) return Kind::NotYetBuilt;
                    return yes(size != 3 && data_alterable(ea), Kind::NotYetBuilt);
                case 2:
                case 3:
                case 6:  // SUBI, ADDI, CMPI
                    return yes(size != 3 && data_alterable(ea), Kind::NotYetBuilt);
                default: return Kind::Illegal;
            }
        case 0x1:
        case 0x2:
        case 0x3: {
            const unsigned dst = ((op >> 3) & 0x38) | ((op >> 9) & 7);
            const bool byte = (op >> 12) == 1;
            if (!valid(ea) || (byte && mode == 1)) return Kind::Illegal;
            if ((dst >> 3) == 1) return yes(!byte, Kind::Built);  // MOVEA
            return yes(data_alterable(dst), Kind::Built);
        }
        case 0x4:
            if (op & 0x100) {
                if (size == 2) return yes(data(ea), Kind::Built);     // CHK.W
                if (size == 3) return yes(control(ea), Kind::Built);  // LEA
                return Kind::Illegal;
            }
            switch ((op >> 8) & 0xF) {
                case 0x0:
                    if (size == 3) return yes(data_alterable(ea), Kind::Built);  // MOVE from SR
                    return yes(data_alterable(ea), Kind::NotYetBuilt);          // NEGX
                case 0x2:
                    if (size == 3) return Kind::Illegal;
                    return yes(data_alterable(ea), Kind::Built);  // CLR
                case 0x4:
                    if (size == 3) return yes(data(ea), Kind::Built);     // MOVE to CCR
                    return yes(data_alterable(ea), Kind::NotYetBuilt);  // NEG
                case 0x6:
                    if (size == 3) return yes(data(ea), Kind::Built);     // MOVE to SR
                    return yes(data_alterable(ea), Kind::NotYetBuilt);  // NOT
                case 0x8:
                    if (size == 0) return yes(data_alterable(ea), Kind::NotYetBuilt);  // NBCD
                    if (size == 1) return yes(mode == 0 || control(ea), Kind::Built);  // SWAP, PEA
                    if (mode == 0) return Kind::Built;                                 // EXT
                    return yes(mode == 4 || (control(ea) && alterable(ea)), Kind::Built);  // MOVEM
                case 0xA:
                    return yes(data_alterable(ea), Kind::Built);  // TST, TAS
                case 0xC:
                    if (size < 2) return Kind::Illegal;
                    return yes(mode == 3 || control(ea), Kind::Built);  // MOVEM
                case 0xE:
                    if (size == 2 || size == 3) return yes(control(ea), Kind::Built);  // JSR, JMP
                    if (size == 1) {
                        const unsigned low = op & 0x3F;
                        if (low < 0x30) return Kind::Built;  // TRAP, LINK, UNLK, MOVE USP
                        if (low == 0x34 || low > 0x37) return Kind::Illegal;
                        return Kind::Built;  // RESET NOP STOP RTE RTS TRAPV RTR
                    }
                    return Kind::Illegal;
                default: return Kind::Illegal;
            }
        case 0x5:
            if (size == 3) return mode == 1 ? Kind::Built : yes(data_alterable(ea), Kind::Built);
            return yes(alterable(ea) && !(size == 0 && mode == 1), Kind::NotYetBuilt);
        case 0x6: return (op & 0xFF) == 0xFF ? Kind::Illegal : Kind::Built;
        case 0x7: return (op & 0x100) ? Kind::Illegal : Kind::Built;
        case 0x8:
        case 0xC:
            if (opmode == 3 || opmode == 7) return yes(data(ea), Kind::NotYetBuilt);  // MUL, DIV
            if (opmode == 4 && mode <= 1) return Kind::NotYetBuilt;                   // ABCD, SBCD
            if ((op >> 12) == 0xC && opmode == 5 && mode <= 1) return Kind::Built;    // EXG
            if ((op >> 12) == 0xC && opmode == 6 && mode == 1) return Kind::Built;    // EXG
            if (opmode < 3) return yes(data(ea), Kind::NotYetBuilt);
            return yes(memory_alterable(ea), Kind::NotYetBuilt);
        case 0x9:
        case 0xD:
            if (opmode == 3 || opmode == 7) return yes(valid(ea), Kind::NotYetBuilt);
            if (opmode < 3) return yes(valid(ea) && !(opmode == 0 && mode == 1), Kind::NotYetBuilt);
            if (mode <= 1) return Kind::NotYetBuilt;  // ADDX, SUBX
            return yes(memory_alterable(ea), Kind::NotYetBuilt);
        case 0xA: return Kind::LineA;
        case 0xB:
            if (opmode == 3 || opmode == 7) return yes(valid(ea), Kind::NotYetBuilt);
            if (opmode < 3) return yes(valid(ea) && !(opmode == 0 && mode == 1), Kind::NotYetBuilt);
            if (mode == 1) return Kind::NotYetBuilt;  // CMPM
            return yes(data_alterable(ea), Kind::NotYetBuilt);
        case 0xE:
            if (size == 3) return yes(!(op & 0x800) && memory_alterable(ea), Kind::NotYetBuilt);
            return Kind::NotYetBuilt;
        default: return Kind::LineF;
    }
}

class M68kTable : public testing::Test {
protected:
    void SetUp() override { m68k_test::ensure_tables(); }
};

TEST_F(M68kTable, LegalityMapMatchesTheCoverageOfTheWholeInstructionSet) {
    int counts[5] = {};
    for (unsigned op = 0; op < 65536; ++op) ++counts[static_cast<int>(classify(op))];
    EXPECT_EQ(counts[static_cast<int>(Kind::LineA)], 4096);
    EXPECT_EQ(counts[static_cast<int>(Kind::LineF)], 4096);
    EXPECT_EQ(counts[static_cast<int>(Kind::Illegal)], 11545);
    EXPECT_EQ(counts[static_cast<int>(Kind::Built)] + counts[static_cast<int>(Kind::NotYetBuilt)], 45799);
}

TEST_F(M68kTable, EverySlotHoldsTheHandlerKindTheEncodingCalls) {
    int bad = 0;
    for (unsigned op = 0; op < 65536; ++op) {
        const M68kHandler h = m68k_handler_table[op];
        ASSERT_NE(h, nullptr) << std::hex << op;
        bool ok = true;
        switch (classify(op)) {
            case Kind::LineA: ok = h == m68k_op_line_a; break;
            case Kind::LineF: ok = h == m68k_op_line_f; break;
            case Kind::Illegal: ok = h == m68k_op_illegal; break;
            case Kind::Built: ok = h != m68k_op_illegal && h != m68k_op_line_a && h != m68k_op_line_f; break;
            case Kind::NotYetBuilt: ok = h != m68k_op_line_a && h != m68k_op_line_f; break;
        }
        if (!ok && ++bad <= 10) ADD_FAILURE() << "opcode " << std::hex << op;
    }
    EXPECT_EQ(bad, 0);
}

TEST_F(M68kTable, BuiltFamiliesUseTheirCountOfDistinctHandlers) {
    std::set<M68kHandler> handlers = {m68k_op_illegal, m68k_op_line_a, m68k_op_line_f};
    for (unsigned op = 0; op < 65536; ++op)
        if (classify(op) == Kind::Built) handlers.insert(m68k_handler_table[op]);
    // 3 exception handlers, 208 branch/DBcc/Scc, 37 jumps, returns, traps and
    // system control, 32 SR/CCR/USP moves, 376 MOVE/MOVEA/MOVEM/MOVEP/MOVEQ,
    // 82 LEA/PEA/EXG/EXT/SWAP/CLR/TST/TAS.
    EXPECT_EQ(handlers.size(), 738u);
}

TEST_F(M68kTable, NoSlotHasANetCostOfZeroOrLess) {
    // Exception slots cost their exception cycles, RESET its 132; everything
    // else its cycle byte. None may be free, or a slice could never end.
    for (unsigned op = 0; op < 65536; ++op) {
        const M68kHandler h = m68k_handler_table[op];
        int cost = m68k_state.cycle_table[op];
        if (h == m68k_op_illegal) cost = m68k_state.exception_cycle_table[4];
        else if (h == m68k_op_line_a) cost = m68k_state.exception_cycle_table[10];
        else if (h == m68k_op_line_f) cost = m68k_state.exception_cycle_table[11];
        else if (op == 0x4E70) cost += static_cast<int>(m68k_state.reset_cycles);
        ASSERT_GT(cost, 0) << "opcode " << std::hex << op;
    }
}

TEST_F(M68kTable, SpecificSlots) {
    EXPECT_EQ(m68k_cycle_table_68000[0x4E71], 4);        // NOP
    EXPECT_EQ(m68k_handler_table[0x4AFC], m68k_op_illegal);  // ILLEGAL
    EXPECT_EQ(m68k_handler_table[0xA123], m68k_op_line_a);
    EXPECT_EQ(m68k_handler_table[0xF123], m68k_op_line_f);
    for (unsigned cc = 0; cc < 16; ++cc) {
        const unsigned base = 0x6000 | (cc << 8);
        EXPECT_EQ(m68k_handler_table[base | 0xFF], m68k_op_illegal);
        EXPECT_NE(m68k_handler_table[base], m68k_handler_table[base | 0x01]) << "16-bit form apart";
        EXPECT_EQ(m68k_handler_table[base | 0x01], m68k_handler_table[base | 0xFE]);
    }
    EXPECT_EQ(m68k_cycle_table_68000[0x4E70], 0);  // RESET charges its own cycles
    // Shared load-address handlers, each opcode with its own cycles.
    EXPECT_EQ(m68k_handler_table[0x2049], m68k_handler_table[0x41D1]);  // MOVEA.L A1,A0 / LEA (A1),A0
    EXPECT_EQ(m68k_handler_table[0x307C], m68k_handler_table[0x41F8]);  // MOVEA.W #,A0 / LEA (xxx).W,A0
    EXPECT_EQ(m68k_handler_table[0x207C], m68k_handler_table[0x41F9]);  // MOVEA.L #,A0 / LEA (xxx).L,A0
    EXPECT_EQ(m68k_cycle_table_68000[0x2049], 4);
    EXPECT_EQ(m68k_cycle_table_68000[0x307C], 8);
    EXPECT_EQ(m68k_cycle_table_68000[0x207C], 12);
    // Byte forms on A7 have handlers of their own; word forms share.
    EXPECT_NE(m68k_handler_table[0x101F], m68k_handler_table[0x101E]);  // MOVE.B (A7)+,D0
    EXPECT_EQ(m68k_handler_table[0x301F], m68k_handler_table[0x301E]);  // MOVE.W (A7)+,D0
    EXPECT_NE(m68k_handler_table[0x1EDF], m68k_handler_table[0x1CDF]);  // MOVE.B (A7)+,(A7)+
}

TEST_F(M68kTable, RowsStandInGroupOrderAndEndWithTheTerminator) {
    const OpcodeDescriptor* t = m68k_opcode_descriptors;
    int last_group = 0;
    int n = 0;
    for (; t[n].handler != nullptr; ++n) {
        const int g = m68k_group_of_mask(t[n].mask);
        EXPECT_GE(g, last_group) << "row " << n;
        last_group = g;
        EXPECT_EQ(t[n].match & ~t[n].mask, 0) << "row " << n;
    }
    EXPECT_EQ(t[n].mask, 0);
    EXPECT_EQ(n, m68k_opcode_descriptor_count);
    // The first group: line A, line F and the two line-F overrides, then MOVEQ.
    ASSERT_GE(n, 5);
    EXPECT_EQ(t[0].mask, 0xF000);
    EXPECT_EQ(t[0].match, 0xA000);
    EXPECT_EQ(t[1].match, 0xF000);
}

void nop() {}
void other() {}

using M68kTableDeath = M68kTable;

TEST_F(M68kTableDeath, MisplacedRowsStopTheBuild) {
    // A one-opcode row before a register-pair row: groups out of order.
    const OpcodeDescriptor out_of_order[] = {
        {nop, 0xFFFF, 0x4E71, 4}, {other, 0xF1F8, 0xC140, 6}, {nullptr, 0, 0, 0}};
    EXPECT_DEATH(m68k_expand_descriptors(out_of_order, 2), "group order");
    // A line-F override placed before line F itself wins no slot.
    const OpcodeDescriptor overridden[] = {
        {other, 0xF1C0, 0xF000, 0}, {m68k_op_line_f, 0xF000, 0xF000, 4}, {nullptr, 0, 0, 0}};
    EXPECT_DEATH(m68k_expand_descriptors(overridden, 2), "overridden");
}

TEST_F(M68kTableDeath, RowsWithBitsOutsideTheirMaskAreRefused) {
    M68kRowSink* sink = new M68kRowSink;
    EXPECT_DEATH(sink->add(nop, 0xFFF8, 0x4E71, 4), "outside its mask");
    EXPECT_DEATH(sink->add(nop, 0xFFFF, 0x4E71, 300), "cycles");
    EXPECT_DEATH(sink->add(nullptr, 0xFFFF, 0x4E71, 4), "handler");
    delete sink;
}

}  // namespace
