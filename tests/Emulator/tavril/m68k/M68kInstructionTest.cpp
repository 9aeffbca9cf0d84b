// Program flow, system control and data movement: one instruction per case,
// with its cycles and the state it leaves.
#include <ostream>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Emulator/tavril/m68k/m68k.h"
#include "tests/Emulator/tavril/m68k/m68k_test_memory.h"

namespace {

using namespace m68k_test;

// Code sits at 0x1000, clear of the 68000's vector table in the first 0x400 bytes, so vectors
// poked by a setup cannot overwrite the instruction under test.
constexpr uint32_t kCode = 0x1000;
// The stack grows down from here: the first long pushed lands at 0x7FFC, and data to be popped is
// poked at 0x8000 and up.
constexpr uint32_t kStack = 0x8000;

// One global CPU state serves every case, so SetUp has to rebuild registers and memory before each
// run.
Cpu68kState& s = m68k_state;
uint32_t& D(int n) { return s.regs[n]; }
// Address registers follow the eight data registers in the same array, so A(7), the active stack
// pointer, is regs[15].
uint32_t& A(int n) { return s.regs[8 + n]; }
// Z is kept inverted: it is set when flag_nz holds 0, and any other value means Z clear.
bool flag_z() { return s.flag_nz == 0; }
bool flag_n() { return (s.flag_n & 0x80) != 0; }
bool flag_v() { return (s.flag_v & 0x80) != 0; }
// C and X live in bit 8, where the carry out of a byte lands, while N and V use bit 7. Presets
// must hit these bits: 0x100 for C or X, 0x80 for N or V.
bool flag_c() { return (s.flag_c & 0x100) != 0; }
bool flag_x() { return (s.flag_x & 0x100) != 0; }

// One row of a table: machine words, optional preparation, expected cycles and optional checks. A
// null setup or check is skipped by the test body.
struct Case {
    const char* name;
    std::vector<uint16_t> code;
    std::function<void()> setup;
    int32_t cycles;
    std::function<void()> check;
};

// CTest lists a case by its name, not by its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class M68kInstruction : public testing::TestWithParam<Case> {
protected:
    // Starts in supervisor mode with interrupt mask 7 (SR 0x2700). The two stack pointers differ,
    // 0x8000 against 0x6000, so a case that changes mode can tell from A7 which stack is active.
    void SetUp() override {
        clear_memory();
        Registers r;
        r.ssp = kStack;
        r.usp = 0x6000;
        r.pc = kCode;
        r.sr = 0x2700;
        set_registers(r);
        poke_long(4 * 4, 0xDEAD00);  // illegal instruction: should not be reached
    }
};

// A budget of 0 still runs one instruction, and the return value is what it cost. Setup comes
// after the code is loaded and before the log is cleared, so the log holds only accesses made by
// the instruction, with the opcode fetch as entry 0.
TEST_P(M68kInstruction, Runs) {
    const Case& c = GetParam();
    load_words(kCode, c.code);
    if (c.setup) c.setup();
    clear_log();
    enable_log(true);
    const int32_t used = m68k_execute(0);
    enable_log(false);
    EXPECT_EQ(used, c.cycles);
    if (c.check) c.check();
}

// GoogleTest accepts only unique names made of letters, digits and underscores here, so a row's
// name must keep to that.
std::string case_name(const testing::TestParamInfo<Case>& i) { return i.param.name; }

// Writes only the Z encoding; N has its own field and stays as it was.
void set_z(bool z) { s.flag_nz = z ? 0 : 1; }

// --- Program flow and system control -------------------------------------------

