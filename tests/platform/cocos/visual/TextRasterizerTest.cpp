/*
 * Checks how font names lead to faces, how text is measured, wrapped and drawn, and how UTF-8 is
 * decoded. The fixture gives the rasterizer a font source that maps made-up names to installed
 * fonts and notes each request, so tests can see when files are read. Tests compare sizes and ink
 * with each other instead of with fixed pixel values, which would depend on the font's version.
 */
#include "platform/cocos/visual/TextRasterizer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace cocos2d::visual;

namespace {

const char *kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char *kWide = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

bool exists(const char *path) { return std::ifstream(path).good(); }

// Serves "fonts/*.ttf" names from installed files and counts the reads.
struct RecordingFonts {
  std::map<std::string, std::string> files;
  std::vector<std::string> reads;
  FontBytesSource source() {
    // The function keeps a pointer to this object, so the object must stay in place for as long as
    // a rasterizer may call it.
    return [this](const std::string &name, std::vector<uint8_t> &bytes) {
      // The name is noted before the lookup, so requests that find nothing count as well.
      reads.push_back(name);
      auto it = files.find(name);
      if (it == files.end()) return false;
      std::ifstream in(it->second, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      return !bytes.empty();
    };
  }
};

class TextRasterizerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so no test meets missing fonts.
    if (!exists(kSans) || !exists(kWide)) GTEST_SKIP() << "the DejaVu and WenQuanYi fonts are not installed";
    fonts.files["fonts/Title.ttf"] = kSans;
    fonts.files["fonts/Wide.ttf"] = kWide;
    raster.setFontSource(fonts.source());
  }
  TextRequest request(const std::string &text, const std::string &font = "fonts/Title.ttf",
                      float size = 20) {
    TextRequest r;
    r.text = text;
    r.fontName = font;
    r.fontSize = size;
    return r;
  }
  static int ink(const TextBitmap &b) {
    int n = 0;
    // Only pixels more than half covered count, which leaves out the faint edges of smoothed
    // glyphs.
    for (uint8_t a : b.alpha) n += a > 128;
    return n;
  }
  // Declared before the rasterizer so that it is destroyed after it, because the font source
  // points here.
  RecordingFonts fonts;
  TextRasterizer raster;
};

}  // namespace

TEST_F(TextRasterizerTest, NamesLeadToFileSystemOrFallbackFaces) {
  struct Case {
    const char *name;
    FaceOrigin origin;
  } cases[] = {
      {"fonts/Title.ttf", FaceOrigin::File},
      {"fonts/TITLE.TTF", FaceOrigin::Fallback},  // the source knows no such file
      {"fonts/Missing.ttf", FaceOrigin::Fallback},
      {"DejaVu Sans", FaceOrigin::System},
      {"Thonburi", FaceOrigin::System},  // fontconfig answers its nearest face
  };
  for (const auto &c : cases) EXPECT_EQ(raster.originOf(c.name), c.origin) << c.name;
}

TEST_F(TextRasterizerTest, AFileIsReadOnceAndOnlyTtfNamesReachTheSource) {
  raster.originOf("fonts/Title.ttf");
  raster.originOf("fonts/Title.ttf");
  int w = 0, h = 0;
  raster.measure(request("abc"), w, h);
  raster.originOf("DejaVu Sans");
  // Two lookups and one measurement share a single read, and the name without .ttf never gets to
  // the source.
  EXPECT_EQ(fonts.reads, std::vector<std::string>{"fonts/Title.ttf"});
}

