// The execution loop's budget rules, the NMI and the maskable interrupt.

#include <gtest/gtest.h>

#include <cstring>

#include "tests/Emulator/tavril/z80/z80_test_board.h"

namespace {

// Pins down how z80_execute spends its cycle budget and how the interrupt lines cut into it.
// Memory starts as NOPs of 4 cycles; a test pokes a few opcodes, raises a line with
// z80_set_irq_line and checks PC, the stack and the cycles used. An interrupt accepted between
// runs leaves its time in irq_cycles for the next run to pay, while one accepted during a run is
// part of that run's return value. A budget of 1 therefore serves as a single step.
class Z80Execution : public ::testing::Test {
 protected:
  void SetUp() override {
    rom_.assign(0x10000, 0x00);  // all NOPs
    z80_test_reset_with_rom(rom_);
    z80_state.SP = 0xFFF0;
  }
  // Reads the return address, low byte first. It is valid right after an acceptance, before the
  // handler moves SP, and SP must be below 0xFFFF because SP + 1 does not wrap here.
  uint16_t pushed() const { return static_cast<uint16_t>(z80_image[z80_state.SP] | (z80_image[z80_state.SP + 1] << 8)); }
  std::vector<uint8_t> rom_;
};

TEST_F(Z80Execution, InterruptTimeAcceptedBetweenRunsIsChargedToTheNext) {
  z80_state.IM = 1;
  z80_state.IFF1 = z80_state.IFF2 = 1;
  z80_set_irq_line(Z80_IRQ_LINE, 1);
  EXPECT_EQ(z80_state.PC, 0x38);
  EXPECT_EQ(z80_state.irq_cycles, 13);
  // R is sampled after the acceptance, so the difference counts just the NOPs.
  const uint8_t r = z80_state.R;
  // 243 cycles of NOPs: 61 of them, one cycle over.
  EXPECT_EQ(z80_execute(256), 256 + 1);
  EXPECT_EQ(z80_state.PC, 0x38 + 61);
  EXPECT_EQ(static_cast<uint8_t>(z80_state.R - r), 61);
  EXPECT_EQ(z80_state.irq_cycles, 0);
}

TEST_F(Z80Execution, ABudgetBelowThePendingInterruptTimeStillRunsOneInstruction) {
  z80_state.irq_cycles = 30;
  // 10 - 30 is already negative, but the budget is tested after an instruction, so one NOP of 4
  // cycles still runs.
  EXPECT_EQ(z80_execute(10), 30 + 4);
  EXPECT_EQ(z80_state.PC, 1);
}

TEST_F(Z80Execution, TheLastInstructionRunsWholeAndItsOvershootIsNotCarried) {
  z80_poke(0x0000, {0x00, 0x00, 0xE3, 0x00});  // NOP; NOP; EX (SP),HL (19); NOP
  EXPECT_EQ(z80_execute(10), 8 + 19);  // EX starts with 2 cycles left
  EXPECT_EQ(z80_state.PC, 3);
  // The first run went 17 cycles over (27 - 10); none of that is taken from this one.
  EXPECT_EQ(z80_execute(4), 4);  // the next run has its own budget
  EXPECT_EQ(z80_state.PC, 4);
}

TEST_F(Z80Execution, NmiLeavesHaltWithThePcPastIt) {
  z80_poke(0x0100, {0x76});
  z80_state.PC = 0x0100;
  z80_state.IFF1 = 1;
  z80_state.IFF2 = 1;
  z80_execute(100);
  ASSERT_EQ(z80_state.halt, 1);
  ASSERT_EQ(z80_state.PC, 0x0100);
  z80_set_irq_line(Z80_NMI_LINE, 1);
  EXPECT_EQ(z80_state.halt, 0);
  EXPECT_EQ(z80_state.PC, 0x0066);
  // While halted, PC stays on the HALT itself. The NMI pushes the address after it, or the return
  // would halt again.
  EXPECT_EQ(pushed(), 0x0101);
  EXPECT_EQ(z80_state.IFF1, 0);
  EXPECT_EQ(z80_state.IFF2, 1);
  EXPECT_EQ(z80_state.irq_cycles, 11);
}

TEST_F(Z80Execution, NmiIsTakenOnEdgesOnly) {
  z80_set_irq_line(Z80_NMI_LINE, 1);
  const uint16_t sp = z80_state.SP;
  z80_state.PC = 0x0200;
  z80_set_irq_line(Z80_NMI_LINE, 1);
  EXPECT_EQ(z80_state.PC, 0x0200);
  EXPECT_EQ(z80_state.SP, sp);
  z80_set_irq_line(Z80_NMI_LINE, 0);
  z80_set_irq_line(Z80_NMI_LINE, 1);
  EXPECT_EQ(z80_state.PC, 0x0066);
  // No run came between the two edges, so their times add up: 2 * 11.
  EXPECT_EQ(z80_state.irq_cycles, 22);
}

TEST_F(Z80Execution, InterruptWaitsForEiAndOneMoreInstruction) {
  z80_state.IM = 1;
  z80_set_irq_line(Z80_IRQ_LINE, 1);
  EXPECT_EQ(z80_state.PC, 0);
  EXPECT_EQ(z80_state.irq_state, 1);
  z80_poke(0x0000, {0xFB, 0x3C, 0x3C});  // EI; INC A; INC A
  // A budget of 1 is spent by the EI, yet the EI takes the next instruction along before the
  // waiting interrupt is accepted. The second INC A is left for after the return.
  EXPECT_EQ(z80_execute(1), 8 + 13);
  EXPECT_EQ(z80_state.AF >> 8, 1);  // one INC ran
  EXPECT_EQ(z80_state.PC, 0x38);
  EXPECT_EQ(pushed(), 0x0002);
  EXPECT_EQ(z80_state.IFF1, 0);
}

TEST_F(Z80Execution, ARunOfEisIsChargedLikeExecutedEis) {
  z80_state.IM = 1;
  z80_set_irq_line(Z80_IRQ_LINE, 1);
  z80_poke(0x0000, {0xFB, 0xFB, 0xFB, 0x00});
  const uint8_t r = z80_state.R;
  // Every further EI puts the acceptance off again, so three EIs and the NOP run first: 4 * 4 = 16
  // cycles.
  EXPECT_EQ(z80_execute(1), 16 + 13);
  EXPECT_EQ(static_cast<uint8_t>(z80_state.R - r), 4);
  EXPECT_EQ(pushed(), 0x0004);
  EXPECT_EQ(z80_state.PC, 0x38);
}

TEST_F(Z80Execution, AnImageFullOfEisDoesNotHoldTheCore) {
  std::memset(z80_image, 0xFB, Z80_IMAGE_SIZE);
  const int used = z80_execute(1);
  // With no other opcode in memory the chain of EIs has to be cut off. One round of the address
  // space costs 4 * 0x10000 cycles, and the core must return after somewhat more than that.
  EXPECT_GT(used, 4 * 0x10000);
  EXPECT_EQ(z80_state.IFF1, 1);
}

TEST_F(Z80Execution, EiWithInterruptsEnabledOnlySetsIff2) {
  z80_state.IFF1 = 1;
  z80_state.IFF2 = 0;
  z80_poke(0x0000, {0xFB, 0x3C});
  // With IFF1 already set, EI does not pull in the next instruction: 4 cycles, and INC A has not
  // run.
  EXPECT_EQ(z80_execute(1), 4);
  EXPECT_EQ(z80_state.PC, 1);
  EXPECT_EQ(z80_state.IFF2, 1);
}

TEST_F(Z80Execution, EiThenDiTakesNothing) {
  z80_state.IM = 1;
  z80_set_irq_line(Z80_IRQ_LINE, 1);
  // DI is the one instruction that runs after the EI, and it clears IFF1 before the waiting line
  // is looked at.
  z80_poke(0x0000, {0xFB, 0xF3});
  z80_execute(1);
  EXPECT_EQ(z80_state.PC, 2);
  EXPECT_EQ(z80_state.IFF1, 0);
  EXPECT_EQ(z80_state.IFF2, 0);
}

TEST_F(Z80Execution, EiThenHaltLeavesTheHaltAtOnce) {
  z80_state.IM = 1;
  z80_set_irq_line(Z80_IRQ_LINE, 1);
  z80_poke(0x0000, {0xFB, 0x76});
  EXPECT_EQ(z80_execute(1), 8 + 13);  // the HALT burns nothing
  EXPECT_EQ(z80_state.halt, 0);
  EXPECT_EQ(pushed(), 0x0002);
  EXPECT_EQ(z80_state.PC, 0x38);
}

TEST_F(Z80Execution, InterruptModes) {
  // In mode 0 the acknowledge value is an opcode, either alone in one byte or above a 16-bit
  // address, as in 0xC31234. The cost is the opcode's own time plus 2: 11 + 2 for RST, 10 + 2 for
  // JP, 17 + 2 for CALL. In mode 2 the value is the low byte of the vector address, with I = 0x12
  // as the high byte.
  const struct {
    uint8_t im;
    int32_t bus;
    uint16_t pc;
    bool pushes;
    int cycles;
  } cases[] = {
      {0, 0, 0x0000, true, 13},         // RST 00h from the installed acknowledge
      {0, 0xFF, 0x0038, true, 13},      // RST 38h
      {0, 0xC31234, 0x1234, false, 12}, // JP nn
      {0, 0xCD4321, 0x4321, true, 19},  // CALL nn
      {1, 0, 0x0038, true, 13},
      {2, 0, 0xBEEF, true, 19},         // vector from 0x1200
      {2, 0x08, 0xCAFE, true, 19},      // vector from 0x1208
      {7, 0, 0x0000, true, 13},         // any other mode acts as mode 0
  };
  // Static, because the callback is a plain function pointer and its lambda cannot capture.
  static int32_t bus_value;
  for (const auto &c : cases) {
    SetUp();
    z80_poke(0x1200, {0xEF, 0xBE});
    z80_poke(0x1208, {0xFE, 0xCA});
    z80_state.I = 0x12;
    z80_state.IM = c.im;
    z80_state.PC = 0x0500;
    z80_state.IFF1 = z80_state.IFF2 = 1;
    bus_value = c.bus;
    z80_state.irq_callback = [](int line) { return line == 0 ? bus_value : -1; };
    z80_set_irq_line(Z80_IRQ_LINE, 1);
    EXPECT_EQ(z80_state.PC, c.pc) << int(c.im) << " " << c.bus;
    EXPECT_EQ(z80_state.SP, c.pushes ? 0xFFEE : 0xFFF0);
    if (c.pushes) {
      EXPECT_EQ(pushed(), 0x0500);
    }
    EXPECT_EQ(z80_state.irq_cycles, c.cycles);
    EXPECT_EQ(z80_state.IFF1 | z80_state.IFF2, 0);
  }
}

TEST_F(Z80Execution, InterruptRaisedByAnOutInsideTheInstructionPushesTheNextAddress) {
  z80_state.IM = 1;
  z80_state.IFF1 = z80_state.IFF2 = 1;
  // The line rises while the OUT is still executing. PC must already be past both of its bytes, or
  // the return would repeat the write.
  fake_sound_chip.onWrite = [](int, uint8_t) { z80_set_irq_line(Z80_IRQ_LINE, 1); };
  z80_poke(0x0000, {0x3E, 0x27, 0xD3, 0x04, 0x00});  // LD A,0x27; OUT (4),A; NOP
  EXPECT_EQ(z80_execute(18), 7 + 11 + 13);
  EXPECT_EQ(z80_state.PC, 0x38);
  EXPECT_EQ(pushed(), 0x0004);
}

TEST_F(Z80Execution, ClearingTheLineByHandLeavesNothingPending) {
  z80_state.IM = 1;
  z80_set_irq_line(Z80_IRQ_LINE, 1);
  z80_state.irq_state = 0;  // the sound chip lowers its output
  z80_poke(0x0000, {0xFB, 0x00, 0x00});
  EXPECT_EQ(z80_execute(8), 8);
  EXPECT_EQ(z80_state.PC, 2);
  EXPECT_EQ(z80_state.IFF1, 1);
}

TEST_F(Z80Execution, RetnReenablesAndTakesAWaitingInterrupt) {
  z80_state.IM = 1;
  z80_state.IFF1 = z80_state.IFF2 = 1;
  z80_poke(0x0066, {0xED, 0x45});  // RETN
  z80_state.PC = 0x0300;
  z80_set_irq_line(Z80_NMI_LINE, 1);
  z80_set_irq_line(Z80_IRQ_LINE, 1);  // waits: IFF1 is 0 in the NMI routine
  EXPECT_EQ(z80_state.PC, 0x0066);
  // RETN copies IFF2 back to IFF1, and the waiting interrupt is taken before anything at 0x0300
  // runs, so 0x0300 is pushed again.
  z80_execute(1);
  EXPECT_EQ(z80_state.PC, 0x38);
  EXPECT_EQ(pushed(), 0x0300);
}

TEST_F(Z80Execution, RetiLeavesIff1AsItIs) {
  z80_state.IFF1 = 0;
  z80_state.IFF2 = 1;
  z80_poke(0x0000, {0xED, 0x4D});
  z80_poke(0xFFF0, {0x34, 0x12});
  EXPECT_EQ(z80_execute(1), 8);
  EXPECT_EQ(z80_state.PC, 0x1234);
  EXPECT_EQ(z80_state.IFF1, 0);
}

TEST_F(Z80Execution, ExtremeBudgetsStayWellDefined) {
  z80_state.irq_cycles = 100;
  // Subtracting the 100 pending cycles from INT32_MIN would overflow a signed 32-bit value.
  z80_execute(INT32_MIN);  // one instruction, no overflow
  EXPECT_EQ(z80_state.PC, 1);
  z80_poke(0x0001, {0x76});  // HALT burns the slice
  // The bound is 2^30, not INT32_MAX, so the core is free to cap a huge budget.
  EXPECT_GE(z80_execute(INT32_MAX), 1 << 30);
  EXPECT_EQ(z80_state.halt, 1);
}

}  // namespace
