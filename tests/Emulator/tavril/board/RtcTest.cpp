/*
 * Tests the serial clock chip by driving its control port bit by bit, as a program would, and by
 * looking straight into the shared rtc_state. Bits go in on falling clock edges, and a falling
 * strobe runs the command formed by the last bits clocked in; setTime() and readTime() build on
 * this to write and read the 48-bit time. rtc_tick() moves time on, sixty ticks to the second.
 * Further tests cover the order of edges, a full shift register, and saving and loading the state
 * in the middle of a command.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Emulator/tavril/board/Rtc.h"

namespace {

// Control-port bits (bit 0 carries the data bit).
constexpr uint32_t kClock = 2, kStrobe = 4;

// A bit takes two writes, and both carry the data so that it is steady across the falling edge.
// The strobe stays high by default, because letting it drop would run a command.
void clockBit(uint32_t bit, uint32_t strobe = kStrobe) {
  rtc_write_control(strobe | kClock | (bit & 1));
  rtc_write_control(strobe | (bit & 1));  // falling clock edge
}

// Lowest bit first: command 3 goes out as 1, 1, 0, 0.
void clockBits(uint64_t bits, int count) {
  for (int i = 0; i < count; ++i) clockBit(static_cast<uint32_t>(bits >> i) & 1);
}

void sendCommand(uint32_t cmd) {
  rtc_write_control(kStrobe);
  clockBits(cmd, 4);
  rtc_write_control(0);  // falling strobe: run it
}

// Packs the fields as the chip shifts them. All are BCD except weekday and month, which are plain
// numbers of four bits each. 12:30:45 on day 17, weekday 5, month 9, year 24 gives 0x249517123045.
uint64_t timeRegister(uint32_t sec, uint32_t min, uint32_t hour, uint32_t day, uint32_t weekday, uint32_t month,
                      uint32_t year) {
  return uint64_t(sec) | uint64_t(min) << 8 | uint64_t(hour) << 16 | uint64_t(day) << 24 | uint64_t(weekday) << 32 |
         uint64_t(month) << 36 | uint64_t(year) << 40;
}

// The time and command 2 travel under one strobe, 52 bits in all. Dropping the strobe between them
// would run a command taken from the time bits.
void setTime(uint64_t reg) {
  rtc_write_control(kStrobe);
  clockBits(reg, 48);
  clockBits(2, 4);
  rtc_write_control(0);
}

// Reads the 48-bit time register the way a program does.
uint64_t readTime() {
  sendCommand(3);
  sendCommand(1);
  // Bit 0 is on dataOut before any clock edge, so the loop below starts at bit 1 and needs only 47
  // edges.
  uint64_t reg = rtc_state.dataOut & 1;
  for (int i = 1; i < 48; ++i) {
    rtc_write_control(kClock);
    rtc_write_control(0);
    reg |= uint64_t(rtc_state.dataOut & 1) << i;
  }
  // Five more edges, 52 in all, make the chip leave shift-out mode. Stopping sooner would leave
  // the mode on for the next command.
  for (int i = 48; i <= 52; ++i) {
    rtc_write_control(kClock);
    rtc_write_control(0);
  }
  EXPECT_EQ(rtc_state.shiftOutMode, 0u);
  return reg;
}

void tick(int n) {
  for (int i = 0; i < n; ++i) rtc_tick();
}

class RtcTest : public ::testing::Test {
 protected:
  // rtc_state outlives a single test, so each one starts from a reset.
  void SetUp() override { rtc_reset(); }
};

TEST_F(RtcTest, ResetTime) {
  EXPECT_EQ(readTime(), timeRegister(0, 0, 0, 0x04, 1, 1, 0x99));
  EXPECT_EQ(rtc_state.pulsePeriod, 1u);
}

// The 59th tick must leave the second alone and the 60th must move it on. 3600 * 60 ticks make
// exactly one hour, with minutes and seconds back at 0.
TEST_F(RtcTest, SecondsAndHoursFromFrames) {
  tick(59);
  EXPECT_EQ(rtc_state.seconds, 0u);
  tick(1);
  EXPECT_EQ(rtc_state.seconds, 1u);
  rtc_reset();
  tick(3600 * 60);
  EXPECT_EQ(rtc_state.hours, 0x01u);
  EXPECT_EQ(rtc_state.minutes, 0u);
  EXPECT_EQ(rtc_state.seconds, 0u);
}

struct Date {
  uint32_t sec, min, hour, day, weekday, month, year;
};

// Each case sets a time, runs one second and reads the result back through the port. The rows
// cover BCD carries (0x09 to 0x10), the weekday wrapping from 6 to 0, short and long months,
// February with and without a 29th, and year 99 going to 00.
TEST_F(RtcTest, RollOversOfOneSecond) {
  const struct {
    Date from, to;
  } cases[] = {
      {{0x09, 0x00, 0x00, 0x04, 1, 1, 0x99}, {0x10, 0x00, 0x00, 0x04, 1, 1, 0x99}},
      {{0x59, 0x59, 0x09, 0x04, 1, 1, 0x99}, {0x00, 0x00, 0x10, 0x04, 1, 1, 0x99}},
      {{0x59, 0x59, 0x23, 0x04, 1, 1, 0x99}, {0x00, 0x00, 0x00, 0x05, 2, 1, 0x99}},
      {{0x59, 0x59, 0x23, 0x09, 6, 1, 0x99}, {0x00, 0x00, 0x00, 0x10, 0, 1, 0x99}},
      {{0x59, 0x59, 0x23, 0x28, 3, 2, 0x99}, {0x00, 0x00, 0x00, 0x01, 4, 3, 0x99}},  // not a leap year
      {{0x59, 0x59, 0x23, 0x28, 3, 2, 0x96}, {0x00, 0x00, 0x00, 0x29, 4, 2, 0x96}},
      {{0x59, 0x59, 0x23, 0x28, 3, 2, 0x00}, {0x00, 0x00, 0x00, 0x29, 4, 2, 0x00}},
      {{0x59, 0x59, 0x23, 0x29, 3, 2, 0x96}, {0x00, 0x00, 0x00, 0x01, 4, 3, 0x96}},
      {{0x59, 0x59, 0x23, 0x30, 3, 4, 0x20}, {0x00, 0x00, 0x00, 0x01, 4, 5, 0x20}},
      {{0x59, 0x59, 0x23, 0x30, 3, 1, 0x20}, {0x00, 0x00, 0x00, 0x31, 4, 1, 0x20}},
      {{0x59, 0x59, 0x23, 0x31, 3, 12, 0x99}, {0x00, 0x00, 0x00, 0x01, 4, 1, 0x00}},
      {{0x59, 0x59, 0x23, 0x31, 3, 12, 0x09}, {0x00, 0x00, 0x00, 0x01, 4, 1, 0x10}},
  };
  for (const auto &c : cases) {
    rtc_reset();
    setTime(timeRegister(c.from.sec, c.from.min, c.from.hour, c.from.day, c.from.weekday, c.from.month, c.from.year));
    tick(60);
    const Date &t = c.to;
    EXPECT_EQ(readTime(), timeRegister(t.sec, t.min, t.hour, t.day, t.weekday, t.month, t.year))
        << std::hex << "from day " << c.from.day << " month " << c.from.month << " year " << c.from.year;
  }
}

TEST_F(RtcTest, SerialSetThenRead) {
  const uint64_t reg = timeRegister(0x45, 0x30, 0x12, 0x17, 5, 9, 0x24);
  setTime(reg);
  EXPECT_EQ(rtc_state.reserved, 0u);
  EXPECT_EQ(readTime(), reg);
  // Fifteen seconds from 12:30:45 is 12:31:00, so time runs on from the value that was set.
  tick(15 * 60);
  EXPECT_EQ(readTime(), timeRegister(0x00, 0x31, 0x12, 0x17, 5, 9, 0x24));
}

TEST_F(RtcTest, ShiftOutPresentsEveryBitThenEnds) {
  const uint64_t reg = timeRegister(0x12, 0x34, 0x21, 0x28, 6, 11, 0x87);
  setTime(reg);
  sendCommand(3);
  EXPECT_EQ(rtc_state.shiftOutMode, 1u);
  sendCommand(1);
  EXPECT_EQ(rtc_state.dataOut, reg & 1);
  // Clocks by hand what readTime() does, checking each step: edges 1 to 47 bring bits 1 to 47, the
  // mode holds through edge 51, and edge 52 ends it and clears bitIndex.
  for (int edge = 1; edge <= 52; ++edge) {
    rtc_write_control(kClock);
    rtc_write_control(0);
    if (edge <= 47) {
      ASSERT_EQ(rtc_state.dataOut, (reg >> edge) & 1) << edge;
    }
    if (edge < 52) {
      ASSERT_EQ(rtc_state.shiftOutMode, 1u) << edge;
    }
  }
  EXPECT_EQ(rtc_state.shiftOutMode, 0u);
  EXPECT_EQ(rtc_state.bitIndex, 0u);
}

// Two bits are too few for a command, so nothing runs, but the falling strobe still clears the bit
// count.
TEST_F(RtcTest, StrobeAfterTwoBitsRunsNoCommand) {
  rtc_write_control(kStrobe);
  clockBits(3, 2);  // the low bits of command 3
  rtc_write_control(0);
  EXPECT_EQ(rtc_state.shiftOutMode, 0u);
  EXPECT_EQ(rtc_state.bitIndex, 0u);
}

TEST_F(RtcTest, PulsePeriods) {
  std::vector<uint32_t> seen;
  for (int i = 0; i < 4; ++i) {
    rtc_tick();
    seen.push_back(rtc_state.pulseOut);
  }
  // With a period of 1 the output flips on every tick, starting from 0 after a reset.
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 0, 1, 0}));
  sendCommand(8);
  EXPECT_EQ(rtc_state.pulsePeriod, 30u);
  const uint32_t before = rtc_state.pulseOut;
  int changes = 0;
  for (int i = 0; i < 90; ++i) {
    const uint32_t was = rtc_state.pulseOut;
    rtc_tick();
    if (rtc_state.pulseOut != was) ++changes;
  }
  // 90 ticks at a period of 30 give three flips. The number is odd, so the output ends opposite to
  // where it began.
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(rtc_state.pulseOut, 1 - before);
  sendCommand(7);
  EXPECT_EQ(rtc_state.pulsePeriod, 1u);
}

// Order matters here: if the clock edge came first, it would supply the fourth bit, complete
// command 3 and leave bitIndex at 0.
TEST_F(RtcTest, BothEdgesInOneWriteHandleTheStrobeFirst) {
  rtc_write_control(kStrobe);
  clockBits(3, 3);
  rtc_write_control(kStrobe | kClock);  // clock high, fourth bit pending
  rtc_write_control(0);                 // strobe and clock fall together
  // The strobe ran first (three bits clocked: no command) and cleared the
  // register; then the clock edge shifted bit 0 into the fresh register.
  EXPECT_EQ(rtc_state.bitIndex, 1u);
  EXPECT_EQ(rtc_state.shiftLow, 0u);
}

// The register holds 64 bits; an endless run of clock edges never shifts past
// it (this runs under the undefined-behaviour checker).
TEST_F(RtcTest, EndlessClockingStaysInsideTheRegister) {
  rtc_write_control(kStrobe);
  for (int i = 0; i < 1000; ++i) clockBit(1);
  // The count stops at the register's size although 1000 bits were sent, and both halves are full
  // of ones.
  EXPECT_EQ(rtc_state.bitIndex, RTC_SHIFT_BITS);
  EXPECT_EQ(rtc_state.shiftLow, 0xFFFFFFFFu);
  EXPECT_EQ(rtc_state.shiftHigh, 0xFFFFFFFFu);
  rtc_write_control(0);  // a command from the full register: 0xFF, nothing
  EXPECT_EQ(rtc_state.bitIndex, 0u);
  EXPECT_EQ(rtc_state.pulsePeriod, 1u);
}

// Saves in an awkward spot: seconds before the year ends, with a pulse period of 30 and three of
// four command bits clocked in. The eight extra 0xEE bytes show whether the save writes past its
// 80.
TEST_F(RtcTest, StateRoundTripsThroughEightyBytes) {
  setTime(timeRegister(0x58, 0x59, 0x23, 0x31, 6, 12, 0x99));
  sendCommand(8);
  tick(37);
  rtc_write_control(kStrobe);
  clockBits(0x5, 3);  // a command half clocked in
  rtc_state.reserved = 0x1234;

  std::vector<uint8_t> saved(RTC_STATE_BYTES + 8, 0xEE);
  uint8_t *cursor = saved.data();
  rtc_save_state(cursor);
  ASSERT_EQ(cursor - saved.data(), 80);
  EXPECT_EQ(saved[80], 0xEE);
  // The last four bytes must be written as zeros rather than left at 0xEE.
  for (int i = 76; i < 80; ++i) EXPECT_EQ(saved[i], 0) << i;
  const RtcState original = rtc_state;

  // Run on from here, then load the saved state into a fresh chip and run the
  // same inputs: both give the same state throughout.
  auto runOn = [] {
    std::vector<uint32_t> trace;
    for (int i = 0; i < 200; ++i) {
      rtc_tick();
      // Supplies the missing fourth bit, turning 0x5 into 0xD, and drops the strobe. The result
      // depends on the half-sent command having been saved.
      if (i == 10) {
        clockBit(1);
        rtc_write_control(0);
      }
      // Packs the fields into separate bits so that one number per tick compares them all. The
      // year rolls over during the run: 37 + 83 ticks bring 23:59:58 to midnight.
      trace.push_back(rtc_state.pulseOut | rtc_state.seconds << 1 | rtc_state.day << 9 | rtc_state.year << 17);
    }
    trace.push_back(static_cast<uint32_t>(readTime()));
    return trace;
  };
  const std::vector<uint32_t> first = runOn();

  rtc_reset();
  const uint8_t *in = saved.data();
  rtc_load_state(in);
  EXPECT_EQ(in - saved.data(), 80);
  // Compares every byte of the struct, so the odd value put in reserved must survive too.
  EXPECT_EQ(std::memcmp(&rtc_state, &original, sizeof(RtcState)), 0);
  EXPECT_EQ(runOn(), first);
}

// Plants an index that clocking cannot reach and passes it through a save and load. 65 is the
// first value outside the 64-bit register. The chip must then still take bits and clear the count
// when the strobe falls.
TEST_F(RtcTest, LoadedBitIndexIsKeptInsideTheRegister) {
  for (uint32_t index : {65u, 200u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    rtc_reset();
    rtc_state.bitIndex = index;
    std::vector<uint8_t> saved(RTC_STATE_BYTES);
    uint8_t *cursor = saved.data();
    rtc_save_state(cursor);
    rtc_reset();
    const uint8_t *in = saved.data();
    rtc_load_state(in);
    EXPECT_LE(rtc_state.bitIndex, RTC_SHIFT_BITS) << index;
    rtc_write_control(kStrobe);
    clockBits(~0ull, 8);  // defined shifts only
    rtc_write_control(0);
    EXPECT_EQ(rtc_state.bitIndex, 0u);
  }
}

}  // namespace
