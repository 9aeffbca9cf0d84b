#pragma once

#include <cstdint>
#include <string>

// The small save files in the writable folder, read into and written from
// process-wide buffers. All numbers are little-endian 32-bit integers. Writes
// go to a temporary file that replaces the old one only when complete.
namespace FileOperation {

// Both "achievements" and "missionunlock": bit k is bit k % 32 of word k / 32.
extern uint32_t bitRecord[4];
// "FOP_PROGRESS": one slot per achievement.
extern int32_t progressValues[40];
// "highscores": one slot per leaderboard.
extern int32_t highScores[8];
// Name of the progress file already loaded ("" until then).
extern std::string lastProgressFile;

// The writable folder followed by name.
std::string fullPath(const std::string &name);

// Zeroes, then the file's 16 bytes when it holds that many.
void readBitRecord(const std::string &name);
bool writeBitRecord(const std::string &name);

// Once per process: the count (1 to 40) and that many values; anything else
// leaves zeroes.
void readProgress();
// The count 40, then the 40 slots.
bool writeProgress();

void readHighScores();
bool writeHighScores();

// Stores score in slot index (0 to 7; other indexes are ignored), writes the
// file and hands the score to the online leaderboard of that index.
void saveHighScore(int score, int index);

// Creates an empty file when none exists; an existing one is left as it is.
void createIfMissing(const std::string &name);

// Forgets the loaded progress so the next readProgress reads the file again.
void resetForTesting();

}  // namespace FileOperation
