/*
 * Keeps hashes of saved states in a small ring until their frames are confirmed, then appends them
 * to a text file. stateSaved fills the slots and confirmedUpTo drains them, with lastWritten_
 * keeping a frame from being logged twice.
 */
#include "Emulator/StateHashLog.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>

StateHashLog *StateHashLog::fromEnvironment() {
  // Initialised once, so the variable is read once and a failed open also stays null for the whole
  // process.
  static StateHashLog *log = [] () -> StateHashLog * {
    const char *path = std::getenv("BRKVEY_STATE_HASH_LOG");
    if (!path || !*path) return nullptr;
    auto *opened = new StateHashLog(path);  // lives as long as the process
    if (opened->isOpen()) return opened;
    delete opened;
    return nullptr;
  }();
  return log;
}

StateHashLog::StateHashLog(const std::string &path) : file_(std::fopen(path.c_str(), "a")) {}

StateHashLog::~StateHashLog() {
  if (file_) std::fclose(file_);
}

void StateHashLog::sessionStarted(int localPlayer) {
  pending_.fill(Pending{});
  lastWritten_ = -1;
  if (!file_) return;
  std::fprintf(file_, "session %d\n", localPlayer);
  std::fflush(file_);
}

void StateHashLog::stateSaved(int frame, const uint8_t *data, size_t length) {
  if (!wanted(frame) || frame <= lastWritten_ || !data) return;
  // Frame 60 uses slot 1, while frame 240 shares slot 0 with frame 0. A frame saved again lands in
  // its own slot and replaces the older hash.
  Pending &slot = pending_[static_cast<size_t>(frame / kInterval) % pending_.size()];
  slot.frame = frame;
  slot.hash = hash(data, length);
}

void StateHashLog::confirmedUpTo(int frame) {
  bool wrote = false;
  // Oldest first, so the lines stay in frame order.
  for (;;) {
    // Each pass picks the lowest pending frame, so slot order does not matter.
    Pending *next = nullptr;
    for (Pending &p : pending_)
      if (p.frame > lastWritten_ && p.frame <= frame && (!next || p.frame < next->frame)) next = &p;
    if (!next) break;
    if (file_) std::fprintf(file_, "frame %d %016" PRIx64 "\n", next->frame, next->hash);
    lastWritten_ = next->frame;
    next->frame = -1;
    wrote = true;
  }
  if (wrote && file_) std::fflush(file_);
}

uint64_t StateHashLog::hash(const uint8_t *data, size_t length) {
  // FNV-1a over 64-bit words, then the tail bytes.
  constexpr uint64_t kPrime = 0x100000001B3ull;
  // Mixing in the length sets apart inputs that differ only in trailing zero bytes.
  uint64_t h = 0xCBF29CE484222325ull ^ length;
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t word;
    std::memcpy(&word, data + i, 8);
    h = (h ^ word) * kPrime;
    // Multiplication carries changes only upwards; this shift brings high bits back down.
    h ^= h >> 29;
  }
  for (; i < length; ++i) h = (h ^ data[i]) * kPrime;
  return h;
}
