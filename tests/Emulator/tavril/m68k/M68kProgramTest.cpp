// Runs an assembled 68000 program (loop, subroutine, MOVEM, TRAP, interrupt)
// from reset to its final STOP.
#include <gtest/gtest.h>

#include "Emulator/tavril/m68k/m68k.h"
#include "tests/Emulator/tavril/m68k/m68k_test_memory.h"

namespace {

using namespace m68k_test;

Cpu68kState& s = m68k_state;

void boot() {
    clear_memory();
    load_file(0, M68K_FLOW_PROGRAM_BIN);
    set_registers(Registers{});  // all registers 0
    m68k_reset();
    s.irq_pending = 0x100;  // the board raised level 1 while the mask is 7
}

void expect_final_state() {
    EXPECT_EQ(s.stop_state, 1u);
    EXPECT_EQ(s.regs[0], 0u);
    EXPECT_EQ(s.regs[1], 0x0000FFFFu);  // the loop counter ran out
    EXPECT_EQ(s.regs[2], 0x00370000u);  // 55, swapped by the subroutine
    EXPECT_EQ(s.regs[3], 0x12345678u);  // set by the TRAP handler
    EXPECT_EQ(s.regs[4], 0xFFFFFFFFu);  // set by the interrupt handler
    EXPECT_EQ(s.regs[5], 0x000000FFu);
    EXPECT_EQ(s.regs[8], 0x2014u);
    EXPECT_EQ(s.regs[9], 55u);
    EXPECT_EQ(s.regs[15], 0x8000u);
    EXPECT_EQ(s.pc, 0x430u);  // past STOP and its immediate word
    EXPECT_EQ(m68k_get_sr(), 0x2700u);
    EXPECT_EQ(s.irq_pending, 0u);
    for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(peek_word(0x2000 + 2 * i), 9 - i);
    // The interrupt's frame is the last one on the stack: SR with mask 0 and
    // the address of the STOP.
    EXPECT_EQ(peek_word(0x7FFA), 0x2000);
    EXPECT_EQ(peek_long(0x7FFC), 0x42Cu);
    // MOVEM's stores below it.
    EXPECT_EQ(peek_long(0x7FEC), 0u);
    EXPECT_EQ(peek_long(0x7FF0), 0x0000FFFFu);
    EXPECT_EQ(peek_long(0x7FF4), 0x00370000u);
}

TEST(M68kProgram, StepByStepReachesTheKnownStateAndCycleTotal) {
    boot();
    int64_t total = 0;
    int steps = 0;
    while (!s.stop_state && steps < 1000) {
        total += m68k_execute(0);
        ++steps;
    }
    expect_final_state();
    // 20 set-up, 10 x 34 loop, 4 + 18 + 20 call, 48 + 12 + 52 MOVEM, 38 + 32 trap,
    // 16 + 44 MOVE to SR with the interrupt, 30 handler, 4 STOP.
    EXPECT_EQ(total, 678);
    EXPECT_EQ(steps, 3 + 30 + 4 + 5 + 3 + 1 + 3 + 1);
}

TEST(M68kProgram, ScanLineSlicesReachTheSameState) {
    boot();
    int32_t overshoot = 0;
    for (int line = 0; line < 40 && !s.stop_state; ++line) {
        const int32_t budget = 50 - overshoot;
        overshoot = m68k_execute(budget) - budget;
    }
    expect_final_state();
    EXPECT_EQ(m68k_execute(768), 768);  // stopped
}

}  // namespace
