// The Z80's port decode, bank windows, memory image and machine reset.

#include <gtest/gtest.h>

#include <cstring>

#include "tests/Emulator/tavril/z80/z80_test_board.h"

namespace {

// Drives the Z80 core on a fake board. A test begins from a reset with a patterned ROM, then
// either calls the port functions directly or pokes a short program at PC and steps through it.
// Results are read back from shared globals: z80_image, z80_bank_regs, the latches in tavril_bus
// and the call log of fake_sound_chip. The low byte of a port address picks the device, while the
// high byte carries the bank number on reads of ports 8 to 11. Windows are judged against rom_, so
// rom_ has to hold the bytes given to the latest reset.
class Z80Bus : public ::testing::Test {
 protected:
  void SetUp() override { reset_with(z80_test_pattern_rom(0x40000)); }
  void reset_with(std::vector<uint8_t> rom) {
    // The member is filled before the reset, so the region handed over is the one that lives as
    // long as the fixture, not the parameter that ends with this call.
    rom_ = std::move(rom);
    z80_test_reset_with_rom(rom_);
  }
  // Runs the one instruction at PC.
  int step() { return z80_execute(1); }
  // Precondition: offset + size must not pass the end of rom_, as the loop indexes it unchecked.
  bool window_shows(uint16_t base, size_t size, size_t offset) const {
    for (size_t k = 0; k < size; ++k)
      if (z80_image[base + k] != rom_[offset + k]) return false;
    return true;
  }
  std::vector<uint8_t> rom_;
};

TEST_F(Z80Bus, PortReadsOfDevicesWithoutInput) {
  // Port 7 belongs in this list although writes to it reach the chip: its read side answers 0
  // without a chip call.
  for (int p : {1, 2, 3, 7, 12, 13, 0x7F, 0xFF}) {
    fake_sound_chip.clear();
    EXPECT_EQ(z80_port_read(static_cast<uint16_t>(0x5500 | p)), 0) << p;
    EXPECT_TRUE(fake_sound_chip.calls.empty()) << "port " << p << " reached the sound chip";
  }
}

TEST_F(Z80Bus, SoundChipPortsReadStatusDataAndStatus) {
  // The chip's own port number is the low byte minus 4, so port 6 reads chip port 2; the 0xAB in
  // the high byte must make no difference.
  const struct { int port, select; uint8_t value; } cases[] = {{4, 0, 0x11}, {5, 1, 0x22}, {6, 2, 0x33}};
  for (const auto &c : cases) {
    fake_sound_chip.clear();
    EXPECT_EQ(z80_port_read(static_cast<uint16_t>(0xAB00 | c.port)), c.value);
    ASSERT_EQ(fake_sound_chip.calls.size(), 1u);
    EXPECT_EQ(fake_sound_chip.calls[0].kind, 'r');
    EXPECT_EQ(fake_sound_chip.calls[0].port, c.select);
  }
}

TEST_F(Z80Bus, CommandLatchReadsTheSameTwiceAndClearsPendingOnce) {
  tavril_bus.soundLatch = 0x42;
  tavril_bus.soundPending = 1;
  EXPECT_EQ(z80_port_read(0x0000), 0x42);
  EXPECT_EQ(tavril_bus.soundPending, 0);
  // Reading does not use up the latch, so a repeated command is told from an old one by the
  // pending flag alone.
  tavril_bus.soundPending = 1;  // a new command with the same byte
  EXPECT_EQ(z80_port_read(0x1200), 0x42);
  EXPECT_EQ(tavril_bus.soundPending, 0);
}

TEST_F(Z80Bus, InFromPort8SelectsWindow3) {
  // IN A,(n) puts A on the upper half of the port address, giving 0x0308. Bank 3 of a 0x800-byte
  // window starts at 3 * 0x800 = 0x1800.
  z80_poke(0x0000, {0x3E, 0x03, 0xDB, 0x08});  // LD A,3; IN A,(8)
  step();
  step();
  EXPECT_EQ(z80_bank_regs[3], 0x0308);
  EXPECT_TRUE(window_shows(0xF000, 0x800, 0x1800));
  EXPECT_EQ(z80_state.AF >> 8, 0);  // the bank ports read 0
}

TEST_F(Z80Bus, InRCWithBankFromB) {
  z80_state.BC = 0x120B;
  z80_poke(0x0000, {0xED, 0x78});  // IN A,(C)
  step();
  // The register keeps the full port address, unmasked; the mask applies when the ROM offset is
  // worked out.
  EXPECT_EQ(z80_bank_regs[0], 0x120B);
  EXPECT_TRUE(window_shows(0x8000, 0x4000, 0x8000));  // bank 0x12 & 0x0F = 2
}

TEST_F(Z80Bus, EachWindowMasksItsBankAndReachesTheFirst256K) {
  // With 0xFF as the bank number the masks leave 0x0F, 0x1F, 0x3F and 0x7F, the last bank of each
  // window. All four end exactly at 0x40000, for example 0x7F * 0x800 + 0x800, which is why the
  // fixture's ROM has that size.
  const struct { int window, port; uint16_t base; size_t size, offset; } cases[] = {
      {0, 11, 0x8000, 0x4000, 0x0F * 0x4000}, {1, 10, 0xC000, 0x2000, 0x1F * 0x2000},
      {2, 9, 0xE000, 0x1000, 0x3F * 0x1000},  {3, 8, 0xF000, 0x0800, 0x7F * 0x0800}};
  for (const auto &c : cases) {
    z80_port_read(static_cast<uint16_t>(0xFF00 | c.port));
    EXPECT_EQ(z80_bank_regs[c.window], 0xFF00 | c.port);
    EXPECT_TRUE(window_shows(c.base, c.size, c.offset)) << "window " << c.window;
  }
}

TEST_F(Z80Bus, WindowAboveThreeIsIgnored) {
  // Both the registers and the whole image are saved, since a bad index could do harm in either
  // place.
  const uint16_t before[4] = {z80_bank_regs[0], z80_bank_regs[1], z80_bank_regs[2], z80_bank_regs[3]};
  std::vector<uint8_t> image(z80_image, z80_image + Z80_IMAGE_SIZE);
  z80_set_bank_window(4, 0x0108);
  z80_set_bank_window(-1, 0x0108);
  EXPECT_TRUE(std::equal(before, before + 4, z80_bank_regs));
  EXPECT_TRUE(std::equal(image.begin(), image.end(), z80_image));
}

TEST_F(Z80Bus, BankBeyondTheRegionKeepsTheWindow) {
  reset_with(z80_test_pattern_rom(0x10000));
  z80_image[0x8000] = 0xAA;  // the program's own write into the window
  z80_set_bank_window(0, 0x0B0B);  // bank 11 starts at 0x2C000, beyond 64 KB
  // The register takes the new value even though no byte is copied.
  EXPECT_EQ(z80_bank_regs[0], 0x0B0B);
  EXPECT_EQ(z80_image[0x8000], 0xAA);
}

TEST_F(Z80Bus, BankRunningPastTheRegionEndIsClampedAndFilled) {
  reset_with(z80_test_pattern_rom(0x12000));  // bank 4 of window 0 has 0x2000 bytes
  // Bank 4 starts at 0x10000 and the region ends at 0x12000, so 0x2000 bytes fill 0x8000-0x9FFF.
  // The upper half must become 0xFF instead of keeping the previous bank's bytes.
  z80_set_bank_window(0, 0x040B);
  EXPECT_TRUE(window_shows(0x8000, 0x2000, 0x10000));
  for (int a = 0xA000; a < 0xC000; ++a) ASSERT_EQ(z80_image[a], 0xFF) << a;
}

TEST_F(Z80Bus, ReselectingTheSameBankRestoresTheWindow) {
  z80_set_bank_window(0, 0x010B);
  // Flipping all bits makes the byte differ from the ROM whatever the pattern is. A shortcut that
  // skipped the copy for an unchanged bank number would leave it flipped.
  z80_image[0x8010] ^= 0xFF;
  z80_set_bank_window(0, 0x010B);
  EXPECT_TRUE(window_shows(0x8000, 0x4000, 0x4000));
}

TEST_F(Z80Bus, ShortOrMissingRegionAtReset) {
  // The region ends inside window 0. Reset fills what is missing with 0xFF, unlike a later bank
  // select beyond the region, which keeps the window.
  reset_with(z80_test_pattern_rom(0x9000));
  EXPECT_TRUE(window_shows(0x0000, 0x9000, 0));
  for (int a = 0x9000; a < 0xF800; ++a) ASSERT_EQ(z80_image[a], 0xFF) << a;

  z80_image[0xF800] = 0x5A;
  reset_with({});
  for (int a = 0; a < 0xF800; ++a) ASSERT_EQ(z80_image[a], 0xFF) << a;
  EXPECT_EQ(z80_image[0xF800], 0x5A);  // the work RAM is left alone
  z80_set_bank_window(0, 0x000B);  // nothing to copy from
  EXPECT_EQ(z80_image[0x8000], 0xFF);
}

TEST_F(Z80Bus, OutputDecode) {
  // OUT (n),A to the bank ports does nothing; to 4-7 reaches the chip; to 12
  // sets the reply.
  std::vector<uint8_t> image(z80_image, z80_image + Z80_IMAGE_SIZE);
  // Banks are selected by reads, so writes to ports 8 to 11 must leave the registers and the image
  // alone.
  for (int p : {0, 1, 2, 3, 8, 9, 10, 11, 13, 0xFF}) z80_port_write(static_cast<uint16_t>(0x0300 | p), 0x77);
  EXPECT_TRUE(fake_sound_chip.calls.empty());
  EXPECT_EQ(tavril_bus.replyLatch, 0);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), z80_image));
  EXPECT_EQ(z80_bank_regs[0], 0x8000);

  z80_state.AF = 0x3C00;
  z80_poke(0x0000, {0xD3, 0x05});  // OUT (5),A
  step();
  ASSERT_EQ(fake_sound_chip.calls.size(), 1u);
  EXPECT_EQ(fake_sound_chip.calls[0].kind, 'w');
  EXPECT_EQ(fake_sound_chip.calls[0].port, 1);
  EXPECT_EQ(fake_sound_chip.calls[0].value, 0x3C);

  // The low byte of BC, 0x0C, is port 12, and D holds 0x99. The code goes to 0x0002 because PC
  // stands there after the two-byte OUT.
  z80_state.BC = 0xEE0C;
  z80_state.DE = 0x9900;
  z80_poke(0x0002, {0xED, 0x51});  // OUT (C),D
  step();
  EXPECT_EQ(tavril_bus.replyLatch, 0x99);
}