const Case kFlow[] = {
    {"BeqByteNotTaken", {0x6710}, [] { set_z(false); }, 6, [] { EXPECT_EQ(s.pc, kCode + 2); }},
    {"BeqByteTaken", {0x6710}, [] { set_z(true); }, 8, [] { EXPECT_EQ(s.pc, kCode + 2 + 0x10); }},
    {"BneWordNotTakenSkipsTheWordUnread", {0x6600, 0x0100}, [] { set_z(true); }, 12,
     [] {
         // A zero low byte in the opcode means that the displacement is in the next word. It must
         // be stepped over even when the branch fails, so the PC moves by 4.
         EXPECT_EQ(s.pc, kCode + 4);
         EXPECT_EQ(log().size(), 1u);  // only the opcode fetch
     }},
    {"BneWordTaken", {0x6600, 0xFF00}, [] { set_z(false); }, 10, [] { EXPECT_EQ(s.pc, kCode + 2 - 0x100); }},
    {"BraByteToItselfEndsTheSlice", {0x60FE}, nullptr, 10, [] { EXPECT_EQ(m68k_cycles_left, -10); }},
    {"BraWordToItselfEndsTheSlice", {0x6000, 0xFFFE}, nullptr, 10, [] { EXPECT_EQ(s.pc, kCode); }},
    {"BeqToItselfDoesNotEndTheSlice", {0x67FE}, [] { set_z(true); }, 8,
     [] {
         // Displacement 0xFE is -2, counted from 0x1002, which leads back to 0x1000.
         EXPECT_EQ(s.pc, kCode);
         EXPECT_EQ(m68k_cycles_left, -8);
     }},
    {"BsrByte", {0x6110}, nullptr, 18,
     [] {
         EXPECT_EQ(s.pc, kCode + 0x12);
         EXPECT_EQ(A(7), kStack - 4);
         // The byte form has no extension word, so the return address is 0x1002.
         EXPECT_EQ(peek_long(kStack - 4), kCode + 2);
     }},
    {"BsrWord", {0x6100, 0x0100}, nullptr, 18,
     [] {
         // The target counts from the displacement word, 0x1002 + 0x100 = 0x1102, but the return
         // address must lie past that word, at 0x1004.
         EXPECT_EQ(s.pc, kCode + 2 + 0x100);
         EXPECT_EQ(peek_long(kStack - 4), kCode + 4);
     }},
    {"DbfFallsThroughAt0", {0x51C8, 0xFFFE}, [] { D(0) = 0x10000; }, 14,
     [] {
         // Only the low word counts: 0x0000 wraps to 0xFFFF with no borrow from the upper half,
         // giving 0x1FFFF. A counter that reaches -1 ends the loop.
         EXPECT_EQ(D(0), 0x1FFFFu);
         EXPECT_EQ(s.pc, kCode + 4);
     }},
    {"DbfBranches", {0x51C8, 0xFFFE}, [] { D(0) = 0x10001; }, 14,
     [] {
         // The low word goes from 1 to 0, which is not yet -1, so the branch is taken although the
         // counter is now 0.
         EXPECT_EQ(D(0), 0x10000u);
         EXPECT_EQ(s.pc, kCode);
     }},
    {"DbneWithZSetBranchesIn10", {0x56C8, 0xFFFE}, [] { D(0) = 0x10001; set_z(true); }, 10,
     [] { EXPECT_EQ(s.pc, kCode); }},
    {"DbneExpiredCosts14", {0x56C8, 0xFFFE}, [] { D(0) = 0; set_z(true); }, 14,
     [] {
         // With Z set the NE condition is false, so the counter is decremented; it is the wrap to
         // 0xFFFF that ends the loop.
         EXPECT_EQ(D(0), 0xFFFFu);
         EXPECT_EQ(s.pc, kCode + 4);
     }},
    {"DbneConditionTrueCosts12", {0x56C8, 0xFFFE}, [] { D(0) = 5; set_z(false); }, 12,
     [] {
         // A true condition ends the loop before the decrement, so D0 keeps its 5.
         EXPECT_EQ(D(0), 5u);
         EXPECT_EQ(s.pc, kCode + 4);
     }},
    {"SeqTrue", {0x57C3}, [] { D(3) = 0x12345600; set_z(true); }, 6, [] { EXPECT_EQ(D(3), 0x123456FFu); }},
    {"SeqFalse", {0x57C3}, [] { D(3) = 0x123456AA; set_z(false); }, 4, [] { EXPECT_EQ(D(3), 0x12345600u); }},
    {"StOnDn", {0x50C3}, nullptr, 6, [] { EXPECT_EQ(D(3) & 0xFF, 0xFFu); }},
    {"SfOnDn", {0x51C3}, [] { D(3) = 0xFF; }, 4, [] { EXPECT_EQ(D(3), 0u); }},
    {"SnePredecrementA7WritesAtA7Minus2", {0x56E7}, [] { set_z(false); }, 14,
     [] {
         // Byte accesses through A7 step by 2 instead of 1, which keeps the stack pointer even.
         EXPECT_EQ(A(7), kStack - 2);
         EXPECT_EQ(peek_byte(kStack - 2), 0xFF);
         ASSERT_EQ(log().size(), 2u);  // no read before the write
         EXPECT_EQ(log()[1].kind, BusAccess::Write);
     }},
    {"JmpToItselfEndsTheSlice", {0x4ED0}, [] { A(0) = kCode; }, 8,
     [] {
         EXPECT_EQ(s.pc, kCode);
         EXPECT_EQ(m68k_cycles_left, -8);
     }},
    {"JmpPcRelative", {0x4EFA, 0x0010}, nullptr, 10, [] { EXPECT_EQ(s.pc, kCode + 2 + 0x10); }},
    {"JsrToItselfDoesNotEndTheSlice", {0x4E90}, [] { A(0) = kCode; }, 16,
     [] {
         EXPECT_EQ(m68k_cycles_left, -16);
         EXPECT_EQ(peek_long(kStack - 4), kCode + 2);
     }},
    {"JsrUsesAnBeforeThePush", {0x4EAF, 0x0004}, nullptr, 18,
     [] {
         // The target is formed from the old A7, 0x8000 + 4. Pushing first would give 0x8000
         // instead.
         EXPECT_EQ(s.pc, kStack + 4);
         EXPECT_EQ(A(7), kStack - 4);
     }},
    {"Rts", {0x4E75}, [] { poke_long(kStack, 0x2468); }, 16,
     [] {
         EXPECT_EQ(s.pc, 0x2468u);
         EXPECT_EQ(A(7), kStack + 4);
     }},
    {"RtrLoadsOnlyTheConditionCodes", {0x4E77},
     [] {
         // The upper byte 0xFF is there to be ignored: only 0x15 (X, Z and C) reaches SR, whose
         // system byte stays 0x27.
         poke_word(kStack, 0xFF15);
         poke_long(kStack + 2, 0x3000);
     },
     20,
     [] {
         EXPECT_EQ(m68k_get_sr(), 0x2715u);
         EXPECT_EQ(s.pc, 0x3000u);
         // Six bytes are popped: a word for the flags and a long for the PC.
         EXPECT_EQ(A(7), kStack + 6);
     }},
    {"RteToUserMode", {0x4E73},
     [] {
         // Bit 13 is clear in this SR image, so the return also leaves supervisor mode.
         poke_word(kStack, 0x0011);
         poke_long(kStack + 2, 0x3000);
     },
     20,
     [] {
         EXPECT_EQ(m68k_get_sr(), 0x0011u);
         EXPECT_EQ(s.pc, 0x3000u);
         EXPECT_EQ(A(7), 0x6000u);
         // Slot 4 keeps the supervisor stack pointer while user mode runs. It must be saved after
         // the six-byte frame is popped, hence 0x8006.
         EXPECT_EQ(s.stack_slots[4], kStack + 6);
     }},
    {"TrapvWithVClear", {0x4E76}, [] { s.flag_v = 0; }, 4, [] { EXPECT_EQ(s.pc, kCode + 2); }},
    {"ChkNegativeTrapsWithNSet", {0x4180}, [] { D(0) = 0xFFFF; D(0) = 0x0000FFFF; poke_long(6 * 4, 0x4000); }, 50,
     [] {
         // Opcode 0x4180 names D0 as both value and bound. The word 0xFFFF is -1, and a value
         // below zero traps whatever the bound is.
         EXPECT_TRUE(flag_n());
         EXPECT_EQ(s.pc, 0x4000u);
     }},
    {"ChkAboveBoundTrapsWithNClear", {0x41BC, 0x0004}, [] { D(0) = 5; s.flag_n = 0x80; poke_long(6 * 4, 0x4000); },
     54, [] {
         // Here 5 exceeds the bound of 4. N was preset, so finding it clear proves that the
         // instruction cleared it.
         EXPECT_FALSE(flag_n());
         // The PC is the upper part of the frame, at 0x7FFC, and points past the immediate word so
         // that RTE resumes with the next instruction.
         EXPECT_EQ(peek_long(kStack - 4), kCode + 4);
     }},
    {"ChkInBoundsOfZero", {0x41BC, 0x0004}, [] { D(0) = 0x12340000; s.flag_v = 0x80; s.flag_c = 0x100; s.flag_n = 0x80; },
     14, [] {
         // Only the low word is compared, so 0x12340000 counts as 0 despite its upper half. V and
         // C were preset to show that they are cleared.
         EXPECT_TRUE(flag_z());
         EXPECT_FALSE(flag_v());
         EXPECT_FALSE(flag_c());
         EXPECT_TRUE(flag_n());  // left as it was
         EXPECT_EQ(s.pc, kCode + 4);
     }},
    {"StopTakesAPendingInterruptAtOnce", {0x4E72, 0x2000},
     [] {
         // This is a pending level 1 interrupt. STOP loads SR with 0x2000, mask 0, which lets it
         // through; its autovector is number 25, at address 0x64.
         s.irq_pending = 0x100;
         poke_long(25 * 4, 0x5000);
     },
     4 + 44,
     [] {
         // The interrupt ends the stopped state within the same call, and the cost is the sum of
         // both parts, 4 + 44 = 48.
         EXPECT_EQ(s.stop_state, 0u);
         EXPECT_EQ(s.pc, 0x5000u);
         EXPECT_EQ(peek_long(kStack - 4), kCode + 4);
     }},
    {"StopWaits", {0x4E72, 0x2300}, nullptr, 4,
     [] {
         EXPECT_EQ(s.stop_state, 1u);
         EXPECT_EQ(s.pc, kCode + 4);
         EXPECT_EQ(m68k_get_sr(), 0x2300u);
     }},
    {"ResetCosts132AndTouchesNothing", {0x4E70}, nullptr, 132,
     [] {
         EXPECT_EQ(s.pc, kCode + 2);
         EXPECT_EQ(log().size(), 1u);
     }},
    {"Nop", {0x4E71}, nullptr, 4, [] { EXPECT_EQ(s.pc, kCode + 2); }},
    {"LinkA6", {0x4E56, 0xFFF8}, [] { A(7) = 0x1000 + 0x8000; A(6) = 0xAAAA; }, 16,
     [] {
         // The old A6 is pushed at 0x9000 - 4 = 0x8FFC, A6 takes that address, and the
         // displacement of -8 then moves A7 to 0x8FF4.
         EXPECT_EQ(peek_long(0x8FFC), 0xAAAAu);
         EXPECT_EQ(A(6), 0x8FFCu);
         EXPECT_EQ(A(7), 0x8FF4u);
     }},
    {"LinkA7StoresTheDecrementedA7", {0x4E57, 0xFFF8}, nullptr, 16,
     [] {
         // When A7 is the linked register, the value pushed is A7 after the decrement, 0x7FFC, and
         // not the 0x8000 it held before. The -8 then leaves 0x7FF4.
         EXPECT_EQ(peek_long(kStack - 4), kStack - 4);
         EXPECT_EQ(A(7), kStack - 12);
     }},
    {"UnlkA6", {0x4E5E},
     [] {
         // A7 is reloaded from A6 before the pop, so its own value, 0x7FF4, has no effect: the
         // long at 0x7FFC goes to A6 and A7 ends at 0x8000.
         A(6) = 0x7FFC;
         A(7) = 0x7FF4;
         poke_long(0x7FFC, 0xAAAA);
     },
     12,
     [] {
         EXPECT_EQ(A(6), 0xAAAAu);
         EXPECT_EQ(A(7), 0x8000u);
     }},
    {"UnlkA7", {0x4E5F}, [] { poke_long(kStack, 0x1234); }, 12, [] { EXPECT_EQ(A(7), 0x1234u); }},
    {"MoveToCcrKeepsTheSystemByte", {0x44FC, 0xFF0A}, nullptr, 16,
     [] { EXPECT_EQ(m68k_get_sr(), 0x270Au); }},
    {"MoveFromSrInUserModeChangesOnlyTheLowWord", {0x40C0},
     [] {
         // This drops to user mode with only Z set. Reading SR is not privileged on the 68000, so
         // no trap follows.
         m68k_set_sr(0x0004);
         D(0) = 0x12345678;
     },
     6, [] { EXPECT_EQ(D(0), 0x12340004u); }},
    {"MoveToSrSwitchesToTheUserStack", {0x46FC, 0x0000}, nullptr, 16,
     [] {
         // Clearing the S bit exchanges the stack pointers: A7 takes the user value and the
         // supervisor one is saved in slot 4.
         EXPECT_EQ(A(7), 0x6000u);
         EXPECT_EQ(s.stack_slots[4], kStack);
     }},
    {"MoveToSrIndexedUsesTheIndexedRead", {0x46F0, 0x1002}, [] {
         // Extension word 0x1002 selects D1 as a word index with displacement 2, so the operand is
         // at 0x2000 + 0x10 + 2 = 0x2012.
         A(0) = 0x2000;
         D(1) = 0x10;
         poke_word(0x2012, 0x2715);
     },
     22, [] { EXPECT_EQ(m68k_get_sr(), 0x2715u); }},
    {"MoveToSrInUserModeLeavesAnAlone", {0x46D8},
     [] {
         // Writing SR in user mode raises a privilege violation, vector 8, before the operand is
         // used, so the postincrement of A0 must not happen.
         m68k_set_sr(0x0000);
         A(0) = 0x2000;
         poke_long(8 * 4, 0x4000);
     },
     34,
     [] {
         EXPECT_EQ(A(0), 0x2000u);
         // The frame holds the address of the offending instruction itself, not of the next one,
         // and goes on the supervisor stack.
         EXPECT_EQ(peek_long(kStack - 4), kCode);
     }},
    {"MoveToUsp", {0x4E61}, [] { A(1) = 0x4444; }, 4, [] { EXPECT_EQ(s.stack_slots[0], 0x4444u); }},
    {"MoveUspToA7OverwritesTheSupervisorStack", {0x4E6F}, nullptr, 4, [] { EXPECT_EQ(A(7), 0x6000u); }},
};

