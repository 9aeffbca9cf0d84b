#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/board/Png.h"

// Compares a picture pixel for pixel with a PNG file kept in the repository
// (tests/Emulator/tavril/video/golden/<name>.png). With TAVRIL_UPDATE_GOLDEN=1
// in the environment the file is written instead. On a mismatch the picture
// that was drawn is left in the build folder next to the test for inspection.
inline ::testing::AssertionResult matchesGolden(const std::string &name, const uint16_t *pixels, int width,
                                                int height, int pitch) {
  const std::string golden = std::string(TAVRIL_SOURCE_DIR) + "/tests/Emulator/tavril/video/golden/" + name + ".png";
  const char *update = std::getenv("TAVRIL_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    if (!tavril_png::writeRgb565(golden, pixels, width, height, pitch))
      return ::testing::AssertionFailure() << "cannot write " << golden;
    return ::testing::AssertionSuccess();
  }
  const std::string actual = std::string(TAVRIL_BINARY_DIR) + "/" + name + ".actual.png";
  tavril_png::Picture pic;
  if (!tavril_png::readRgb565(golden, pic)) {
    tavril_png::writeRgb565(actual, pixels, width, height, pitch);
    return ::testing::AssertionFailure() << "cannot read " << golden << " (picture drawn: " << actual << ")";
  }
  if (pic.width != width || pic.height != height)
    return ::testing::AssertionFailure() << name << ": golden is " << pic.width << "x" << pic.height << ", drawn "
                                         << width << "x" << height;
  long differing = 0;
  int fx = -1, fy = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (pic.pixels[size_t(y) * width + x] != pixels[size_t(y) * pitch + x]) {
        if (!differing++) fx = x, fy = y;
      }
  if (!differing) return ::testing::AssertionSuccess();
  tavril_png::writeRgb565(actual, pixels, width, height, pitch);
  char first[96];
  std::snprintf(first, sizeof first, "first at (%d, %d): golden 0x%04X, drawn 0x%04X", fx, fy,
                pic.pixels[size_t(fy) * width + fx], pixels[size_t(fy) * pitch + fx]);
  return ::testing::AssertionFailure() << name << ": " << differing << " pixels differ, " << first
                                       << " (picture drawn: " << actual << ")";
}
