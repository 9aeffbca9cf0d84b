#include "Emulator/tavril/video/tavril_fix.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#include "Emulator/tavril/board/TitleHooks.h"
#include "Emulator/tavril/video/tavril_video.h"
#include "Emulator/tavril/video/tavril_colour_pairs.h"
#include "Emulator/tavril/video/tavril_render_view.h"

namespace {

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

// A fix tile is 8 rows of 4 bytes; byte k of a row holds pixel 2k in its low
// nibble and pixel 2k + 1 in its high nibble, index 0 being transparent.
// Pixel pairs are handled as 32-bit words laid out as the two pixels are in
// memory: a pair's two colours (the renderers' colour pairs, which hold the
// high nibble's pixel first, with their halves swapped), and a mask of its
// opaque pixels.
constexpr std::array<uint32_t, 256> makePairMasks() {
  std::array<uint32_t, 256> m{};
  for (uint32_t b = 0; b < 256; ++b)
    m[b] = tavril_pixel_pair((b & 15) ? 0xFFFF : 0, (b >> 4) ? 0xFFFF : 0);
  return m;
}
constexpr std::array<uint32_t, 256> kPairMask = makePairMasks();

// A tile decoded in one palette: the colour of each of its 64 pixels (row by
// row) and 0xFFFF where the pixel is opaque, 0 where it is transparent.
struct alignas(16) DecodedTile {
  uint16_t colour[64];
  uint16_t opaque[64];
};

// The tiles one drawing of the layer has decoded. A fix page is mostly text,
// the same few characters in the same few palettes, so each (tile, palette)
// is decoded once per drawing and then only blended into the buffer. Nothing
// is kept from one drawing to the next: the colours are taken as they are
// when a palette is first used in a drawing (the fix-tile hook only answers,
// it writes no palette memory), the tile data as it is when the tile is first
// drawn.
class DecodedTiles {
 public:
  DecodedTiles() { std::fill(std::begin(key_), std::end(key_), kNoKey); }

  // Frees the index entries the last drawing filled and starts a new one.
  void clear() {
    for (int k = 0; k < used_; ++k) key_[filled_[k]] = kNoKey;
    used_ = 0;
    drawing_ = tavril_colour_pairs_begin();
  }

  const DecodedTile &get(uint32_t tile, int palette, const uint8_t *data, const uint16_t *colours) {
    // Open addressing: the index is never more than half full, so a search
    // always ends at the key or at a free entry.
    const uint32_t key = tile << 4 | uint32_t(palette);
    uint32_t i = (key * 0x9E3779B1u) >> (32 - kIndexBits);
    for (; key_[i] != key; i = (i + 1) & (kIndexSize - 1)) {
      if (key_[i] == kNoKey)
        return decode(i, key, data, tavril_colour_pairs_of(colours + 16 * palette, uint32_t(palette), drawing_));
    }
    return tiles_[slot_[i]];
  }

 private:
  static constexpr int kTiles = 256;
  static constexpr int kIndexBits = 9;
  static constexpr uint32_t kIndexSize = 1u << kIndexBits;
  static_assert(kIndexSize >= 2 * kTiles);
  static constexpr uint32_t kNoKey = ~0u;  // tile numbers are below 4 x 4096, keys below 2^18

  // The first use of a key in this drawing, found free at index entry i. Once
  // every slot is taken, further tiles are decoded for the one cell only.
  // Out of line, so that the loop over the map stays small.
  [[gnu::noinline]] const DecodedTile &decode(uint32_t i, uint32_t key, const uint8_t *data, const uint32_t *pairs) {
    DecodedTile *d = &single_;
    if (used_ < kTiles) {
      key_[i] = key;
      slot_[i] = uint8_t(used_);
      filled_[used_] = uint16_t(i);
      d = &tiles_[used_++];
    }
    for (int k = 0; k < 32; ++k) {
      const uint8_t b = data[k];
      const uint32_t colours = std::rotl(pairs[b], 16);  // low nibble's pixel first
      std::memcpy(&d->colour[2 * k], &colours, 4);
      std::memcpy(&d->opaque[2 * k], &kPairMask[b], 4);
    }
    return *d;
  }

  uint32_t key_[kIndexSize];
  uint8_t slot_[kIndexSize];
  uint16_t filled_[kTiles];  // the index entry of each slot
  int used_ = 0;
  DecodedTile tiles_[kTiles];
  DecodedTile single_;
  uint32_t drawing_ = 0;  // for the colour pairs
};

DecodedTiles decodedTiles;

// Opaque pixels take the tile's colour, the others keep the buffer's.
void blendTile(uint16_t *dest, const DecodedTile &t) {
#pragma GCC unroll 8
  for (int j = 0; j < 8; ++j, dest += kTavrilBufferWidth) {
    uint16_t row[8];
    std::memcpy(row, dest, sizeof row);
    for (int x = 0; x < 8; ++x) row[x] = uint16_t(row[x] ^ ((row[x] ^ t.colour[8 * j + x]) & t.opaque[8 * j + x]));
    std::memcpy(dest, row, sizeof row);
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

  // The hook is asked about every tile when there is one; without one the
  // loop below only tests this flag.
  const bool hooked = hasFixHook();
  if (hooked && !callFixHook(0, 0, 0, 0)) return;

  const uint32_t cartTiles = v.cartFixSize / 32;
  const uint32_t dataTiles = v.fixData ? v.fixDataSize / 32 : 0;
  const uint32_t usageTiles = v.fixUsage ? v.fixUsageSize : 0;
  const uint32_t tileLimit = std::min({cartTiles, dataTiles, usageTiles});
  decodedTiles.clear();
  for (int r = 1; r < 32; ++r) {
    // Row 1 takes the last bank entry: (r - 2) mod 32 wraps to 31.
    const uint32_t bankAdd = (banking && v.fixBankType == 1) ? 4096u * (bank[(r + 30) & 31] ^ 3u) : 0;
    const uint16_t *map = v.vram + 0x7000 + r;
    uint16_t *rowDest = v.buffer + size_t(8 * r) * kTavrilBufferWidth + 16;
    for (int c = 1; c < 39; ++c) {
      const uint16_t word = map[32 * c];
      const uint32_t tile = (word & 0x0FFFu) + bankAdd;
      const int palette = word >> 12;
      if (tile >= tileLimit || v.fixUsage[tile] == 0) continue;
      if (hooked && !callFixHook(c, r, int(tile), palette)) continue;
      blendTile(rowDest + 8 * c, decodedTiles.get(tile, palette, v.fixData + size_t(tile) * 32, v.palette));
    }
  }
  if (hooked) callFixHook(-1, -1, -1, -1);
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