TEST_F(Z80Bus, OutCReachesTheChipWhateverB) {
  // A chip_port of -1 means that no chip call is expected. B varies between 0x12 and 0 to show
  // that it takes no part in the decode.
  const struct { uint16_t bc; int chip_port; bool reply; } cases[] = {
      {0x1205, 1, false}, {0x1204, 0, false}, {0x0007, 3, false}, {0x120C, -1, true}, {0x120B, -1, false}};
  for (const auto &c : cases) {
    // A fresh reset per case brings PC back to 0 and gives the call count and the reply latch a
    // clean start.
    z80_test_reset_with_rom(rom_);
    z80_state.BC = c.bc;
    z80_state.AF = 0x6600;
    z80_poke(0x0000, {0xED, 0x79});  // OUT (C),A
    step();
    if (c.chip_port >= 0) {
      ASSERT_EQ(fake_sound_chip.calls.size(), 1u);
      EXPECT_EQ(fake_sound_chip.calls[0].port, c.chip_port);
      EXPECT_EQ(fake_sound_chip.calls[0].value, 0x66);
    } else {
      EXPECT_TRUE(fake_sound_chip.calls.empty());
    }
    EXPECT_EQ(tavril_bus.replyLatch, c.reply ? 0x66 : 0);
    EXPECT_EQ(z80_bank_regs[0], 0x8000);
  }
}

