/*
 * Checks which translation file StringsLoader picks, what it reads from it and what it answers for
 * an unknown key. The fixture writes one small file per language into a temporary folder and
 * replaces the bold switch, the debug output and the system language with hooks that record or
 * answer from its members. Constructing a loader already chooses and loads a language, so the
 * tests set the stored value and the system language first. The chosen number is written back to
 * the settings, which the tests read through storedLanguage().
 */
#include "Cocos2DX/common/StringsLoader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Cocos2DX/common/FrontEndSeams.h"
#include "Emulator/picture/DisplayRecords.h"
#include "tests/Cocos2DX/common/WritableFolder.h"

USING_NS_CC;

namespace {

// Each text starts with the language code, so a result such as "fr play" tells which file was
// loaded.
std::string translation(const std::string &marker) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<resources>\n"
         "  <string name=\"play_label\">" + marker + " play</string>\n"
         "  <string name=\"quit_label\">" + marker + " quit</string>\n"
         "</resources>\n";
}

class StringsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformProfile::getInstance().setBuildValues();
    // These hooks capture the fixture, so TearDown must replace them before it is destroyed.
    seams::enableBold = [this](bool on) { bold.push_back(on); };
    seams::debugOutput = [this](const std::string &line) { debugLines.push_back(line); };
    seams::currentLanguageCode = [this] { return systemLanguage; };
    // The codes are those of the file names, which differ from the system's for some languages:
    // "ja" reads jp, "es" reads sp and "pt" reads bp.
    for (const char *code : {"en", "fr", "jp", "zh", "de", "it", "sp", "bp", "pl", "ru", "ko"}) {
      filetest::writeFile(folder / ("translations/bk_strings_" + std::string(code) + ".xml"), translation(code));
    }
  }
  void TearDown() override {
    seams::enableBold = [](bool) {};
    seams::debugOutput = [](const std::string &) {};
    seams::currentLanguageCode = [] { return std::string("en"); };
  }
  // The default -99 is no language number, so a value that was never stored cannot pass for one.
  int storedLanguage() { return CCUserDefault::sharedUserDefault()->getIntegerForKey("language", -99); }

  kestest::WritableFolder folder;
  std::string systemLanguage = "en";
  std::vector<bool> bold;
  std::vector<std::string> debugLines;
};

TEST_F(StringsTest, TheSystemLanguageChoosesWhenNothingIsStored) {
  struct Case {
    const char *system;
    int number;
    const char *marker;
    bool bold;
  } cases[] = {
      {"ko", 11, "ko", true}, {"ja", 3, "jp", true},  {"zh", 4, "zh", true},  {"ru", 10, "ru", true},
      {"fr", 2, "fr", false}, {"de", 5, "de", false}, {"it", 6, "it", false}, {"es", 7, "sp", false},
      {"pt", 8, "bp", false}, {"pl", 1, "en", false}, {"en", 1, "en", false}, {"xx", 1, "en", false},
  };
  for (const Case &c : cases) {
    // Without this the number stored by the previous row would win over the system language.
    CCUserDefault::sharedUserDefault()->clearStore();
    systemLanguage = c.system;
    bold.clear();
    StringsLoader loader;
    EXPECT_EQ(loader.currentLanguage(), c.number) << c.system;
    EXPECT_EQ(storedLanguage(), c.number) << c.system;
    EXPECT_EQ(loader.getString("play_label"), std::string(c.marker) + " play") << c.system;
    // Exactly one call is expected for each loader, with true just for Korean, Japanese, Chinese
    // and Russian.
    EXPECT_EQ(bold, std::vector<bool>{c.bold}) << c.system;
  }
}

TEST_F(StringsTest, TheStoredLanguageWinsAndOutOfRangeValuesGiveEnglish) {
  systemLanguage = "ko";
  struct Case {
    int stored;
    int number;
    const char *marker;
  } cases[] = {{9, 9, "pl"}, {12, 1, "en"}, {0, 1, "en"}, {1, 1, "en"}, {11, 11, "ko"}, {-1, 11, "ko"}};
  for (const Case &c : cases) {
    CCUserDefault::sharedUserDefault()->setIntegerForKey("language", c.stored);
    StringsLoader loader;
    EXPECT_EQ(loader.currentLanguage(), c.number) << c.stored;
    EXPECT_EQ(storedLanguage(), c.number) << c.stored;
    EXPECT_EQ(loader.getString("quit_label"), std::string(c.marker) + " quit") << c.stored;
  }
}

