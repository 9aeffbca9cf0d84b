/*
 * Keeps the bit record, progress values and high scores in global arrays and moves them to and
 * from little-endian files in the writable folder. The readers clear their array before opening
 * the file, so a missing or short file leaves zeros. The writers send the whole array in one block
 * through writeWords. Progress is loaded once and then served from memory, while the other two are
 * read again on each call.
 */
#include "Cocos2DX/common/FileOperation.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Cocos2DX/common/FrontEndSeams.h"
#include "Emulator/LittleEndian.h"
#include "Emulator/ResourcePaths.h"
#include "platform/cocos/support/AtomicFile.h"

namespace FileOperation {

uint32_t bitRecord[4] = {};
int32_t progressValues[40] = {};
int32_t highScores[8] = {};
std::string lastProgressFile;

namespace {

constexpr const char *kProgressFile = "FOP_PROGRESS";
constexpr const char *kHighScoresFile = "highscores";
constexpr int kProgressSlots = 40;

using File = std::unique_ptr<FILE, int (*)(FILE *)>;

// Gives a null pointer when the file cannot be opened; unique_ptr then skips fclose.
File openFile(const std::string &name, const char *mode) { return File(std::fopen(fullPath(name).c_str(), mode), &std::fclose); }

// Reads exactly n bytes in one piece; false on a missing or short file.
bool readExactly(FILE *fp, uint8_t *out, size_t n) { return fp && std::fread(out, 1, n, fp) == n; }

// The buffer leaves four bytes for a header, so headSize must not exceed 4.
template <typename T, size_t N>
bool writeWords(const std::string &name, const T (&words)[N], const uint8_t *head = nullptr, size_t headSize = 0) {
  uint8_t bytes[4 * N + 4];
  if (headSize) std::memcpy(bytes, head, headSize);
  for (size_t i = 0; i < N; ++i) writeLE32(bytes + headSize + 4 * i, static_cast<uint32_t>(words[i]));
  return engine::writeFileReplacing(fullPath(name), bytes, headSize + 4 * N);
}

}  // namespace

// The path from writableFile is released with free once it has been copied into the string.
std::string fullPath(const std::string &name) {
  std::unique_ptr<char, void (*)(void *)> p(ResourcePaths::writableFile(name.c_str()), &std::free);
  return p.get();
}

void readBitRecord(const std::string &name) {
  std::memset(bitRecord, 0, sizeof bitRecord);
  File fp = openFile(name, "rb");
  uint8_t bytes[16];
  if (!readExactly(fp.get(), bytes, sizeof bytes)) return;
  for (int i = 0; i < 4; ++i) bitRecord[i] = readLE32(bytes + 4 * i);
}

bool writeBitRecord(const std::string &name) { return writeWords(name, bitRecord); }

// The name is remembered before reading, so a failed read also counts as loaded and later calls
// keep the values in memory.
void readProgress() {
  if (lastProgressFile == kProgressFile) return;
  lastProgressFile = kProgressFile;
  std::memset(progressValues, 0, sizeof progressValues);
  File fp = openFile(kProgressFile, "rb");
  uint8_t head[4];
  if (!readExactly(fp.get(), head, sizeof head)) return;
  const int32_t count = readLEInt32(head);
  // Checked before it is used as a length, because the buffer holds 40 values. A file with count
  // 10 fills the first ten and leaves the rest zero.
  if (count < 1 || count > kProgressSlots) return;
  uint8_t bytes[4 * kProgressSlots];
  if (!readExactly(fp.get(), bytes, 4 * static_cast<size_t>(count))) return;
  for (int i = 0; i < count; ++i) progressValues[i] = readLEInt32(bytes + 4 * i);
}

bool writeProgress() {
  uint8_t head[4];
  writeLEInt32(head, kProgressSlots);
  return writeWords(kProgressFile, progressValues, head, sizeof head);
}

void readHighScores() {
  std::memset(highScores, 0, sizeof highScores);
  File fp = openFile(kHighScoresFile, "rb");
  uint8_t bytes[32];
  if (!readExactly(fp.get(), bytes, sizeof bytes)) return;
  for (int i = 0; i < 8; ++i) highScores[i] = readLEInt32(bytes + 4 * i);
}

bool writeHighScores() { return writeWords(kHighScoresFile, highScores); }

// Reads the file first so that the other seven entries are written back as stored; unsaved changes
// to them in memory are lost. The old score is replaced without a comparison.
void saveHighScore(int score, int index) {
  if (index < 0 || index >= 8) return;
  readHighScores();
  highScores[index] = score;
  writeHighScores();
  seams::submitLeaderboardScore(index, score);
}

// Append mode creates the file but leaves existing content untouched; the handle closes on return.
void createIfMissing(const std::string &name) {
  File fp = openFile(name, "a");
}

void resetForTesting() {
  lastProgressFile.clear();
  std::memset(progressValues, 0, sizeof progressValues);
}

}  // namespace FileOperation
