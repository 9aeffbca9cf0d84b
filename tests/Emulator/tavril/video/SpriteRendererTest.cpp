#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "Emulator/tavril/board/Snapshot.h"
#include "Emulator/tavril/board/StateStream.h"
#include "GoldenPicture.h"
#include "RenderScene.h"

namespace {

constexpr uint16_t kBackgroundRaw = 0x0004;  // dark blue

// Tiles of the sprite scenes.
enum : uint32_t {
  kEmpty = 0,
  kGradient = 1,  // every pixel opaque, colour by diagonal
  kLetter = 2,    // asymmetric outline with transparent holes
  kHalfTile = 3,  // solid, blend class 1
  kQuarterTile = 4,  // solid, blend class 2
  kWhite = 5,        // solid colour 1
  kAnimBase = 8,     // 8..15: animation frames
};

class SpriteScene : public RenderScene {
 public:
  SpriteScene() {
    setTile(kEmpty, [](int, int) { return 0; });
    setTile(kGradient, [](int x, int y) { return 1 + (x + y) % 15; });
    setTile(kLetter, [](int x, int y) {
      if (x == 0 || y == 0) return 1;
      if (y == 7 && x < 10) return 6;
      if (x == y) return 11;
      if (x == 15 && y > 10) return 14;
      return 0;
    });
    setTile(kHalfTile, [](int x, int) { return x < 14 ? 4 : 0; });
    setTile(kQuarterTile, [](int x, int) { return x < 14 ? 4 : 0; });
    setTile(kWhite, [](int, int) { return 1; });
    for (uint32_t k = 0; k < 8; ++k)
      setTile(kAnimBase + k, [k](int x, int y) {
        if (x == 0 || y == 0 || x == 15 || y == 15) return 15;
        return (x / 2 <= int(k)) ? int(k) + 1 : 0;
      });
    setTile(16, [](int, int) { return 0; });
    setTileClass(kHalfTile, 1);
    setTileClass(kQuarterTile, 2);
    buildZoomTable();
    attachSpriteRegions();

    for (int n = 1; n < 16; ++n) {
      setColour(16 * 1 + n, uint16_t(n << 8 | (15 - n) << 4 | 8));  // red to green
      setColour(16 * 2 + n, uint16_t(15 << 8 | n << 4 | (15 - n)));  // warm ramp
      setColour(16 * 3 + n, uint16_t(n << 8 | n << 4 | n));          // greys
      setColour(16 * 5 + n, uint16_t(n << 4 | 15));                  // blues to cyan
    }
    setColour(16 * 4 + 1, 0x7FFF);  // white
    setColour(16 * 4 + 4, 0x4F00);  // red
    setColour(4095, kBackgroundRaw);
  }

  // The sprite tile map rows 0..31 alternate two tiles.
  static void fillMap(int i, uint32_t even, uint32_t odd, uint32_t attributes) {
    for (int r = 0; r < 32; ++r) setTileMap(i, r, (r & 1) ? odd : even, attributes);
  }

