/*
 * Runs the image and font helpers against real files, the shared cocos2d-x file utilities and a
 * headless window. Each image test writes small pictures into a temporary resource folder, sets
 * the window size, loads by name and then checks size, scale or null. File lookup, texture cache
 * and screen sizes are process-wide, so the fixture saves what it changes and puts it back. The
 * picture sizes are chosen so that a loaded sprite reveals which file it came from.
 */
#include "Cocos2DX/common/ImagesAndFonts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Emulator/picture/DisplayRecords.h"
#include "platform/cocos/core/CCHeadlessDirector.h"
#include "tests/support/TempFolder.h"
#include "tests/platform/cocos/visual/TestImages.h"

USING_NS_CC;

namespace {

// A resource folder of small pictures found through the shared file utilities, and a
// headless window of a given size (also the landscape size the lookups read).
class ImagesTest : public ::testing::Test {
 protected:
  // Everything replaced here is saved first, because the file utilities and the screen sizes are
  // singletons shared with other tests.
  void SetUp() override {
    CCFileUtils *fu = CCFileUtils::sharedFileUtils();
    savedRoot = fu->getDefaultResourceRootPath();
    savedPaths = fu->getSearchPaths();
    fu->setDefaultResourceRootPath(root);
    fu->setSearchPaths({});
    // Paths resolved under the previous root may be cached, and a stale entry would bypass the
    // temporary folder.
    fu->purgeCachedEntries();
    saved = ScreenSizes::getInstance();
  }
  void TearDown() override {
    // Textures outlive the sprites in the shared cache, so they are dropped before the folder they
    // came from goes away.
    CCTextureCache::sharedTextureCache()->removeAllTextures();
    CCFileUtils *fu = CCFileUtils::sharedFileUtils();
    fu->setDefaultResourceRootPath(savedRoot);
    fu->setSearchPaths(savedPaths);
    fu->purgeCachedEntries();
    ScreenSizes::getInstance() = saved;
  }
  // Sets just the size that the lookups read. The director has its own size, so a test must give
  // both the same numbers.
  void window(int w, int h) {
    ScreenSizes::getInstance().landscapeWidth = w;
    ScreenSizes::getInstance().landscapeHeight = h;
  }
  void png(const std::string &name, int w, int h) {
    write(name, testimages::encodePng(w, h, 4, testimages::solid(w, h, 4, {1, 2, 3, 255})));
  }
  void jpg(const std::string &name, int w, int h) {
    write(name, testimages::encodeJpeg(w, h, testimages::solid(w, h, 3, {1, 2, 3})));
  }
  void write(const std::string &name, const std::vector<uint8_t> &bytes) {
    // The name is joined without a separator, so the root has to end with one for the file to land
    // inside the folder.
    const std::string path = root + name;
    (void)std::system(("mkdir -p \"$(dirname '" + path + "')\"").c_str());
    // The stream closes when the function returns, so the bytes are on disk before a test loads
    // the file.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  filetest::TempFolder folder;
  // Initialised from folder, so it must stay declared after it: members are built in declaration
  // order.
  const std::string root = folder.path();
  std::string savedRoot;
  std::vector<std::string> savedPaths;
  ScreenSizes saved;
};

}  // namespace

TEST_F(ImagesTest, BackgroundVariantFollowsTheWindowRatioAndScalesToTheWindow) {
  // Equal widths and different heights, so the height alone tells which variant was loaded.
  png("backgrounds/bg_t_16_10.png", 32, 20);
  png("backgrounds/bg_t_16_9.png", 32, 18);
  png("backgrounds/bg_t_4_3.png", 32, 24);
  struct Case {
    int w, h;
    float imageHeight;
  } cases[] = {{1280, 800, 20}, {1920, 1080, 18}, {1024, 768, 24}, {1366, 768, 24}};
  for (const auto &c : cases) {
    CCHeadlessDirector headless(static_cast<float>(c.w), static_cast<float>(c.h));
    window(c.w, c.h);
    CCSprite *bg = loadBackground("bg_t");
    ASSERT_NE(bg, nullptr) << c.w;
    EXPECT_FLOAT_EQ(bg->getContentSize().height, c.imageHeight) << c.w;
    EXPECT_FLOAT_EQ(bg->getPositionX(), c.w / 2.0f) << c.w;
    EXPECT_FLOAT_EQ(bg->getPositionY(), c.h / 2.0f) << c.w;
    EXPECT_EQ(bg->getParent(), nullptr);
    // 1920/32 and 1080/18 are both 60, so either side gives the scale. The 1366x768 window gets
    // the 32x24 picture, where the fits differ, 42.7 by width and 32 by height, so the width
    // formula does not apply.
    if (c.w != 1366) {  // a variant of the window's own ratio: the plain fit
      EXPECT_FLOAT_EQ(bg->getScale(), c.w / 32.0f) << c.w;
    }
  }
}

TEST_F(ImagesTest, MissingAndUndecodableImagesGiveNull) {
  CCHeadlessDirector headless(1280, 800);
  window(1280, 800);
  jpg("backgrounds/only_jpeg.jpg", 16, 10);
  // Begins like a PNG but holds no image, so the lookup succeeds and the decoding fails. The
  // result must be null, as for a missing file.
  write("backgrounds/broken_16_10.png", {0x89, 'P', 'N', 'G', 1, 2, 3});
  png("backgrounds/bg_empty_4_3.png", 8, 6);
  png("splashes/logo_16_10.png", 64, 20);
  EXPECT_NE(loadBackground("only_jpeg"), nullptr);
  EXPECT_EQ(loadBackground("broken"), nullptr);
  EXPECT_EQ(loadBackground("none"), nullptr);
  CCSprite *empty = loadEmptyBackground();
  ASSERT_NE(empty, nullptr);
  // An 8x6 picture in 1280x800 is fitted by height, 133.3, and not by width, which would give 160.
  EXPECT_FLOAT_EQ(empty->getScale(), 800.0f / 6);
  CCSprite *splash = loadSplash("logo");
  ASSERT_NE(splash, nullptr);
  // The splash is fitted by width: 1280/64 is 20, while the height would allow 40.
  EXPECT_FLOAT_EQ(splash->getScale(), 1280.0f / 64);
  EXPECT_EQ(loadSplash("none"), nullptr);
  CCImage *raw = loadImageForAspectRatio("backgrounds/only_jpeg");
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(raw->getWidth(), 16);
  // The image comes back with a reference that the caller must give up, unlike the sprites above.
  raw->release();
  EXPECT_EQ(loadImageForAspectRatio("backgrounds/none"), nullptr);
}

TEST_F(ImagesTest, EmptyBackgroundMissingIsNull) {
  CCHeadlessDirector headless(1280, 800);
  window(1280, 800);
  EXPECT_EQ(loadEmptyBackground(), nullptr);
}

TEST_F(ImagesTest, MenuItemFactories) {
  CCHeadlessDirector headless(1280, 800);
  window(1280, 800);
  png("menus/btn_play_16_10.png", 40, 20);
  png("menus/btn_play_roll_16_10.png", 40, 20);
  png("menus/btn_generic_mppal.png", 30, 10);
  png("menus/thumb_1_4_3.png", 12, 12);

  auto *item = new CCMenuItemSprite();
  item->autorelease();
  // A bare name is looked up under menus/ with the window's suffix, and the matching "_roll"
  // picture becomes the selected image. The item passed in is the one returned.
  ASSERT_EQ(createMenuItemSprite(item, "btn_play", nullptr, nullptr), item);
  ASSERT_NE(item->getNormalImage(), nullptr);
  EXPECT_NE(item->getSelectedImage(), nullptr);
  EXPECT_EQ(item->getDisabledImage(), nullptr);
  EXPECT_FLOAT_EQ(item->getContentSize().width, 40);

  auto *named = new CCMenuItemSprite();
  named->autorelease();
  // A name with an extension is used as the path it is, without folder or suffix added.
  ASSERT_EQ(createMenuItemSprite(named, "menus/btn_generic_mppal.png", nullptr, nullptr), named);
  EXPECT_EQ(named->getSelectedImage(), nullptr);

  auto *missing = new CCMenuItemSprite();
  missing->autorelease();
  // Failure is reported by null and leaves the item without a picture. The caller's item still
  // belongs to the autorelease pool.
  EXPECT_EQ(createMenuItemSprite(missing, "btn_none", nullptr, nullptr), nullptr);
  EXPECT_EQ(missing->getNormalImage(), nullptr);

  // Gallery thumbnails are named by number: a missing one gives no item.
  EXPECT_NE(createMenuImageItem("thumb_1", nullptr, nullptr), nullptr);
  EXPECT_EQ(createMenuImageItem("thumb_2", nullptr, nullptr), nullptr);
}

TEST_F(ImagesTest, FontsFollowTheStoredLanguage) {
  CCUserDefault *settings = CCUserDefault::sharedUserDefault();
  // Tells a stored language from the default 0, so that a value is written back only if there was
  // one.
  const bool had = settings->hasKey("language");
  const int old = settings->getIntegerForKey("language", 0);
  struct Case {
    int language;
    bool cjk;
    const char *font, *text;
  } cases[] = {
      {1, false, "fonts/OldSansBlack.ttf", "fonts/OldSansBlack.ttf"},
      {3, true, "fonts/SourceHanSans-Regular.ttf", "fonts/SourceHanSans-Regular.ttf"},
      {10, true, "fonts/OldSansBlack.ttf", "fonts/SourceHanSans-Regular.ttf"},
      {11, true, "fonts/SourceHanSans-Regular.ttf", "fonts/SourceHanSans-Regular.ttf"},
  };
  for (const auto &c : cases) {
    // The font functions are called straight after the change with no reset between, so they must
    // follow the setting on each call.
    settings->setIntegerForKey("language", c.language);
    EXPECT_EQ(usesCJKFont(), c.cjk) << c.language;
    EXPECT_STREQ(fontName(), c.font) << c.language;
    EXPECT_STREQ(textFontName(), c.text) << c.language;
  }
  if (had) settings->setIntegerForKey("language", old);
  // The sizes are used in arithmetic as callers may do: 20 - 8 is 12, and 24 - 5 below is 19.
  EXPECT_EQ(fontSizeNormal() - 8, 12);
  EXPECT_EQ(fontSizeSmall(), 16);
  EXPECT_EQ(fontSizeLarge() - 5, 19);
  EXPECT_FALSE(startsWithIntro());
}
