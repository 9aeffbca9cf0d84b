// The Z80 section of the snapshot: layout, round trip, and a load that
// defines everything the program can see.

#include <gtest/gtest.h>

#include <cstring>

#include "tests/Emulator/tavril/z80/z80_test_board.h"

namespace {

class Z80Snapshot : public ::testing::Test {
 protected:
  void SetUp() override {
    rom_ = z80_test_pattern_rom(0x40000);
    z80_test_reset_with_rom(rom_);
  }
  std::vector<uint8_t> save() {
    std::vector<uint8_t> section(Z80_STATE_SIZE + 16, 0xCC);
    uint8_t *cursor = section.data();
    z80_save_state(cursor);
    EXPECT_EQ(cursor - section.data(), Z80_STATE_SIZE);
    EXPECT_EQ(section[Z80_STATE_SIZE], 0xCC);  // nothing written past the section
    section.resize(Z80_STATE_SIZE);
    return section;
  }
  void load(const std::vector<uint8_t> &section) {
    const uint8_t *cursor = section.data();
    z80_load_state(cursor);
    EXPECT_EQ(cursor - section.data(), Z80_STATE_SIZE);
  }
  static uint32_t field(const std::vector<uint8_t> &s, int offset) {
    return s[offset] | (s[offset + 1] << 8) | (s[offset + 2] << 16) | (static_cast<uint32_t>(s[offset + 3]) << 24);
  }
  void set_registers() {
    Z80State &z = z80_state;
    z.PC = 0x1234; z.SP = 0xF9F0; z.AF = 0xA5C3; z.BC = 0x0102; z.DE = 0x0304; z.HL = 0x0506;
    z.IX = 0x0708; z.IY = 0x090A; z.I = 0x3C; z.AF2 = 0x5AD7; z.BC2 = 0x1112; z.DE2 = 0x1314; z.HL2 = 0x1516;
    z.IFF1 = 1; z.IFF2 = 0; z.halt = 1; z.IM = 2; z.irq_state = 0;
    for (int a = 0xF800; a < 0x10000; ++a) z80_image[a] = static_cast<uint8_t>(a * 13 + 1);
  }
  std::vector<uint8_t> rom_;
};

TEST_F(Z80Snapshot, Layout) {
  set_registers();
  const std::vector<uint8_t> s = save();
  EXPECT_EQ(0, std::memcmp(s.data(), z80_image + 0xF800, 2048));
  EXPECT_EQ(field(s, 2048), 0x1234u);
  EXPECT_EQ(field(s, 2052), 0xF9F0u);
  EXPECT_EQ(field(s, 2056), 0xA5000000u);
  EXPECT_EQ(field(s, 2060), 0xC3u);
  EXPECT_EQ(field(s, 2064), 0x01020000u);
  EXPECT_EQ(field(s, 2068), 0x03040000u);
  EXPECT_EQ(field(s, 2072), 0x05060000u);
  EXPECT_EQ(field(s, 2076), 0x07080000u);
  EXPECT_EQ(field(s, 2080), 0x090A0000u);
  EXPECT_EQ(field(s, 2084), 0x003C0000u);
  EXPECT_EQ(field(s, 2088), 0x5A000000u);
  EXPECT_EQ(field(s, 2092), 0xD7u);
  EXPECT_EQ(field(s, 2096), 0x11120000u);
  EXPECT_EQ(field(s, 2100), 0x13140000u);
  EXPECT_EQ(field(s, 2104), 0x15160000u);
  EXPECT_EQ(s[2108], 0);
  EXPECT_EQ(s[2109], 0x05);  // IFF1, halt
  EXPECT_EQ(s[2110], 2);
  for (int k = 2111; k < Z80_STATE_SIZE; ++k) EXPECT_EQ(s[k], 0) << k;
}

TEST_F(Z80Snapshot, RoundTripIsByteIdentical) {
  set_registers();
  z80_set_bank_window(0, 0x050B);
  z80_set_bank_window(3, 0x2108);
  const std::vector<uint8_t> first = save();
  const Z80State before = z80_state;
  const std::vector<uint8_t> image(z80_image, z80_image + Z80_IMAGE_SIZE);

  z80_test_reset_with_rom(rom_);  // another machine state in between
  z80_bank_regs[0] = 0x050B;      // what the board's machine section restores
  z80_bank_regs[3] = 0x2108;
  load(first);
  EXPECT_EQ(save(), first);
  EXPECT_EQ(z80_state.PC, before.PC);
  EXPECT_EQ(z80_state.AF, before.AF);
  EXPECT_EQ(z80_state.AF2, before.AF2);
  EXPECT_EQ(z80_state.IX, before.IX);
  EXPECT_EQ(z80_state.halt, 1);
  EXPECT_EQ(z80_state.IM, 2);
  // The fixed area, the two selected windows and the work RAM are back;
  // windows 1 and 2 show what their reset registers select (bank 0 and 0x20).
  EXPECT_TRUE(std::equal(image.begin(), image.begin() + 0xC000, z80_image));
  EXPECT_TRUE(std::equal(image.begin() + 0xF000, image.end(), z80_image + 0xF000));
}

TEST_F(Z80Snapshot, LoadTakesNoInterrupt) {
  // IM 1 with interrupts enabled before the load, the line asserted in the
  // section: the load restores the line and nothing else happens.
  set_registers();
  z80_state.IFF1 = 0;
  z80_state.irq_state = 1;  // the saved machine was in its handler, line still up
  const std::vector<uint8_t> section = save();
  ASSERT_EQ(section[2108], 1);

  SetUp();
  z80_state.IM = 1;
  z80_state.IFF1 = z80_state.IFF2 = 1;
  const std::vector<uint8_t> ram(z80_image + 0xF800, z80_image + 0x10000);
  load(section);
  EXPECT_EQ(z80_state.PC, 0x1234);
  EXPECT_EQ(z80_state.SP, 0xF9F0);
  EXPECT_EQ(z80_state.irq_state, 1);
  EXPECT_EQ(z80_state.IFF1, 0);
  EXPECT_EQ(z80_state.irq_cycles, 0);
  EXPECT_EQ(0, std::memcmp(z80_image + 0xF800, section.data(), 2048));
}

TEST_F(Z80Snapshot, LoadDefinesWhatTheSectionDoesNotCarry) {
  set_registers();
  z80_state.halt = 0;
  z80_state.PC = 0x0100;
  z80_poke(0x0100, {0xED, 0x5F, 0x00, 0x3C, 0x18, 0xFC});  // LD A,R; NOP; INC A; JR back
  rom_[0x0100] = 0xED; rom_[0x0101] = 0x5F; rom_[0x0102] = 0x00;
  rom_[0x0103] = 0x3C; rom_[0x0104] = 0x18; rom_[0x0105] = 0xFC;
  const std::vector<uint8_t> section = save();

  auto run_after_load = [&](bool dirty) {
    z80_test_reset_with_rom(rom_);
    if (dirty) {
      // Leftovers of a previous machine: refresh counter, pending interrupt
      // time, NMI line, writes into the fixed area and the windows.
      z80_state.R = 0x5D;
      z80_state.r2 = 0x80;
      z80_state.irq_cycles = 77;
      z80_state.nmi_state = 1;
      z80_image[0x0102] = 0x3C;
      z80_image[0x8000] ^= 0xFF;
    }
    load(section);
    z80_execute(300);
    z80_set_irq_line(Z80_NMI_LINE, 1);
    z80_execute(256);
    return std::make_pair(z80_state, std::vector<uint8_t>(z80_image, z80_image + Z80_IMAGE_SIZE));
  };
  const auto clean = run_after_load(false);
  const auto dirty = run_after_load(true);
  EXPECT_EQ(0, std::memcmp(&clean.first, &dirty.first, sizeof(Z80State)));
  EXPECT_TRUE(clean.second == dirty.second);
  EXPECT_EQ(clean.first.R, dirty.first.R);
}

TEST_F(Z80Snapshot, LoadRightAfterResetRemapsTheResetRegisters) {
  const std::vector<uint8_t> section = save();
  load(section);
  // 0x8000 -> bank 0 of window 0, 0xC000 -> bank 0 of window 1 (mask 0x1F),
  // 0xE000 -> bank 0x20 of window 2, 0xF000 -> bank 0x70 of window 3.
  const struct { uint16_t base; size_t size, offset; } windows[] = {
      {0x8000, 0x4000, 0}, {0xC000, 0x2000, 0}, {0xE000, 0x1000, 0x20000}, {0xF000, 0x800, 0x38000}};
  for (const auto &w : windows)
    for (size_t k = 0; k < w.size; ++k) ASSERT_EQ(z80_image[w.base + k], rom_[w.offset + k]) << w.base;
  EXPECT_EQ(z80_state.R, 0);
  EXPECT_EQ(z80_state.r2, 0);
}

TEST_F(Z80Snapshot, LoadWithABankBeyondTheRegionShowsTheResetImageThere) {
  rom_ = z80_test_pattern_rom(0x10000);
  z80_test_reset_with_rom(rom_);
  z80_set_bank_window(0, 0x0B0B);  // beyond 64 KB: the window keeps the reset image
  z80_image[0x8000] ^= 0xFF;       // and the program writes into it
  const std::vector<uint8_t> section = save();
  load(section);
  EXPECT_EQ(z80_bank_regs[0], 0x0B0B);
  for (size_t k = 0; k < 0x4000; ++k) ASSERT_EQ(z80_image[0x8000 + k], rom_[0x8000 + k]) << k;
}

TEST_F(Z80Snapshot, FlagByteKeepsOnlyItsThreeBits) {
  std::vector<uint8_t> section = save();
  section[2109] = 0xFF;
  section[2110] = 0x07;
  load(section);
  EXPECT_EQ(z80_state.IFF1, 1);
  EXPECT_EQ(z80_state.IFF2, 1);
  EXPECT_EQ(z80_state.halt, 1);
  EXPECT_EQ(save()[2109], 0x07);
}

}  // namespace
