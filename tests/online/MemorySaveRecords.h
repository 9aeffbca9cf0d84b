/*
 * Lets tests prepare and inspect save data without touching the disk: a name that was never
 * written reads as an empty record, and a refused write leaves the old data in place.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "online/SaveRecords.h"

// Save files in memory; writes can be made to fail, and every write is logged.
class MemorySaveRecords final : public SaveRecords {
 public:
  BitRecord readBitRecord(const char *name) override {
    auto it = bits.find(name);
    return it == bits.end() ? BitRecord{} : it->second;
  }
  bool writeBitRecord(const char *name, const BitRecord &record) override {
    // Logged before the check, so a write that fails still shows up as an attempt.
    writes.push_back(name);
    if (!writable) return false;
    bits[name] = record;
    return true;
  }
  ProgressSlots readProgress() override { return progress; }
  bool writeProgress(const ProgressSlots &slots) override {
    writes.push_back("FOP_PROGRESS");
    if (!writable) return false;
    progress = slots;
    return true;
  }

  bool writable = true;
  std::map<std::string, BitRecord> bits;
  ProgressSlots progress{};
  std::vector<std::string> writes;
};
