#pragma once

#include <cstdint>

// What the sprite renderer and the fix layer read of the board, gathered once
// per call so that the inner loops work on plain local pointers.
struct TavrilRenderView {
  uint16_t *buffer;           // RenderBuffer, 352 x 256, null before the first machine start
  const uint16_t *vram;       // 65536 words
  const uint16_t *palette;    // converted RGB565 colours of the current bank (4096)
  uint32_t animCounter;

  const uint8_t *tiles;       // "tiles", 128 bytes per tile
  uint32_t tileCount;         // follows the region's size
  const uint8_t *sprUsage;    // "spr_usage", 2 bits per tile
  uint32_t sprUsageSize;
  const uint8_t *zoomTable;   // "zoom_table", null unless the whole 64 KB are there

  const uint8_t *fixData;     // current fix source: tile data
  uint32_t fixDataSize;
  const uint8_t *fixUsage;    // current fix source: usage table
  uint32_t fixUsageSize;
  bool fixIsCartridge;
  uint32_t cartFixSize;       // size of "game_sfix"
  int fixBankType;
};

TavrilRenderView tavril_render_view();

constexpr int kTavrilBufferWidth = 352;
constexpr int kTavrilBufferHeight = 256;
