// The state-hash log of an online match: a frame's hash is written once the
// frame is confirmed, the last saved state counts, and lines stay in order.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Emulator/StateHashLog.h"

namespace {

std::string readAll(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string hashText(const std::vector<uint8_t> &bytes) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx",
                static_cast<unsigned long long>(StateHashLog::hash(bytes.data(), bytes.size())));
  return text;
}

TEST(StateHashLog, WritesEachIntervalFrameOnceConfirmedWithItsLastSavedState) {
  const std::string path = testing::TempDir() + "state_hash_log_test.txt";
  std::remove(path.c_str());
  const std::vector<uint8_t> first(1000, 1), rerun(1000, 2), later(999, 3);
  {
    StateHashLog log(path);
    ASSERT_TRUE(log.isOpen());
    log.sessionStarted(2);
    log.stateSaved(0, first.data(), first.size());
    log.stateSaved(1, later.data(), later.size());  // not an interval frame
    log.stateSaved(60, first.data(), first.size());
    log.confirmedUpTo(59);
    EXPECT_EQ(readAll(path), "session 2\nframe 0 " + hashText(first) + "\n") << "frame 60 is not confirmed yet";
    // A rollback saves frame 60 again; frame 120 comes next.
    log.stateSaved(60, rerun.data(), rerun.size());
    log.stateSaved(120, later.data(), later.size());
    log.confirmedUpTo(130);
    log.stateSaved(60, first.data(), first.size());  // already written: ignored
    log.confirmedUpTo(200);
    // A new session starts its frames again.
    log.sessionStarted(1);
    log.stateSaved(0, later.data(), later.size());
    log.confirmedUpTo(0);
  }
  EXPECT_EQ(readAll(path), "session 2\nframe 0 " + hashText(first) + "\nframe 60 " + hashText(rerun) +
                               "\nframe 120 " + hashText(later) + "\nsession 1\nframe 0 " + hashText(later) + "\n");
  EXPECT_NE(hashText(first), hashText(rerun));
  EXPECT_NE(StateHashLog::hash(first.data(), 999), StateHashLog::hash(first.data(), 1000)) << "the length counts";
  std::remove(path.c_str());
}

}  // namespace
