// The idle-loop fast-forwards: the Part's worked cases, and a budget sweep
// proving that every pattern ends each run in exactly the state that plain
// instruction-by-instruction execution reaches.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/Emulator/tavril/z80/z80_test_board.h"

namespace {

class Z80FastForward : public ::testing::Test {
 protected:
  void SetUp() override {
    rom_.assign(0x10000, 0x00);
    z80_test_reset_with_rom(rom_);
    z80_state.SP = 0xF000;
  }
  uint8_t r_steps(uint8_t before) const { return static_cast<uint8_t>(z80_state.R - before); }
  std::vector<uint8_t> rom_;
};

TEST_F(Z80FastForward, JumpToItself) {
  z80_poke(0x0100, {0x18, 0xFE});  // JR $
  z80_state.PC = 0x0100;
  // 100 left after the first JR: 8 skipped, 4 left, one more JR to -8.
  EXPECT_EQ(z80_execute(112), 120);
  EXPECT_EQ(r_steps(0), 1 + 8 + 1);
  EXPECT_EQ(z80_state.PC, 0x0100);

  SetUp();
  z80_poke(0x0100, {0xC3, 0x00, 0x01});  // JP $
  z80_state.PC = 0x0100;
  // 25 left: 2 skipped, 5 left, one more JP to -5.
  EXPECT_EQ(z80_execute(35), 40);
  EXPECT_EQ(r_steps(0), 1 + 2 + 1);
}

TEST_F(Z80FastForward, HaltBurnsTheSlice) {
  z80_poke(0x0100, {0x76});
  z80_state.PC = 0x0100;
  // 10 left after the HALT: 3 NOP times, ends at -2.
  EXPECT_EQ(z80_execute(14), 16);
  EXPECT_EQ(r_steps(0), 1 + 3);
  EXPECT_EQ(z80_state.PC, 0x0100);
  EXPECT_EQ(z80_state.halt, 1);
}

TEST_F(Z80FastForward, NopOrLdSpThenTheJumpBack) {
  z80_poke(0x0100, {0x00, 0x18, 0xFD});  // NOP; JR back to it
  z80_state.PC = 0x0101;
  // 50 left after the JR: 2 pairs skipped (18 left), then NOP, JR, NOP.
  EXPECT_EQ(z80_execute(62), 64);
  EXPECT_EQ(r_steps(0), 1 + 4 + 3);

  SetUp();
  z80_poke(0x0100, {0x31, 0x00, 0xE0, 0x18, 0xFB});  // LD SP,0xE000; JR back
  z80_state.PC = 0x0103;
  // 100 left after the JR: 4 pairs skipped (12 left), then LD SP, JR.
  EXPECT_EQ(z80_execute(112), 122);
  EXPECT_EQ(r_steps(0), 1 + 8 + 2);
  EXPECT_EQ(z80_state.SP, 0xE000);
}

TEST_F(Z80FastForward, DelayLoopCountsThePairDown) {
  z80_poke(0x0100, {0x0B, 0x78, 0xB1, 0x20, 0xFB, 0x76});  // DEC BC; LD A,B; OR C; JR NZ; HALT
  z80_state.PC = 0x0100;
  z80_state.BC = 3;
  z80_execute(1006);
  EXPECT_EQ(z80_state.BC, 0);
  EXPECT_EQ(z80_state.PC, 0x0105);
  EXPECT_EQ(z80_state.AF & 0xFF00, 0);
  EXPECT_TRUE(z80_state.AF & Z80_ZF);
}

TEST_F(Z80FastForward, PendingInterruptAfterEiStopsEverySkip) {
  const struct {
    const char *what;
    std::initializer_list<uint8_t> code;  // at 0x0100, EI first
    uint16_t pushed;
  } cases[] = {
      {"HALT", {0xFB, 0x76}, 0x0102},
      {"JR $", {0xFB, 0x18, 0xFE}, 0x0101},
      {"JP $", {0xFB, 0xC3, 0x01, 0x01}, 0x0101},
      {"delay loop", {0xFB, 0x0B, 0x78, 0xB1, 0x20, 0xFB}, 0x0102},
  };
  for (const auto &c : cases) {
    SetUp();
    z80_poke(0x0100, c.code);
    z80_poke(0x0038, {0x18, 0xFE});  // the handler idles
    z80_state.PC = 0x0100;
    z80_state.BC = 100;
    z80_state.IM = 1;
    z80_set_irq_line(Z80_IRQ_LINE, 1);
    z80_execute(1000);
    EXPECT_EQ(z80_state.PC, 0x0038) << c.what;
    EXPECT_EQ(z80_image[0xEFFE] | (z80_image[0xEFFF] << 8), c.pushed) << c.what;
    if (std::string(c.what) == "delay loop") {
      EXPECT_EQ(z80_state.BC, 99);
    }
  }
}

TEST_F(Z80FastForward, EiLoopEnteredWithInterruptsOffTakesThePendingInterruptAtOnce) {
  z80_poke(0x0100, {0xFB, 0x18, 0xFD});  // EI; JR back to the EI
  z80_poke(0x0038, {0x18, 0xFE});
  z80_state.PC = 0x0101;  // enter at the JR
  z80_state.IM = 1;
  z80_set_irq_line(Z80_IRQ_LINE, 1);  // waits for the EI
  z80_execute(1000);
  EXPECT_EQ(z80_state.PC, 0x0038);
  EXPECT_EQ(z80_image[0xEFFE] | (z80_image[0xEFFF] << 8), 0x0100);
}

// --- The sweep ---------------------------------------------------------------

struct Pattern {
  const char *name;
  std::initializer_list<uint8_t> code;  // at 0x0100
  uint16_t start;
  uint16_t bc, de, hl;
  uint8_t iff1, irq;
};

const Pattern kPatterns[] = {
    {"HALT", {0x76}, 0x100, 0, 0, 0, 0, 0},
    {"JR $", {0x18, 0xFE}, 0x100, 0, 0, 0, 0, 0},
    {"JP $", {0xC3, 0x00, 0x01}, 0x100, 0, 0, 0, 0, 0},
    {"NOP; JR", {0x00, 0x18, 0xFD}, 0x100, 0, 0, 0, 0, 0},
    {"NOP; JR from the JR", {0x00, 0x18, 0xFD}, 0x101, 0, 0, 0, 0, 0},
    {"NOP; JP", {0x00, 0xC3, 0x00, 0x01}, 0x101, 0, 0, 0, 0, 0},
    {"EI; JR", {0xFB, 0x18, 0xFD}, 0x100, 0, 0, 0, 1, 0},
    {"EI; JR entered with interrupts off", {0xFB, 0x18, 0xFD}, 0x101, 0, 0, 0, 0, 0},
    {"EI; JR entered with interrupts off and one pending", {0xFB, 0x18, 0xFD}, 0x101, 0, 0, 0, 0, 1},
    {"EI; JP", {0xFB, 0xC3, 0x00, 0x01}, 0x100, 0, 0, 0, 1, 0},
    {"LD SP,nn; JR", {0x31, 0x00, 0xE0, 0x18, 0xFB}, 0x100, 0, 0, 0, 0, 0},
    {"LD SP,nn; JR entered at the JR", {0x31, 0x00, 0xE0, 0x18, 0xFB}, 0x103, 0, 0, 0, 0, 0},
    {"LD SP,nn; JP", {0x31, 0x00, 0xE0, 0xC3, 0x00, 0x01}, 0x103, 0, 0, 0, 0, 0},
    {"DEC BC; LD A,B; OR C; JR NZ", {0x0B, 0x78, 0xB1, 0x20, 0xFB, 0x76}, 0x100, 0x0300, 0, 0, 0, 0},
    {"DEC BC; LD A,C; OR B; JR NZ", {0x0B, 0x79, 0xB0, 0x20, 0xFB, 0x76}, 0x100, 0x00C5, 0, 0, 0, 0},
    {"DEC BC with BC = 3", {0x0B, 0x78, 0xB1, 0x20, 0xFB, 0x76}, 0x100, 3, 0, 0, 0, 0},
    {"DEC BC with BC = 2", {0x0B, 0x78, 0xB1, 0x20, 0xFB, 0x76}, 0x100, 2, 0, 0, 0, 0},
    {"DEC BC with BC = 0", {0x0B, 0x78, 0xB1, 0x20, 0xFB, 0x76}, 0x100, 0, 0, 0, 0, 0},
    {"DEC BC; LD A,B; OR B (not a delay loop)", {0x0B, 0x78, 0xB0, 0x20, 0xFB, 0x76}, 0x100, 0x0120, 0, 0, 0, 0},
    {"DEC DE; LD A,E; OR D; JP NZ", {0x1B, 0x7B, 0xB2, 0xC2, 0x00, 0x01, 0x76}, 0x100, 0, 0x0201, 0, 0, 0},
    {"DEC HL; LD A,H; OR L; JR NZ", {0x2B, 0x7C, 0xB5, 0x20, 0xFB, 0x76}, 0x100, 0, 0, 0x0480, 0, 0},
    {"DEC HL; LD A,L; OR H; JP NZ", {0x2B, 0x7D, 0xB4, 0xC2, 0x00, 0x01, 0x76}, 0x100, 0, 0, 0x0099, 0, 0},
    {"DD-prefixed DEC BC loop", {0xDD, 0x0B, 0x78, 0xB1, 0x20, 0xFB, 0x76}, 0x100, 0x0200, 0, 0, 0, 0},
    {"a loop whose JR goes one byte further back", {0x00, 0x0B, 0x78, 0xB1, 0x20, 0xFA, 0x76}, 0x100, 0x0100, 0, 0, 0, 0},
};

struct Machine {
  Z80State state;
  std::vector<uint8_t> image;
  static Machine now() { return {z80_state, std::vector<uint8_t>(z80_image, z80_image + Z80_IMAGE_SIZE)}; }
  void restore() const {
    z80_state = state;
    std::memcpy(z80_image, image.data(), Z80_IMAGE_SIZE);
  }
  bool operator==(const Machine &o) const {
    return std::memcmp(&state, &o.state, sizeof state) == 0 && image == o.image;
  }
};

std::string diff(const Machine &a, const Machine &b) {
  char buf[200];
  std::snprintf(buf, sizeof buf, "PC %04X/%04X AF %04X/%04X BC %04X/%04X DE %04X/%04X HL %04X/%04X R %02X/%02X",
                a.state.PC, b.state.PC, a.state.AF, b.state.AF, a.state.BC, b.state.BC, a.state.DE, b.state.DE,
                a.state.HL, b.state.HL, a.state.R, b.state.R);
  return buf;
}

void setup_pattern(const Pattern &p) {
  z80_poke(0x0100, p.code);
  z80_poke(0x0038, {0x00, 0x18, 0xFD});  // the interrupt handler idles too
  z80_state.PC = p.start;
  z80_state.BC = p.bc;
  z80_state.DE = p.de;
  z80_state.HL = p.hl;
  z80_state.IFF1 = z80_state.IFF2 = p.iff1;
  z80_state.IM = 1;
  if (p.irq) z80_set_irq_line(Z80_IRQ_LINE, 1);
}

// Plain execution of one run: the same loop with every fast-forward held off.
int32_t run_plain(int32_t budget) {
  z80_fast_forward_off = 1;
  const int32_t used = z80_execute(budget);
  z80_fast_forward_off = 0;
  return used;
}

// Plain execution again, one instruction per run, until the budget is spent
// (valid while no interrupt is accepted, whose time a run charges at its end).
int32_t run_stepped(int32_t budget) {
  int32_t used = 0;
  do used += z80_execute(1);
  while (used < budget);
  return used;
}

TEST_F(Z80FastForward, EveryBudgetEndsInThePlainExecutionState) {
  for (const Pattern &p : kPatterns) {
    for (int32_t budget = 1; budget <= 320; ++budget) {
      SetUp();
      setup_pattern(p);
      const Machine start = Machine::now();
      const int32_t used = z80_execute(budget);
      const Machine fast = Machine::now();
      start.restore();
      const int32_t plain_used = run_plain(budget);
      const Machine plain = Machine::now();
      ASSERT_EQ(used, plain_used) << p.name << ", budget " << budget;
      ASSERT_TRUE(fast == plain) << p.name << ", budget " << budget << ": " << diff(fast, plain);
      if (!p.irq) {
        start.restore();
        ASSERT_EQ(run_stepped(budget), used) << p.name << ", budget " << budget;
        ASSERT_TRUE(Machine::now() == fast) << p.name << ", budget " << budget << ": " << diff(Machine::now(), fast);
      }
    }
  }
}

TEST_F(Z80FastForward, RunsInSequenceStayInStep) {
  const int32_t budgets[] = {256, 300, 3, 256, 256, 1000, 7, 256, 4000, 256, 19, 256};
  for (const Pattern &p : kPatterns) {
    SetUp();
    setup_pattern(p);
    int run = 0;
    for (int32_t budget : budgets) {
      const Machine start = Machine::now();
      const int32_t plain_used = run_plain(budget);
      const Machine plain = Machine::now();
      start.restore();
      ASSERT_EQ(z80_execute(budget), plain_used) << p.name << ", run " << run;
      ASSERT_TRUE(Machine::now() == plain) << p.name << ", run " << run << ": " << diff(Machine::now(), plain);
      ++run;
    }
  }
}

}  // namespace
