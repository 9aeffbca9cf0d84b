#include "Emulator/tavril/video/tavril_sprites.h"

#include <algorithm>
#include <array>
#include <bit>

#include "Emulator/tavril/video/tavril_fix.h"
#include "Emulator/tavril/video/tavril_render_view.h"

namespace {

// Source columns in the order in which a wider strip keeps one more of them.
constexpr int kShrinkOrder[16] = {8, 4, 12, 2, 14, 6, 10, 0, 9, 3, 15, 7, 13, 1, 11, 5};

// Column c of a tile row is nibble 7 - c of w0 (c < 8) or nibble 15 - c of w1.
constexpr std::array<TavrilShrinkMask, 16> buildMasks(bool flipped) {
  std::array<TavrilShrinkMask, 16> masks{};
  for (int h = 0; h < 16; ++h) {
    uint32_t w0 = 0, w1 = 0;
    for (int k = 0; k <= h; ++k) {
      const int c = flipped ? 15 - kShrinkOrder[k] : kShrinkOrder[k];
      if (c < 8) w0 |= 1u << (4 * (7 - c));
      else w1 |= 1u << (4 * (15 - c));
    }
    masks[h] = {w0, w1};
  }
  return masks;
}

constexpr std::array<TavrilShrinkMask, 16> kMasks = buildMasks(false);
constexpr std::array<TavrilShrinkMask, 16> kMasksFlipped = buildMasks(true);

constexpr uint32_t kAllKept = 0x11111111u;

inline uint32_t le32(const uint8_t *p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// True when one of the eight nibbles of w is zero.
inline bool hasZeroNibble(uint32_t w) { return ((w - kAllKept) & ~w & 0x88888888u) != 0; }

enum class Blend { Opaque, Half, Quarter };

template <Blend B>
inline void put(uint16_t *d, uint16_t s) {
  if constexpr (B == Blend::Opaque) *d = s;
  else if constexpr (B == Blend::Half) *d = tavril_blend_half(s, *d);
  else *d = tavril_blend_half(tavril_blend_half(s, *d), *d);
}

// Eight source pixels of one word; Reverse walks nibbles 0..7 instead of 7..0.
template <Blend B, bool Reverse>
inline uint16_t *drawWord(uint32_t w, uint32_t mask, const uint16_t *pal, uint16_t *d) {
  if (w == 0) return d + std::popcount(mask);
  if (mask == kAllKept && !hasZeroNibble(w)) {
    if constexpr (B == Blend::Opaque) {
      for (int k = 0; k < 8; ++k) d[k] = pal[(w >> (Reverse ? 4 * k : 28 - 4 * k)) & 15];
    } else {
      // Two pixels at a time: each lane's blend is an average, so nothing
      // carries from the low pixel into the high one.
      for (int k = 0; k < 8; k += 2) {
        const uint32_t s = uint32_t(pal[(w >> (Reverse ? 4 * k : 28 - 4 * k)) & 15]) |
                           uint32_t(pal[(w >> (Reverse ? 4 * (k + 1) : 24 - 4 * k)) & 15]) << 16;
        const uint32_t p = uint32_t(d[k]) | uint32_t(d[k + 1]) << 16;
        uint32_t r = (s & p) + (((s ^ p) >> 1) & 0x7BCF7BCFu);
        if constexpr (B == Blend::Quarter) r = (r & p) + (((r ^ p) >> 1) & 0x7BCF7BCFu);
        d[k] = uint16_t(r);
        d[k + 1] = uint16_t(r >> 16);
      }
    }
    return d + 8;
  }
  for (int k = 0; k < 8; ++k) {
    const int shift = Reverse ? 4 * k : 28 - 4 * k;
    if ((mask >> shift) & 1) {
      const uint32_t n = (w >> shift) & 15;
      if (n) put<B>(d, pal[n]);
      ++d;
    }
  }
  return d;
}

template <Blend B>
inline void drawStrip(const uint8_t *row, const uint16_t *pal, int shrink, bool flip, uint16_t *d) {
  const uint32_t w0 = le32(row), w1 = le32(row + 4);
  if (!flip) {
    const TavrilShrinkMask m = kMasks[shrink];
    d = drawWord<B, false>(w0, m.w0, pal, d);
    drawWord<B, false>(w1, m.w1, pal, d);
  } else {
    const TavrilShrinkMask m = kMasksFlipped[shrink];
    d = drawWord<B, true>(w1, m.w1, pal, d);
    drawWord<B, true>(w0, m.w0, pal, d);
  }
}

template <Blend B>
void drawStripChecked(uint32_t tile, int row, int shrink, uint32_t attributes, uint16_t *dest) {
  const TavrilRenderView v = tavril_render_view();
  if (!v.tiles || tile >= v.tileCount || !dest) return;
  drawStrip<B>(v.tiles + size_t(tile) * 128 + size_t(row & 15) * 8, v.palette + ((attributes >> 8) & 0xFF) * 16,
               shrink & 15, attributes & 1, dest);
}

// Blend class of a tile: 0 and 3 opaque, 1 half, 2 quarter; -1 when the usage
// table does not reach the tile (nothing is drawn then).
inline int usageClass(const TavrilRenderView &v, uint32_t t) {
  const size_t at = size_t(t >> 4) * 4;
  if (!v.sprUsage || at + 4 > v.sprUsageSize) return -1;
  return int((le32(v.sprUsage + at) >> (2 * (t & 15))) & 3);
}

struct Entry {
  int index;
  int x;         // -16..320
  int shrink;    // h: the strip is h + 1 pixels wide
  int vshrink;   // 0..255
  int size;      // lines, 1..512
};

// What one tile row of an entry's tile map resolves to; a sprite line only
// looks it up again when its zoomed source line moves to another tile row.
struct TileRow {
  int row = -1;
  int blend = -1;            // 0 opaque, 1 half, 2 quarter, -1 not drawn
  const uint8_t *tile = nullptr;
  const uint16_t *palette = nullptr;
  bool hflip = false;
  bool vflip = false;
};

void resolveTileRow(const TavrilRenderView &v, const Entry &e, uint32_t tileRow, TileRow &out) {
  out.row = int(tileRow);
  const uint16_t *map = v.vram + size_t(e.index) * 64 + tileRow * 2;
  uint32_t t = map[0];
  const uint32_t a = map[1];
  if (v.tileCount > 0x10000) t |= (a & 0x10) << 12;
  if (v.tileCount > 0x20000) t |= (a & 0x20) << 12;
  if (v.tileCount > 0x40000) t |= (a & 0x40) << 12;

  if (a & 8) t = (t & ~7u) + ((t + v.animCounter) & 7);
  else if (a & 4) t = (t & ~3u) + ((t + v.animCounter) & 3);

  if (t >= v.tileCount) t %= v.tileCount;
  const int cls = usageClass(v, t);
  out.blend = cls < 0 ? -1 : (cls == 3 ? 0 : cls);
  out.tile = v.tiles + size_t(t) * 128;
  out.palette = v.palette + ((a >> 8) & 0xFF) * 16;
  out.hflip = a & 1;
  out.vflip = a & 2;
}

void drawEntryLine(const TavrilRenderView &v, const Entry &e, TileRow &cache, int line, int m) {
  // Source line through the zoom table.
  uint32_t d = uint32_t(m) & 0xFF, flip = 0;
  if (m >= 256) {
    d = 255 - d;
    flip = 0x1FF;
  }
  if (e.size == 512 && e.vshrink != 0) {
    const uint32_t period = 2u * uint32_t(e.vshrink);
    uint32_t f = d < period ? d : d % period;
    if (f >= uint32_t(e.vshrink)) {
      f = period - 1 - f;
      flip ^= 0x1FF;
    }
    d = f;
  }
  const uint32_t g = (v.zoomTable[size_t(e.vshrink) * 256 + d] ^ flip) & 0x1FF;
  if (int(g >> 4) != cache.row) resolveTileRow(v, e, g >> 4, cache);
  if (cache.blend < 0) return;
  const uint32_t pixelRow = cache.vflip ? 15 - (g & 15) : g & 15;

  const uint8_t *src = cache.tile + pixelRow * 8;
  uint16_t *dest = v.buffer + size_t(line) * kTavrilBufferWidth + size_t(e.x + 16);
  switch (cache.blend) {
    case 1: drawStrip<Blend::Half>(src, cache.palette, e.shrink, cache.hflip, dest); break;
    case 2: drawStrip<Blend::Quarter>(src, cache.palette, e.shrink, cache.hflip, dest); break;
    default: drawStrip<Blend::Opaque>(src, cache.palette, e.shrink, cache.hflip, dest); break;
  }
}

void drawEntry(const TavrilRenderView &v, const Entry &e, int top, int from, int to) {
  // The sprite covers line l when (l - top) mod 512 < size. Within rows 0-255
  // that is at most two runs: the tail of a sprite that started above the
  // buffer (l < top, m = l - top + 512) and the sprite from its top line on.
  top &= 511;
  TileRow cache;
  if (e.size >= 512) {
    for (int l = from; l <= to; ++l) drawEntryLine(v, e, cache, l, (l - top) & 511);
    return;
  }
  const int tailEnd = std::min({to, top + e.size - 513, top - 1});
  for (int l = from; l <= tailEnd; ++l) drawEntryLine(v, e, cache, l, l - top + 512);
  const int headEnd = std::min(to, top + e.size - 1);
  for (int l = std::max(from, top); l <= headEnd; ++l) drawEntryLine(v, e, cache, l, l - top);
}

}  // namespace

const TavrilShrinkMask tavril_shrink_masks[16] = {
    kMasks[0], kMasks[1], kMasks[2],  kMasks[3],  kMasks[4],  kMasks[5],  kMasks[6],  kMasks[7],
    kMasks[8], kMasks[9], kMasks[10], kMasks[11], kMasks[12], kMasks[13], kMasks[14], kMasks[15]};
const TavrilShrinkMask tavril_shrink_masks_flipped[16] = {
    kMasksFlipped[0],  kMasksFlipped[1],  kMasksFlipped[2],  kMasksFlipped[3],
    kMasksFlipped[4],  kMasksFlipped[5],  kMasksFlipped[6],  kMasksFlipped[7],
    kMasksFlipped[8],  kMasksFlipped[9],  kMasksFlipped[10], kMasksFlipped[11],
    kMasksFlipped[12], kMasksFlipped[13], kMasksFlipped[14], kMasksFlipped[15]};

void tavril_draw_sprite_strip(uint32_t tile, int row, int shrink, uint32_t attributes, uint16_t *dest) {
  drawStripChecked<Blend::Opaque>(tile, row, shrink, attributes, dest);
}

void tavril_draw_sprite_strip_half(uint32_t tile, int row, int shrink, uint32_t attributes, uint16_t *dest) {
  drawStripChecked<Blend::Half>(tile, row, shrink, attributes, dest);
}

void tavril_draw_sprite_strip_quarter(uint32_t tile, int row, int shrink, uint32_t attributes, uint16_t *dest) {
  drawStripChecked<Blend::Quarter>(tile, row, shrink, attributes, dest);
}

void tavril_render_lines(int from, int to, int withFix) {
  const TavrilRenderView v = tavril_render_view();
  if (!v.buffer) return;
  from = std::clamp(from, 0, kTavrilBufferHeight - 1);
  to = std::min(to, kTavrilBufferHeight - 1);
  if (to >= from) {
    tavril_fill_background(TavrilRect{24, from, 304, to - from + 1}, v.palette[4095]);

    // Without tiles or a complete zoom table there is nothing a sprite could show.
    if (v.tileCount != 0 && v.tiles && v.zoomTable) {
      int chainX = 0, chainWidth = 2, chainV = 1, chainSize = 0, chainTop = 0;
      for (int i = 0; i < 384; ++i) {
        const uint32_t zoomWord = v.vram[0x8000 + i];
        const uint32_t yWord = v.vram[0x8200 + i];
        const int shrink = int((zoomWord >> 8) & 15);
        int x;
        if (yWord & 0x40) {
          x = chainX + chainWidth;
        } else {
          x = int(v.vram[0x8400 + i] >> 7);
          chainV = int(zoomWord & 0xFF);
          chainSize = std::min(int(yWord & 0x3F) * 16, 512);
          chainTop = 512 - int(yWord >> 7);
        }
        chainWidth = shrink + 1;
        chainX = x;
        if (chainSize == 0) continue;
        if (x > 496) chainX = x = x - 512;
        else if (x > 320) continue;
        if (x < -16 || x > 320) continue;  // unreachable from the wrap above; keeps every strip inside the row
        drawEntry(v, Entry{i, x, shrink, chainV, chainSize}, chainTop, from, to);
      }
    }
  }
  if (withFix) tavril_render_fix_layer();
}
