// The opcode table against an independent map of the 68000's encodings, and
// the cycle bytes of forms whose time the instruction families fix.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "Emulator/tavril/m68k/m68k.h"
#include "tests/Emulator/tavril/m68k/m68k_legality_map.h"
#include "tests/Emulator/tavril/m68k/m68k_test_memory.h"

namespace {

using m68k_legality::Kind;

// Sorts an opcode by the address of its handler. Whatever is not one of the three exception
// handlers counts as an instruction, so a null entry would too; SlotAndHandlerCounts checks for
// null separately.
Kind table_kind(uint32_t op) {
    const M68kHandler h = m68k_handler_table[op];
    if (h == &m68k_op_line_a) return Kind::LineA;
    if (h == &m68k_op_line_f) return Kind::LineF;
    if (h == &m68k_op_illegal) return Kind::Illegal;
    return Kind::Instruction;
}

const char* name(Kind k) {
    switch (k) {
        case Kind::Instruction: return "instruction";
        case Kind::LineA: return "line A";
        case Kind::LineF: return "line F";
        case Kind::Illegal: return "illegal";
    }
    // Reached only by a value outside the four kinds, for which the switch has no return.
    return "?";
}

// Compares all 65536 opcodes and reports once at the end, so one run shows the extent of a
// disagreement and not just its first slot.
TEST(M68kOpcodeTable, EverySlotAgreesWithTheLegalityMap) {
    // The handler table is read directly below, without running the CPU, so it must be filled
    // first.
    m68k_test::ensure_tables();
    int mismatches = 0;
    std::string first;
    for (uint32_t op = 0; op < 65536; ++op) {
        const Kind want = m68k_legality::classify(static_cast<uint16_t>(op));
        const Kind got = table_kind(op);
        if (want != got) {
            // Counting goes on past 20, but only the first 20 mismatches are spelled out, which
            // keeps the message readable.
            if (++mismatches <= 20) {
                // The longest possible line, with "instruction" on both sides, takes 44 characters
                // with its terminator.
                char line[96];
                std::snprintf(line, sizeof line, "\n  %04X: table %s, map %s", op, name(got), name(want));
                first += line;
            }
        }
    }
    EXPECT_EQ(mismatches, 0) << first;
}

// Pins the totals, so a change that moves opcodes between kinds is noticed even if the table and
// the map change together. Adding or merging handlers also needs the last figure updated.
TEST(M68kOpcodeTable, SlotAndHandlerCounts) {
    m68k_test::ensure_tables();
    int line_a = 0, line_f = 0, illegal = 0, instruction = 0;
    int map_instruction = 0;
    std::set<M68kHandler> handlers;
    for (uint32_t op = 0; op < 65536; ++op) {
        ASSERT_NE(m68k_handler_table[op], nullptr) << op;
        // The set keeps one entry per distinct handler, however many opcodes share it.
        handlers.insert(m68k_handler_table[op]);
        switch (table_kind(op)) {
            case Kind::LineA: ++line_a; break;
            case Kind::LineF: ++line_f; break;
            case Kind::Illegal: ++illegal; break;
            case Kind::Instruction: ++instruction; break;
        }
        // Counted from the map alone, so this figure does not depend on the table.
        if (m68k_legality::classify(static_cast<uint16_t>(op)) == Kind::Instruction) ++map_instruction;
    }
    // Lines A and F are the opcodes whose top four bits are 1010 or 1111, which leaves 12 free
    // bits and 4096 slots each.
    EXPECT_EQ(line_a, 4096);
    EXPECT_EQ(line_f, 4096);
    EXPECT_EQ(illegal, 11545);
    // The four kinds fill the table exactly: 4096 + 4096 + 11545 + 45799 = 65536.
    EXPECT_EQ(instruction, 45799);
    EXPECT_EQ(map_instruction, 45799);
    // The three exception handlers are included in this number.
    EXPECT_EQ(handlers.size(), 1680u);
}

// The form is only a label for the failure message; the opcode alone selects the table entry.
struct CycleCase {
    const char* form;
    uint16_t opcode;
    int cycles;
};

// Cycle bytes of the arithmetic, logical, shift and bit families, among them
// every form whose time differs from the published one.
const CycleCase kCycleCases[] = {
    {"ADD.L D1,D0", 0xD081, 6},
    {"ADD.L #imm,D0", 0xD0BC, 16},
    {"ADD.B #imm,D0", 0xD03C, 10},
    {"SUB.W #imm,D0", 0x907C, 10},
    {"ADDA.W #imm,A0", 0xD0FC, 14},
    {"SUBA.L A1,A0", 0x91C9, 6},
    {"ADDA.L (A1),A0", 0xD1D1, 14},
    {"ADDI.L #imm,(d8,A0,Xn)", 0x06B0, 34},
    {"ADDI.B #imm,D3", 0x0603, 8},
    {"SUBQ.W #1,A0", 0x5348, 8},
    {"ADDQ.L #8,D0", 0x5080, 8},
    {"ADDX.L -(A1),-(A0)", 0xD189, 30},
    {"SUBX.B -(A7),-(A7)", 0x9F0F, 18},
    {"CMPM.L (A0)+,(A1)+", 0xB388, 20},
    {"CMPM.B (A7)+,(A7)+", 0xBF0F, 12},
    {"CMPI.L #imm,D0", 0x0C80, 14},
    {"CMPA.W (A0),A1", 0xB2D0, 10},
    {"NEG.L (xxx).L", 0x44B9, 28},
    {"NOT.B D0", 0x4600, 4},
    {"ABCD -(A7),-(A0)", 0xC10F, 18},
    {"SBCD D1,D0", 0x8101, 6},
    {"NBCD (A7)+", 0x481F, 12},
    {"MULU D1,D0", 0xC0C1, 54},
    {"MULS #imm,D0", 0xC1FC, 58},
    {"DIVU (d16,A0),D1", 0x82E8, 148},
    {"DIVS (xxx).L,D2", 0x85F9, 170},
    {"AND.B #imm,D0", 0xC03C, 10},
    {"AND.L D1,D0", 0xC081, 6},
    {"OR.L (A0),D0", 0x8090, 14},
    {"EOR.L D1,D0", 0xB380, 8},
    {"ANDI.L #imm,D0", 0x0280, 14},
    {"ORI.L #imm,D0", 0x0080, 16},
    {"EORI.W #imm,(xxx).L", 0x0A79, 24},
    {"ANDI to CCR", 0x023C, 20},
    {"EORI to SR", 0x0A7C, 20},
    {"ASR.B #1,D0", 0xE200, 8},
    {"ASR.B #8,D0", 0xE000, 22},
    {"ASR.B #8,D1", 0xE001, 22},
    {"ASR.L #1,D0", 0xE280, 10},
    {"ASR.L #8,D0", 0xE080, 24},
    {"LSL.W #8,D0", 0xE148, 22},
    {"LSL.W #1,D0", 0xE348, 8},
    {"ROXR.B D1,D0 (before the count charge)", 0xE230, 6},
    {"ROL.L D1,D0 (before the count charge)", 0xE3B8, 8},
    {"ASL.W (A0)", 0xE1D0, 12},
    {"ROXR.W (xxx).L", 0xE4F9, 20},
    {"BTST D1,D0", 0x0300, 6},
    {"BTST D1,#imm", 0x033C, 8},
    {"BTST #n,(d8,PC,Xn)", 0x083B, 18},
    {"BCLR D1,D0", 0x0380, 10},
    {"BCHG #n,D0", 0x0840, 12},
    {"BCLR #n,D0", 0x0880, 14},
    {"BSET D0,(A7)+", 0x01DF, 12},
    {"BSET #n,(xxx).L", 0x08F9, 24},
};

// Reads the table without executing anything, so costs added at run time are absent. An immediate
// shift count is part of the opcode and is included: ASR.B #1 is 6 + 2 = 8 and ASR.B #8 is 6 + 16
// = 22, while ROXR.B by D1 shows just the base of 6.
TEST(M68kOpcodeTable, FamilyCycleBytes) {
    m68k_test::ensure_tables();
    for (const CycleCase& c : kCycleCases)
        EXPECT_EQ(m68k_cycle_table_68000[c.opcode], c.cycles) << c.form;
}

}  // namespace
