// The emulator thread reads settings while the UI thread writes and flushes.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/cocos/support/CCUserDefault.h"
#include "tests/platform/cocos/FileTestSupport.h"
#include "tests/platform/cocos/FolderUtils.h"

USING_NS_CC;

namespace {

TEST(UserDefaultThreads, ReadersSeeWholeValuesWhileAWriterFlushes) {
  filetest::TempFolder dir;
  // Drops an instance left by an earlier test, so the store made below starts with the file
  // utilities set on the next line.
  CCUserDefault::purgeSharedUserDefault();
  CCFileUtils::setSharedFileUtils(new filetest::FolderUtils(dir.path()));
  CCUserDefault *store = CCUserDefault::sharedUserDefault();
  // Seeded before the readers start: a missing key would give them the default -1, which they
  // count as bad.
  store->setIntegerForKey("scanlinesID", 0);
  std::atomic<bool> done{false};
  std::atomic<int> bad{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&] {
      while (!done.load()) {
        const int v = store->getIntegerForKey("scanlinesID", -1);
        if (v < 0 || v > 2) ++bad;
        // The writer's strings are 8 to 40 characters long in steps of 8, so a partly written one
        // would show as a remainder. The empty default passes too.
        if (store->getStringForKey("lobbyID", "").size() % 8 != 0) ++bad;
      }
    });
  }
  std::thread flusher([&] {
    for (int i = 0; i < 20; ++i) store->flush();
  });
  for (int i = 0; i < 200; ++i) {
    store->setIntegerForKey("scanlinesID", i % 3);
    store->setStringForKey("lobbyID", std::string(8 * (i % 5 + 1), 'a'));
    if (i % 50 == 0) store->flush();
  }
  // The readers stop after the last flush, so they overlap with the whole run.
  flusher.join();
  done = true;
  for (std::thread &t : readers) t.join();
  EXPECT_EQ(bad.load(), 0);
  ASSERT_TRUE(store->flush());
  CCUserDefault::purgeSharedUserDefault();
  // A new instance has to find the last value written, 199 % 3 = 1, in what was flushed.
  EXPECT_EQ(CCUserDefault::sharedUserDefault()->getIntegerForKey("scanlinesID", -1), 199 % 3);
  CCUserDefault::purgeSharedUserDefault();
  CCFileUtils::purgeFileUtils();
}

}  // namespace
