/*
 * Checks how pictures and text coverage are packed into texture storage: the rounding to powers of
 * two, the bytes of each layout, and where the picture lies within the padding.
 */
#include "platform/cocos/visual/TexturePixels.h"

#include <gtest/gtest.h>

using namespace cocos2d::visual;

TEST(TexturePixels, PowerOfTwoSizes) {
  // A size of 0 gives 1, so storage is never empty, and an exact power such as 512 stays as it is.
  struct Case {
    unsigned n, p;
  } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {224, 256}, {304, 512}, {512, 512}, {513, 1024}};
  for (const auto &c : cases) EXPECT_EQ(nextPowerOfTwo(c.n), c.p) << c.n;
}

TEST(TexturePixels, OnePixelInEveryLayout) {
  const uint8_t px[4] = {200, 100, 50, 128};
  // Premultiplying gives 200 * 128 / 255 = 100. For RGBA4444 the top halves c, 6, 3 and 8 form
  // 0xc638, stored low byte first. The grey of 124 is a weighted sum, 0.299 * 200 + 0.587 * 100 +
  // 0.114 * 50, where a plain mean would give 116.
  struct Case {
    PixelLayout layout;
    bool premultiply;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {PixelLayout::RGBA8888, false, {200, 100, 50, 128}},
      {PixelLayout::RGBA8888, true, {100, 50, 25, 128}},
      {PixelLayout::RGB888, false, {200, 100, 50}},
      {PixelLayout::RGB565, false, {0x26, 0xcb}},  // 11001 011001 00110, little-endian
      {PixelLayout::RGBA4444, false, {0x38, 0xc6}},
      {PixelLayout::A8, false, {128}},
      {PixelLayout::I8, false, {124}},
      {PixelLayout::AI88, false, {124, 128}},
  };
  for (const auto &c : cases) {
    const TexturePixels t = packPicture(px, 1, 1, c.layout, c.premultiply);
    EXPECT_EQ(t.width, 1u);
    EXPECT_EQ(t.bytes, c.bytes) << static_cast<int>(c.layout);
  }
}

TEST(TexturePixels, PictureSitsInTheFirstRowsAndColumnsOfItsStorage) {
  // All source bytes are 255, so an alpha of 0 can only come from padding.
  std::vector<uint8_t> rgba(3 * 5 * 4, 255);
  const TexturePixels t = packPicture(rgba.data(), 3, 5, PixelLayout::RGBA8888, false);
  ASSERT_EQ(t.width, 4u);
  ASSERT_EQ(t.height, 8u);
  ASSERT_EQ(t.bytes.size(), 4u * 8u * 4u);
  for (unsigned y = 0; y < 8; ++y)
    for (unsigned x = 0; x < 4; ++x)
      EXPECT_EQ(t.bytes[(y * 4 + x) * 4 + 3], (x < 3 && y < 5) ? 255 : 0) << x << "," << y;

  const uint8_t cover[3] = {0, 77, 255};
  const TexturePixels c = packCoverage(cover, 3, 1);
  ASSERT_EQ(c.width, 4u);
  // Bytes 4 to 7 are the second pixel, with its coverage in all four channels. Byte 11 is the
  // alpha of the third pixel and byte 15 that of the padding column.
  EXPECT_EQ(std::vector<uint8_t>(c.bytes.begin() + 4, c.bytes.begin() + 8),
            (std::vector<uint8_t>{77, 77, 77, 77}));
  EXPECT_EQ(c.bytes[11], 255);
  EXPECT_EQ(c.bytes[15], 0);
}
