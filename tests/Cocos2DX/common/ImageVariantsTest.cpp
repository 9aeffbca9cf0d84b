/*
 * Checks which picture a window gets, how large a background is drawn, and which font a language
 * uses. The window's width and height become a ratio, the ratio becomes an order of three
 * suffixes, and that order decides which names are asked for until one is found. A recording
 * source stands in for the disk, so the tests compare the exact sequence of probes as well as the
 * result. Most tests are tables of cases run through one loop, and a new rule is usually one more
 * row.
 */
#include "Cocos2DX/common/ImageVariants.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Cocos2DX/common/FontChoice.h"

using namespace kes::images;

namespace {

// A file source that holds some names and records every probe.
struct RecordingSource {
  // Names that count as existing. They are compared as whole strings, so folder, suffix and
  // extension must match exactly.
  std::set<std::string> files;
  std::vector<std::string> probes;
  // Its address is the non-null result for every hit. The value is not read, so a result tells
  // found from missing but not which file was found; the probes tell that.
  int token = 0;
  Loader<int> loader() {
    // The lambda keeps a pointer to this object, so the source must outlive the loader and must
    // not be copied or moved while the loader is in use.
    return [this](const std::string &path) -> int * {
      // Recorded before the lookup, so that misses appear in the list too.
      probes.push_back(path);
      return files.count(path) ? &token : nullptr;
    };
  }
};

}  // namespace

TEST(ImageVariants, SuffixOrderFollowsTheWindowRatio) {
  struct Case {
    int w, h;
    std::array<std::string, 3> order;
  } cases[] = {
      {1280, 800, {"_16_10", "_16_9", "_4_3"}},
      {1680, 1050, {"_16_10", "_16_9", "_4_3"}},
      {1920, 1080, {"_16_9", "_16_10", "_4_3"}},
      {1280, 720, {"_16_9", "_16_10", "_4_3"}},
      {1366, 768, {"_4_3", "_16_10", "_16_9"}},  // 1.7786: neither 16:9 nor 16:10
      {1024, 768, {"_4_3", "_16_10", "_16_9"}},
      {800, 600, {"_4_3", "_16_10", "_16_9"}},
  };
  for (const auto &c : cases) {
    // The ratio must match closely for a wide suffix to lead. 1366/768 is 1.7786 against 1.7778
    // for 16:9, and that small gap already sends it to the 4:3 order.
    const auto order = suffixOrder(windowRatio(c.w, c.h));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(order[i], c.order[i]) << c.w << "x" << c.h << " #" << i;
  }
  EXPECT_FLOAT_EQ(windowRatio(1920, 1080), 1.7777778f);
}

TEST(ImageVariants, ProbesPngBeforeJpegPerSuffixThenTheUnsuffixedName) {
  struct Case {
    const char *what;
    int w, h;
    std::set<std::string> files;
    const char *name;
    bool found;
    // The complete expected sequence. A hit ends the search, so the list stops at the name that
    // was found; a total miss lists all eight names, three suffixes plus the bare name, each as
    // png and then jpg.
    std::vector<std::string> probes;
  } cases[] = {
      {"complete set, 16:10 window", 1280, 800,
       {"backgrounds/bg_16_10.png", "backgrounds/bg_16_9.png", "backgrounds/bg_4_3.png"},
       "backgrounds/bg", true, {"backgrounds/bg_16_10.png"}},
      {"complete set, 16:9 window", 1920, 1080,
       {"backgrounds/bg_16_10.png", "backgrounds/bg_16_9.png", "backgrounds/bg_4_3.png"},
       "backgrounds/bg", true, {"backgrounds/bg_16_9.png"}},
      {"jpeg of the first suffix", 1024, 768, {"backgrounds/bg_4_3.jpg"}, "backgrounds/bg", true,
       {"backgrounds/bg_4_3.png", "backgrounds/bg_4_3.jpg"}},
      {"second suffix", 1366, 768, {"backgrounds/bg_16_10.png"}, "backgrounds/bg", true,
       {"backgrounds/bg_4_3.png", "backgrounds/bg_4_3.jpg", "backgrounds/bg_16_10.png"}},
      {"only the unsuffixed jpeg", 1280, 800, {"backgrounds/bg.jpg"}, "backgrounds/bg", true,
       {"backgrounds/bg_16_10.png", "backgrounds/bg_16_10.jpg", "backgrounds/bg_16_9.png",
        "backgrounds/bg_16_9.jpg", "backgrounds/bg_4_3.png", "backgrounds/bg_4_3.jpg",
        "backgrounds/bg.png", "backgrounds/bg.jpg"}},
      {"nothing at all", 1280, 800, {}, "menus/none", false,
       {"menus/none_16_10.png", "menus/none_16_10.jpg", "menus/none_16_9.png",
        "menus/none_16_9.jpg", "menus/none_4_3.png", "menus/none_4_3.jpg", "menus/none.png",
        "menus/none.jpg"}},
      {"a name with an extension is loaded unchanged", 1280, 800,
       {"menus/btn_generic_mppal.png", "menus/btn_generic_mppal_16_10.png"},
       "menus/btn_generic_mppal.png", true, {"menus/btn_generic_mppal.png"}},
      {"a missing name with an extension gets no variants", 1280, 800, {},
       "menus/btn_generic_mppal.png", false, {"menus/btn_generic_mppal.png"}},
  };
  for (const auto &c : cases) {
    // A new source for each case, so probes of an earlier row cannot leak into this comparison.
    RecordingSource src;
    src.files = c.files;
    int *r = loadVariantOrNamed<int>(c.name, windowRatio(c.w, c.h), src.loader());
    EXPECT_EQ(r != nullptr, c.found) << c.what;
    EXPECT_EQ(src.probes, c.probes) << c.what;
  }
}

