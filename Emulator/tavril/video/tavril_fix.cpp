#include "Emulator/tavril/video/tavril_fix.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "Emulator/TitleHooks.h"
#include "Emulator/tavril/video/VideoController.h"
#include "Emulator/tavril/video/tavril_render_view.h"

namespace {

inline uint32_t le32(const uint8_t *p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

bool callFixHook(int column, int row, int tile, int palette) {
  const TitleHooks *hooks = tavril_title_hooks;
  if (!hooks || !hooks->fixTile) return true;
  return hooks->fixTile(column, row, tile, palette);
}

bool hasFixHook() { return tavril_title_hooks && tavril_title_hooks->fixTile; }

// This title's fix banking: a marker word 0x0200 at 0x7500 + 2k with a bank
// word 0xFFxx at 0x7580 + 2k sets the bank of two consecutive rows.
void buildBankTable(const uint16_t *vram, uint8_t bank[32]) {
  uint8_t b = 0;
  int i = 0;
  for (int k = 0; i < 32; ++k) {
    const uint16_t marker = vram[0x7500 + 2 * k];
    const uint16_t value = vram[0x7580 + 2 * k];
    if (marker == 0x0200 && (value >> 8) == 0xFF) {
      b = uint8_t(value & 3);
      bank[i++] = b;
    }
    if (i < 32) bank[i++] = b;
  }
}

void drawFixTile(uint16_t *dest, const uint8_t *tile, const uint16_t *pal) {
  for (int j = 0; j < 8; ++j, dest += kTavrilBufferWidth) {
    const uint32_t w = le32(tile + 4 * j);
    if (w == 0) continue;
    for (int x = 0; x < 8; ++x) {
      const uint32_t n = (w >> (4 * x)) & 15;
      if (n) dest[x] = pal[n];
    }
  }
}

}  // namespace

void tavril_fill_background(TavrilRect r, uint16_t colour) {
  const TavrilRenderView v = tavril_render_view();
  if (!v.buffer) return;
  const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
  const int x1 = std::min(r.x + std::max(r.width, 0), kTavrilBufferWidth);
  const int y1 = std::min(r.y + std::max(r.height, 0), kTavrilBufferHeight);
  if (x1 <= x0 || y1 <= y0) return;
  for (int y = y0; y < y1; ++y) std::fill(v.buffer + y * kTavrilBufferWidth + x0, v.buffer + y * kTavrilBufferWidth + x1, colour);
}

void tavril_render_fix_layer() {
  const TavrilRenderView v = tavril_render_view();
  if (!v.buffer) return;

  const bool banking = v.fixIsCartridge && v.fixBankType != 0 && v.cartFixSize > 4096;
  uint8_t bank[32] = {};
  if (banking && v.fixBankType == 1) buildBankTable(v.vram, bank);

  if (hasFixHook() && !callFixHook(0, 0, 0, 0)) return;

  const uint32_t cartTiles = v.cartFixSize / 32;
  const uint32_t dataTiles = v.fixData ? v.fixDataSize / 32 : 0;
  const uint32_t usageTiles = v.fixUsage ? v.fixUsageSize : 0;
  for (int r = 1; r < 32; ++r) {
    // Row 1 takes the last bank entry: (r - 2) mod 32 wraps to 31.
    const uint32_t bankAdd = (banking && v.fixBankType == 1) ? 4096u * (bank[(r + 30) & 31] ^ 3u) : 0;
    for (int c = 1; c < 39; ++c) {
      const uint16_t word = v.vram[0x7000 + 32 * c + r];
      const uint32_t tile = (word & 0x0FFFu) + bankAdd;
      const int palette = word >> 12;
      if (tile >= cartTiles || tile >= usageTiles || tile >= dataTiles || v.fixUsage[tile] == 0) continue;
      if (!callFixHook(c, r, int(tile), palette)) continue;
      drawFixTile(v.buffer + size_t(8 * r) * kTavrilBufferWidth + size_t(8 * c + 16), v.fixData + size_t(tile) * 32,
                  v.palette + palette * 16);
    }
  }
  if (hasFixHook()) callFixHook(-1, -1, -1, -1);
}

void tavril_copy_frame(uint16_t *dest, int pitch) {
  const TavrilRenderView v = tavril_render_view();
  if (!v.buffer || !dest) return;
  for (int row = 0; row < kTavrilWindowHeight; ++row) {
    std::memcpy(dest + std::ptrdiff_t(row) * pitch,
                v.buffer + size_t(kTavrilWindowY + row) * kTavrilBufferWidth + kTavrilWindowX,
                kTavrilWindowWidth * sizeof(uint16_t));
  }
}

void tavril_video_reset() {
  std::memset(tavril_vram, 0, sizeof tavril_vram);
  std::memset(tavril_palette_raw, 0, sizeof tavril_palette_raw);
  std::memset(tavril_palette_rgb, 0, sizeof tavril_palette_rgb);
  tavril_video.animCounter = 0;
  tavril_video.animPeriod = 8;
  tavril_video.vramModulo = 1;
}