  static ::testing::AssertionResult golden(const char *name) {
    return matchesGolden(name, tavril_render_buffer, TAVRIL_RENDER_WIDTH, TAVRIL_RENDER_HEIGHT, TAVRIL_RENDER_WIDTH);
  }
};

// The source columns that shrink h keeps, left to right, read back from the masks.
std::vector<int> keptColumns(const TavrilShrinkMask &m) {
  std::vector<int> cols;
  for (int c = 0; c < 16; ++c) {
    const uint32_t bit = c < 8 ? (m.w0 >> (4 * (7 - c))) : (m.w1 >> (4 * (15 - c)));
    if (bit & 1) cols.push_back(c);
  }
  return cols;
}

TEST(SpriteShrink, MasksKeepTheListedColumnsAndFlippedOnesMirrorThem) {
  const struct {
    int h;
    std::vector<int> kept;
  } rows[] = {
      {0, {8}},
      {1, {4, 8}},
      {3, {2, 4, 8, 12}},
      {7, {0, 2, 4, 6, 8, 10, 12, 14}},
      {8, {0, 2, 4, 6, 8, 9, 10, 12, 14}},
      {12, {0, 2, 3, 4, 6, 7, 8, 9, 10, 12, 13, 14, 15}},
      {14, {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
  };
  for (const auto &row : rows) EXPECT_EQ(keptColumns(tavril_shrink_masks[row.h]), row.kept) << "h " << row.h;
  for (int h = 0; h < 16; ++h) {
    const std::vector<int> kept = keptColumns(tavril_shrink_masks[h]);
    EXPECT_EQ(int(kept.size()), h + 1);
    std::vector<int> mirrored;
    for (int c : kept) mirrored.push_back(15 - c);
    std::sort(mirrored.begin(), mirrored.end());
    EXPECT_EQ(keptColumns(tavril_shrink_masks_flipped[h]), mirrored) << "h " << h;
  }
}

TEST(SpriteStrip, ShrinkZeroDrawsColumnEightOrSevenWhenFlipped) {
  SpriteScene s;
  s.setTile(20, [](int x, int) { return x + 0 == 0 ? 15 : (x % 15) + 1; });
  s.attachSpriteRegions();
  uint16_t row[18] = {};
  tavril_draw_sprite_strip(20, 3, 0, SpriteScene::attr(1), row + 1);
  EXPECT_EQ(row[1], SpriteScene::rgb(16 + 9));  // column 8 holds colour 9
  EXPECT_EQ(row[0], 0);
  EXPECT_EQ(row[2], 0);
  tavril_draw_sprite_strip(20, 3, 0, SpriteScene::attr(1, true), row + 4);
  EXPECT_EQ(row[4], SpriteScene::rgb(16 + 8));  // column 7 holds colour 8
  EXPECT_EQ(row[5], 0);
}

TEST(SpriteStrip, FlippedStripShowsTheMirroredTileShrunkTheSameWay) {
  SpriteScene s;
  s.setTile(21, [](int x, int) { return 1 + x % 15; });
  s.attachSpriteRegions();
  for (int h = 0; h < 16; ++h) {
    uint16_t plain[16] = {}, flipped[16] = {};
    tavril_draw_sprite_strip(21, 0, h, SpriteScene::attr(2), plain);
    tavril_draw_sprite_strip(21, 0, h, SpriteScene::attr(2, true), flipped);
    // Position k shows kept column K[k] unflipped and column 15 - K[k] flipped:
    // the flipped sprite is the mirror image of the unflipped one.
    const std::vector<int> kept = keptColumns(tavril_shrink_masks[h]);
    for (int k = 0; k <= h; ++k) {
      EXPECT_EQ(plain[k], SpriteScene::rgb(32 + 1 + kept[k] % 15)) << "h " << h << " k " << k;
      EXPECT_EQ(flipped[k], SpriteScene::rgb(32 + 1 + (15 - kept[k]) % 15)) << "h " << h << " k " << k;
    }
    for (int k = h + 1; k < 16; ++k) EXPECT_EQ(plain[k] | flipped[k], 0) << "h " << h;
  }
}

TEST(SpriteStrip, TransparentPixelsAdvanceWithoutDrawing) {
  SpriteScene s;
  uint16_t row[16];
  std::fill(row, row + 16, 0x1234);
  tavril_draw_sprite_strip(kLetter, 5, 15, SpriteScene::attr(1), row);  // row 5: only x 0 and x 5
  for (int x = 0; x < 16; ++x) {
    const uint16_t want = x == 0 ? SpriteScene::rgb(16 + 1) : x == 5 ? SpriteScene::rgb(16 + 11) : 0x1234;
    EXPECT_EQ(row[x], want) << x;
  }
}

// Colour 0 of a palette is transparent whatever it holds: the picture under a
// strip looks the same as with colour 0 black, in every blend, flip and shrink,
// for rows that are solid, mostly transparent and mixed.
TEST(SpriteStrip, ColourZeroOfThePaletteNeverShows) {
  using Draw = void (*)(uint32_t, int, int, uint32_t, uint16_t *);
  for (const Draw draw : {&tavril_draw_sprite_strip, &tavril_draw_sprite_strip_half, &tavril_draw_sprite_strip_quarter})
    for (const bool hflip : {false, true})
      for (const int shrink : {15, 11, 4})
        for (const int row : {0, 5, 7}) {
          uint16_t black[16], lit[16];
          for (int x = 0; x < 16; ++x) black[x] = lit[x] = uint16_t(0x1234 + 0x0841 * x);
          SpriteScene s;
          draw(kLetter, row, shrink, SpriteScene::attr(1, hflip), black);
          SpriteScene::setColour(16, 0x7FFF);
          draw(kLetter, row, shrink, SpriteScene::attr(1, hflip), lit);
          EXPECT_TRUE(std::equal(black, black + 16, lit)) << "flip " << hflip << " shrink " << shrink << " row " << row;
        }
}

TEST(SpriteStrip, BlendsHalveAndQuarterOverThePicture) {
  SpriteScene s;
  ASSERT_EQ(SpriteScene::rgb(64 + 1), 0xFFDF);  // converted white
  uint16_t row[16] = {};
  tavril_draw_sprite_strip_half(kWhite, 0, 15, SpriteScene::attr(4), row);
  EXPECT_EQ(row[0], 0x7BCF);
  uint16_t row2[16] = {};
  tavril_draw_sprite_strip_quarter(kWhite, 0, 15, SpriteScene::attr(4), row2);
  EXPECT_EQ(row2[15], 0x39C7);
  EXPECT_EQ(tavril_blend_half(0xFFFF, 0x0000), 0x7BCF);
  EXPECT_EQ(tavril_blend_half(tavril_blend_half(0xFFFF, 0), 0), 0x39C7);
  for (uint16_t c : {0x0000, 0x1234, 0xF81F, 0xFFFF}) EXPECT_EQ(tavril_blend_half(c, c), c);
  // Every pixel blends with the pixel under it, also where two are done at once.
  uint16_t under[16], half[16], quarter[16];
  for (int x = 0; x < 16; ++x) under[x] = uint16_t(0x0841 * x + 0x1F * (x & 1));
  std::copy(under, under + 16, half);
  std::copy(under, under + 16, quarter);
  tavril_draw_sprite_strip_half(kGradient, 2, 15, SpriteScene::attr(3), half);
  tavril_draw_sprite_strip_quarter(kGradient, 2, 15, SpriteScene::attr(3), quarter);
  for (int x = 0; x < 16; ++x) {
    const uint16_t src = SpriteScene::rgb(48 + 1 + (x + 2) % 15);
    EXPECT_EQ(half[x], tavril_blend_half(src, under[x])) << x;
    EXPECT_EQ(quarter[x], tavril_blend_half(tavril_blend_half(src, under[x]), under[x])) << x;
  }
  // Over a pixel of the same colour a blend changes nothing.
  uint16_t same[16];
  std::fill(same, same + 16, uint16_t(0xFFDF));
  tavril_draw_sprite_strip_half(kWhite, 0, 15, SpriteScene::attr(4), same);
  EXPECT_EQ(same[7], 0xFFDF);
}

TEST(SpriteRenderer, ZoomAndShrinkScene) {
  SpriteScene s;
  // Row 1: shrink h 15 down to 0, unflipped. Row 2: the same flipped horizontally.
  for (int i = 0; i < 16; ++i) {
    const int h = 15 - i;
    s.setEntry(i, 8 + 19 * i, 40, 2, h, 255);
    s.fillMap(i, kGradient, kLetter, SpriteScene::attr(1));
    s.setEntry(16 + i, 8 + 19 * i, 80, 2, h, 255);
    s.fillMap(16 + i, kLetter, kGradient, SpriteScene::attr(2, true));
  }
  // Row 3: vertical shrink 255, 127, 63, 31, 15 on 4-tile sprites, every other one flipped vertically.
  const int vs[] = {255, 191, 127, 63, 31, 15, 7, 0};
  for (int j = 0; j < 8; ++j) {
    s.setEntry(32 + j, 8 + 38 * j, 120, 4, 15, vs[j]);
    s.fillMap(32 + j, kLetter, kGradient, SpriteScene::attr(j % 2 ? 2 : 1, false, j % 2));
  }
  // Row 4: both flips at full size, overlapping so that the later entry is on top.
  s.setEntry(40, 40, 200, 2, 15, 255);
  s.fillMap(40, kGradient, kLetter, SpriteScene::attr(3));
  s.setEntry(41, 48, 204, 2, 15, 255);
  s.fillMap(41, kLetter, kLetter, SpriteScene::attr(1, true, true));

  tavril_render_lines(0, 255, 0);
  EXPECT_TRUE(s.golden("sprites_zoom_shrink"));

  // Hand-computed pixels: entry 0 (x 8 -> column 24) row 0 of the gradient tile.
  EXPECT_EQ(s.pixel(24, 40), SpriteScene::rgb(16 + 1));
  EXPECT_EQ(s.pixel(24 + 3, 40 + 2), SpriteScene::rgb(16 + 6));
  // Entry 15 has h 0: one pixel wide, source column 8 of row 0 (colour 9).
  EXPECT_EQ(s.pixel(8 + 19 * 15 + 16, 40), SpriteScene::rgb(16 + 9));
  EXPECT_EQ(s.pixel(8 + 19 * 15 + 17, 40), SpriteScene::rgb(4095));
  // Entry 33 (v 191, vertical flip): line 0 shows source line 0, pixel row 15 of the letter tile.
  EXPECT_EQ(s.pixel(8 + 38 + 16, 120), SpriteScene::rgb(32 + 1));
  // The background fills the visible window only.
  EXPECT_EQ(s.pixel(24, 0), SpriteScene::rgb(4095));
  EXPECT_EQ(s.pixel(23, 0), 0);
  EXPECT_EQ(s.pixel(328, 0), 0);
}

TEST(SpriteRenderer, ChainsAndHorizontalWrapScene) {
  SpriteScene s;
  // A sprite of three tiles continued to its right by four chained entries of
  // their own widths.
  s.setEntry(0, 40, 30, 3, 15, 255);
  const int widths[] = {16, 12, 8, 16, 4};
  for (int k = 1; k < 5; ++k) s.setEntry(k, 0, 0, 0, widths[k] - 1, 0, true);
  for (int k = 0; k < 5; ++k) s.fillMap(k, k % 2 ? kLetter : kGradient, kGradient, SpriteScene::attr(1 + k % 3));
  // A chained entry at the very start continues the initial state: size 0, nothing drawn.
  // (Entry 0 here is not chained; entry 5 shows a size-0 entry passing its x on.)
  s.setEntry(5, 150, 90, 0, 15, 255);
  s.setEntry(6, 0, 0, 0, 15, 0, true);  // chained to a size-0 sprite: size 0 too
  s.fillMap(6, kGradient, kGradient, SpriteScene::attr(1));
  // x at the right edge and past it; x above 496 wraps into the left overhang.
  s.setEntry(7, 320, 120, 1, 15, 255);
  s.fillMap(7, kGradient, kGradient, SpriteScene::attr(2));
  s.setEntry(8, 321, 140, 1, 15, 255);
  s.fillMap(8, kGradient, kGradient, SpriteScene::attr(2));
  s.setEntry(9, 496, 160, 1, 15, 255);
  s.fillMap(9, kGradient, kGradient, SpriteScene::attr(2));
  s.setEntry(10, 500, 180, 1, 15, 255);
  s.fillMap(10, kGradient, kGradient, SpriteScene::attr(3));
  // Chained across the wrap: 500 + 16 = 516 -> 4.
  s.setEntry(11, 0, 0, 0, 15, 0, true);
  s.fillMap(11, kLetter, kLetter, SpriteScene::attr(1));
  // A sprite whose top line is 512 (y = 0) starts at line 0.
  s.setEntry(12, 200, 512, 2, 15, 255);
  s.fillMap(12, kLetter, kGradient, SpriteScene::attr(2));

  tavril_render_lines(0, 255, 0);
  EXPECT_TRUE(s.golden("sprites_chain_wrap"));

  // The chain: entry 1 starts at 40 + 16, entry 2 at 56 + 12 ... 
  EXPECT_EQ(s.pixel(40 + 16 + 16, 30), SpriteScene::rgb(32 + 1));  // entry 1, letter tile, palette 2
  EXPECT_EQ(s.pixel(40 + 16 + 12 + 16, 30), SpriteScene::rgb(48 + 1));  // entry 2, gradient, palette 3
  // x 320 reaches buffer column 351; x 321 and 496 are skipped.
  EXPECT_EQ(s.pixel(351, 120), SpriteScene::rgb(32 + 1 + 15 % 15));
  EXPECT_EQ(s.pixel(336, 120), SpriteScene::rgb(32 + 1));
  for (int c = 0; c < 352; ++c) {
    const uint16_t bg = (c >= 24 && c < 328) ? SpriteScene::rgb(4095) : 0;
    EXPECT_EQ(s.pixel(c, 140), bg) << c;
    EXPECT_EQ(s.pixel(c, 160), bg) << c;
    EXPECT_EQ(s.pixel(c, 90), bg) << c;  // size 0 and its chained follower
  }
  // x 500 is drawn at -12: buffer columns 4..19; the chained entry at 4 + 16 = 20.
  EXPECT_EQ(s.pixel(4, 180), SpriteScene::rgb(48 + 1));
  EXPECT_EQ(s.pixel(3, 180), 0);
  EXPECT_EQ(s.pixel(20, 180), SpriteScene::rgb(16 + 1));
  // y 0: top line 512 wraps to line 0.
  EXPECT_EQ(s.pixel(216, 0), SpriteScene::rgb(32 + 1));
}

TEST(SpriteRenderer, ChainedFirstEntryContinuesTheInitialState) {
  SpriteScene s;
  s.setEntry(0, 100, 0, 4, 15, 255, true);
  s.fillMap(0, kGradient, kGradient, SpriteScene::attr(1));
  tavril_render_lines(0, 255, 0);
  for (int r = 0; r < 256; ++r)
    for (int c = 24; c < 328; ++c) ASSERT_EQ(s.pixel(c, r), SpriteScene::rgb(4095)) << c << "," << r;
}

TEST(SpriteRenderer, TallSpritesScene) {
  SpriteScene s;
  // 32 tiles: 512 lines, covers every line; with v 100 the zoom index folds.
  s.setEntry(0, 40, 0, 32, 15, 100);
  for (int r = 0; r < 32; ++r) s.setTileMap(0, r, r % 2 ? kLetter : kGradient, SpriteScene::attr(1 + r % 3));
  // Same with v 0: the index is not folded.
  s.setEntry(1, 80, 0, 40, 15, 0);
  for (int r = 0; r < 32; ++r) s.setTileMap(1, r, kGradient, SpriteScene::attr(1 + r % 3));
  // 20 tiles (320 lines) starting at line 300: lines 0..107 are its lines
  // 212..319, those from 256 on use tile rows 16-31.
  s.setEntry(2, 160, 300, 20, 15, 255);
  for (int r = 0; r < 32; ++r) s.setTileMap(2, r, r < 16 ? kGradient : kLetter, SpriteScene::attr(r < 16 ? 1 : 2));
  // A sprite that starts above the buffer and another two runs: top 200, 25 tiles
  // (400 lines) covers lines 0..87 and 200..255.
  s.setEntry(3, 240, 200, 25, 15, 255);
  for (int r = 0; r < 32; ++r) s.setTileMap(3, r, kGradient, SpriteScene::attr(3));

  tavril_render_lines(0, 255, 0);
  EXPECT_TRUE(s.golden("sprites_tall"));

  // Entry 2, line 44 is sprite line 256: zoom index 255, complemented to
  // 0x1FF ^ 255 = 0x100: tile row 16 (letter, palette 2), pixel row 0.
  EXPECT_EQ(s.pixel(160 + 16, 44), SpriteScene::rgb(32 + 1));
  EXPECT_EQ(s.pixel(160 + 16 + 5, 44), SpriteScene::rgb(32 + 1));
  // Line 43 is sprite line 255: tile row 15 (gradient, palette 1), pixel row 15.
  EXPECT_EQ(s.pixel(160 + 16, 43), SpriteScene::rgb(16 + 1 + 15 % 15));
  // Entry 3 covers lines 0..87 and 200..255, not 88..199.
  EXPECT_NE(s.pixel(240 + 16, 87), SpriteScene::rgb(4095));
  EXPECT_EQ(s.pixel(240 + 16, 88), SpriteScene::rgb(4095));
  EXPECT_EQ(s.pixel(240 + 16, 199), SpriteScene::rgb(4095));
  EXPECT_NE(s.pixel(240 + 16, 200), SpriteScene::rgb(4095));
}

TEST(SpriteRenderer, BlendScene) {
  SpriteScene s;
  // An opaque grey block, then half and quarter blended tiles over it and over
  // the background; the later entry blends over what the earlier ones drew.
  s.setEntry(0, 40, 40, 6, 15, 255);
  s.setEntry(1, 0, 0, 0, 15, 0, true);
  s.setEntry(2, 0, 0, 0, 15, 0, true);
  for (int i = 0; i < 3; ++i) s.fillMap(i, kGradient, kGradient, SpriteScene::attr(3));
  for (int j = 0; j < 4; ++j) {
    s.setEntry(3 + j, 30 + 24 * j, 30 + 16 * j, 3, 15, 255);
    s.fillMap(3 + j, j % 2 ? kQuarterTile : kHalfTile, j % 2 ? kQuarterTile : kHalfTile, SpriteScene::attr(4));
  }
  s.setEntry(7, 200, 60, 4, 15, 255);
  s.fillMap(7, kHalfTile, kQuarterTile, SpriteScene::attr(4));
  s.setEntry(8, 208, 80, 4, 15, 255);
  s.fillMap(8, kHalfTile, kHalfTile, SpriteScene::attr(4, true));

  tavril_render_lines(0, 255, 0);
  EXPECT_TRUE(s.golden("sprites_blend"));

  const uint16_t red = SpriteScene::rgb(64 + 4), bg = SpriteScene::rgb(4095);
  // Entry 3 (half) at column 46, line 30 lies over the background only.
  EXPECT_EQ(s.pixel(46, 30), tavril_blend_half(red, bg));
  // Entry 4 (quarter) at column 70, line 46 lies over the grey gradient of entry 0.
  const uint16_t grey = SpriteScene::rgb(48 + 1 + (14 + 6) % 15);  // entry 0 pixel x 14, y 6
  EXPECT_EQ(s.pixel(70, 46), tavril_blend_half(tavril_blend_half(red, grey), grey));
}

TEST(SpriteRenderer, AutoAnimationScene) {
  SpriteScene s;
  // Eight-step sprites on base tiles 8 and 13, four-step on 8 and 10, none on 8.
  for (int i = 0; i < 5; ++i) {
    s.setEntry(i, 20 + 40 * i, 20, 2, 15, 255);
    s.setEntry(8 + i, 20 + 40 * i, 84, 2, 15, 255);
    s.setEntry(16 + i, 20 + 40 * i, 148, 2, 15, 255);
    s.setEntry(24 + i, 20 + 40 * i, 212, 2, 15, 255);
  }
  const struct {
    uint32_t tile, bits;
  } kinds[5] = {{8, 8}, {13, 8}, {8, 4}, {10, 4}, {8, 0}};
  for (int band = 0; band < 4; ++band)
    for (int i = 0; i < 5; ++i) s.fillMap(band * 8 + i, kinds[i].tile, kinds[i].tile, SpriteScene::attr(5) | kinds[i].bits);
  // Four bands of lines, each drawn with another value of the animation counter.
  const uint32_t counters[4] = {0, 3, 6, 13};
  for (int band = 0; band < 4; ++band) {
    tavril_video.animCounter = counters[band];
    tavril_render_lines(64 * band, 64 * band + 63, 0);
  }
  EXPECT_TRUE(s.golden("sprites_anim"));

  // The frame shown: ((t + c) mod 8) on the low 3 bits, ((t + c) mod 4) on the low 2.
  auto frameAt = [&](int i, int band) {
    // Frame k of the animation tiles has its column 2k+1 filled with colour k + 1.
    for (int k = 7; k >= 0; --k)
      if (s.pixel(20 + 40 * i + 16 + 2 * k + 1, 64 * band + 20 + 4) == SpriteScene::rgb(80 + k + 1)) return k;
    return -1;
  };
  for (int band = 0; band < 4; ++band) {
    const uint32_t c = counters[band];
    EXPECT_EQ(frameAt(0, band), int((8 + c) % 8)) << band;
    EXPECT_EQ(frameAt(1, band), int((13 + c) % 8)) << band;
    EXPECT_EQ(frameAt(2, band), int((8 + c) % 4)) << band;
    EXPECT_EQ(frameAt(3, band), int(8 + (10 + c) % 4) - 8) << band;
    EXPECT_EQ(frameAt(4, band), 0) << band;
  }
}

// The colours a sprite shows follow palette RAM however it changes between
// two pictures: a write by the 68000, a bank switch, a snapshot load.
TEST(SpriteRenderer, ColoursFollowPaletteWritesBankSwitchesAndSnapshotLoads) {
  SpriteScene s;
  // Full width, shrunk, half blended and flipped entries, all on palette 1 or 4.
  s.setEntry(0, 40, 10, 2, 15, 255);
  s.fillMap(0, kGradient, kGradient, SpriteScene::attr(1));
  s.setEntry(1, 80, 10, 2, 7, 255);
  s.fillMap(1, kGradient, kGradient, SpriteScene::attr(1));
  s.setEntry(2, 120, 10, 2, 15, 255);
  s.fillMap(2, kLetter, kLetter, SpriteScene::attr(1, true));
  s.setEntry(3, 160, 10, 2, 15, 255);
  s.fillMap(3, kHalfTile, kHalfTile, SpriteScene::attr(4));

  // Gradient row 0 column 0 is colour 1, column 2 colour 3; the letter's row 0 is colour 1.
  auto expectColours = [&](const char *when) {
    SCOPED_TRACE(when);
    tavril_render_lines(0, 255, 0);
    const uint16_t bg = SpriteScene::rgb(4095);
    EXPECT_EQ(s.pixel(40 + 16, 10), SpriteScene::rgb(16 + 1));
    EXPECT_EQ(s.pixel(40 + 16 + 2, 10), SpriteScene::rgb(16 + 3));
    EXPECT_EQ(s.pixel(80 + 16, 10), SpriteScene::rgb(16 + 1));  // shrink 7 keeps columns 0, 2, ..
    EXPECT_EQ(s.pixel(80 + 16 + 1, 10), SpriteScene::rgb(16 + 3));
    EXPECT_EQ(s.pixel(120 + 16 + 15, 10), SpriteScene::rgb(16 + 1));
    EXPECT_EQ(s.pixel(160 + 16, 10), tavril_blend_half(SpriteScene::rgb(64 + 4), bg));
    uint16_t strip[16] = {};
    tavril_draw_sprite_strip(kGradient, 0, 15, SpriteScene::attr(1), strip);
    EXPECT_EQ(strip[0], SpriteScene::rgb(16 + 1));
    EXPECT_EQ(strip[2], SpriteScene::rgb(16 + 3));
  };
  expectColours("first picture");

  SpriteScene::setColour(16 + 1, 0x0F00);
  SpriteScene::setColour(16 + 3, 0x00F0);
  SpriteScene::setColour(64 + 4, 0x000F);
  EXPECT_EQ(SpriteScene::rgb(16 + 1), tavril_convert_color(0x0F00));
  expectColours("after palette writes");

  // Bank 1: other colours under the same palette numbers.
  tavril_select_palette_bank(1);
  for (int n = 1; n < 16; ++n) SpriteScene::setColour(16 + n, uint16_t(0x0100 * n));
  SpriteScene::setColour(64 + 4, 0x7777);
  SpriteScene::setColour(4095, 0x0002);
  expectColours("in bank 1");
  tavril_select_palette_bank(0);
  expectColours("back in bank 0");

  // A snapshot of bank 1 loaded over changed colours in bank 0.
  tavril_select_palette_bank(1);
  std::vector<uint8_t> image(TAVRIL_MACHINE_SECTION_BYTES);
  uint8_t *out = image.data();
  tavril_state_save(tavril_machine_stream_state, out);
  tavril_select_palette_bank(0);
  SpriteScene::setColour(16 + 1, 0x0ABC);
  expectColours("before the load");
  const uint8_t *in = image.data();
  tavril_state_load(tavril_machine_stream_state, in);
  ASSERT_EQ(tavril_video.paletteBank, 1);
  EXPECT_EQ(SpriteScene::rgb(16 + 1), tavril_convert_color(0x0100));
  expectColours("after the load");
}

TEST(SpriteRenderer, DrawsOnlyTheAskedLines) {
  SpriteScene s;
  s.setEntry(0, 40, 10, 4, 15, 255);
  s.fillMap(0, kGradient, kGradient, SpriteScene::attr(1));
  std::fill(std::begin(tavril_render_buffer), std::end(tavril_render_buffer), uint16_t(0x0841));
  tavril_render_lines(20, 30, 0);
  for (int r = 0; r < 256; ++r) {
    const bool drawn = r >= 20 && r <= 30;
    EXPECT_EQ(s.pixel(100, r), drawn ? SpriteScene::rgb(4095) : 0x0841) << r;
    EXPECT_EQ(s.pixel(56, r), drawn ? SpriteScene::rgb(16 + 1 + ((r - 10) % 16) % 15) : 0x0841) << r;
  }
  // Lines above 255 are taken as 255; a negative start as 0.
  tavril_render_lines(250, 400, 0);
  EXPECT_EQ(s.pixel(100, 255), SpriteScene::rgb(4095));
  EXPECT_EQ(s.pixel(100, 249), 0x0841);
}

TEST(SpriteRenderer, MissingOrShortRegionsDrawNothingButTheBackground) {
  auto onlyBackground = [] {
    for (int r = 0; r < 256; ++r)
      for (int c = 24; c < 328; ++c)
        if (RenderScene::pixel(c, r) != RenderScene::rgb(4095)) return false;
    return true;
  };
  {
    SpriteScene s;
    s.setEntry(0, 40, 10, 4, 15, 255);
    s.fillMap(0, kGradient, kGradient, SpriteScene::attr(1));
    tavril_roms.zoomTable = {};  // no zoom table
    tavril_render_lines(0, 255, 0);
    EXPECT_TRUE(onlyBackground());
  }
  {
    SpriteScene s;
    s.setEntry(0, 40, 10, 4, 15, 255);
    s.fillMap(0, kGradient, kGradient, SpriteScene::attr(1));
    s.zoom.resize(1000);  // a zoom table that is too short
    RenderScene::attach(tavril_roms.zoomTable, s.zoom);
    tavril_render_lines(0, 255, 0);
    EXPECT_TRUE(onlyBackground());
  }
  {
    SpriteScene s;
    s.setEntry(0, 40, 10, 4, 15, 255);
    s.fillMap(0, kGradient, kGradient, SpriteScene::attr(1));
    tavril_roms.tiles = {};  // tile count 0
    tavril_roms.tileCount = 0;
    tavril_render_lines(0, 255, 0);
    EXPECT_TRUE(onlyBackground());
  }
  {
    // Usage table covering only the first 16 tiles: tile 40 is not drawn, tile 1 is.
    SpriteScene s;
    s.setTile(40, [](int, int) { return 3; });
    s.sprUsage.assign(4, 0);
    RenderScene::attach(tavril_roms.tiles, s.tiles);
    RenderScene::attach(tavril_roms.sprUsage, s.sprUsage);
    s.setEntry(0, 40, 10, 1, 15, 255);
    s.fillMap(0, 40, 40, SpriteScene::attr(1));
    s.setEntry(1, 100, 10, 1, 15, 255);
    s.fillMap(1, kGradient, kGradient, SpriteScene::attr(1));
    tavril_render_lines(0, 255, 0);
    EXPECT_EQ(s.pixel(56, 10), SpriteScene::rgb(4095));
    EXPECT_EQ(s.pixel(116, 10), SpriteScene::rgb(16 + 1));
  }
}

TEST(SpriteRenderer, TileNumbersWrapModuloTheRegionAsItIsNow) {
  SpriteScene s;
  s.setEntry(0, 40, 10, 1, 15, 255);
  s.fillMap(0, 17 + 1, 17 + 1, SpriteScene::attr(1));  // 18 mod 17 = 1 (gradient)
  s.tiles.resize(17 * 128);
  s.attachSpriteRegions();
  tavril_roms.tileCount = 9999;  // a stale derived count must not be used
  tavril_render_lines(0, 255, 0);
  EXPECT_EQ(s.pixel(56, 10), SpriteScene::rgb(16 + 1));
  // The region read again, smaller: 18 mod 9 = 0 (empty tile).
  s.tiles.resize(9 * 128);
  RenderScene::attach(tavril_roms.tiles, s.tiles);
  tavril_render_lines(0, 255, 0);
  EXPECT_EQ(s.pixel(56, 10), SpriteScene::rgb(4095));
}

TEST(SpriteRenderer, HighTileBitsNeedALargeEnoughRegion) {
  SpriteScene s;
  s.setEntry(0, 40, 10, 1, 15, 255);
  // Attribute bit 4 would add 0x10000; with 17 tiles it is ignored: tile 1.
  s.fillMap(0, kGradient, kGradient, SpriteScene::attr(1) | 0x10);
  s.tiles.resize(17 * 128);
  s.attachSpriteRegions();
  tavril_render_lines(0, 255, 0);
  EXPECT_EQ(s.pixel(56, 10), SpriteScene::rgb(16 + 1));
}

}  // namespace
