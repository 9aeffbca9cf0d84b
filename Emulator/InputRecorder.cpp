/*
 * Keeps input records in one flat buffer indexed by frame number, next to a machine snapshot taken
 * once in the constructor. Writing a frame past the end grows the buffer first, and reading
 * returns a pointer into it, which a later growth can invalidate.
 */
#include "Emulator/InputRecorder.h"

#include <cstring>
#include <ctime>
#include <limits>
#include <new>

#include "Emulator/EmulatorBase.h"

InputRecorder::InputRecorder(int recordSize, int stage, int difficulty, bool twoPlayers, int option,
                             EmulatorBase *emulator)
    : recordSize_(recordSize > 0 ? recordSize : 0),
      stage_(stage),
      difficulty_(difficulty),
      twoPlayers_(twoPlayers),
      option_(option),
      createdAt_(static_cast<int64_t>(std::time(nullptr))) {
  if (emulator) {
    const int size = emulator->stateSize();
    if (size > 0) {
      snapshot_.resize(static_cast<size_t>(size));
      size_t length = snapshot_.size();
      if (emulator->saveState(snapshot_.data(), &length, true) && length <= snapshot_.size())
        snapshot_.resize(length);
      else
        snapshot_.clear();
    }
  }
}

void InputRecorder::record(int frame, const uint8_t *records) {
  if (frame < 0 || !records || recordSize_ == 0) return;
  if (frame >= capacityFrames_) {
    // Doubles until the frame fits: frame 1300 takes 512 to 1024 to 2048. The 64-bit arithmetic
    // keeps the size checks below from overflowing.
    int64_t capacity = capacityFrames_ ? capacityFrames_ : kInitialFrames;
    while (capacity <= frame) capacity *= 2;
    const int64_t bytes = capacity * recordSize_;
    if (capacity > std::numeric_limits<int>::max() || bytes > static_cast<int64_t>(records_.max_size())) return;
    try {
      records_.resize(static_cast<size_t>(bytes));
    } catch (const std::bad_alloc &) {
      return;
    }
    // Set only after the resize succeeded, so a failed growth leaves the earlier frames usable.
    capacityFrames_ = static_cast<int>(capacity);
  }
  std::memcpy(records_.data() + static_cast<size_t>(frame) * static_cast<size_t>(recordSize_), records,
              static_cast<size_t>(recordSize_));
  if (frame + 1 > framesRecorded_) framesRecorded_ = frame + 1;
}

const uint8_t *InputRecorder::frame(int frame) const {
  if (frame < 0 || frame >= framesRecorded_) return nullptr;
  return records_.data() + static_cast<size_t>(frame) * static_cast<size_t>(recordSize_);
}
