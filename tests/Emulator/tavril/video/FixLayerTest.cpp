#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "Emulator/tavril/board/RomSet.h"
#include "GoldenPicture.h"
#include "RenderScene.h"

namespace {

// Calls of the fix-tile hook, and the cells it refuses.
struct HookCall {
  int column, row, tile, palette;
  bool operator==(const HookCall &o) const {
    return std::tie(column, row, tile, palette) == std::tie(o.column, o.row, o.tile, o.palette);
  }
};
std::vector<HookCall> hookCalls;
bool refuseAll = false;
bool recordingHook(int column, int row, int tile, int palette) {
  hookCalls.push_back({column, row, tile, palette});
  if (refuseAll) return false;
  return !(column == 5 && row == 5);  // one cell the title keeps empty
}

class FixScene : public RenderScene {
 public:
  explicit FixScene(size_t tileCount = 4 * 4096 + 16) {
    fixTiles.assign(tileCount * 32, 0);
    fixUsage.assign(tileCount, 1);
    for (size_t n = 0; n < tileCount; ++n) {
      const int bank = int(n >> 12);
      for (int y = 0; y < 8; ++y) {
        uint32_t w = 0;
        for (int x = 0; x < 8; ++x) {
          int c = 0;
          if (x == 0 || y == 0) c = 1 + bank;
          else if (x < 7 && y < 7 && ((n >> ((x + 7 * y) % 12)) & 1)) c = 5 + bank;
          w |= uint32_t(c) << (4 * x);
        }
        for (int b = 0; b < 4; ++b) fixTiles[n * 32 + size_t(y) * 4 + size_t(b)] = uint8_t(w >> (8 * b));
      }
      if (n % 13 == 0) fixUsage[n] = 0;
    }
    biosFix.assign(4096, 0x11);
    attachFix();
    for (int p = 0; p < 16; ++p)
      for (int n = 1; n < 16; ++n) setColour(16 * p + n, uint16_t((n & 3) * 5 << 8 | (p * 15 / 15) << 4 | (15 - n)));
    setColour(4095, 0x0101);
    hookCalls.clear();
    refuseAll = false;
    hooks = tavril_no_title_hooks;
    hooks.fixTile = recordingHook;
    tavril_title_hooks = &hooks;
  }
  void attachFix() {
    attach(tavril_roms.gameSfix, fixTiles);
    attach(tavril_roms.gfixUsage, fixUsage);
    attach(tavril_roms.biosSfix, biosFix);
    tavril_roms.cartFixUsage = tavril_roms.gfixUsage.data;
    tavril_roms.fixBankType = 1;
    tavril_select_fix_source(1);
  }
  static void setMapCell(int column, int row, int tile, int palette) {
    tavril_vram[0x7000 + 32 * column + row] = uint16_t(palette << 12 | (tile & 0xFFF));
  }
  static void setMarker(int k, uint16_t bankWord) {
    tavril_vram[0x7500 + 2 * k] = 0x0200;
    tavril_vram[0x7580 + 2 * k] = bankWord;
  }
  static void fillMap() {
    for (int c = 0; c < 40; ++c)
      for (int r = 0; r < 32; ++r) setMapCell(c, r, (r * 40 + c + 1) & 0xFFF, 1 + r % 4);
  }
  // The tile number the hook was offered for a cell; -1 when it was not offered.
  static int offered(int column, int row) {
    for (const HookCall &h : hookCalls)
      if (h.column == column && h.row == row) return h.tile;
    return -1;
  }
  std::vector<uint8_t> biosFix;
  TitleHooks hooks;
};

TEST(FixLayer, BankedPageMatchesTheGoldenPicture) {
  FixScene s;
  s.fillMap();
  s.setMarker(0, 0xFF01);
  s.setMarker(3, 0xFF02);
  s.setMarker(7, 0xFF00);
  s.setMarker(10, 0xFF03);
  s.setMarker(12, 0x0E02);  // not a bank word: ignored
  tavril_render_lines(0, 255, 1);
  EXPECT_TRUE(matchesGolden("fix_banking", tavril_render_buffer, 352, 256, 352));

  // Bank table: [0..3] 1, [4..8] 2, [9..12] 0, [13..31] 3; row r uses
  // entry (r - 2) mod 32 and adds 4096 x (entry XOR 3).
  const struct {
    int row, add;
  } rows[] = {{1, 0}, {2, 2 * 4096}, {5, 2 * 4096}, {6, 4096}, {10, 4096}, {11, 3 * 4096}, {14, 3 * 4096},
              {15, 0}, {31, 0}};
  for (const auto &r : rows) {
    const int base = (r.row * 40 + 3 + 1) & 0xFFF;
    if ((base + r.add) % 13 == 0) continue;
    EXPECT_EQ(s.offered(3, r.row), base + r.add) << "row " << r.row;
  }
  // Hand-computed pixels: the top-left pixel of a tile is colour 1 + bank of its palette.
  auto tileTop = [](int c, int r) { return RenderScene::pixel(8 * c + 16, 8 * r); };
  EXPECT_EQ(tileTop(3, 2), RenderScene::rgb(16 * (1 + 2 % 4) + 1 + 2));
  EXPECT_EQ(tileTop(3, 6), RenderScene::rgb(16 * (1 + 6 % 4) + 1 + 1));
  EXPECT_EQ(tileTop(3, 1), RenderScene::rgb(16 * (1 + 1 % 4) + 1 + 0));
  // The refused cell keeps the background; column 0, column 39 and row 0 are never drawn.
  EXPECT_EQ(tileTop(5, 5), RenderScene::rgb(4095));
  EXPECT_EQ(s.offered(0, 3), -1);
  EXPECT_EQ(s.offered(39, 3), -1);
  EXPECT_EQ(s.offered(3, 0), -1);
}

TEST(FixLayer, HookIsAskedBeforeAndAfterTheTiles) {
  FixScene s;
  s.fillMap();
  tavril_render_fix_layer();
  ASSERT_GE(hookCalls.size(), 3u);
  EXPECT_EQ(hookCalls.front(), (HookCall{0, 0, 0, 0}));
  EXPECT_EQ(hookCalls.back(), (HookCall{-1, -1, -1, -1}));
  EXPECT_EQ(hookCalls[1].column, 1);
  EXPECT_EQ(hookCalls[1].row, 1);
  // Tiles whose usage byte is 0 are never offered.
  for (const HookCall &h : hookCalls) {
    if (h.row > 0) {
      EXPECT_NE(h.tile % 13, 0) << h.column << "," << h.row;
    }
  }

  // A false answer to the first call: nothing drawn, no closing call.
  hookCalls.clear();
  refuseAll = true;
  std::fill(std::begin(tavril_render_buffer), std::end(tavril_render_buffer), uint16_t(0x1111));
  tavril_render_fix_layer();
  EXPECT_EQ(hookCalls, (std::vector<HookCall>{{0, 0, 0, 0}}));
  EXPECT_TRUE(std::all_of(std::begin(tavril_render_buffer), std::end(tavril_render_buffer),
                          [](uint16_t p) { return p == 0x1111; }));
}

TEST(FixLayer, BiosSourceDrawsNothingButTheHookIsStillCalled) {
  FixScene s;
  s.fillMap();
  tavril_select_fix_source(0);
  std::fill(std::begin(tavril_render_buffer), std::end(tavril_render_buffer), uint16_t(0x2222));
  tavril_render_fix_layer();
  EXPECT_EQ(hookCalls, (std::vector<HookCall>{{0, 0, 0, 0}, {-1, -1, -1, -1}}));
  EXPECT_TRUE(std::all_of(std::begin(tavril_render_buffer), std::end(tavril_render_buffer),
                          [](uint16_t p) { return p == 0x2222; }));
}

TEST(FixLayer, BankingNeedsMoreThan4096BytesOfCartridgeTiles) {
  {
    FixScene s(128);  // exactly 4096 bytes: no banking
    s.setMapCell(7, 9, 100, 2);
    tavril_render_fix_layer();
    EXPECT_EQ(s.offered(7, 9), 100);
  }
  {
    FixScene s(129);  // 4128 bytes: banked; with no marker every tile gets 3 x 4096
    s.setMapCell(7, 9, 100, 2);
    s.setMapCell(7, 10, 0, 2);
    tavril_render_fix_layer();
    EXPECT_EQ(s.offered(7, 9), -1) << "12388 lies beyond the 129 tiles";
  }
  {
    FixScene s;
    s.setMapCell(7, 9, 100, 2);
    tavril_render_fix_layer();
    EXPECT_EQ(s.offered(7, 9), 100 + 3 * 4096);
  }
}

TEST(FixLayer, MarkersAtEveryWordFillPairsFromTheFirstSixteen) {
  FixScene s;
  for (int k = 0; k < 32; ++k) s.setMarker(k, uint16_t(0xFF00 | (k & 3)));
  for (int r = 1; r < 32; ++r) s.setMapCell(2, r, 1, 0);
  tavril_render_fix_layer();
  for (int r = 1; r < 32; ++r) {
    const int entry = (r + 30) % 32;       // (r - 2) mod 32
    const int bank = (entry / 2) & 3;      // marker entry / 2 fills entries 2j and 2j + 1
    EXPECT_EQ(s.offered(2, r), 1 + 4096 * (bank ^ 3)) << "row " << r;
  }
  EXPECT_EQ(s.offered(2, 1), 1 + 4096 * ((15 & 3) ^ 3)) << "row 1 uses entry 31";
}

TEST(FixLayer, ShortUsageTableDrawsNothingBeyondIt) {
  FixScene s(256);
  s.fixUsage.resize(64);  // covers tiles 0-63 only
  s.attachFix();
  tavril_roms.fixBankType = 0;
  s.setMapCell(4, 4, 50, 1);
  s.setMapCell(5, 4, 200, 1);
  tavril_render_fix_layer();
  EXPECT_EQ(s.offered(4, 4), 50);
  EXPECT_EQ(s.offered(5, 4), -1);
}

TEST(FixLayer, EmptyFixRegionDrawsNothing) {
  FixScene s;
  s.fillMap();
  tavril_roms.gameSfix = {};
  tavril_roms.gfixUsage = {};
  tavril_select_fix_source(1);
  tavril_render_fix_layer();
  EXPECT_EQ(hookCalls, (std::vector<HookCall>{{0, 0, 0, 0}, {-1, -1, -1, -1}}));
}

// A page whose (tile, palette) pairs repeat from cell to cell, come in several
// palettes and number far more than the layer keeps decoded during a drawing:
// every cell shows its own tile in its own palette over the untouched buffer.
TEST(FixLayer, RepeatedAndManyDistinctTilesEachShowTheirCellsPalette) {
  FixScene s(4096);
  tavril_roms.fixBankType = 0;
  tavril_title_hooks = nullptr;
  auto cellTile = [](int c, int r) { return r < 16 ? 38 * r + c : 1 + (c % 6) + 38 * (r % 3); };
  auto cellPalette = [](int c, int r) { return r < 16 ? 1 + (c + r) % 3 : (c + r) % 16; };
  for (int c = 0; c < 40; ++c)
    for (int r = 0; r < 32; ++r) s.setMapCell(c, r, cellTile(c, r), cellPalette(c, r));
  constexpr uint16_t kUntouched = 0x1234;
  std::fill(std::begin(tavril_render_buffer), std::end(tavril_render_buffer), kUntouched);
  tavril_render_fix_layer();

  for (int c = 0; c < 40; ++c)
    for (int r = 0; r < 32; ++r) {
      const int tile = cellTile(c, r), palette = cellPalette(c, r);
      const bool drawn = c >= 1 && c <= 38 && r >= 1 && s.fixUsage[size_t(tile)] != 0;
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
          const uint8_t b = s.fixTiles[size_t(tile) * 32 + size_t(4 * y + x / 2)];
          const int index = x % 2 ? b >> 4 : b & 15;
          const uint16_t expected = drawn && index ? RenderScene::rgb(16 * palette + index) : kUntouched;
          ASSERT_EQ(RenderScene::pixel(8 * c + 16 + x, 8 * r + y), expected)
              << "cell " << c << "," << r << " pixel " << x << "," << y;
        }
    }
}

