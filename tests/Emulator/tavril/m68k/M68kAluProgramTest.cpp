// Runs an assembled 68000 program that exercises the arithmetic, BCD,
// multiply/divide, logical, shift and bit families (programs/alu_families.s)
// and checks every value and status register it stores, and its cycle total.
//
// The expected values follow the instruction rules worked by hand; the cycle
// total is the sum of each executed instruction's time from the timing rules
// (787 instructions, the zero divide's exception included).
#include <gtest/gtest.h>

#include "Emulator/tavril/m68k/m68k.h"
#include "tests/Emulator/tavril/m68k/m68k_test_memory.h"

namespace {

using namespace m68k_test;

// Results are packed from here at 6 bytes each, a long and then a word, so entry 0 sits at 0x3000
// and entry 1 at 0x3006. The program and this constant have to agree on the address.
constexpr uint32_t kResults = 0x3000;
// The run ends as soon as the pc equals this address. The instruction stored there is neither
// executed nor counted.
constexpr uint32_t kDone = 0x1F00;
// Compared with the sum of what the single-instruction slices return, so a timing change in one
// instruction shows up here even when its result stays right.
constexpr int64_t kCycles = 13206;
// Also sets the limit for a runaway program: the loop gives up after ten times this count, 7870
// instructions.
constexpr int kInstructions = 787;

// Each result is a long and the status register after it (the SR word is
// taken before the store, so it shows the flags of the instruction before).
struct Entry {
    const char* what;
    uint32_t value;
    // The low five bits are X, N, Z, V and C from bit 4 down. For example 0x2714 is supervisor
    // mode (0x2000), interrupt mask 7 (0x0700), X (0x10) and Z (0x04).
    uint16_t sr;
};

// The order is part of the data: entry i is compared with the i-th stored result, so a row can be
// added or moved only together with the program. A divide leaves the remainder in the high word:
// 70000 / 3 is 23333 (0x5B25) remainder 1, hence 0x00015B25. 70000 / 1 does not fit 16 bits, so
// the register keeps 0x00011170 and V is set. ROL by 33 equals ROL by 1, while ROXL by 33 restores
// the operand because X makes the ring 33 bits long. The last row counts the bytes before it, 127
// * 6 = 0x2FA.
const Entry kExpected[] = {
    {"BCD 12345678 + 87654322, four bytes", 0x00000000, 0x2714},
    {"BCD 00001000 - 00000001, four bytes", 0x00000999, 0x2700},
    {"ABCD 45 + 38 + X", 0x12340084, 0x270A},
    {"SBCD 00 - 01", 0x00000099, 0x2719},
    {"NBCD 20", 0x00000080, 0x271B},
    {"NBCD (A0)+ steps A0 by 1", 0x000008EF, 0x2710},
    {"NBCD of 01 in memory", 0x00000899, 0x2718},
    {"DIVU 70000 / 1", 0x00011170, 0x2712},
    {"DIVU 70000 / 2", 0x000088B8, 0x2718},
    {"DIVU 70000 / 3", 0x00015B25, 0x2710},
    {"DIVU 70000 / 4", 0x0000445C, 0x2710},
    {"DIVU 70000 / 5", 0x000036B0, 0x2710},
    {"DIVU 70000 / 6", 0x00042D92, 0x2710},
    {"DIVU 70000 / 7", 0x00002710, 0x2710},
    {"DIVU 70000 / 8", 0x0000222E, 0x2710},
    {"DIVS -70000 / -1", 0xFFFEEE90, 0x271A},
    {"DIVS -70000 / 3", 0xFFFFA4DB, 0x2718},
    {"DIVS -70000 / -7", 0x00002710, 0x2710},
    {"DIVS -70000 / 2", 0xFFFEEE90, 0x271A},
    {"DIVS -70000 / 32767", 0xEE8EFFFE, 0x2718},
    {"DIVS -70000 / -32768", 0xEE900002, 0x2710},
    {"DIVS 0x80000000 / -1 overflows", 0x80000000, 0x271A},
    {"DIVU by zero traps, D1 kept", 0x000004D2, 0x2714},
    {"DIVS -7 / 2", 0xFFFFFFFD, 0x2718},
    {"DIVS 7 / -2", 0x0001FFFD, 0x2718},
    {"MULU FFFF x FFFF", 0xFFFE0001, 0x2718},
    {"MULS FFFF x FFFF", 0x00000001, 0x2710},
    {"MULS -300 x 250", 0xFFFEDB08, 0x2718},
    {"ASL.L by 0", 0xC0000003, 0x2718},
    {"ASR.L by 0", 0x80000003, 0x2708},
    {"LSL.L by 0", 0x80000003, 0x2718},
    {"LSR.L by 0", 0x80000003, 0x2708},
    {"ROL.L by 0", 0x80000003, 0x2718},
    {"ROR.L by 0", 0x80000003, 0x2708},
    {"ROXL.L by 0", 0x80000003, 0x2719},
    {"ROXR.L by 0", 0x80000003, 0x2708},
    {"ASL.L by 1", 0x80000006, 0x2719},
    {"ASR.L by 1", 0xC0000001, 0x2719},
    {"LSL.L by 1", 0x00000006, 0x2711},
    {"LSR.L by 1", 0x40000001, 0x2711},
    {"ROL.L by 1", 0x00000007, 0x2711},
    {"ROR.L by 1", 0xC0000001, 0x2709},
    {"ROXL.L by 1", 0x00000007, 0x2711},
    {"ROXR.L by 1", 0x40000001, 0x2711},
    {"ASL.L by 31", 0x80000000, 0x271B},
    {"ASR.L by 31", 0xFFFFFFFF, 0x2708},
    {"LSL.L by 31", 0x80000000, 0x2719},
    {"LSR.L by 31", 0x00000001, 0x2700},
    {"ROL.L by 31", 0xC0000001, 0x2719},
    {"ROR.L by 31", 0x00000007, 0x2700},
    {"ROXL.L by 31", 0xE0000000, 0x2719},
    {"ROXR.L by 31", 0x0000000D, 0x2700},
    {"ASL.L by 32", 0x00000000, 0x2717},
    {"ASR.L by 32", 0xFFFFFFFF, 0x2719},
    {"LSL.L by 32", 0x00000000, 0x2715},
    {"LSR.L by 32", 0x00000000, 0x2715},
    {"ROL.L by 32", 0x80000003, 0x2719},
    {"ROR.L by 32", 0x80000003, 0x2709},
    {"ROXL.L by 32", 0xC0000001, 0x2719},
    {"ROXR.L by 32", 0x00000006, 0x2711},
    {"ASL.L by 33", 0x00000000, 0x2706},
    {"ASR.L by 33", 0xFFFFFFFF, 0x2719},
    {"LSL.L by 33", 0x00000000, 0x2704},
    {"LSR.L by 33", 0x00000000, 0x2704},
    {"ROL.L by 33", 0x00000007, 0x2711},
    {"ROR.L by 33", 0xC0000001, 0x2709},
    {"ROXL.L by 33", 0x80000003, 0x2719},
    {"ROXR.L by 33", 0x80000003, 0x2708},
    {"ASL.L by 63", 0x00000000, 0x2706},
    {"ASR.L by 63", 0xFFFFFFFF, 0x2719},
    {"LSL.L by 63", 0x00000000, 0x2704},
    {"LSR.L by 63", 0x00000000, 0x2704},
    {"ROL.L by 63", 0xC0000001, 0x2719},
    {"ROR.L by 63", 0x00000007, 0x2700},
    {"ROXL.L by 63", 0xF0000000, 0x2708},
    {"ROXR.L by 63", 0x0000001A, 0x2700},
    {"LSL.W #8", 0x12347800, 0x2700},
    {"ASR.B #3", 0x12347800, 0x2704},
    {"ROR.L #4", 0x01234780, 0x2700},
    {"ASL.W #1 changes sign", 0x01238000, 0x270A},
    {"ASL.B #8 of FF", 0xFFFFFF00, 0x2717},
    {"ROXR.B by 9", 0x0000FF81, 0x2719},
    {"ROXL.W chain: high word", 0x00000002, 0x2711},
    {"ROXL.W chain: middle word", 0x00000005, 0x2710},
    {"ROXL.W chain: low word", 0x00000007, 0x2710},
    {"ROXR.W chain: high word", 0x00008001, 0x2719},
    {"ROXR.W chain: middle word", 0x00000002, 0x2710},
    {"ROXR.W chain: low word", 0x00008003, 0x2710},
    {"ASL.W (A0)+ steps by 2", 0x000008F0, 0x2710},
    {"ROXR.W (A0) then ASL.W (A0)+", 0x00000000, 0x2714},
    {"LSR.W -(A0), ROR.W (A0), ROL.W 2(A0)", 0x00000003, 0x2700},
    {"ADD.L + ADDX.L: high long", 0x00000004, 0x2700},
    {"ADD.L + ADDX.L: low long", 0x00000000, 0x2700},
    {"NEG.L + NEGX.L: high long", 0xFFFFFFFC, 0x2719},
    {"NEG.L + NEGX.L: low long", 0x00000000, 0x2710},
    {"ADDQ.B #1 to FF", 0xFFFFFF00, 0x2715},
    {"ADD.W 8000 + 8000", 0xFFFF0000, 0x2717},
    {"SUBQ.B #1 from 0", 0x000000FF, 0x2719},
    {"SUBQ.L #1 from 80000000", 0x7FFFFFFF, 0x2702},
    {"SUBQ.W #1,A0 from 0", 0xFFFFFFFF, 0x2708},
    {"ADDA.W FFFF", 0x00000FFF, 0x2700},
    {"CMPA.W #8000 with FFFF8000", 0xFFFF8000, 0x2704},
    {"ADDI.L, SUBI.W, CMPI.B in memory", 0x11223300, 0x2700},
    {"CMPM.B steps both registers", 0x000008F0, 0x2700},
    {"SUB.L #11 from 10", 0xFFFFFFFF, 0x2719},
    {"NEG.B 80", 0xFFFFFF80, 0x271B},
    {"NEGX.B 0 with X", 0x000000FF, 0x2719},
    {"NOT.W", 0x0000FF00, 0x2718},
    {"ADD.L #1 to 7FFFFFFF", 0x80000000, 0x270A},
    {"SUBX.L -(A0),-(A1) with X", 0x0000000F, 0x2700},
    {"CMP.W #10", 0x0000000F, 0x2709},
    {"AND.B #0F", 0xF0F0F000, 0x2704},
    {"OR.W #0F0F", 0xF0F0FF0F, 0x2708},
    {"EOR.L D0,D0", 0x00000000, 0x2704},
    {"ANDI, ORI, EORI, AND, OR, EOR in memory", 0x9334A987, 0x2708},
    {"ORI to CCR", 0x9334A987, 0x2710},
    {"ANDI to CCR", 0x9334A987, 0x2710},
    {"EORI to CCR", 0x9334A987, 0x270F},
    {"ORI, ANDI, EORI to SR", 0x9334A987, 0x2300},
    {"BSET D1,D0 by 33", 0x00000002, 0x2004},
    {"BCHG #31", 0x80000002, 0x2004},
    {"BCLR #31", 0x00000002, 0x2000},
    {"BTST D1,D0", 0x00000002, 0x2000},
    {"SEQ after BTST in memory", 0x00000000, 0x2000},
    {"BSET, BCHG on memory bytes", 0x84020000, 0x2008},
    {"BTST D2,#imm", 0x84020000, 0x2000},
    {"zero divides taken", 0x00000001, 0x2000},
    {"bytes of results", 0x000002FA, 0x2000},
};

// The program has to be in memory before m68k_reset, because reset loads the stack pointer from
// address 0 and the pc from address 4. Clearing memory first keeps data of an earlier test out of
// the run.
TEST(M68kProgram, AluFamiliesReachTheirKnownStateAndCycleTotal) {
    clear_memory();
    load_file(0, M68K_ALU_PROGRAM);
    m68k_reset();
    int64_t cycles = 0;
    int instructions = 0;
    // One instruction per slice: each call returns exactly that instruction's
    // cycles (none of them ends a slice early).
    while (m68k_state.pc != kDone && instructions < 10 * kInstructions) {
        // A budget of 1 is used up by the first instruction, and a started instruction is charged
        // in full, so the sum does not depend on how the run is cut into slices.
        cycles += m68k_execute(1);
        ++instructions;
    }
    // This stops the test when the loop ended through its instruction limit. The counts and stored
    // results of such a run would only add misleading failures.
    ASSERT_EQ(m68k_state.pc, kDone) << "the program did not reach its end";
    EXPECT_EQ(instructions, kInstructions);
    EXPECT_EQ(cycles, kCycles);

    const uint32_t count = sizeof kExpected / sizeof kExpected[0];
    // regs[13] is A5, which the program leaves just past its last result. With 128 entries it must
    // be 0x3000 + 6 * 128 = 0x3300. A different count stops the test here, before rows are
    // compared with results that belong to other rows.
    ASSERT_EQ(m68k_state.regs[13], kResults + 6 * count) << "number of results";
    for (uint32_t i = 0; i < count; ++i) {
        // Entry 2, for example, has its value at 0x300C and its status word four bytes later at
        // 0x3010.
        const uint32_t a = kResults + 6 * i;
        EXPECT_EQ(peek_long(a), kExpected[i].value) << i << ": " << kExpected[i].what;
        EXPECT_EQ(peek_word(a + 4), kExpected[i].sr) << i << ": " << kExpected[i].what << " (SR)";
    }
}

}  // namespace
