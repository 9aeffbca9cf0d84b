/*
 * Table test of the decision taken at game over: each row passes the same eight stored scores with
 * its own flag, difficulty, score and login state, and both result fields are checked.
 */
#include "game/HighScore.h"

#include <gtest/gtest.h>

namespace {

TEST(HighScore, StrictlyGreaterInAKnownSlot) {
  // Indexed by difficulty. The 7 sits in the last slot, so a score of 8 at difficulty 7 is new
  // only if that slot is read.
  const int32_t stored[8] = {1000, 0, 500, 0, 0, 0, 0, 7};
  const struct {
    const char *name;
    bool enabled;
    int difficulty;
    int32_t score;
    bool loggedOn;
    bool isNew, toLeaderboard;
  } cases[] = {
      {"greater, logged on", true, 0, 1001, true, true, true},
      {"equal is not new", true, 0, 1000, true, false, false},
      {"lower", true, 2, 499, true, false, false},
      {"greater, not logged on: main menu", true, 2, 501, false, true, false},
      {"disabled", false, 1, 99999, true, false, false},
      {"difficulty below 0", true, -1, 99999, true, false, false},
      {"difficulty 8", true, 8, 99999, true, false, false},
      {"last slot", true, 7, 8, true, true, true},
      {"zero over an empty slot", true, 1, 0, true, false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const GameOverDecision d = decideGameOver(c.enabled, c.difficulty, stored, c.score, c.loggedOn);
    EXPECT_EQ(d.newHighScore, c.isNew);
    EXPECT_EQ(d.toLeaderboard, c.toLeaderboard);
  }
}

}  // namespace
