// Speed of the board's picture side and of whole frames of the demo ROM set.
//
//   bench_board [--benchmark_filter=...]

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "Emulator/tavril/board/Machine.h"
#include "Emulator/tavril/board/RomSet.h"
#include "Emulator/tavril/board/FrameDriver.h"
#include "Emulator/tavril/video/tavril_video.h"
#include "Emulator/tavril/video/tavril_fix.h"
#include "Emulator/tavril/video/tavril_sprites.h"

namespace {

struct Regions {
  std::vector<uint8_t> tiles, usage, zoom, fix, fixUsage;
};

Regions &sceneRegions() {
  static Regions r = [] {
    Regions g;
    g.tiles.resize(256 * 128);
    for (size_t i = 0; i < g.tiles.size(); ++i) g.tiles[i] = uint8_t(0x11 * (1 + i % 15));
    // Every fourth tile has transparent holes.
    for (size_t t = 0; t < 256; t += 4)
      for (size_t b = 0; b < 128; b += 3) g.tiles[t * 128 + b] = 0;
    g.usage.assign(256 / 16 * 4, 0);
    g.usage[8] = 0x55;  // tiles 32-35 blend 50%
    g.zoom.resize(65536);
    for (int v = 0; v < 256; ++v)
      for (int k = 0; k < 256; ++k) g.zoom[size_t(v) * 256 + k] = uint8_t(k * 256 / (v + 1));
    g.fix.resize(4096 * 32);
    for (size_t i = 0; i < g.fix.size(); ++i) g.fix[i] = uint8_t(i * 7);
    g.fixUsage.assign(4096, 1);
    return g;
  }();
  return r;
}

void attach(RomRegion &region, std::vector<uint8_t> &bytes) {
  region.data = bytes.data();
  region.words = reinterpret_cast<uint16_t *>(bytes.data());
  region.size = int32_t(bytes.size());
}

void setUpScene(int entries, int sizeTiles, int widthTiles) {
  Regions &g = sceneRegions();
  std::memset(&tavril_roms, 0, sizeof tavril_roms);
  attach(tavril_roms.tiles, g.tiles);
  attach(tavril_roms.sprUsage, g.usage);
  attach(tavril_roms.zoomTable, g.zoom);
  attach(tavril_roms.gameSfix, g.fix);
  attach(tavril_roms.gfixUsage, g.fixUsage);
  tavril_roms.fixBankType = 1;
  tavril_select_fix_source(1);
  tavril_video_reset();
  tavril_select_palette_bank(0);
  for (int i = 0; i < 4096; ++i) tavril_write_palette_word(0x400000u + 2u * uint32_t(i), uint16_t(i * 37));
  for (int i = 0; i < entries; ++i) {
    const bool chained = i % widthTiles != 0;
    tavril_vram[0x8000 + i] = uint16_t(15 << 8 | 255);
    tavril_vram[0x8200 + i] = uint16_t(((512 - (i * 13) % 200) & 511) << 7 | (chained ? 0x40 : 0) | sizeTiles);
    tavril_vram[0x8400 + i] = uint16_t(((i * 29) % 300) << 7);
    for (int r = 0; r < 32; ++r) {
      tavril_vram[64 * i + 2 * r] = uint16_t((i + r) % 256);
      tavril_vram[64 * i + 2 * r + 1] = uint16_t(((i % 16) << 8) | (r % 3 == 0 ? 1 : 0));
    }
  }
}

void BM_RenderTypicalPicture(benchmark::State &state) {
  // 96 sprites, 2 tiles wide (chained pairs), 4 tiles high.
  setUpScene(96, 4, 2);
  for (auto _ : state) tavril_render_lines(0, 255, 0);
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_RenderTypicalPicture)->Unit(benchmark::kMicrosecond);

void BM_RenderAllEntriesFullHeight(benchmark::State &state) {
  // Every one of the 384 entries 512 lines high: 384 strips on every line.
  setUpScene(384, 32, 4);
  for (auto _ : state) tavril_render_lines(0, 255, 0);
  state.SetItemsProcessed(int64_t(state.iterations()) * 384 * 256);
  state.SetLabel("items = strips");
}
BENCHMARK(BM_RenderAllEntriesFullHeight)->Unit(benchmark::kMicrosecond);

void BM_FixLayerFullPage(benchmark::State &state) {
  setUpScene(0, 0, 1);
  for (int c = 0; c < 40; ++c)
    for (int r = 0; r < 32; ++r) tavril_vram[0x7000 + 32 * c + r] = uint16_t(((c + r) % 16) << 12 | (c * 32 + r));
  for (auto _ : state) tavril_render_fix_layer();
}
BENCHMARK(BM_FixLayerFullPage)->Unit(benchmark::kMicrosecond);

// The page above lies in bank 3 x 4096 and beyond the scene's 4096 tiles, so it
// draws nothing; these pages are drawn. A marker word selects bank 3 for every
// row, which adds nothing to the tile numbers.
void drawnFixPage(bool text) {
  setUpScene(0, 0, 1);
  tavril_vram[0x7500] = 0x0200;
  tavril_vram[0x7580] = 0xFF03;
  for (int c = 0; c < 40; ++c)
    for (int r = 0; r < 32; ++r) {
      // Text: 40 characters in 4 palettes; otherwise a different tile in every cell.
      const int tile = text ? 0x30 + (c * 7 + r * 3) % 40 : c * 32 + r;
      const int palette = text ? 1 + r % 4 : (c + r) % 16;
      tavril_vram[0x7000 + 32 * c + r] = uint16_t(palette << 12 | tile);
    }
}

void BM_FixLayerTextPage(benchmark::State &state) {
  drawnFixPage(true);
  for (auto _ : state) tavril_render_fix_layer();
}
BENCHMARK(BM_FixLayerTextPage)->Unit(benchmark::kMicrosecond);

void BM_FixLayerDistinctTiles(benchmark::State &state) {
  drawnFixPage(false);
  for (auto _ : state) tavril_render_fix_layer();
}
BENCHMARK(BM_FixLayerDistinctTiles)->Unit(benchmark::kMicrosecond);

void BM_DemoFrame(benchmark::State &state) {
  std::memset(&tavril_roms, 0, sizeof tavril_roms);  // the scenes' regions are not the board's to free
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd) || chdir(TAVRIL_DEMO_DIR) != 0) {
    state.SkipWithError("demo ROM set not built");
    return;
  }
  tavril_machine_init("brkvey", 44100);
  tavril_run_frame(false, false);
  for (auto _ : state) tavril_run_frame(false, false);
  if (chdir(cwd) != 0) state.SkipWithError("cannot return to the working folder");
}
BENCHMARK(BM_DemoFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
