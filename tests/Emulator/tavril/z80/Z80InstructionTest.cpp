// Instruction edge cases the chip vectors do not reach: wrap-arounds, the
// core's own timing rules, block loops run to their end, prefix chains.

#include <gtest/gtest.h>

#include "tests/Emulator/tavril/z80/z80_test_board.h"

namespace {

// Runs short hand-assembled byte sequences on the core and checks registers, flags, cycles, R and
// memory afterwards. The fixture puts an all-zero ROM behind the board before each test, so bytes
// that a test does not poke run as NOPs. A test then pokes its code into the image, sets z80_state
// directly and calls step() or z80_execute(). Core, image and bus are globals, so some tests call
// SetUp() again halfway to return to a known machine.
class Z80Instructions : public ::testing::Test {
 protected:
  void SetUp() override {
    rom_.assign(0x10000, 0x00);
    z80_test_reset_with_rom(rom_);
    z80_state.SP = 0xF000;
  }
  // Runs one instruction at PC; returns its cycles.
  int step() { return z80_execute(1); }
  uint8_t A() const { return z80_state.AF >> 8; }
  uint8_t F() const { return z80_state.AF & 0xFF; }
  // The subtraction wraps in 8 bits, so the count stays right when R passes 0xFF: 0x02 - 0xFE
  // gives 4.
  uint8_t steps_of_r(uint8_t before) const { return static_cast<uint8_t>(z80_state.R - before); }
  std::vector<uint8_t> rom_;
};

TEST_F(Z80Instructions, Djnz) {
  // B = 1 counts down to 0 and falls through in 8 cycles. The second run starts with B = 0, which
  // wraps to 0xFF and therefore jumps to 2 + 0x10 = 0x12 in 13 cycles.
  z80_state.BC = 0x0100;
  z80_poke(0x0000, {0x10, 0x10});
  EXPECT_EQ(step(), 8);
  EXPECT_EQ(z80_state.BC, 0x0000);
  EXPECT_EQ(z80_state.PC, 2);
  z80_state.PC = 0;
  EXPECT_EQ(step(), 13);
  EXPECT_EQ(z80_state.BC, 0xFF00);
  EXPECT_EQ(z80_state.PC, 0x12);
}

TEST_F(Z80Instructions, RelativeJumpsWrap) {
  // The displacement counts from the address after the two-byte jump: 0x1002 - 128 = 0x0F82, which
  // is 0x1000 - 126.
  z80_poke(0x1000, {0x18, 0x80});
  z80_state.PC = 0x1000;
  step();
  EXPECT_EQ(z80_state.PC, 0x1000 - 126);
  z80_poke(0xFFFE, {0x18, 0x02});
  z80_state.PC = 0xFFFE;
  step();
  EXPECT_EQ(z80_state.PC, 0x0002);
}

TEST_F(Z80Instructions, StackWrapsAtTheTop) {
  // RET takes the low byte 0x34 from 0xFFFF and the high byte 0x12 from 0x0000, and SP goes on to
  // 0x0001.
  z80_state.SP = 0xFFFF;
  z80_poke(0xFFFF, {0x34});
  z80_image[0x0000] = 0x12;
  z80_poke(0x0100, {0xC9});
  z80_state.PC = 0x0100;
  EXPECT_EQ(step(), 10);
  EXPECT_EQ(z80_state.PC, 0x1234);
  EXPECT_EQ(z80_state.SP, 0x0001);
}

TEST_F(Z80Instructions, PushAfPopBcKeepsBits5And3) {
  z80_state.AF = 0x12FF;
  z80_poke(0x0000, {0xF5, 0xC1});
  step();
  step();
  EXPECT_EQ(z80_state.BC, 0x12FF);
}

TEST_F(Z80Instructions, CompareTakesBits5And3FromTheOperand) {
  // A = 0 is the telling case for SUB: the result 0xD8 has bit 3 set, yet F must show neither bit.
  // CP leaves A alone, so both instructions start from the same value.
  for (uint8_t a : {0x00, 0x28, 0xFF}) {
    z80_state.PC = 0;
    z80_state.AF = static_cast<uint16_t>(a << 8);
    z80_poke(0x0000, {0xFE, 0x28, 0xD6, 0x28});  // CP 0x28; SUB 0x28
    step();
    EXPECT_EQ(F() & 0x28, 0x28) << int(a);
    step();
    EXPECT_EQ(F() & 0x28, 0) << int(a);
  }
}

TEST_F(Z80Instructions, SixteenBitAdd) {
  // 0x8800 + 0x8800 = 0x11000: the carry out of bit 11 sets H, the one out of bit 15 sets C, and
  // 0x1000 is left. Its bits 13 and 11 are 0, so F gains nothing else.
  z80_state.HL = 0x8800;
  z80_state.AF = 0x00C4;  // S, Z, P/V set before
  z80_poke(0x0000, {0x29});
  EXPECT_EQ(step(), 11);
  EXPECT_EQ(z80_state.HL, 0x1000);
  EXPECT_EQ(F(), 0xC4 | Z80_HF | Z80_CF);
}

TEST_F(Z80Instructions, AccumulatorRotateKeepsBits5And3) {
  z80_state.AF = 0x8028;
  z80_poke(0x0000, {0x07});
  step();
  EXPECT_EQ(A(), 0x01);
  EXPECT_EQ(F(), 0x28 | Z80_CF);
}

TEST_F(Z80Instructions, ComplementSetsBits5And3FromTheResult) {
  z80_state.AF = 0xD700;
  z80_poke(0x0000, {0x2F});
  step();
  EXPECT_EQ(A(), 0x28);
  EXPECT_EQ(F(), 0x28 | Z80_HF | Z80_NF);
}

TEST_F(Z80Instructions, XorAClearsA) {
  z80_state.AF = 0x55FF;
  z80_poke(0x0000, {0xAF});
  step();
  EXPECT_EQ(z80_state.AF, 0x0044);
}

TEST_F(Z80Instructions, InAnLeavesF) {
  // The zero read would clear S, H and N if the instruction evaluated it, and 0xD7 has all three
  // set.
  z80_state.AF = 0x00D7;
  tavril_bus.soundLatch = 0x00;
  z80_poke(0x0000, {0xDB, 0x00});
  EXPECT_EQ(step(), 11);
  EXPECT_EQ(F(), 0xD7);
}

TEST_F(Z80Instructions, HaltStaysOnItsOpcode) {
  z80_poke(0x0040, {0x76});
  z80_state.PC = 0x0040;
  step();
  EXPECT_EQ(z80_state.PC, 0x0040);
  EXPECT_EQ(z80_state.halt, 1);
}

TEST_F(Z80Instructions, CbSetStepsRTwiceAndBitOnMemory) {
  const uint8_t r = z80_state.R;
  z80_state.HL = 0x0200;
  z80_image[0x0200] = 0x80;
  // 0x29 holds C and bits 5 and 3. Both BITs must keep C and clear the other two: bit 7 of 0x80 is
  // set and gives S and H (0x90), bit 0 is clear and gives Z, H and P/V (0x54).
  z80_state.AF = 0x0029;
  z80_poke(0x0000, {0xCB, 0x7E, 0xCB, 0x46});  // BIT 7,(HL); BIT 0,(HL)
  EXPECT_EQ(step(), 12);
  EXPECT_EQ(F(), 0x90 | Z80_CF);
  EXPECT_EQ(step(), 12);
  EXPECT_EQ(F(), 0x54 | Z80_CF);
  EXPECT_EQ(steps_of_r(r), 4);
  EXPECT_EQ(z80_state.PC, 4);
}

TEST_F(Z80Instructions, CbOnTheFixedAreaWritesTheImage) {
  z80_state.HL = 0x0010;
  z80_image[0x0010] = 0x01;
  z80_poke(0x0000, {0xCB, 0x06});  // RLC (HL)
  EXPECT_EQ(step(), 15);
  EXPECT_EQ(z80_image[0x0010], 0x02);
}

TEST_F(Z80Instructions, BlockLoopsRepeatAsSeparateSteps) {
  // INIR with B = 0 runs 256 steps, LDIR with BC = 0 copies 65536 bytes; 21
  // cycles per repetition and 16 for the last.
  z80_state.BC = 0x0000;
  z80_state.HL = 0x4000;
  z80_poke(0x0000, {0xED, 0xB2});
  int cycles = 0, steps = 0;
  const uint8_t r = z80_state.R;
  // A repeating step puts PC back on its own opcode, so PC leaves the start address only after the
  // last one. PC is there at the start too, hence the test after the step.
  do {
    cycles += step();
    ++steps;
  } while (z80_state.PC == 0);
  EXPECT_EQ(steps, 256);
  EXPECT_EQ(cycles, 255 * 21 + 16);
  EXPECT_EQ(steps_of_r(r), static_cast<uint8_t>(2 * 256));
  EXPECT_EQ(F(), 0x42);
  EXPECT_EQ(z80_state.HL, 0x4100);

  SetUp();
  for (int a = 0; a < 0x10000; ++a) z80_image[a] = static_cast<uint8_t>(a >> 3);
  z80_image[0xF000] = 0xED;
  z80_image[0xF001] = 0xB0;
  z80_state.PC = 0xF000;
  z80_state.HL = 0x1000;
  z80_state.DE = 0x1000;  // in place: the loop itself survives
  // BC is decremented before it is tested: 0 becomes 0xFFFF, and the loop ends when 0 comes round
  // again, after 65536 copies.
  z80_state.BC = 0;
  cycles = steps = 0;
  do {
    cycles += step();
    ++steps;
  } while (z80_state.PC == 0xF000);
  EXPECT_EQ(steps, 65536);
  EXPECT_EQ(cycles, 65535 * 21 + 16);
  EXPECT_EQ(z80_state.BC, 0);
  EXPECT_EQ(F() & Z80_PF, 0);
}

TEST_F(Z80Instructions, IniWithBOneReadsPortWithHighByteZero) {
  // B drops to 0 before the read, so the port is 0x0000 and not 0x0100; reading it also clears
  // soundPending.
  z80_state.BC = 0x0100;  // port 0: the command latch
  z80_state.HL = 0x3000;
  tavril_bus.soundLatch = 0x5C;
  tavril_bus.soundPending = 1;
  z80_poke(0x0000, {0xED, 0xA2});
  EXPECT_EQ(step(), 16);
  EXPECT_EQ(z80_image[0x3000], 0x5C);
  EXPECT_EQ(tavril_bus.soundPending, 0);
  EXPECT_EQ(z80_state.BC, 0x0000);
  EXPECT_EQ(F(), 0x42);
}

TEST_F(Z80Instructions, InAcReachesTheBankPortWithTheFullAddress) {
  std::vector<uint8_t> rom(0x40000);
  // Each 2 KB bank is filled with its own number, 0 to 127. The port read below does the
  // switching: its whole address 0x0308 lands in register 3, and the window at 0xF000 then shows
  // bank 3.
  for (size_t k = 0; k < rom.size(); ++k) rom[k] = static_cast<uint8_t>(k >> 11);
  z80_test_reset_with_rom(rom);
  z80_state.BC = 0x0308;
  z80_poke(0x0000, {0xED, 0x78});
  step();
  EXPECT_EQ(z80_bank_regs[3], 0x0308);
  EXPECT_EQ(z80_image[0xF000], 3);
  z80_test_reset_with_rom(rom_);
}

TEST_F(Z80Instructions, CpirStopsOnTheFirstMatch) {
  z80_poke(0x2000, {1, 2, 3, 4, 3});
  z80_state.HL = 0x2000;
  z80_state.BC = 0x0010;
  // A = 3 matches the third byte, so HL stops one past it at 0x2003 and BC is 0x10 - 3 = 0x0D. P/V
  // is set because BC is not 0.
  z80_state.AF = 0x0300;
  z80_poke(0x0000, {0xED, 0xB1});
  while (z80_state.PC == 0) step();
  EXPECT_EQ(z80_state.HL, 0x2003);
  EXPECT_EQ(z80_state.BC, 0x000D);
  EXPECT_EQ(F() & (Z80_ZF | Z80_PF), Z80_ZF | Z80_PF);

  z80_state.PC = 0;
  z80_state.HL = 0x2000;
  z80_state.BC = 0x0003;
  while (z80_state.PC == 0) step();
  EXPECT_EQ(z80_state.HL, 0x2003);
  EXPECT_EQ(F() & (Z80_ZF | Z80_PF), Z80_ZF);  // found at the last byte: BC reached 0
}

TEST_F(Z80Instructions, LdRKeepsBit7ForLdAR) {
  z80_state.AF = 0x8000;
  z80_poke(0x0000, {0xED, 0x4F, 0x00, 0x00, 0x00, 0xED, 0x5F});
  for (int i = 0; i < 5; ++i) step();
  EXPECT_EQ(A(), 0x85);  // R = 0x80 after LD R,A, then 3 NOPs and the two steps of LD A,R
  z80_state.R = 0x7F;
  z80_state.PC = 5;
  step();
  EXPECT_EQ(A(), 0x81);  // R counted past 0x7F, bit 7 still from LD R,A
}

TEST_F(Z80Instructions, UndefinedEdOpcodeOnlyStepsPcRAndCycles) {
  z80_state.AF = 0x1234;
  z80_state.BC = 0x5678;
  const uint8_t r = z80_state.R;
  z80_poke(0x0000, {0xED, 0x00});
  EXPECT_EQ(step(), 8);
  EXPECT_EQ(z80_state.PC, 2);
  EXPECT_EQ(steps_of_r(r), 2);
  EXPECT_EQ(z80_state.AF, 0x1234);
  EXPECT_EQ(z80_state.BC, 0x5678);
}

TEST_F(Z80Instructions, IndexPrefixFallThroughAndForms) {
  const struct {
    std::initializer_list<uint8_t> code;
    int cycles, r;
  } cases[] = {
      {{0xDD, 0x01, 0x34, 0x12}, 4, 2},         // LD BC,nn: the prefix does nothing
      {{0xDD, 0x21, 0x34, 0x12}, 14, 3},        // LD IX,nn
      {{0xDD, 0x64}, 9, 2},                     // LD IXh,IXh
      {{0xFD, 0x64}, 9, 3},                     // LD IYh,IYh
      {{0xDD, 0xE9}, 8, 3},                     // JP (IX)
      {{0xDD, 0x26, 0x55}, 9, 3},               // LD IXh,n
      {{0xDD, 0xCB, 0x05, 0x46}, 20, 3},        // BIT 0,(IX+5)
      {{0xDD, 0xCB, 0x05, 0x41}, 20, 3},        // the same BIT
      {{0xDD, 0xCB, 0x05, 0x06}, 23, 3},        // RLC (IX+5)
  };
  for (const auto &c : cases) {
    SetUp();
    z80_poke(0x0000, c.code);
    z80_state.IX = 0x3000;
    const uint8_t r = z80_state.R;
    int cycles = 0;
    do cycles += step();
    while (z80_state.PC < c.code.size() && z80_state.PC != 0x3000);
    EXPECT_EQ(cycles, c.cycles) << int(c.code.begin()[1]);
    EXPECT_EQ(steps_of_r(r), c.r) << int(c.code.begin()[1]);
  }
}

TEST_F(Z80Instructions, PrefixChains) {
  z80_poke(0x0000, {0xDD, 0xDD, 0x21, 0x34, 0x12});
  uint8_t r = z80_state.R;
  int cycles = 0;
  while (z80_state.PC < 5) cycles += step();
  EXPECT_EQ(cycles, 18);
  EXPECT_EQ(steps_of_r(r), 4);
  EXPECT_EQ(z80_state.IX, 0x1234);

  SetUp();
  z80_poke(0x0000, {0xDD, 0xFD, 0x21, 0x34, 0x12});
  while (z80_state.PC < 5) step();
  EXPECT_EQ(z80_state.IY, 0x1234);
  EXPECT_EQ(z80_state.IX, 0xFFFF);

  // DD ED B0: LDIR; the repetitions restart at the ED byte.
  SetUp();
  z80_poke(0x0000, {0xDD, 0xED, 0xB0});
  z80_state.HL = 0x2000;
  z80_state.DE = 0x3000;
  z80_state.BC = 3;
  r = z80_state.R;
  // The prefix and the first repetition run within one call, with R stepped 1 + 2 times. Later
  // repetitions start at ED, so they cost no prefix cycles and two steps each: 3 + 2 + 2 = 7.
  EXPECT_EQ(z80_execute(1), 4 + 21);
  EXPECT_EQ(z80_state.PC, 1);
  EXPECT_EQ(steps_of_r(r), 3);
  EXPECT_EQ(z80_execute(1), 21);
  EXPECT_EQ(z80_execute(1), 16);
  EXPECT_EQ(z80_state.PC, 3);
  EXPECT_EQ(steps_of_r(r), 7);
}

TEST_F(Z80Instructions, AnImageFullOfPrefixesKeepsRunning) {
  for (uint8_t prefix : {0xDD, 0xFD}) {
    SetUp();
    std::fill(z80_image, z80_image + Z80_IMAGE_SIZE, prefix);
    // Each prefix costs 4 cycles and moves PC by one, so 1000 cycles end after 250 of them, with
    // no opcode ever reached.
    EXPECT_EQ(z80_execute(1000), 1000);
    EXPECT_EQ(z80_state.PC, 250);
  }
}

TEST_F(Z80Instructions, DisplacementsWrap) {
  z80_image[0x0000] = 0x00;
  z80_image[0x0010] = 0x77;
  z80_poke(0x0100, {0xDD, 0x7E, 0xF0});  // LD A,(IX-16)
  z80_state.PC = 0x0100;
  z80_state.IX = 0x0010;
  z80_image[0x0000] = 0x66;
  EXPECT_EQ(step(), 19);
  EXPECT_EQ(A(), 0x66);
  z80_poke(0x0100, {0xDD, 0x7E, 0x20});
  z80_state.PC = 0x0100;
  z80_state.IX = 0xFFF0;
  step();
  EXPECT_EQ(A(), 0x77);
}

TEST_F(Z80Instructions, IndexedCbWritesTheRegisterCopyToMainRegisters) {
  z80_state.IX = 0x2000;
  z80_image[0x2005] = 0x81;
  z80_state.BC = 0x0000;
  z80_state.HL = 0x1111;
  z80_poke(0x0000, {0xDD, 0xCB, 0x05, 0x00,    // RLC (IX+5) -> B
                    0xDD, 0xCB, 0x05, 0x06,    // RLC (IX+5)
                    0xDD, 0xCB, 0x05, 0xC4});  // SET 0,(IX+5) -> H
  step();
  EXPECT_EQ(z80_image[0x2005], 0x03);
  EXPECT_EQ(z80_state.BC, 0x0300);
  const uint16_t bc = z80_state.BC, de = z80_state.DE, hl = z80_state.HL;
  step();
  EXPECT_EQ(z80_image[0x2005], 0x06);
  EXPECT_EQ(z80_state.BC, bc);
  EXPECT_EQ(z80_state.DE, de);
  EXPECT_EQ(z80_state.HL, hl);
  EXPECT_EQ(z80_state.IX, 0x2000);
  // SET 0 turns 0x06 into 0x07, and the copy goes to H, not IXh, although the prefix is DD.
  step();
  EXPECT_EQ(z80_image[0x2005], 0x07);
  EXPECT_EQ(z80_state.HL, 0x0711);
}

TEST_F(Z80Instructions, IndexAddAndCompareTakeBits5And3) {
  z80_state.IX = 0x0800;
  z80_state.DE = 0x2000;
  z80_state.AF = 0x00C4;
  z80_poke(0x0000, {0xDD, 0x19});  // ADD IX,DE -> 0x2800: bits 13 and 11
  step();
  EXPECT_EQ(z80_state.IX, 0x2800);
  EXPECT_EQ(F(), 0xC4 | 0x28);
  z80_state.AF = 0x0000;
  // With A = 0 the difference is 0xD8, whose bit 5 is clear, so that bit can only come from the
  // operand.
  z80_poke(0x0002, {0xDD, 0xBC});  // CP IXh (0x28)
  step();
  EXPECT_EQ(F() & 0x28, 0x28);
}

}  // namespace
