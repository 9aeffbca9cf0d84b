/*
 * Checks how settings are keyed, stored, read and wiped, and how the system language is picked
 * from the environment. Tests that touch the store first build a WritableFolder, which points the
 * engine at a temporary folder and purges the shared store, so no value carries over from one test
 * to the next. The key and language tests are tables of inputs and expected results and need no
 * engine. The profile test writes to a process-wide singleton and leaves the build values in it.
 */
#include "Cocos2DX/common/SettingsKeys.h"

#include <gtest/gtest.h>

#include <string>

#include "Cocos2DX/common/FrontEndSeams.h"
#include "Emulator/ResourcePaths.h"
#include "Emulator/picture/DisplayRecords.h"
#include "tests/Cocos2DX/common/WritableFolder.h"

USING_NS_CC;

namespace {

TEST(SettingsKeys, MakePlayerKeyJoinsNumberAndBaseName) {
  struct Case {
    int player;
    const char *base;
    const char *expected;
  } cases[] = {
      {1, "joystickID", "p1_joystickID"},
      {2, "btn_start_pad", "p2_btn_start_pad"},
      {2, "btn_a_keyboard", "p2_btn_a_keyboard"},
      {10, "x", "p10_x"},  // nothing is validated
      {0, "", "p0_"},
      {-1, "currentController", "p-1_currentController"},
  };
  for (const Case &c : cases) EXPECT_EQ(makePlayerKey(c.player, c.base), c.expected);
}

TEST(SettingsKeys, PlatformProfileTakesThisBuildsValues) {
  PlatformProfile &p = PlatformProfile::getInstance();
  // Cleared first, so the last expectation proves that setBuildValues wrote the 1 and did not just
  // find it there.
  p.landscapeWindow = 0;
  p.setBuildValues();
  EXPECT_EQ(p.productId, 7);
  EXPECT_EQ(p.secondValue, 2);
  EXPECT_EQ(p.gameId, 8);
  EXPECT_EQ(p.fourthValue, 1);
  EXPECT_EQ(p.landscapeLayout, 1);
  EXPECT_EQ(p.landscapeWindow, 1);
}

TEST(SettingsKeys, TheRuntimeReadsTheEnginesSettingsAndWritableFolder) {
  kestest::WritableFolder folder;
  char *path = ResourcePaths::writableFile("save_state");
  EXPECT_EQ(std::string(path), folder / "save_state");
  // The caller owns the returned buffer, which is why the text is copied into a std::string before
  // it is freed.
  std::free(path);
  CCUserDefault::sharedUserDefault()->setIntegerForKey("scanlinesID", 2);
  CCUserDefault::sharedUserDefault()->setBoolForKey("SoundHD", false);
  EXPECT_EQ(engine::services().getIntegerForKey("scanlinesID", 0), 2);
  // Nothing stored "volume", so the default comes back; the other two reads pass defaults that
  // differ from the stored values, so a lost write would show.
  EXPECT_EQ(engine::services().getIntegerForKey("volume", 4), 4);
  EXPECT_FALSE(engine::services().getBoolForKey("SoundHD", true));
}

TEST(SettingsKeys, TheFirstRunWipeLeavesAnEmptyStoreInFileAndMemory) {
  kestest::WritableFolder folder;
  CCUserDefault *store = CCUserDefault::sharedUserDefault();
  store->setIntegerForKey("volume", 9);
  store->setBoolForKey("tateMode", true);
  ASSERT_TRUE(store->flush());
  ASSERT_TRUE(filetest::exists(folder / "UserDefault.xml"));

  wipeSettings();
  EXPECT_FALSE(filetest::exists(folder / "UserDefault.xml"));
  // The pointer was taken before the wipe, so wipeSettings has to empty the shared object in
  // place.
  EXPECT_EQ(store->getIntegerForKey("volume", -1), -1);
  store->setBoolForKey("doOnceAgain", true);
  ASSERT_TRUE(store->flush());  // the next write recreates the file
  // Dropping the object in memory forces the next one to load from the file, which shows that the
  // wiped values were not written back.
  CCUserDefault::purgeSharedUserDefault();
  CCUserDefault *fresh = CCUserDefault::sharedUserDefault();
  EXPECT_TRUE(fresh->getBoolForKey("doOnceAgain", false));
  EXPECT_FALSE(fresh->getBoolForKey("tateMode", false));
  EXPECT_EQ(fresh->getIntegerForKey("volume", -1), -1);
}

TEST(FrontEndSeams, SystemLanguageComesFromTheLocaleVariablesInOrder) {
  struct Case {
    const char *all;
    const char *messages;
    const char *lang;
    const char *expected;
  } cases[] = {
      {nullptr, nullptr, "ko_KR.UTF-8", "ko"},
      {"fr_FR.UTF-8", "de_DE", "ko_KR", "fr"},
      {"", "de_DE", "ko_KR", "de"},  // an empty variable is skipped
      {nullptr, nullptr, "C", "en"},
      {nullptr, nullptr, "POSIX", "en"},
      {"C.UTF-8", nullptr, "ja_JP", "en"},
      {nullptr, nullptr, nullptr, "en"},
      {nullptr, nullptr, "PT_br", "pt"},
      {nullptr, nullptr, "x", "en"},
  };
  for (const Case &c : cases) {
    // Stands in for the environment lookup, so the real variables of the process do not affect the
    // result.
    auto env = [&](const char *name) -> const char * {
      const std::string n = name;
      return n == "LC_ALL" ? c.all : n == "LC_MESSAGES" ? c.messages : n == "LANG" ? c.lang : nullptr;
    };
    EXPECT_EQ(seams::systemLanguageCode(env), c.expected) << (c.lang ? c.lang : "-");
  }
}

}  // namespace
