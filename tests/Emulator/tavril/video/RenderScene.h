/*
 * Builds a picture scene in the emulator's global state and reads back the pixels the renderer
 * leaves there. Tiles, usage classes and zoom lines collect in vectors owned by the scene, and
 * attachSpriteRegions publishes raw pointers to them in tavril_roms. Resizing one of these vectors
 * later can move its storage, so it must be attached again before rendering. Control entries, tile
 * maps and colours go straight into global memory, so two live scenes would disturb each other.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "Emulator/tavril/board/TitleHooks.h"
#include "Emulator/tavril/board/Machine.h"
#include "Emulator/tavril/board/RomSet.h"
#include "Emulator/tavril/video/tavril_video.h"
#include "Emulator/tavril/video/tavril_fix.h"
#include "Emulator/tavril/video/tavril_sprites.h"

// A picture scene built straight into the board's records: graphics regions
// owned by the scene, VRAM, palettes. The destructor empties the regions again.
class RenderScene {
 public:
  RenderScene() {
    std::memset(&tavril_roms, 0, sizeof tavril_roms);
    tavril_video_reset();
    tavril_select_palette_bank(0);
    std::memset(tavril_render_buffer, 0, sizeof tavril_render_buffer);
    tavril_title_hooks = nullptr;
  }
  ~RenderScene() {
    // The vectors are destroyed after this body runs, so clearing the regions here keeps global
    // pointers from outliving their storage.
    std::memset(&tavril_roms, 0, sizeof tavril_roms);
    std::memset(&tavril_fix_source, 0, sizeof tavril_fix_source);
    tavril_fix_selector = 0;
    tavril_title_hooks = nullptr;
  }
  // A copy's destructor would clear the global regions while the other scene still uses them.
  RenderScene(const RenderScene &) = delete;
  RenderScene &operator=(const RenderScene &) = delete;

  // --- Graphics regions -------------------------------------------------------
  static void attach(RomRegion &region, std::vector<uint8_t> &bytes) {
    region.data = bytes.empty() ? nullptr : bytes.data();
    region.words = reinterpret_cast<uint16_t *>(region.data);
    region.size = int32_t(bytes.size());
  }

  // A sprite tile from a pixel function (colour index 0-15 of pixel x, y).
  template <typename F>
  void setTile(uint32_t n, F pixel) {
    // A tile takes 128 bytes: 16 rows of two 4-byte halves. Skipped tile numbers are filled with
    // zeros, that is, transparent pixels.
    if (tiles.size() < size_t(n + 1) * 128) tiles.resize(size_t(n + 1) * 128, 0);
    for (int y = 0; y < 16; ++y)
      for (int half = 0; half < 2; ++half) {
        uint32_t w = 0;
        // The leftmost pixel lands in the top nibble: colours 1 to 8 give 0x12345678, stored low
        // byte first as 78 56 34 12.
        for (int k = 0; k < 8; ++k) w |= uint32_t(pixel(half * 8 + k, y) & 15) << (28 - 4 * k);
        uint8_t *p = &tiles[size_t(n) * 128 + size_t(y) * 8 + size_t(half) * 4];
        for (int b = 0; b < 4; ++b) p[b] = uint8_t(w >> (8 * b));
      }
  }

  // Each tile has two bits, sixteen tiles to a little-endian word: tile 18 uses bits 4-5 of the
  // word at byte 4. The class must be 0 to 3, as larger values spill into the next tile's bits.
  void setTileClass(uint32_t n, int cls) {
    const size_t at = size_t(n / 16) * 4;
    if (sprUsage.size() < at + 4) sprUsage.resize(at + 4, 0);
    uint32_t w = uint32_t(sprUsage[at]) | uint32_t(sprUsage[at + 1]) << 8 | uint32_t(sprUsage[at + 2]) << 16 |
                 uint32_t(sprUsage[at + 3]) << 24;
    w = (w & ~(3u << (2 * (n % 16)))) | (uint32_t(cls) << (2 * (n % 16)));
    for (int b = 0; b < 4; ++b) sprUsage[at + b] = uint8_t(w >> (8 * b));
  }

  // The zoom table of the tests: shrink v shows source line k * 256 / (v + 1)
  // at line k of the upper half (v = 255 is the identity).
  void buildZoomTable() {
    zoom.assign(65536, 0);
    // With v = 127, k = 10 gives 20, while k = 200 gives 400, which the mask wraps to 144.
    for (int v = 0; v < 256; ++v)
      for (int k = 0; k < 256; ++k) zoom[size_t(v) * 256 + k] = uint8_t((k * 256 / (v + 1)) & 0xFF);
  }

  // Attaches tiles, usage (all class 0 unless set) and zoom table.
  void attachSpriteRegions() {
    // Rounds up to whole usage words, so 21 tiles need two.
    const size_t words = (tiles.size() / 128 + 15) / 16;
    if (sprUsage.size() < words * 4) sprUsage.resize(words * 4, 0);
    attach(tavril_roms.tiles, tiles);
    attach(tavril_roms.sprUsage, sprUsage);
    attach(tavril_roms.zoomTable, zoom);
    tavril_roms.tileCount = uint32_t(tiles.size() / 128);
  }

  // --- Palettes ---------------------------------------------------------------
  static void setColour(int index, uint16_t raw) { tavril_write_palette_word(0x400000u + 2u * uint32_t(index), raw); }
  static uint16_t rgb(int index) { return tavril_current_palette_rgb[index]; }

  // --- Sprite control entries ---------------------------------------------------
  static void setEntry(int i, int x, int top, int sizeTiles, int shrinkH, int shrinkV, bool chain = false) {
    tavril_vram[0x8000 + i] = uint16_t((shrinkH & 15) << 8 | (shrinkV & 0xFF));
    // The line is stored as its distance from 512: top 40 becomes 472, and both 0 and 512 become
    // 0.
    const int y = (512 - top) & 511;
    tavril_vram[0x8200 + i] = uint16_t(y << 7 | (chain ? 0x40 : 0) | (sizeTiles & 0x3F));
    tavril_vram[0x8400 + i] = uint16_t((x & 511) << 7);
  }
  static void setTileMap(int i, int row, uint32_t tile, uint32_t attributes) {
    // Only the low 16 bits of the tile number fit here.
    tavril_vram[64 * i + 2 * row] = uint16_t(tile);
    tavril_vram[64 * i + 2 * row + 1] = uint16_t(attributes);
  }
  static uint32_t attr(int palette, bool hflip = false, bool vflip = false) {
    return uint32_t(palette) << 8 | (vflip ? 2 : 0) | (hflip ? 1 : 0);
  }

  // --- Picture ----------------------------------------------------------------
  static uint16_t pixel(int column, int row) { return tavril_render_buffer[row * TAVRIL_RENDER_WIDTH + column]; }

  std::vector<uint8_t> tiles, sprUsage, zoom, fixTiles, fixUsage;
};
