/*
 * Encodes small images in memory, decodes them with decodeImage and compares the pixels. The
 * result is RGBA with four bytes a pixel, whatever the source format. PNG must come back exactly
 * and JPEG only closely, while a wrong format, damaged data or too large a side must fail and
 * leave no pixels.
 */
#include "platform/cocos/visual/ImageCodec.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "TestImages.h"

using cocos2d::visual::decodeImage;
using cocos2d::visual::DecodedImage;
using cocos2d::visual::EncodedFormat;
using cocos2d::visual::sniffFormat;

TEST(ImageCodec, PngWithAlphaKeepsEveryPixelTopRowFirst) {
  // Every pixel differs, so swapped rows, columns or channels would show. Colours must not be
  // multiplied by alpha: (0, 255, 0, 128) has to keep its 255.
  const std::vector<uint8_t> px = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0,
                                   1, 2, 3, 4, 10, 20, 30, 40, 200, 100, 50, 25};
  const auto png = testimages::encodePng(3, 2, 4, px);
  DecodedImage img;
  ASSERT_TRUE(decodeImage(png.data(), png.size(), EncodedFormat::Png, img));
  EXPECT_EQ(img.width, 3);
  EXPECT_EQ(img.height, 2);
  EXPECT_TRUE(img.hasAlpha);
  EXPECT_EQ(img.rgba, px);
}

TEST(ImageCodec, FormsAndFailures) {
  const auto rgbPng = testimages::encodePng(4, 4, 3, testimages::solid(4, 4, 3, {9, 8, 7}));
  const auto jpeg = testimages::encodeJpeg(8, 8, testimages::solid(8, 8, 3, {200, 40, 10}));
  // Half of the file still begins with the PNG signature, so the format is recognised and the
  // failure has to come from decoding.
  std::vector<uint8_t> truncated(rgbPng.begin(), rgbPng.begin() + rgbPng.size() / 2);
  const std::vector<uint8_t> garbage = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  struct Case {
    const char *what;
    const std::vector<uint8_t> *bytes;
    EncodedFormat asked;
    // The limit is inclusive: an 8 x 8 image decodes with 8 and fails with 7.
    int maxSide;
    bool decodes;
  } cases[] = {
      {"png as png", &rgbPng, EncodedFormat::Png, 16384, true},
      {"png as unknown", &rgbPng, EncodedFormat::Unknown, 16384, true},
      {"png asked as jpeg", &rgbPng, EncodedFormat::Jpeg, 16384, false},
      {"jpeg as jpeg", &jpeg, EncodedFormat::Jpeg, 16384, true},
      {"jpeg asked as png", &jpeg, EncodedFormat::Png, 16384, false},
      {"truncated png", &truncated, EncodedFormat::Png, 16384, false},
      {"garbage", &garbage, EncodedFormat::Unknown, 16384, false},
      {"larger than the limit", &jpeg, EncodedFormat::Jpeg, 7, false},
      {"at the limit", &jpeg, EncodedFormat::Jpeg, 8, true},
  };
  for (const auto &c : cases) {
    DecodedImage img;
    EXPECT_EQ(decodeImage(c.bytes->data(), c.bytes->size(), c.asked, img, c.maxSide), c.decodes)
        << c.what;
    if (!c.decodes) {
      EXPECT_TRUE(img.rgba.empty()) << c.what;
    }
  }
  EXPECT_EQ(sniffFormat(nullptr, 0), EncodedFormat::Unknown);
}

TEST(ImageCodec, JpegHasNoAlphaAndKeepsItsColourClosely) {
  const auto jpeg = testimages::encodeJpeg(8, 8, testimages::solid(8, 8, 3, {200, 40, 10}));
  DecodedImage img;
  ASSERT_TRUE(decodeImage(jpeg.data(), jpeg.size(), EncodedFormat::Jpeg, img));
  EXPECT_FALSE(img.hasAlpha);
  // Checked with ASSERT because the lines below index into the pixels.
  ASSERT_EQ(img.rgba.size(), 8u * 8u * 4u);
  // JPEG is lossy, so even a solid colour may shift a little. Alpha isn't stored in the file and
  // is filled in as 255.
  EXPECT_NEAR(img.rgba[0], 200, 6);
  EXPECT_NEAR(img.rgba[1], 40, 6);
  EXPECT_NEAR(img.rgba[2], 10, 6);
  EXPECT_EQ(img.rgba[3], 255);
}
