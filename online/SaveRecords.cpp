#include "online/SaveRecords.h"

#include <atomic>

namespace {

class NoSaveRecords final : public SaveRecords {
 public:
  BitRecord readBitRecord(const char *) override { return {}; }
  bool writeBitRecord(const char *, const BitRecord &) override { return false; }
  ProgressSlots readProgress() override { return {}; }
  bool writeProgress(const ProgressSlots &) override { return false; }
};

NoSaveRecords noRecords;
std::atomic<SaveRecords *> installed{nullptr};

}  // namespace

SaveRecords &saveRecords() {
  SaveRecords *r = installed.load();
  return r ? *r : noRecords;
}

void installSaveRecords(SaveRecords *records) { installed.store(records); }
