#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class EmulatorBase;

// Keeps every game frame's input records, with a compressed snapshot of the
// machine taken when the recorder was created. Nothing plays it back yet.
class InputRecorder {
 public:
  // recordSize: bytes per frame (both players). emulator may be null (no snapshot).
  InputRecorder(int recordSize, int stage, int difficulty, bool twoPlayers, int option, EmulatorBase *emulator);

  // Stores the records of one frame (recordSize bytes). Frames normally come
  // in order, but any frame number is accepted: the buffer grows until it fits.
  // A negative frame, or one whose buffer cannot be allocated, is not stored.
  void record(int frame, const uint8_t *records);

  int recordSize() const { return recordSize_; }
  int stage() const { return stage_; }
  int difficulty() const { return difficulty_; }
  bool twoPlayers() const { return twoPlayers_; }
  int option() const { return option_; }
  int64_t createdAt() const { return createdAt_; }
  const std::vector<uint8_t> &snapshot() const { return snapshot_; }
  int capacityFrames() const { return capacityFrames_; }
  int framesRecorded() const { return framesRecorded_; }
  // The stored records of a frame, or null when it lies past what was recorded.
  const uint8_t *frame(int frame) const;

  static constexpr int kInitialFrames = 512;

 private:
  int recordSize_;
  int stage_;
  int difficulty_;
  bool twoPlayers_;
  int option_;
  int64_t createdAt_;
  std::vector<uint8_t> snapshot_;
  std::vector<uint8_t> records_;
  int capacityFrames_ = 0;
  int framesRecorded_ = 0;
};