TEST_F(TextRasterizerTest, MeasuresWithoutDrawingAndScalesWithSizeAndContentScale) {
  // The results for the empty text start at -1, so the zeros expected below must have been written
  // by measure.
  int w1 = 0, h1 = 0, w2 = 0, h2 = 0, w3 = 0, h3 = 0, we = -1, he = -1;
  ASSERT_TRUE(raster.measure(request("Hello"), w1, h1));
  ASSERT_TRUE(raster.measure(request("Hello Hello"), w2, h2));
  TextRequest scaled = request("Hello");
  scaled.contentScale = 2.0f;
  ASSERT_TRUE(raster.measure(scaled, w3, h3));
  ASSERT_TRUE(raster.measure(request(""), we, he));
  EXPECT_GT(w1, 0);
  EXPECT_GT(h1, 15);
  EXPECT_GT(w2, 2 * w1);
  EXPECT_EQ(h2, h1);
  EXPECT_NEAR(w3, 2 * w1, 3);
  EXPECT_NEAR(h3, 2 * h1, 2);
  EXPECT_EQ(we, 0);
  EXPECT_EQ(he, 0);
}

TEST_F(TextRasterizerTest, LinesBreakAtNewlinesAndWrapInsideABox) {
  int w1 = 0, h1 = 0, w2 = 0, h2 = 0, w3 = 0, h3 = 0;
  raster.measure(request("one two three"), w1, h1);
  raster.measure(request("one\ntwo"), w2, h2);
  TextRequest boxed = request("one two three");
  // Half of the one-line width forces at least one wrap. The measured width is then the box width
  // itself, not that of the longest line.
  boxed.boxWidth = w1 / 2;
  raster.measure(boxed, w3, h3);
  EXPECT_EQ(h2, 2 * h1);
  EXPECT_EQ(w3, w1 / 2);
  EXPECT_GE(h3, 2 * h1);
  TextBitmap b;
  ASSERT_TRUE(raster.render(boxed, b));
  EXPECT_EQ(b.width, w3);
  EXPECT_EQ(b.height, h3);
}

TEST_F(TextRasterizerTest, RenderedInkStaysInsideTheBitmapAndBoldAddsInk) {
  TextBitmap plain, bold;
  ASSERT_TRUE(raster.render(request("Menu"), plain));
  TextRequest b = request("Menu");
  b.bold = true;
  ASSERT_TRUE(raster.render(b, bold));
  // The bitmap has one byte per pixel and no padding between rows.
  ASSERT_EQ(plain.alpha.size(), static_cast<size_t>(plain.width) * plain.height);
  EXPECT_GT(ink(plain), 20);
  EXPECT_GT(ink(bold), ink(plain));
  EXPECT_GE(bold.width, plain.width);
}

TEST_F(TextRasterizerTest, TheWideFaceHasCjkGlyphsTheFallbackLacks) {
  const uint32_t kSun = 0x65e5;  // a common CJK ideograph
  // Glyph 0 is the font's mark for a character it does not have.
  EXPECT_EQ(raster.glyphIndex("fonts/Missing.ttf", kSun), 0u);
  EXPECT_NE(raster.glyphIndex("fonts/Wide.ttf", kSun), 0u);
  TextBitmap b;
  ASSERT_TRUE(raster.render(request("\xe6\x97\xa5\xe6\x9c\xac", "fonts/Wide.ttf"), b));
  EXPECT_GT(ink(b), 20);
}

TEST(Utf8, DecodesAndReplacesMalformedBytes) {
  // Each malformed byte becomes one U+FFFD and decoding goes on at the next byte, so a cut
  // sequence of two bytes gives two marks and the A after a stray byte survives. Some literals are
  // split before the A because it would otherwise be read as another hex digit of the escape.
  struct Case {
    std::string text;
    std::vector<uint32_t> cps;
  } cases[] = {
      {"A", {0x41}},
      {"\xc3\xa9", {0xe9}},
      {"\xe6\x97\xa5", {0x65e5}},
      {"\xf0\x9f\x98\x80", {0x1f600}},
      {"\xe6\x97", {0xfffd, 0xfffd}},      // cut short at the end
      {"\x80" "A", {0xfffd, 0x41}},        // a lone continuation byte
      {"\xc3" "A", {0xfffd, 0x41}},        // a lead byte without its continuation
      {"", {}},
  };
  for (const auto &c : cases) EXPECT_EQ(decodeUtf8(c.text), c.cps) << c.text;
}