TEST(FixLayer, EachDrawingTakesThePaletteAndTheTileDataAsTheyAreThen) {
  FixScene s(128);  // 4096 bytes: no banking
  tavril_title_hooks = nullptr;
  for (int c = 0; c < 40; ++c)
    for (int r = 0; r < 32; ++r) s.setMapCell(c, r, 20, 3);
  auto tileTop = [](int c, int r) { return RenderScene::pixel(8 * c + 16, 8 * r); };
  tavril_render_fix_layer();
  const uint16_t before = RenderScene::rgb(16 * 3 + 1);
  EXPECT_EQ(tileTop(4, 4), before);

  RenderScene::setColour(16 * 3 + 1, 0x0F0F);
  ASSERT_NE(RenderScene::rgb(16 * 3 + 1), before);
  tavril_render_fix_layer();
  EXPECT_EQ(tileTop(4, 4), RenderScene::rgb(16 * 3 + 1));
  EXPECT_EQ(tileTop(38, 31), RenderScene::rgb(16 * 3 + 1));

  // The region's bytes rewritten in place: the top-left pixel takes index 2.
  s.fixTiles[20 * 32] = uint8_t((s.fixTiles[20 * 32] & 0xF0) | 2);
  tavril_render_fix_layer();
  EXPECT_EQ(tileTop(4, 4), RenderScene::rgb(16 * 3 + 2));
  EXPECT_EQ(tileTop(1, 1), RenderScene::rgb(16 * 3 + 2));
}

