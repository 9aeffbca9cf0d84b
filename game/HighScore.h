#pragma once

#include <cstdint>

// What the end of a game does with its score.
struct GameOverDecision {
  bool newHighScore = false;   // "isNewHighScore": save it in slot difficulty
  bool toLeaderboard = false;  // show the leaderboard (else the main menu)
};

// A score is a new high score when high scores are enabled, the difficulty
// names one of the eight slots and the score is strictly above the stored
// one. The leaderboard follows only while the online service is logged on.
GameOverDecision decideGameOver(bool highScoresEnabled, int difficulty, const int32_t stored[8], int32_t score,
                                bool loggedOn);
