/*
 * Checks the picture's geometry with plain numbers, so no GL context is needed.
 * computePictureRect() turns an aspect mode and a window into a rectangle and, in mode 1, also
 * decides the full-frame flag. That flag and the mode then tell whether a frame is drawn and how
 * far pictureDrawRect() insets the picture. The last test covers the texture size.
 */
#include "game/PictureArea.h"

#include <gtest/gtest.h>

namespace {

struct RectCase {
  const char *name;
  int mode;
  int W, H;
  bool portraitDesktop;
  bool landscapeLayout;
  PictureArea expected;
  bool expectedFullFrame;  // checked in mode 1 only
};

PictureGeometry geometry(const RectCase &c) {
  PictureGeometry g;
  g.windowWidth = c.W;
  g.windowHeight = c.H;
  g.portraitDesktop = c.portraitDesktop;
  g.landscapeLayout = c.landscapeLayout;
  return g;
}

TEST(PictureArea, EveryAspectModeOnLandscapeAndPortraitWindows) {
  const float fit720 = 720.0f * 304.0f / 224.0f;     // 977.14: proportional width at 720 high
  const float fit768 = 768.0f * 304.0f / 224.0f;     // 1042.29
  const float portraitH = 768.0f * 224.0f / 304.0f;  // 565.89: proportional height at 768 wide
  // Mode 1 traced for 1001x601: 1001 x 224 = 224224 is more than 601 x 304 = 182704, so the height
  // limits. 182704 / 224 = 815.6 is cut to 815, and (1001 - 815) / 2 = 93 centres it. For 608x448
  // both products are 136192, and such equality is what sets the full-frame flag.
  const RectCase cases[] = {
      // Mode 1: integer products decide, integer division sizes, centred.
      {"keep 1024x768", 1, 1024, 768, false, true, {0, 7, 1024, 754}, false},
      {"keep 1280x720", 1, 1280, 720, false, true, {151.5f, 0, 977, 720}, false},
      {"keep exact 608x448", 1, 608, 448, false, true, {0, 0, 608, 448}, true},
      {"keep exact 912x672 portrait desktop", 1, 912, 672, true, true, {0, 0, 912, 672}, true},
      {"keep odd 1001x601", 1, 1001, 601, false, true, {93, 0, 815, 601}, false},
      {"keep odd 333x999", 1, 333, 999, false, true, {0, 377, 333, 245}, false},
      // Mode 2: fill when layout and desktop agree.
      {"fill landscape", 2, 1280, 720, false, true, {0, 0, 1280, 720}, false},
      {"fill portrait layout on portrait desktop", 2, 768, 1024, true, false, {0, 0, 768, 1024}, false},
      {"fill falls back on portrait desktop", 2, 768, 1024, true, true,
       {0, (1024.0f - portraitH) * 0.5f, 768, portraitH}, false},
      {"fill falls back for portrait layout on landscape desktop", 2, 1280, 720, false, false,
       {(1280.0f - fit720) * 0.5f, 0, fit720, 720}, false},
      // Mode 3: whole-pixel fit.
      {"pixel fit 1024x768", 3, 1024, 768, false, true, {0, 7, 1024, 754}, false},
      {"pixel fit 1280x720", 3, 1280, 720, false, true, {151.5f, 0, 977, 720}, false},
      // Mode 4: full height, rotated proportions.
      {"rotated 1280x720", 4, 1280, 720, false, true,
       {(1280.0f - 720.0f * 224.0f / 304.0f) * 0.5f, 0, 720.0f * 224.0f / 304.0f, 720}, false},
      // Other modes: the default proportional rectangle.
      {"mode 0", 0, 1280, 720, false, true, {(1280.0f - fit720) * 0.5f, 0, fit720, 720}, false},
      {"mode 5", 5, 1024, 768, false, true, {(1024.0f - fit768) * 0.5f, 0, fit768, 768}, false},
  };
  for (const RectCase &c : cases) {
    SCOPED_TRACE(c.name);
    bool fullFrame = !c.expectedFullFrame;  // mode 1 must overwrite it
    const PictureArea r = computePictureRect(c.mode, geometry(c), fullFrame);
    // The tolerance absorbs float error but still separates the whole-pixel width 977 from the
    // proportional 977.14.
    EXPECT_NEAR(r.x, c.expected.x, 0.01f);
    EXPECT_NEAR(r.y, c.expected.y, 0.01f);
    EXPECT_NEAR(r.width, c.expected.width, 0.01f);
    EXPECT_NEAR(r.height, c.expected.height, 0.01f);
    if (c.mode == 1) {
      EXPECT_EQ(fullFrame, c.expectedFullFrame);
    }
  }
}

TEST(PictureArea, FullFrameIsLeftAloneOutsideModeOne) {
  for (int mode : {0, 2, 3, 4, 5}) {
    for (bool before : {false, true}) {
      PictureGeometry g;
      // 608x448 is an exact fit, where mode 1 would set the flag. Together with both starting
      // values, this catches a mode that sets the flag as well as one that clears it.
      g.windowWidth = 608;
      g.windowHeight = 448;
      bool fullFrame = before;
      computePictureRect(mode, g, fullFrame);
      EXPECT_EQ(fullFrame, before) << "mode " << mode;
    }
  }
}

TEST(PictureArea, PictureIsInsetByTheFrameOnlyWhenTheFrameIsDrawn) {
  const PictureArea r{10, 20, 300, 200};
  struct Case {
    int mode;
    bool fullFrame;
    bool background, frame;
  } cases[] = {{1, false, true, true}, {1, true, true, false}, {3, false, true, true}, {4, false, true, true},
               {2, false, false, false}, {0, false, false, false}, {5, false, false, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(drawsBackground(c.mode), c.background);
    EXPECT_EQ(drawsFrame(c.mode, c.fullFrame), c.frame);
    const PictureArea d = pictureDrawRect(r, c.mode, c.fullFrame);
    // The frame takes 12 pixels on each side: x is 10 + 12 = 22 and the width 300 - 24 = 276. In
    // mode 1 with a full frame the background is still drawn, but the picture keeps the whole
    // rectangle.
    const PictureArea expected = c.frame ? PictureArea{22, 32, 276, 176} : r;
    EXPECT_EQ(d, expected);
  }
}

TEST(PictureArea, TextureSizeIsTheNextPowerOfTwo) {
  // A power of two is its own result, so 256 stays 256 while 257 goes to 512. Zero and negative
  // sizes give 1.
  const struct {
    int in, out;
  } cases[] = {{304, 512}, {224, 256}, {256, 256}, {257, 512}, {1, 1}, {0, 1}, {-5, 1}, {2, 2}, {3, 4}, {1025, 2048}};
  for (const auto &c : cases) EXPECT_EQ(nextPowerOfTwo(c.in), c.out) << c.in;
}

}  // namespace