TEST(ImageVariants, RawImagesTakeNoExtensionShortcutAndOverlongNamesCountAsMissing) {
  RecordingSource src;
  src.files = {"images/a.b_4_3.png"};
  // The dot in "a.b" would pass for an extension in loadVariantOrNamed, but loadForRatio still
  // appends suffixes. The ratio 1.0 belongs to none of the three formats and starts with 4:3, so
  // the first probe hits.
  EXPECT_NE(loadForRatio<int>("images/a.b", 1.0f, src.loader()), nullptr);
  EXPECT_EQ(src.probes, std::vector<std::string>{"images/a.b_4_3.png"});

  RecordingSource longSrc;
  // Already kMaxPathLength characters before anything is appended, so every candidate is too long
  // and the loader is not called at all, even though the source holds the name.
  const std::string longName(kMaxPathLength, 'x');
  longSrc.files = {longName + ".png"};
  EXPECT_EQ(loadForRatio<int>(longName, 1.6f, longSrc.loader()), nullptr);
  EXPECT_TRUE(longSrc.probes.empty());
  // With ".png" this is exactly kMaxPathLength characters, so the limit itself is still allowed.
  // The suffixed candidates are longer, which shows that an overlong one does not end the search.
  const std::string fits(kMaxPathLength - 4, 'y');
  longSrc.files = {fits + ".png"};
  EXPECT_NE(loadForRatio<int>(fits, 1.6f, longSrc.loader()), nullptr);
}

TEST(ImageVariants, FileExtensionIsSeenInTheLastComponentOnly) {
  // Both kinds of slash end a folder name, so the dot in "dir.v2" does not count as the start of
  // an extension.
  struct Case {
    const char *name;
    bool ext;
  } cases[] = {{"menus/btn.png", true},   {"backgrounds/bg_settings", false},
               {"dir.v2/bg", false},      {"dir.v2\\bg", false},
               {"bg.jpg", true},          {"bg", false}};
  for (const auto &c : cases) EXPECT_EQ(hasFileExtension(c.name), c.ext) << c.name;
}

TEST(ImageVariants, BackgroundScalingTable) {
  // W and H are the window, w and h the picture. For 2048x1536 in 1280x800 the height fit is 0.521
  // and would cover 1067 of 1280 pixels, so the width fit 0.625 is used and the picture overflows
  // in height. A 1024x768 picture keeps its height fit of 1.042 instead.
  struct Case {
    float W, H, w, h, scale;
  } cases[] = {
      {1280, 800, 1280, 800, 1.0f},            // the window's own size
      {1280, 800, 640, 400, 2.0f},             // same ratio: the plain fit
      {1920, 1080, 1280, 720, 1.5f},           // same ratio, 16:9
      {1280, 800, 2048, 1536, 1280.0f / 2048}, // larger 4:3 picture: widened to the width
      {1280, 800, 1920, 1080, 1280.0f / 1920}, // wider picture: the width fit
      {1280, 800, 1024, 768, 800.0f / 768},    // smaller 4:3 picture: back to the height fit
      {1280, 800, 512, 384, 800.0f / 384},     // much smaller: the height fit
      {1366, 768, 1024, 768, 1.0f},            // the 4:3 variant in a wide window
  };
  for (const auto &c : cases)
    EXPECT_FLOAT_EQ(backgroundScale(c.W, c.H, c.w, c.h), c.scale)
        << c.W << "x" << c.H << " image " << c.w << "x" << c.h;
  // The smaller of the two fits wins: 1280/1024 is 1.25 and 800/768 is 1.042. On the next line the
  // width decides, 0.5 against 0.75.
  EXPECT_FLOAT_EQ(fitInsideScale(1280, 800, 1024, 768), 800.0f / 768);
  EXPECT_FLOAT_EQ(fitInsideScale(1024, 768, 2048, 1024), 0.5f);
}

TEST(FontChoice, FontsPerLanguage) {
  using namespace kes::fonts;
  const std::string wide = kWideFont, title = kTitleFont;
  // Title font and text font are separate answers. Language 10 counts as CJK yet keeps the title
  // font for titles and takes the wide one for text. Values outside the known range, such as -1,
  // fall back to the title font.
  struct Case {
    int language;
    bool cjk;
    std::string font, text;
  } cases[] = {
      {0, false, title, title},  {1, false, title, title},  {2, false, title, title},
      {3, true, wide, wide},     {4, true, wide, wide},     {5, false, title, title},
      {9, false, title, title},  {10, true, title, wide},   {11, true, wide, wide},
      {12, false, title, title}, {-1, false, title, title},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(usesCJKFontForLanguage(c.language), c.cjk) << c.language;
    EXPECT_EQ(fontNameForLanguage(c.language), c.font) << c.language;
    EXPECT_EQ(textFontNameForLanguage(c.language), c.text) << c.language;
  }
  EXPECT_EQ(kFontSizeNormal, 20);
  EXPECT_EQ(kFontSizeSmall, 16);
  EXPECT_EQ(kFontSizeLarge, 24);
}
