#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

// A log of the board's state during an online match, for comparing two
// machines: every kInterval session frames, one line "frame <n> <hash>" with
// the hash of the state the frame started from, written once both players'
// inputs up to that frame are confirmed (so a rollback can no longer change
// it). Off unless the variable BRKVEY_STATE_HASH_LOG names a file; then each
// session adds a line "session <local player>" and its frames.
// Runs on the emulator thread, under the session lock.
class StateHashLog {
 public:
  static constexpr int kInterval = 60;

  // The log named by BRKVEY_STATE_HASH_LOG, or null.
  static StateHashLog *fromEnvironment();

  explicit StateHashLog(const std::string &path);
  ~StateHashLog();
  StateHashLog(const StateHashLog &) = delete;
  StateHashLog &operator=(const StateHashLog &) = delete;

  bool isOpen() const { return file_ != nullptr; }

  // A new session: frames start again from 0.
  void sessionStarted(int localPlayer);
  // The state saved for a frame, hashed when the frame is on the interval; a
  // rollback saves a frame again, and the last one counts.
  void stateSaved(int frame, const uint8_t *data, size_t length);
  // Every frame up to this one is final: their pending hashes are written.
  void confirmedUpTo(int frame);

  static uint64_t hash(const uint8_t *data, size_t length);

 private:
  static bool wanted(int frame) { return frame >= 0 && frame % kInterval == 0; }

  struct Pending {
    int frame = -1;
    uint64_t hash = 0;
  };
  // More slots than the frames a session runs ahead of its confirmed frame.
  std::array<Pending, 4> pending_{};
  int lastWritten_ = -1;
  std::FILE *file_ = nullptr;
};