TEST_F(Z80Bus, WritesChangeTheImageNeverTheRegion) {
  const std::vector<uint8_t> rom_copy = rom_;
  z80_state.HL = 0x1234;
  z80_state.AF = 0x9900;
  z80_poke(0x0000, {0x77});  // LD (HL),A
  step();
  EXPECT_EQ(z80_image[0x1234], 0x99);
  z80_state.HL = 0x8000;
  z80_poke(0x0001, {0x34});  // INC (HL): in window 0
  step();
  EXPECT_EQ(z80_image[0x8000], static_cast<uint8_t>(rom_[0x8000] + 1));  // reset maps ROM 0x8000 there
  EXPECT_EQ(rom_, rom_copy);
  z80_set_bank_window(0, 0x000B);  // the window is refilled
  EXPECT_EQ(z80_image[0x8000], rom_[0]);
  EXPECT_EQ(z80_image[0x1234], 0x99);  // the fixed area keeps the write
  z80_test_reset_with_rom(rom_);
  EXPECT_EQ(z80_image[0x1234], rom_[0x1234]);
}

TEST_F(Z80Bus, SixteenBitStoreAtTheTopWraps) {
  z80_state.HL = 0xBEEF;
  // The low byte goes to 0xFFFF and the high byte wraps to 0x0000, over the opcode that is being
  // executed.
  z80_poke(0x0000, {0x22, 0xFF, 0xFF});  // LD (0xFFFF),HL
  step();
  EXPECT_EQ(z80_image[0xFFFF], 0xEF);
  EXPECT_EQ(z80_image[0x0000], 0xBE);
}

