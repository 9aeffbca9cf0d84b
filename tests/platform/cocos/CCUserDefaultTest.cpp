/*
 * Checks the settings store through its XML file: values, defaults, key rules, unreadable files
 * and interrupted writes. Setters change the store in memory and flush writes it out, so tests
 * flush, then either read the file directly or reopen the store from it. The store is a
 * process-wide singleton, so the fixture purges it around each test and points the shared file
 * utilities at a temporary folder. The last two tests fork a child that does the failing or
 * interrupted writing, while the parent inspects what is left on disk.
 */
#include "platform/cocos/support/CCUserDefault.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/platform/cocos/FileTestSupport.h"
#include "tests/platform/cocos/FolderUtils.h"

USING_NS_CC;

namespace {

class UserDefaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old store goes first, so the next one created takes its path from the utilities
    // installed below.
    CCUserDefault::purgeSharedUserDefault();
    CCFileUtils::setSharedFileUtils(new filetest::FolderUtils(dir.path()));
  }
  void TearDown() override {
    CCUserDefault::purgeSharedUserDefault();
    CCFileUtils::purgeFileUtils();
  }
  static CCUserDefault *store() { return CCUserDefault::sharedUserDefault(); }
  // Simulates a restart: the next store is built from the file. Use the returned pointer, not one
  // fetched before the call.
  static CCUserDefault *reopen() {
    CCUserDefault::purgeSharedUserDefault();
    return store();
  }
  std::string settingsFile() const { return dir / "UserDefault.xml"; }

  filetest::TempFolder dir;
};

TEST_F(UserDefaultTest, ValuesSurviveAFlushAndAFreshStore) {
  EXPECT_EQ(CCUserDefault::getXMLFilePath(), settingsFile());
  store()->setBoolForKey("fullScreen", true);
  store()->setBoolForKey("tateMode", false);
  store()->setIntegerForKey("volume", 3);
  store()->setIntegerForKey("p2_btn_a_keyboard", -1);
  store()->setFloatForKey("Opacity", 0.5f);
  // Holds all five characters that XML escapes, so writing and reading must undo each other
  // exactly.
  store()->setStringForKey("lobbyID", "12345 <&\"'>");
  ASSERT_TRUE(store()->flush());

  const std::string text = filetest::readFile(settingsFile());
  EXPECT_NE(text.find("<userDefaultRoot>"), std::string::npos) << text;
  EXPECT_NE(text.find("<volume>3</volume>"), std::string::npos) << text;
  EXPECT_NE(text.find("<fullScreen>true</fullScreen>"), std::string::npos) << text;

  // Each default below differs from the value stored, so a lost key can't pass as a correct read.
  CCUserDefault *fresh = reopen();
  EXPECT_TRUE(fresh->getBoolForKey("fullScreen", false));
  EXPECT_FALSE(fresh->getBoolForKey("tateMode", true));
  EXPECT_EQ(fresh->getIntegerForKey("volume", -1), 3);
  EXPECT_EQ(fresh->getIntegerForKey("p2_btn_a_keyboard", 66), -1);
  EXPECT_FLOAT_EQ(fresh->getFloatForKey("Opacity", -1.0f), 0.5f);
  EXPECT_EQ(fresh->getStringForKey("lobbyID", ""), "12345 <&\"'>");
}

TEST_F(UserDefaultTest, AbsentKeysGiveEachReadersDefault) {
  // "language" is read with -1, 1 and 0 in different places.
  EXPECT_EQ(store()->getIntegerForKey("language", -1), -1);
  // Asking with a default must not store it, or this read would give the -1 of the one before.
  EXPECT_EQ(store()->getIntegerForKey("language", 1), 1);
  EXPECT_EQ(store()->getIntegerForKey("language"), 0);
  EXPECT_TRUE(store()->getBoolForKey("SoundHD", true));
  EXPECT_FALSE(store()->getBoolForKey("isInGame"));
  EXPECT_FLOAT_EQ(store()->getFloatForKey("Opacity", -1.0f), -1.0f);
  EXPECT_EQ(store()->getStringForKey("lobbyID", "none"), "none");
  store()->setIntegerForKey("language", 4);
  EXPECT_EQ(store()->getIntegerForKey("language", -1), 4);
  EXPECT_EQ(store()->getIntegerForKey(nullptr, 7), 7);
}