TEST(Background, FillsExactlyTheAskedPixels) {
  RenderScene s;
  std::fill(std::begin(tavril_render_buffer), std::end(tavril_render_buffer), uint16_t(0));
  tavril_fill_background({25, 3, 3, 2}, 0xABCD);
  for (int r = 0; r < 8; ++r)
    for (int c = 20; c < 32; ++c) {
      const bool in = r >= 3 && r < 5 && c >= 25 && c < 28;
      ASSERT_EQ(RenderScene::pixel(c, r), in ? 0xABCD : 0) << c << "," << r;
    }
  tavril_fill_background({0, 0, 0, 10}, 0xFFFF);
  tavril_fill_background({0, 0, 10, 0}, 0xFFFF);
  tavril_fill_background({0, 0, -4, 10}, 0xFFFF);
  EXPECT_EQ(RenderScene::pixel(0, 0), 0);
}

TEST(CopyOut, CopiesTheVisibleWindowRowByRow) {
  RenderScene s;
  for (int r = 0; r < 256; ++r)
    for (int c = 0; c < 352; ++c) tavril_render_buffer[r * 352 + c] = uint16_t(r << 9 | c);
  std::vector<uint16_t> packed(304 * 224);
  tavril_copy_frame(packed.data(), 304);
  EXPECT_EQ(packed[0], uint16_t(16 << 9 | 24));
  EXPECT_EQ(packed[303], uint16_t(16 << 9 | 327));
  EXPECT_EQ(packed[223 * 304 + 303], uint16_t(239 << 9 | 327));
  std::vector<uint16_t> wide(320 * 224, 0x5A5A);
  tavril_copy_frame(wide.data(), 320);
  EXPECT_EQ(wide[320 + 0], uint16_t(17 << 9 | 24));
  EXPECT_EQ(wide[304], 0x5A5A);
  EXPECT_EQ(wide[319], 0x5A5A);
}