TEST_F(Z80Bus, MachineResetState) {
  // The work RAM gets a pattern that the reset must preserve, and the fields set below are made
  // dirty so that a reset that forgets one of them is noticed.
  for (int a = 0xF800; a < 0x10000; ++a) z80_image[a] = static_cast<uint8_t>(a * 7);
  z80_state.PC = 0x1234;
  z80_state.R = 0x55;
  z80_state.IFF1 = z80_state.IFF2 = 1;
  z80_state.IM = 2;
  z80_state.irq_cycles = 40;
  z80_set_bank_window(0, 0x030B);
  z80_test_reset_with_rom(rom_);
  const Z80State &z = z80_state;
  EXPECT_EQ(z.AF, 0x0040);
  EXPECT_EQ(z.IX, 0xFFFF);
  EXPECT_EQ(z.IY, 0xFFFF);
  EXPECT_EQ(z.SP, 0);
  EXPECT_EQ(z.PC, 0);
  // The OR is zero just when every operand is, so one check covers the group.
  EXPECT_EQ(z.BC | z.DE | z.HL | z.AF2 | z.BC2 | z.DE2 | z.HL2, 0);
  EXPECT_EQ(z.IM, 0);
  EXPECT_EQ(z.IFF1 | z.IFF2 | z.halt | z.R | z.r2 | z.I | z.nmi_state | z.irq_state, 0);
  EXPECT_EQ(z.irq_cycles, 0);
  EXPECT_EQ(z.irq_callback, &z80_default_irq_ack);
  // After reset a register holds its window's base address, not a bank choice: 0x80 & 0x0F would
  // be bank 0, yet window 0 shows ROM 0x8000.
  EXPECT_EQ(z80_bank_regs[0], 0x8000);
  EXPECT_EQ(z80_bank_regs[1], 0xC000);
  EXPECT_EQ(z80_bank_regs[2], 0xE000);
  EXPECT_EQ(z80_bank_regs[3], 0xF000);
  EXPECT_TRUE(window_shows(0x0000, 0xF800, 0));
  for (int a = 0xF800; a < 0x10000; ++a) ASSERT_EQ(z80_image[a], static_cast<uint8_t>(a * 7));
}

}  // namespace