INSTANTIATE_TEST_SUITE_P(Flow, M68kInstruction, testing::ValuesIn(kFlow), case_name);

// --- Data movement --------------------------------------------------------------

const Case kMove[] = {
    {"MoveByteImmediate", {0x103C, 0x0080}, [] { D(0) = 0x12345678; s.flag_x = 0x100; s.flag_v = s.flag_c = 0xFFF; },
     8, [] {
         // Only the low byte is replaced. Its bit 7 sets N, V and C are cleared from their
         // presets, and X keeps its value because MOVE does not touch it.
         EXPECT_EQ(D(0), 0x12345680u);
         EXPECT_TRUE(flag_n());
         EXPECT_FALSE(flag_z());
         EXPECT_FALSE(flag_v());
         EXPECT_FALSE(flag_c());
         EXPECT_TRUE(flag_x());
     }},
    {"MoveLongAnToPredecrementOfItself", {0x2108}, [] { A(0) = 0x3000; }, 12,
     [] {
         // The source is read before the predecrement, so the stored long is 0x3000 and not
         // 0x2FFC.
         EXPECT_EQ(A(0), 0x2FFCu);
         EXPECT_EQ(peek_long(0x2FFC), 0x3000u);
     }},
    {"MoveWordPostincrementBothSides", {0x30D8}, [] { A(0) = 0x3000; poke_word(0x3000, 0xBEEF); }, 12,
     [] {
         // The source increment takes effect before the destination address is formed: read at
         // 0x3000, write at 0x3002, end at 0x3004.
         EXPECT_EQ(A(0), 0x3004u);
         EXPECT_EQ(peek_word(0x3002), 0xBEEF);
     }},
    {"MoveBytePredecA7ToPostincA7", {0x1EE7}, [] { poke_byte(kStack - 2, 0x5A); }, 14,
     [] {
         // Down by 2 for the read and up by 2 after the write, so both use 0x7FFE and A7 ends
         // where it began.
         EXPECT_EQ(A(7), kStack);
         EXPECT_EQ(peek_byte(kStack - 2), 0x5A);
         ASSERT_EQ(log().size(), 3u);
         EXPECT_EQ(log()[2].address, kStack - 2);
     }},
    {"MoveBytePostincA7ToPredecA7", {0x1F1F}, [] { poke_byte(kStack, 0x5A); }, 12,
     [] {
         // The read at 0x8000 moves A7 to 0x8002, and the predecrement brings the write back to
         // 0x8000.
         EXPECT_EQ(A(7), kStack);
         ASSERT_EQ(log().size(), 3u);
         EXPECT_EQ(log()[2].address, kStack);
     }},
    {"MoveBytePredecA7Twice", {0x1F27}, nullptr, 14,
     [] {
         EXPECT_EQ(A(7), kStack - 4);
         ASSERT_EQ(log().size(), 3u);
         EXPECT_EQ(log()[1].address, kStack - 2);
         EXPECT_EQ(log()[2].address, kStack - 4);
     }},
    {"MoveaWordImmediateSignExtendsAndKeepsFlags", {0x307C, 0x8000}, [] { s.flag_nz = 0; }, 8,
     [] {
         // A word moved to an address register fills all 32 bits by sign extension, and Z survives
         // from the preset.
         EXPECT_EQ(A(0), 0xFFFF8000u);
         EXPECT_TRUE(flag_z());
     }},
    {"MoveqMinusOne", {0x76FF}, nullptr, 4,
     [] {
         EXPECT_EQ(D(3), 0xFFFFFFFFu);
         EXPECT_TRUE(flag_n());
         EXPECT_FALSE(flag_z());
     }},
    {"MovemWordPostincrementLoadsIntoItsBase", {0x4C98, 0x0101},
     [] {
         // List 0x0101 names D0 and A0, and A0 is also the pointer.
         A(0) = 0x3000;
         poke_word(0x3000, 0x8001);
         poke_word(0x3002, 0x1234);
     },
     12 + 8,
     [] {
         EXPECT_EQ(D(0), 0xFFFF8001u);
         // The final pointer wins over the 0x1234 loaded into A0: 0x3000 plus two words. D0 is
         // sign-extended even though it is a data register.
         EXPECT_EQ(A(0), 0x3004u);
     }},
    {"MovemLongPredecrementStoresTheOldA7", {0x48E7, 0x0001}, nullptr, 8 + 8,
     [] {
         // In predecrement mode the list is reversed, so bit 0 means A7. The value stored is A7 as
         // it was before the instruction.
         EXPECT_EQ(A(7), kStack - 4);
         EXPECT_EQ(peek_long(kStack - 4), kStack);
     }},
    {"MovemPredecrementOrder", {0x48E0, 0xC001},  // D0, D1 and A7 to -(A0)
     [] {
         A(0) = 0x3000;
         D(0) = 0x11111111;
         D(1) = 0x22222222;
     },
     8 + 24,
     [] {
         EXPECT_EQ(A(0), 0x3000u - 12);
         // Registers are stored from A7 down to D0, so D0 ends at the lowest address and memory
         // reads upwards as D0, D1, A7.
         EXPECT_EQ(peek_long(0x3000 - 4), kStack);
         EXPECT_EQ(peek_long(0x3000 - 8), 0x22222222u);
         EXPECT_EQ(peek_long(0x3000 - 12), 0x11111111u);
     }},
    {"MovemEmptyListMakesNoBusAccess", {0x4CD8, 0x0000}, [] { A(0) = 0x3000; }, 12,
     [] {
         EXPECT_EQ(A(0), 0x3000u);
         EXPECT_EQ(log().size(), 2u);  // opcode and list word
     }},
    {"MovemAllSixteenLong", {0x48D0, 0xFFFF}, [] { A(0) = 0x3000; }, 16 + 128, nullptr},
    {"MovepLongToMemory", {0x01C8, 0x0000},
     [] {
         A(0) = 0x3000;
         D(0) = 0x11223344;
         // The 0xEE filler makes a stray write to the bytes in between visible.
         for (uint32_t a = 0x3000; a < 0x3008; ++a) poke_byte(a, 0xEE);
     },
     24,
     [] {
         // MOVEP uses every second address and starts with the most significant byte, so
         // 0x11223344 is spread over 0x3000, 0x3002, 0x3004 and 0x3006.
         EXPECT_EQ(peek_byte(0x3000), 0x11);
         EXPECT_EQ(peek_byte(0x3002), 0x22);
         EXPECT_EQ(peek_byte(0x3004), 0x33);
         EXPECT_EQ(peek_byte(0x3006), 0x44);
         EXPECT_EQ(peek_byte(0x3001), 0xEE);
         EXPECT_EQ(peek_byte(0x3003), 0xEE);
         EXPECT_EQ(peek_byte(0x3005), 0xEE);
     }},
    {"MovepWordFromMemory", {0x0308, 0x0002},
     [] {
         A(0) = 0x3000;
         D(1) = 0xAAAAAAAA;
         poke_byte(0x3002, 0x12);
         poke_byte(0x3004, 0x34);
     },
     16, [] { EXPECT_EQ(D(1), 0xAAAA1234u); }},
    {"PeaA7UsesA7BeforeThePush", {0x4857}, nullptr, 10,
     [] {
         EXPECT_EQ(A(7), kStack - 4);
         EXPECT_EQ(peek_long(kStack - 4), kStack);
     }},
    {"LeaAddsWithoutBusAccessOrFlags", {0x41E8, 0x0004}, [] { A(0) = 0x12345678; s.flag_nz = 0; }, 8,
     [] {
         // The sum keeps all 32 bits, although the 68000 has only 24 address bits; nothing is
         // accessed at the result.
         EXPECT_EQ(A(0), 0x1234567Cu);
         EXPECT_TRUE(flag_z());
         EXPECT_EQ(log().size(), 2u);
     }},
    {"ExgDataAddress", {0xC389}, [] { D(1) = 1; A(1) = 2; }, 6,
     [] {
         EXPECT_EQ(D(1), 2u);
         EXPECT_EQ(A(1), 1u);
     }},
    {"ExtWord", {0x4880}, [] { D(0) = 0x12340080; }, 4,
     [] {
         // Bit 7 is copied into bits 8 to 15, so 0x80 becomes 0xFF80, and the upper word stays.
         EXPECT_EQ(D(0), 0x1234FF80u);
         EXPECT_TRUE(flag_n());
     }},
    {"ExtLong", {0x48C0}, [] { D(0) = 0x1234FF80; }, 4, [] { EXPECT_EQ(D(0), 0xFFFFFF80u); }},
    {"Swap", {0x4840}, [] { D(0) = 0x0000FFFF; }, 4,
     [] {
         EXPECT_EQ(D(0), 0xFFFF0000u);
         // N comes from bit 31 of the swapped value, which was bit 15 before.
         EXPECT_TRUE(flag_n());
         EXPECT_FALSE(flag_z());
     }},
    {"ClrWordMakesOneWrite", {0x4250}, [] { A(0) = 0x3000; poke_word(0x3000, 0xFFFF); }, 12,
     [] {
         ASSERT_EQ(log().size(), 2u);
         // The fields are kind, size in bytes, address and value. Entry 1 is already the write, so
         // no read came before it.
         EXPECT_EQ(log()[1], (BusAccess{BusAccess::Write, 2, 0x3000, 0}));
         EXPECT_TRUE(flag_z());
     }},
    {"ClrLongDn", {0x4280}, [] { D(0) = 0xFFFFFFFF; }, 6, [] { EXPECT_EQ(D(0), 0u); }},
    {"TasZero", {0x4AD0}, [] { A(0) = 0x3000; }, 18,
     [] {
         // Flags describe the byte as read, 0, while memory receives it with bit 7 set; hence Z
         // set beside a stored 0x80.
         EXPECT_EQ(peek_byte(0x3000), 0x80);
         EXPECT_TRUE(flag_z());
         EXPECT_FALSE(flag_n());
     }},
    {"TasSet", {0x4AD0}, [] { A(0) = 0x3000; poke_byte(0x3000, 0x80); }, 18,
     [] {
         EXPECT_EQ(peek_byte(0x3000), 0x80);
         EXPECT_FALSE(flag_z());
         EXPECT_TRUE(flag_n());
     }},
    {"TasDn", {0x4AC1}, [] { D(1) = 0x100; }, 4, [] { EXPECT_EQ(D(1), 0x180u); }},
    {"TstBytePostincA7StepsBy2", {0x4A1F}, nullptr, 8, [] { EXPECT_EQ(A(7), kStack + 2); }},
};

INSTANTIATE_TEST_SUITE_P(Move, M68kInstruction, testing::ValuesIn(kMove), case_name);

}  // namespace