TEST_F(StringsTest, AMissingFileFallsBackToEnglishAndNoEnglishAnswersKeys) {
  std::remove((folder / "translations/bk_strings_fr.xml").c_str());
  filetest::writeFile(folder / "translations/bk_strings_de.xml", "<resources><string name=\"x\">");  // broken
  // Number 2 has no file and number 5 has a broken one; both end in English, and the stored number
  // changes to 1 as well.
  for (int number : {2, 5}) {
    CCUserDefault::sharedUserDefault()->setIntegerForKey("language", number);
    StringsLoader loader;
    EXPECT_EQ(loader.currentLanguage(), 1);
    EXPECT_EQ(storedLanguage(), 1);
    EXPECT_EQ(loader.getString("play_label"), "en play");
  }
  std::remove((folder / "translations/bk_strings_en.xml").c_str());
  // The stored language is 1 by now and its file is gone, so the table stays empty and the key
  // itself is the answer.
  StringsLoader loader;
  EXPECT_TRUE(loader.table().empty());
  EXPECT_EQ(loader.getString("play_label"), "play_label");
  EXPECT_EQ(debugLines, std::vector<std::string>{"Key[play_label] not in map.\n"});
}

TEST_F(StringsTest, OnlyNamedStringElementsWithTextAddEntries) {
  StringsLoader loader;
  ASSERT_TRUE(loader.loadText(
      "<resources>\n"
      "  <string name=\"a\">Alpha</string>\n"
      "  <string name=\"empty\"></string>\n"
      "  <string>no name</string>\n"
      "  <other name=\"b\">not a string element</other>\n"
      "  <string name=\"c\">Gamma &amp; more</string>\n"
      "  <string name=\"a\">Alpha again</string>\n"
      "  <string name=\"selfclosed\"/>stray text\n"
      "  <string name=\"cjk\">\xE6\x97\xA5\xE6\x9C\xAC</string>\n"
      "</resources>"));
  // The English entries loaded by the constructor are gone, so loadText replaces the table. For a
  // repeated name the last text wins, entities are decoded, and an element without text adds
  // nothing.
  EXPECT_EQ(loader.table(), (std::map<std::string, std::string>{
                                {"a", "Alpha again"}, {"c", "Gamma & more"}, {"cjk", "\xE6\x97\xA5\xE6\x9C\xAC"}}));
  EXPECT_EQ(loader.getString("empty"), "empty");
  EXPECT_EQ(loader.getString("b"), "b");
  EXPECT_EQ(debugLines, (std::vector<std::string>{"Key[empty] not in map.\n", "Key[b] not in map.\n"}));
  // The string element is never closed, so the parse fails.
  EXPECT_FALSE(loader.loadText("<resources><string name=\"a\">x</resources>"));
  // A null key gives an empty string, since there is no key to hand back.
  EXPECT_EQ(loader.getString(static_cast<const char *>(nullptr)), "");
  EXPECT_FALSE(loader.loadText(nullptr));
}

TEST_F(StringsTest, InitRunsOnceAndSetLanguageSwitches) {
  StringsLoader loader;
  EXPECT_EQ(loader.currentLanguage(), 1);
  CCUserDefault::sharedUserDefault()->setIntegerForKey("language", 3);
  loader.init();  // a second init does nothing
  // Still English although 3 is stored: the constructor had already run init, so the new number is
  // not read.
  EXPECT_EQ(loader.getString("play_label"), "en play");
  // Drops the call made during construction, leaving one entry for each setLanguage below.
  bold.clear();
  loader.setLanguage(10);
  EXPECT_EQ(loader.getString("play_label"), "ru play");
  EXPECT_EQ(storedLanguage(), 10);
  loader.setLanguage(6);
  EXPECT_EQ(bold, (std::vector<bool>{true, false}));
  // This name lacks the "translations/bk_" prefix that the files on disk carry.
  EXPECT_EQ(StringsLoader::languageFile(4), std::string("strings_zh.xml"));
  EXPECT_EQ(StringsLoader::languageFile(99), std::string("strings_en.xml"));
}

}  // namespace
