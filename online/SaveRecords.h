#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The small save files the achievements and mission unlocks live in, as seen
// by their users: 128-bit bit records ("achievements", "missionunlock") and
// the 40 progress slots ("FOP_PROGRESS"). Reads of a missing or short file
// give zeroes; a write reports whether the file could be written.
using BitRecord = std::array<uint32_t, 4>;
using ProgressSlots = std::array<int32_t, 40>;

inline bool bitIsSet(const BitRecord &r, int n) {
  return n >= 0 && n < 128 && ((r[static_cast<std::size_t>(n) / 32] >> (n % 32)) & 1u) != 0;
}
inline void setBit(BitRecord &r, int n) {
  if (n >= 0 && n < 128) r[static_cast<std::size_t>(n) / 32] |= 1u << (n % 32);
}

class SaveRecords {
 public:
  virtual ~SaveRecords() = default;
  virtual BitRecord readBitRecord(const char *name) = 0;
  virtual bool writeBitRecord(const char *name, const BitRecord &record) = 0;
  virtual ProgressSlots readProgress() = 0;
  virtual bool writeProgress(const ProgressSlots &slots) = 0;
};

// The process-wide store the screens use: the save files in the writable
// folder unless another store is installed (tests).
SaveRecords &saveRecords();
void installSaveRecords(SaveRecords *records);  // null restores the files