TEST_F(UserDefaultTest, KeysThatAreNotPlainNamesAreIgnored) {
  // Keys become element names in the file, so one such as "a><b" would break the markup. The
  // setter drops them silently.
  for (const char *key : {"", "1abc", "a b", "a><b", "x/y", "k\""}) {
    store()->setIntegerForKey(key, 5);
    EXPECT_FALSE(store()->hasKey(key)) << key;
  }
  store()->setIntegerForKey(nullptr, 5);
  store()->setIntegerForKey("ok_key-1.x", 5);
  ASSERT_TRUE(store()->flush());
  CCUserDefault::Store parsed;
  const std::string text = filetest::readFile(settingsFile());
  ASSERT_TRUE(CCUserDefault::parseStore(text.data(), text.size(), parsed));
  // Comparing the whole map shows that nothing but the valid key was written. Values are held as
  // text, hence "5".
  EXPECT_EQ(parsed, (CCUserDefault::Store{{"ok_key-1.x", "5"}}));
}

TEST_F(UserDefaultTest, AFileThatDoesNotParseGivesAnEmptyStoreAndIsKeptAside) {
  const char *bad[] = {
      "not xml at all",
      "<otherRoot><volume>3</volume></otherRoot>",
      "<userDefaultRoot><volume>3</volume>",  // cut short
      "<?xml version=\"1.0\"?>",
  };
  for (const char *text : bad) {
    filetest::writeFile(settingsFile(), text);
    // Removes the copy left by the round before, so the check below sees this round's text.
    std::remove((settingsFile() + ".bad").c_str());
    CCUserDefault *s = reopen();
    EXPECT_EQ(s->getIntegerForKey("volume", -1), -1) << text;
    // The store must stay usable after a failed parse: the new value is saved, and the unparsed
    // text is still found under ".bad".
    s->setIntegerForKey("volume", 7);
    ASSERT_TRUE(s->flush());
    EXPECT_EQ(filetest::readFile(settingsFile() + ".bad"), text);
    EXPECT_EQ(reopen()->getIntegerForKey("volume", -1), 7) << text;
  }
  // An empty file (the first-run wipe's) is an empty store, not a bad one.
  filetest::writeFile(settingsFile(), "");
  // The loop's last round left a ".bad" file, which would make the final check fail.
  std::remove((settingsFile() + ".bad").c_str());
  reopen()->flush();
  EXPECT_FALSE(filetest::exists(settingsFile() + ".bad"));
}

TEST_F(UserDefaultTest, AFailedWriteKeepsTheOldFile) {
  store()->setIntegerForKey("volume", 3);
  ASSERT_TRUE(store()->flush());
  const std::string before = filetest::readFile(settingsFile());
  // The size limit would hit every later write of the process, so it is set only in a child.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A disk that fills after a few bytes.
    signal(SIGXFSZ, SIG_IGN);
    // With the signal ignored, a write past 16 bytes fails with an error instead of killing the
    // process. Fifty keys need far more than that.
    struct rlimit limit = {16, 16};
    setrlimit(RLIMIT_FSIZE, &limit);
    CCUserDefault *s = CCUserDefault::sharedUserDefault();
    for (int i = 0; i < 50; ++i) s->setIntegerForKey(("key" + std::to_string(i)).c_str(), i);
    // The exit code is 0 when flush reports failure, which is the expected result. _exit also
    // keeps the child from running on into the parent's checks.
    _exit(s->flush() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write was reported as done";
  EXPECT_EQ(filetest::readFile(settingsFile()), before);
}

TEST_F(UserDefaultTest, AProcessKilledWhileFlushingNeverLeavesATruncatedFile) {
  // Each round waits 1.5 ms longer before the kill, from 0 up to 16.5 ms, to land at different
  // points of a flush.
  for (int round = 0; round < 12; ++round) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      CCUserDefault *s = CCUserDefault::sharedUserDefault();
      // 400 values of 64 bytes make at least 25,600 bytes per flush, which gives the kill a longer
      // write to land in.
      for (int i = 0; i < 400; ++i) s->setStringForKey(("key" + std::to_string(i)).c_str(), std::string(64, 'v'));
      for (int n = 0;; ++n) {
        s->setIntegerForKey("counter", n);
        s->flush();
        // Signals the parent once the first flush has returned, so a complete file exists before
        // any kill. The loop itself has no end.
        if (n == 0 && write(ready[1], "r", 1) != 1) _exit(2);
      }
    }
    // With the parent's write end closed, the read below returns 0 if the child dies early,
    // instead of blocking forever.
    close(ready[1]);
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    usleep(static_cast<useconds_t>(round * 1500));
    kill(child, SIGKILL);
    int status = 0;
    // Once the child is reaped, nothing is writing the file while it is read.
    ASSERT_EQ(waitpid(child, &status, 0), child);

    const std::string text = filetest::readFile(settingsFile());
    CCUserDefault::Store parsed;
    ASSERT_TRUE(CCUserDefault::parseStore(text.data(), text.size(), parsed)) << "round " << round;
    // The 400 keys plus "counter". Later rounds load the same keys from the file and overwrite
    // them, so the count stays 401.
    EXPECT_EQ(parsed.size(), 401u);
    EXPECT_EQ(parsed.count("counter"), 1u);
  }
}

}  // namespace