TEST(VideoReset, ClearsVideoMemoryAndPalettesAndSetsTheDefaults) {
  RenderScene s;
  tavril_vram[0x1234] = 7;
  RenderScene::setColour(100, 0x7FFF);
  tavril_video.animCounter = 9;
  tavril_video.animPeriod = 3;
  tavril_video.vramModulo = 32;
  tavril_video_reset();
  EXPECT_EQ(tavril_vram[0x1234], 0);
  EXPECT_EQ(tavril_palette_raw[0][100], 0);
  EXPECT_EQ(tavril_palette_rgb[0][100], 0);
  EXPECT_EQ(tavril_video.animCounter, 0u);
  EXPECT_EQ(tavril_video.animPeriod, 8);
  EXPECT_EQ(tavril_video.vramModulo, 1);
}

// --- Raster split: the video controller draws the lines before a raster match
// with the video memory of that moment and the rest at the end of the frame.

class RasterScene : public RenderScene {
 public:
  RasterScene() {
    setTile(1, [](int x, int y) { return 1 + (x + y) % 15; });
    setTile(2, [](int, int) { return 0; });
    buildZoomTable();
    attachSpriteRegions();
    for (int n = 1; n < 16; ++n) setColour(16 + n, uint16_t(n << 8 | 8 << 4 | (15 - n)));
    setColour(4095, 0x0004);
    // A tall column of tiles.
    setEntry(0, 60, 20, 14, 15, 255);
    for (int r = 0; r < 32; ++r) setTileMap(0, r, 1, attr(1));
    tavril_video.nextRenderLine = 20;
    tavril_video.lastRasterLine = 0;
  }
  ~RasterScene() { tavril_video.videoControl = 0; }

