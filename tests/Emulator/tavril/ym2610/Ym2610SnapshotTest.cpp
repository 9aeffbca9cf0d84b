/*
 * Checks that the sound chip's saved section restores a running chip exactly, keeps its fields at
 * fixed offsets and is bounded when its bytes are junk. save and load wrap the state calls and
 * check that the cursor moves by exactly YM2610_STATE_SIZE; the tests then compare sections byte
 * for byte, single fields, or the samples generated after a load. The board's timers have a
 * section of their own, which is loaded after the chip's.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Emulator/tavril/board/EventTimers.h"
#include "Emulator/tavril/ym2610/ym2610.h"
#include "ym2610_test_util.h"

namespace {

// The 8 spare bytes hold 0xEE so that a write just past the section shows up; they are cut off
// before the section is returned.
std::vector<uint8_t> save() {
  std::vector<uint8_t> s(YM2610_STATE_SIZE + 8, 0xEE);
  uint8_t *c = s.data();
  ym2610_save_state(c);
  EXPECT_EQ(c - s.data(), YM2610_STATE_SIZE);
  EXPECT_EQ(s[YM2610_STATE_SIZE], 0xEE);
  s.resize(YM2610_STATE_SIZE);
  return s;
}

void load(const std::vector<uint8_t> &s) {
  const uint8_t *c = s.data();
  ym2610_load_state(c);
  EXPECT_EQ(c - s.data(), YM2610_STATE_SIZE);
}

// Every unit busy: two FM channels with LFO and feedback, an SSG tone with
// noise and envelope, ADPCM-A and ADPCM-B playing, timer A running.
void busy_chip(std::vector<uint8_t> &rom) {
  for (size_t i = 0; i < rom.size(); ++i) rom[i] = uint8_t(i * 37 + (i >> 3));
  set_adpcm_rom(rom);
  chip_start();
  reg(0x22, 0x0B);
  // 0x102 is channel 2 of the second register port, which key-on register 0x28 addresses as 6; the
  // operators are set up before 0xF1 and 0xF6 start them.
  for (int c : {1, 0x102}) {
    for (int op = 0; op < 4; ++op) {
      const int o = c + op * 4;
      reg(0x30 + o, uint8_t(0x01 + op));
      reg(0x40 + o, uint8_t(op * 6));
      reg(0x50 + o, 0x1C);
      reg(0x60 + o, 0x85);
      reg(0x70 + o, 0x03);
      reg(0x80 + o, 0x36);
    }
    reg(0xB0 + c, 0x3C);
    reg(0xB4 + c, 0xF7);
    reg(0xA4 + c, 0x22);
    reg(0xA0 + c, 0x69);
  }
  reg(0x98 + 1, 0x0D);  // SSG-type envelope on one operator
  reg(0x28, 0xF1);
  reg(0x28, 0xF6);
  reg(0x00, 0x40);
  reg(0x01, 0x01);
  reg(0x06, 0x07);
  reg(0x07, 0x36);
  reg(0x08, 0x0C);
  reg(0x09, 0x10);
  reg(0x0B, 0x30);
  reg(0x0D, 0x0E);
  reg(0x101, 0x3F);
  reg(0x108, 0xDA);
  reg(0x110, 0);
  reg(0x118, 0);
  reg(0x120, 0x0F);
  reg(0x128, 0);
  reg(0x100, 0x01);
  reg(0x11, 0xC0);
  reg(0x14, 0x0F);
  reg(0x19, 0x00);
  reg(0x1A, 0x30);
  reg(0x1B, 0xC0);
  reg(0x10, 0x90);
  reg(0x24, 0x80);
  reg(0x27, 0x05);
  // Running on for three frames brings envelopes, LFO and sample decoding to mid-course values, so
  // that a field missing from the section would be likely to show.
  for (int i = 0; i < 3; ++i) {
    generate(747);
    for (int l = 0; l < 264; ++l) tavril_timers_advance();
  }
}

TEST(Ym2610Snapshot, RoundTripIsByteIdenticalAndContinuesExactly) {
  std::vector<uint8_t> rom(8192);
  busy_chip(rom);
  const auto before = save();
  const auto uninterrupted = generate(3000);
  load(before);
  EXPECT_EQ(save(), before);
  EXPECT_EQ(generate(3000), uninterrupted);
  clear_adpcm_rom();
}

// A load must replace the whole state: a field it left alone would keep its reset value in the
// first run and the other sound's value in the second, and the samples could part.
TEST(Ym2610Snapshot, LoadDoesNotDependOnThePreviousMachine) {
  std::vector<uint8_t> rom(8192);
  busy_chip(rom);
  const auto section = save();

  // Machine one: freshly reset. Machine two: a different sound going on.
  chip_start();
  load(section);
  const auto one = generate(2000);
  chip_start();
  reg(0xA5, 0x3F);
  reg(0xA1, 0xFF);
  reg(0x22, 0x08);
  reg(0x1C, 0xFF);
  reg(0xB6, 0x00);
  reg(0x00, 0x03);
  reg(0x0D, 0x08);
  reg(0x28, 0xF2);
  generate(500);
  load(section);
  EXPECT_EQ(generate(2000), one);
  clear_adpcm_rom();
}

TEST(Ym2610Snapshot, TimerRunsOnAtTheSameTimeAfterTheTimersAreLoaded) {
  chip_start();
  reg(0x24, 6);  // 1000 ticks: 281.25 lines
  reg(0x27, 0x05);
  for (int i = 0; i < 100; ++i) tavril_timers_advance();
  std::vector<uint8_t> timers(TAVRIL_TIMERS_STATE_SIZE);
  uint8_t *tc = timers.data();
  tavril_timers_save(tc);
  const auto section = save();
  int uninterrupted = 0;
  while (fake_irq_asserts == 0) {
    tavril_timers_advance();
    ++uninterrupted;
  }
  chip_start();  // stops everything
  load(section);
  const uint8_t *rc = timers.data();
  tavril_timers_load(rc);
  z80_state.irq_state = 0;
  fake_irq_asserts = 0;
  int loaded = 0;
  // The limit ends the loop if the load did not set the timer running again.
  while (fake_irq_asserts == 0 && loaded < 1000) {
    tavril_timers_advance();
    ++loaded;
  }
  EXPECT_EQ(loaded, uninterrupted);
  EXPECT_EQ(uninterrupted, 182);
}

TEST(Ym2610Snapshot, HostileSectionIsClampedOnLoad) {
  std::vector<uint8_t> rom(512, 0x77);
  set_adpcm_rom(rom);
  // As signed 32-bit fields these give -1, a large negative and a large positive number, so both
  // ends of the clamps are tried.
  for (uint8_t fill : {0xFF, 0x80, 0x7F}) {
    chip_start();
    std::vector<uint8_t> junk(YM2610_STATE_SIZE, fill);
    load(junk);
    const auto out = generate(747);
    EXPECT_EQ(out.size(), 2u * 747);
    const auto again = save();
    // ADPCM-A step indexes stay on the table; envelope states and levels too.
    for (int c = 0; c < 6; ++c) {
      int32_t stepIndex;
      std::memcpy(&stepIndex, &again[size_t(924 + 24 * c + 16)], 4);
      EXPECT_GE(stepIndex, 0);
      EXPECT_LE(stepIndex, 768);
    }
    for (int c = 0; c < 6; ++c)
      for (int o = 0; o < 4; ++o) {
        const size_t at = size_t(544 + 60 * c + 12 + 12 * o);
        EXPECT_LE(again[at + 4], 4);
        int32_t level;
        std::memcpy(&level, &again[at + 8], 4);
        EXPECT_GE(level, 0);
        EXPECT_LE(level, 1023);
      }
    int32_t ta;
    std::memcpy(&ta, &again[532], 4);
    EXPECT_LE(ta, 1023);
  }
  clear_adpcm_rom();
}

}  // namespace

namespace {

// Casting before the shift keeps a top byte of 0x80 or more from overflowing int.
uint32_t le32(const std::vector<uint8_t> &s, size_t at) {
  return uint32_t(s[at]) | uint32_t(s[at + 1]) << 8 | uint32_t(s[at + 2]) << 16 | uint32_t(s[at + 3]) << 24;
}

TEST(Ym2610Snapshot, FieldsSitAtTheirOffsets) {
  chip_start();
  reg(0x24, 0xAA);
  reg(0x25, 0x03);  // TA = 0x2AB
  reg(0x26, 0x5C);  // TB
  reg(0xA4, 0x21);  // frequency high latch
  reg(0x27, 0x0F);  // run and enable both timers
  reg(0x13, 0x12);
  ym2610_write(2, 0x40);  // leaves the port-B flag set
  const auto s = save();
  EXPECT_EQ(s[0x24], 0xAA);
  EXPECT_EQ(s[0x13], 0x12);
  EXPECT_EQ(s[520], 0x40);        // address latch
  EXPECT_EQ(s[522], 3);           // interrupt mask
  EXPECT_EQ(le32(s, 524), 0x0Fu); // mode
  EXPECT_EQ(s[528], 0);           // reserved
  EXPECT_EQ(s[529], 0x21);
  EXPECT_EQ(s[530], 0x5C);
  EXPECT_EQ(s[531], 0x20);        // ADPCM-B port state after reset
  EXPECT_EQ(le32(s, 532), 0x2ABu);
  // TA is 0xAA * 4 + 3 = 683, which leaves 341 ticks; for timer B, 0x5C is 92, so the next field
  // holds 164 * 16 = 2624.
  EXPECT_EQ(le32(s, 536), 1024u - 0x2AB);
  EXPECT_EQ(le32(s, 540), (256u - 0x5C) * 16);
  EXPECT_EQ(s[920], 1);           // port-B flag
  EXPECT_EQ(le32(s, 1068 + 16), 127u);  // ADPCM-B step size
  // Every operator starts off at level 1023.
  for (int c = 0; c < 6; ++c)
    for (int o = 0; o < 4; ++o) EXPECT_EQ(le32(s, size_t(544 + 60 * c + 12 + 12 * o + 8)), 1023u);
}

}  // namespace
