// The resource kit that the default build writes beside the program.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "Cocos2DX/common/FrontEndSeams.h"
#include "Cocos2DX/common/KesFileUtilsLinux.h"
#include "Cocos2DX/common/StringsLoader.h"
#include "Emulator/picture/DisplayRecords.h"
#include "tests/platform/cocos/FileTestSupport.h"

namespace {

// The trailing slash matters, because paths are appended to this string directly.
const std::string kBin = std::string(TAVRIL_BINARY_DIR) + "/bin/";

// Counts successful archive reads, so that a test can tell a file served by the archive from one
// found loose on disk. A null result is not counted.
class CountingUtils : public KesFileUtilsLinux {
 public:
  unsigned char *getFileDataFromZip(const char *zip, const char *name, unsigned long *size) override {
    unsigned char *data = KesFileUtilsLinux::getFileDataFromZip(zip, name, size);
    if (data) ++archiveHits;
    return data;
  }
  int archiveHits = 0;
};

class ResourceKitTest : public ::testing::Test {
 protected:
  // GTEST_SKIP returns from here at once, so without the kit `utils` stays null and the test body
  // does not run.
  void SetUp() override {
    if (!filetest::exists(kBin + "resources/datas")) GTEST_SKIP() << "the resource kit is not built";
    KesFileUtilsLinux::setRootDirectory(kBin);
    utils = new CountingUtils();
    cocos2d::CCFileUtils::setSharedFileUtils(utils);
    utils->init();
    utils->setSearchPaths({"resources"});
    utils->archivePath = kBin + KesFileUtilsLinux::kArchiveName;
  }
  void TearDown() override { cocos2d::CCFileUtils::purgeFileUtils(); }
  std::string read(const char *name) {
    unsigned long size = 0;
    // The returned array belongs to the caller, hence the array form of unique_ptr. A null result
    // becomes an empty string, so callers cannot tell a missing file from an empty one.
    std::unique_ptr<unsigned char[]> data(utils->getFileData(name, "rb", &size));
    return data ? std::string(reinterpret_cast<char *>(data.get()), size) : std::string();
  }
  CountingUtils *utils = nullptr;
};

TEST_F(ResourceKitTest, TheArchiveServesTheKitsFilesThroughTheFileUtilities) {
  const char *names[] = {"translations/bk_strings_en.xml", "backgrounds/bg_settings_16_10.png",
                         "backgrounds/fond_blanc.png",     "splashes/splash_zephan_4_3.jpg",
                         "menus/btn_back_generic_roll.png", "menus/thumb_36.jpg",
                         "images/illustration_1.jpg",      "fonts/OldSansBlack.ttf",
                         "fonts/SourceHanSans-Regular.ttf"};
  for (const char *name : names) {
    const std::string fromArchive = read(name);
    EXPECT_FALSE(fromArchive.empty()) << name;
    EXPECT_EQ(fromArchive, filetest::readFile(kBin + "resources/" + name)) << name;
  }
  // Equal bytes alone would not show where the data came from, as the same files also lie loose
  // under resources. One hit for each name shows that the archive supplied them.
  EXPECT_EQ(utils->archiveHits, static_cast<int>(std::size(names)));
  // The fallbacks: only JPEG, only unsuffixed.
  EXPECT_FALSE(filetest::exists(kBin + "resources/splashes/splash_zephan_4_3.png"));
  EXPECT_FALSE(filetest::exists(kBin + "resources/backgrounds/fond_blanc_4_3.png"));
  EXPECT_EQ(read("menus/thumb_1.jpg").substr(0, 2), "\xFF\xD8");
  EXPECT_EQ(read("menus/btn_ready.png").substr(1, 3), "PNG");
}

TEST_F(ResourceKitTest, EveryLanguageLoadsAndJapaneseHasWideCharacters) {
  PlatformProfile::getInstance().setBuildValues();
  seams::debugOutput = [](const std::string &) {};
  StringsLoader loader;
  const char *keys[] = {"back_label", "none_label", "gamepad_up_label", "gamepad_button_label", "brakka_vey_030"};
  for (int language = 1; language <= 11; ++language) {
    loader.setLanguage(language);
    EXPECT_EQ(loader.currentLanguage(), language);
    // Getting the key itself back is treated as a missing translation.
    for (const char *key : keys) EXPECT_NE(loader.getString(key), key) << language << " " << key;
  }
  loader.setLanguage(1);
  EXPECT_EQ(loader.getString("back_label"), "Back");
  loader.setLanguage(3);
  // rfind with position 0 can only match at the very start, so this is a prefix test on a
  // three-byte UTF-8 character.
  EXPECT_EQ(loader.getString("back_label").rfind("\xE6\x97\xA5", 0), 0u);
  loader.setLanguage(2);
  EXPECT_EQ(loader.getString("back_label"), "[FR] Back");
}

TEST_F(ResourceKitTest, SoundsAreLooseStereoWavesAt44100Hertz) {
  for (const char *name : {"brkvey_preselect", "brkvey_select", "brkvey_menus", "cursor", "brkvey_rusk"}) {
    const std::string wav = filetest::readFile(kBin + "resources/sounds/" + name + ".wav");
    // A plain WAV header takes 44 bytes, so a longer file also has sample data. The check must be
    // an ASSERT, since the copies below read at offsets up to 35.
    ASSERT_GT(wav.size(), 44u) << name;
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 4), "WAVE");
    uint16_t channels, bits;
    uint32_t rate;
    // memcpy avoids unaligned reads; the fields are little-endian, so the values come out right on
    // a little-endian host.
    std::memcpy(&channels, wav.data() + 22, 2);
    std::memcpy(&rate, wav.data() + 24, 4);
    std::memcpy(&bits, wav.data() + 34, 2);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, 44100u);
    EXPECT_EQ(bits, 16);
  }
  // Sounds are opened by path, so the archive does not hold them.
  EXPECT_TRUE(read("resources/sounds/brkvey_menus.wav").size() > 44);
  // The loop above reads straight from disk without `utils`, so this zero speaks only for the read
  // just before it.
  EXPECT_EQ(utils->archiveHits, 0);
}

}  // namespace
