/*
 * Serves bit records and progress slots through the game's shared file buffers: a read fills a
 * static buffer and returns a copy of it, a write fills the buffer and then stores it under the
 * given name. An atomic pointer decides whether callers get this store or an installed one.
 */
#include "online/SaveRecords.h"

#include <algorithm>
#include <atomic>
#include <iterator>

#include "Cocos2DX/common/FileOperation.h"

namespace {

// The save files in the writable folder, through the shared buffers.
class FileSaveRecords final : public SaveRecords {
 public:
  BitRecord readBitRecord(const char *name) override {
    FileOperation::readBitRecord(name);
    BitRecord r{};
    // The length comes from the shared array, which must not be longer than the record.
    std::copy(std::begin(FileOperation::bitRecord), std::end(FileOperation::bitRecord), r.begin());
    return r;
  }
  bool writeBitRecord(const char *name, const BitRecord &record) override {
    std::copy(record.begin(), record.end(), std::begin(FileOperation::bitRecord));
    return FileOperation::writeBitRecord(name);
  }
  ProgressSlots readProgress() override {
    FileOperation::readProgress();
    ProgressSlots s{};
    std::copy(std::begin(FileOperation::progressValues), std::end(FileOperation::progressValues), s.begin());
    return s;
  }
  bool writeProgress(const ProgressSlots &slots) override {
    std::copy(slots.begin(), slots.end(), std::begin(FileOperation::progressValues));
    return FileOperation::writeProgress();
  }
};

FileSaveRecords fileRecords;
std::atomic<SaveRecords *> installed{nullptr};

}  // namespace

SaveRecords &saveRecords() {
  // Loaded once, so the pointer tested is also the one returned.
  SaveRecords *r = installed.load();
  return r ? *r : fileRecords;
}

void installSaveRecords(SaveRecords *records) { installed.store(records); }
