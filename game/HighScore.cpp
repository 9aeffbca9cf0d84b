/*
 * Decides from its arguments alone, checking the difficulty before it indexes stored; a score
 * equal to the stored one is no record.
 */
#include "game/HighScore.h"

GameOverDecision decideGameOver(bool highScoresEnabled, int difficulty, const int32_t stored[8], int32_t score,
                                bool loggedOn) {
  GameOverDecision d;
  if (highScoresEnabled && difficulty >= 0 && difficulty < 8 && stored[difficulty] < score) d.newHighScore = true;
  d.toLeaderboard = d.newHighScore && loggedOn;
  return d;
}