  // One frame of lines; at a match the "interrupt handler" moves the sprite
  // and changes the background colour.
  static void frame(int *matchedOn = nullptr) {
    tavril_machine.scanline = 0;
    for (int line = 0; line < 264; ++line) {
      if (tavril_raster_check()) {
        if (matchedOn) *matchedOn = line;
        tavril_vram[0x8400] = uint16_t(200 << 7);
        setColour(4095, 0x0420);
      }
    }
    tavril_end_of_frame();
  }
};

TEST(RasterSplit, LinesBeforeTheMatchShowTheMemoryOfThatMoment) {
  RasterScene s;
  tavril_video.videoControl = 0x50;           // raster interrupt, due line set every frame
  tavril_video.timerReload = 120 * 384 - 3;   // line 120
  RasterScene::frame();                        // sets the due line
  s.setEntry(0, 60, 20, 14, 15, 255);
  RenderScene::setColour(4095, 0x0004);
  int matched = -1;
  RasterScene::frame(&matched);
  EXPECT_EQ(matched, 120);
  EXPECT_TRUE(matchesGolden("raster_split", tavril_render_buffer, 352, 256, 352));
  // Rows up to 100 (scan line 120) were drawn at the match; the end of the
  // frame draws again from row 100, so row 99 is the last one from before.
  const uint16_t before = tavril_convert_color(0x0004), after = tavril_convert_color(0x0420);
  EXPECT_EQ(RenderScene::pixel(30, 99), before);
  EXPECT_EQ(RenderScene::pixel(30, 100), after);
  EXPECT_NE(RenderScene::pixel(76, 60), before);   // sprite at x 60 above the split
  EXPECT_EQ(RenderScene::pixel(76, 140), after);   // gone from there below it
  EXPECT_NE(RenderScene::pixel(216, 140), after);  // at x 200 below the split
}

TEST(RasterSplit, MatchBelowLine243StillDrawsEveryVisibleRow) {
  for (int line : {244, 245, 250, 259, 263}) {
    RasterScene s;
    tavril_video.videoControl = 0x50;
    tavril_video.timerReload = uint32_t(line) * 384 - 3;
    RasterScene::frame();
    std::fill(std::begin(tavril_render_buffer), std::end(tavril_render_buffer), uint16_t(0));
    int matched = -1;
    RasterScene::frame(&matched);
    ASSERT_EQ(matched, line);
    for (int row = 16; row < 240; ++row) ASSERT_NE(RenderScene::pixel(30, row), 0) << "line " << line << " row " << row;
  }
}

}  // namespace
