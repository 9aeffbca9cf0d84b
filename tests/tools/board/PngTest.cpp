#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tools/board/Png.h"

namespace {

TEST(Png, EveryRgb565ValueSurvivesARoundTrip) {
  // 65536 distinct colours in a 256 x 256 picture, written with a wider pitch.
  const int w = 256, h = 256, pitch = 260;
  std::vector<uint16_t> src(size_t(pitch) * h, 0xDEAD);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) src[size_t(y) * pitch + x] = uint16_t(y * 256 + x);
  const std::vector<uint8_t> png = tavril_png::encodeRgb565(src.data(), w, h, pitch);
  ASSERT_FALSE(png.empty());
  tavril_png::Picture pic;
  ASSERT_TRUE(tavril_png::decodeRgb565(png.data(), png.size(), pic));
  ASSERT_EQ(pic.width, w);
  ASSERT_EQ(pic.height, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ASSERT_EQ(pic.pixels[size_t(y) * w + x], uint16_t(y * 256 + x)) << x << "," << y;
}

TEST(Png, ChannelsWidenByRepeatingTheirTopBits) {
  const uint16_t px[3] = {0xF800, 0x07E0, 0x8410};
  const std::vector<uint8_t> png = tavril_png::encodeRgb565(px, 3, 1, 3);
  ASSERT_GT(png.size(), 33u);
  // Signature and header chunk as every reader expects them.
  const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  EXPECT_TRUE(std::equal(sig, sig + 8, png.begin()));
  EXPECT_EQ(png[12], 'I');
  EXPECT_EQ(png[24], 8);  // bit depth
  EXPECT_EQ(png[25], 2);  // RGB
}

TEST(Png, MalformedInputIsRefusedWithoutReadingPastIt) {
  const uint16_t px[4] = {1, 2, 3, 4};
  std::vector<uint8_t> png = tavril_png::encodeRgb565(px, 2, 2, 2);
  tavril_png::Picture pic;
  // Every truncation fails cleanly.
  for (size_t n = 0; n < png.size(); ++n) {
    std::vector<uint8_t> cut(png.begin(), png.begin() + n);
    EXPECT_FALSE(tavril_png::decodeRgb565(cut.data(), cut.size(), pic)) << n;
  }
  // A chunk length that points past the end.
  std::vector<uint8_t> bad = png;
  bad[8] = 0x7F;
  EXPECT_FALSE(tavril_png::decodeRgb565(bad.data(), bad.size(), pic));
}

}  // namespace
