// Per-player input records, autofire and the input recorder.
#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>
#include <vector>

#include "Emulator/GameManager.h"
#include "Emulator/InputRecorder.h"
#include "support/FakeEmulator.h"

namespace {

// Holding A with autofire on gives a cycle of six reads, three pressed and three released. Each
// readInput call counts as one frame, and the counter moves on just while the button is held.
TEST(Autofire, HoldingAGivesThreeFramesPressedThenThreeReleased) {
  GameManager &gm = GameManager::getInstance();  // idle: no frame runs meanwhile
  // The manager is one object shared by these tests, so the counter may stand mid-cycle from
  // earlier use; the expected pattern is right only when it starts at 0.
  gm.autofireCounters[0] = 0;
  gm.setAutofire(PlayerIndex(0), Autofire::On);
  gm.inputWords[0] = 0x100 | 0x1;  // A and up
  std::vector<int> pressed;
  for (int frame = 1; frame <= 12; ++frame) {
    gm.readInput();
    pressed.push_back((gm.frameInputs[0] & 0x100) ? 1 : 0);
    EXPECT_TRUE(gm.frameInputs[0] & 0x1) << "other bits pass through";
  }
  // Twelve reads cover two full cycles, so the start of the second run of presses is checked as
  // well.
  EXPECT_EQ(pressed, (std::vector<int>{1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0}));

  // Released, the counter keeps its phase.
  const int phase = gm.autofireCounters[0];
  gm.inputWords[0] = 0;
  gm.readInput();
  EXPECT_EQ(gm.autofireCounters[0], phase);
  gm.setAutofire(PlayerIndex(0), Autofire::Off);
  gm.inputWords[0] = 0x100;
  // Eight reads are more than one cycle of six, so autofire left on would show at least one
  // released frame here.
  for (int frame = 0; frame < 8; ++frame) {
    gm.readInput();
    EXPECT_TRUE(gm.frameInputs[0] & 0x100);
  }
  EXPECT_EQ(gm.autofireCounters[0], phase);  // autofire off: the counter does not move
  gm.inputWords[0] = 0;
  gm.setAutofire(PlayerIndex(5), Autofire::On);  // no such player: ignored
  EXPECT_FALSE(gm.autofire[0] || gm.autofire[1]);
}

// The key configuration screen has a player index and a flag at hand: a call
// with the two plain values, in either order, must not compile.
template <typename A, typename B>
concept AutofireCallable = requires(GameManager &gm, A a, B b) { gm.setAutofire(a, b); };

// The concept turns a call that does not compile into the value false, which lets static_assert
// check the forbidden combinations while the test still builds.
TEST(Autofire, ThePlayerAndTheFlagCannotBeSwappedOrPassedAsPlainValues) {
  static_assert(AutofireCallable<PlayerIndex, Autofire>);
  static_assert(!AutofireCallable<Autofire, PlayerIndex>);
  static_assert(!AutofireCallable<int, bool>);
  static_assert(!AutofireCallable<bool, int>);
  static_assert(!AutofireCallable<PlayerIndex, bool>);
  static_assert(!AutofireCallable<int, Autofire>);
  // Two different strengths: a bool may not become a PlayerIndex even with an explicit cast,
  // whereas an int is refused just as an implicit conversion, since PlayerIndex(0) is used below.
  static_assert(!std::is_constructible_v<PlayerIndex, bool>);
  static_assert(!std::is_convertible_v<int, PlayerIndex>);

  GameManager &gm = GameManager::getInstance();
  struct Case {
    PlayerIndex player;
    Autofire state;
    bool first, second;
  };
  // The rows build on each other. Number 2 means index 1, so the first row gives off/on, the
  // second adds player 0 for on/on, the next two switch them off one by one, and index -1 leaves
  // both off. Reordering rows changes the expected pairs.
  const Case cases[] = {
      {PlayerIndex::fromNumber(2), autofireFrom(true), false, true},
      {PlayerIndex(0), Autofire::On, true, true},
      {PlayerIndex::fromNumber(2), Autofire::Off, true, false},
      {PlayerIndex(0), autofireFrom(false), false, false},
      {PlayerIndex(-1), Autofire::On, false, false},
  };
  for (const Case &c : cases) {
    gm.setAutofire(c.player, c.state);
    EXPECT_EQ(gm.autofire[0].load(), c.first) << "player index " << c.player.value;
    EXPECT_EQ(gm.autofire[1].load(), c.second) << "player index " << c.player.value;
  }
}

// Each record is ten bytes: the input word, low byte first, then six zeros. 0x12345678 becomes 78
// 56 34 12, and the second record starts at offset 10, where 0x2000 becomes 00 20.
TEST(InputRecords, TwoRecordsOfTenLittleEndianBytes) {
  GameManager &gm = GameManager::getInstance();
  gm.setAutofire(PlayerIndex(0), Autofire::Off);
  gm.setAutofire(PlayerIndex(1), Autofire::Off);
  gm.inputWords[0] = 0x12345678;
  gm.inputWords[1] = 0x2000;
  gm.readInput();
  EXPECT_TRUE(gm.anyKeyPressed.load());
  uint8_t records[32];
  gm.buildInputRecords(records);
  const uint8_t expected[20] = {0x78, 0x56, 0x34, 0x12, 0, 0, 0, 0, 0, 0, 0x00, 0x20, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(records, expected, 20));
  // The words stay in the shared manager, so they are cleared to keep keys from appearing held in
  // later tests.
  gm.inputWords[0] = 0;
  gm.inputWords[1] = 0;
}

// Frames 0 to 511 fill the capacity exactly, so index 512 is the first that forces the buffer to
// grow.
TEST(InputRecorder, RecordingFrame512DoublesTheCapacityAndKeepsEarlierFrames) {
  InputRecorder r(20, 2, 3, true, -1, nullptr);
  uint8_t rec[20];
  for (int f = 0; f < 512; ++f) {
    std::memset(rec, f & 0xFF, sizeof rec);
    r.record(f, rec);
  }
  EXPECT_EQ(r.capacityFrames(), 512);
  std::memset(rec, 0xEE, sizeof rec);
  r.record(512, rec);
  EXPECT_EQ(r.capacityFrames(), 1024);
  EXPECT_EQ(r.framesRecorded(), 513);
  // Byte 19 is the last of a record, so a copy cut short or a wrong record offset after growing
  // would show here.
  for (int f = 0; f < 512; ++f) ASSERT_EQ(r.frame(f)[19], f & 0xFF) << f;
  EXPECT_EQ(r.frame(512)[0], 0xEE);
  // Capacity is 1024 by now, but a frame past the recorded count still yields null.
  EXPECT_EQ(r.frame(513), nullptr);
}

// Doubling 512 once gives just 1024; index 5000 is reached at 8192, after 1024, 2048 and 4096.
TEST(InputRecorder, AFarFrameGrowsTheBufferUntilItFits) {
  InputRecorder r(20, 0, 1, false, -1, nullptr);
  uint8_t rec[20] = {1};
  r.record(5000, rec);  // one doubling would not be enough
  EXPECT_GE(r.capacityFrames(), 5001);
  // The count is the highest frame index plus one, not the number of record calls, and the skipped
  // frames in between read as zeros.
  EXPECT_EQ(r.framesRecorded(), 5001);
  EXPECT_EQ(r.frame(5000)[0], 1);
  EXPECT_EQ(r.frame(10)[0], 0);
  r.record(-1, rec);  // ignored
  EXPECT_EQ(r.framesRecorded(), 5001);
}

// The snapshot is there right after construction, with no frame recorded. The recorders above pass
// a null machine instead.
TEST(InputRecorder, KeepsTheMatchSetupAndASnapshotOfTheMachine) {
  FakeEmulator emu;
  InputRecorder r(20, 4, 2, false, 7, &emu);
  EXPECT_EQ(r.stage(), 4);
  EXPECT_EQ(r.difficulty(), 2);
  EXPECT_FALSE(r.twoPlayers());
  EXPECT_EQ(r.option(), 7);
  EXPECT_GT(r.createdAt(), 0);
  ASSERT_EQ(r.snapshot().size(), 64u);
  EXPECT_EQ(r.snapshot()[0], 0xAB);
}

}  // namespace
