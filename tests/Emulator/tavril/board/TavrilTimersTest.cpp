/*
 * Tests the event timers that call the sound chip back after a delay. A timer is scheduled into a
 * slot, and each tavril_timers_advance() moves the clock on by one line of 6.4e-5 seconds and
 * fires what has come due. The two chip functions are defined here as recorders, so the tests can
 * see which parameter fired, at what clock, and how often a load asks for a sync.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Emulator/tavril/board/EventTimers.h"

// The timers call back into the sound chip; here a recorder stands in.
namespace {
std::vector<std::pair<int, double>> fired;  // param, clock at the call
int syncs = 0;
}  // namespace

void ym2610_timer_expired(int param) { fired.emplace_back(param, tavril_timers_clock()); }
void ym2610_sync_timer_handles() { ++syncs; }

namespace {

class TavrilTimers : public ::testing::Test {
protected:
  void SetUp() override {
    // Advancing can fire a timer left by an earlier test, so the record is cleared last.
    tavril_timers_advance();  // the first advance initialises the slots
    tavril_timers_stop_all();
    fired.clear();
  }
};

TEST_F(TavrilTimers, DelaysFireAtTheFirstLineAtOrAfterTheirDueTime) {
  struct Case {
    double delay;
    int advances;
  };
  // A delay of exactly one line fires on the first advance, while 6.5e-5 is just past it and waits
  // for the second.
  for (const Case c : {Case{0.0, 1}, Case{6.4e-5, 1}, Case{6.5e-5, 2}, Case{6.4e-4, 10}, Case{6.41e-4, 11}}) {
    tavril_timers_stop_all();
    fired.clear();
    ASSERT_EQ(tavril_timer_schedule(c.delay, 7), 0);
    int n = 0;
    // The limit of 100 ends the loop if the timer does not fire.
    while (fired.empty() && n < 100) {
      tavril_timers_advance();
      ++n;
    }
    EXPECT_EQ(n, c.advances) << "delay " << c.delay;
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].first, 7);
    EXPECT_NE(tavril_event_timers.slots[0].stopped, 0) << "a fired slot is free again";
  }
}

// There are three slots; a fourth request gets -1. A stopped slot is the next one handed out.
TEST_F(TavrilTimers, FourthScheduleFindsNoSlot) {
  EXPECT_EQ(tavril_timer_schedule(1.0, 0), 0);
  EXPECT_EQ(tavril_timer_schedule(1.0, 1), 1);
  EXPECT_EQ(tavril_timer_schedule(1.0, 2), 2);
  EXPECT_EQ(tavril_timer_schedule(1.0, 3), -1);
  tavril_timer_stop(1);
  EXPECT_EQ(tavril_timer_schedule(1.0, 4), 1);
}

// All three fall due within one line. Parameter 11 has the earliest due time but sits in slot 1,
// so it fires second.
TEST_F(TavrilTimers, TimersDueTogetherFireInSlotOrder) {
  tavril_timer_schedule(1e-5, 10);
  tavril_timer_schedule(0.0, 11);
  tavril_timer_schedule(2e-5, 12);
  tavril_timers_advance();
  ASSERT_EQ(fired.size(), 3u);
  EXPECT_EQ(fired[0].first, 10);
  EXPECT_EQ(fired[1].first, 11);
  EXPECT_EQ(fired[2].first, 12);
}

TEST_F(TavrilTimers, OneFrameOfLinesMovesTheClock) {
  // Takes a difference, so the result does not depend on what the clock read before: 264 * 6.4e-5
  // = 0.016896.
  const double start = tavril_timers_clock();
  for (int i = 0; i < 264; ++i) tavril_timers_advance();
  EXPECT_NEAR(tavril_timers_clock() - start, 0.016896, 1e-9);
}

TEST_F(TavrilTimers, SnapshotRestoresTheDueTimeAndParam) {
  // Due just after the fifth line, so it fires on the sixth advance. One advance comes before the
  // save, which leaves five. The extra 1e-6 keeps the due time clear of a line boundary, where
  // rounding could decide.
  tavril_timer_schedule(5 * 6.4e-5 + 1e-6, 1);
  tavril_timers_advance();
  std::vector<uint8_t> section(TAVRIL_TIMERS_STATE_SIZE + 4, 0xAA);
  uint8_t *w = section.data();
  tavril_timers_save(w);
  EXPECT_EQ(w - section.data(), TAVRIL_TIMERS_STATE_SIZE);
  EXPECT_EQ(section[TAVRIL_TIMERS_STATE_SIZE], 0xAA);
  const double savedClock = tavril_timers_clock();
  int uninterrupted = 0;
  while (fired.empty()) {
    tavril_timers_advance();
    ++uninterrupted;
  }
  const double firedAt = fired[0].second;

  // Somewhere else: other timers, another time.
  tavril_timers_stop_all();
  tavril_timer_schedule(0.0, 0);
  for (int i = 0; i < 50; ++i) tavril_timers_advance();
  fired.clear();
  syncs = 0;

  const uint8_t *r = section.data();
  tavril_timers_load(r);
  EXPECT_EQ(r - section.data(), TAVRIL_TIMERS_STATE_SIZE);
  // A load must tell the chip once to match its timer handles to the restored slots.
  EXPECT_EQ(syncs, 1);
  EXPECT_EQ(tavril_timers_clock(), savedClock);
  int loaded = 0;
  while (fired.empty() && loaded < 100) {
    tavril_timers_advance();
    ++loaded;
  }
  EXPECT_EQ(loaded, uninterrupted);
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0].first, 1);
  // Exact equality holds because the load restores the same clock value and the same advances
  // follow.
  EXPECT_EQ(fired[0].second, firedAt);
}

}  // namespace
