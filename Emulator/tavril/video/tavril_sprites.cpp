#include "Emulator/tavril/video/tavril_sprites.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <utility>

#include "Emulator/tavril/video/tavril_colour_pairs.h"
#include "Emulator/tavril/video/tavril_fix.h"
#include "Emulator/tavril/video/tavril_render_view.h"

namespace {

// ---------------------------------------------------------------------------
// Horizontal shrink.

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

// Pixel k of a strip shrunk to h + 1 pixels shows source column
// kStripColumns[flipped][h][k]: the kept columns left to right, or mirrored
// (right to left) for a flipped strip.
using StripColumns = std::array<std::array<std::array<uint8_t, 16>, 16>, 2>;
constexpr StripColumns buildStripColumns() {
  StripColumns columns{};
  for (int h = 0; h < 16; ++h) {
    bool kept[16] = {};
    for (int k = 0; k <= h; ++k) kept[kShrinkOrder[k]] = true;
    int k = 0;
    for (int c = 0; c < 16; ++c) {
      if (!kept[c]) continue;
      columns[0][h][k] = uint8_t(c);
      columns[1][h][k] = uint8_t(15 - c);
      ++k;
    }
  }
  return columns;
}
constexpr StripColumns kStripColumns = buildStripColumns();

// The strips show exactly the columns of the masks, in the order in which
// the masks are walked (w0 nibbles 7..0 then w1 nibbles 7..0, or the reverse
// when flipped).
constexpr bool stripColumnsMatchMasks() {
  for (int f = 0; f < 2; ++f)
    for (int h = 0; h < 16; ++h) {
      const TavrilShrinkMask m = f ? kMasksFlipped[h] : kMasks[h];
      uint32_t w0 = 0, w1 = 0;
      for (int k = 0; k <= h; ++k) {
        const int c = kStripColumns[f][h][k];
        if (k > 0 && (f ? c >= kStripColumns[f][h][k - 1] : c <= kStripColumns[f][h][k - 1])) return false;
        if (c < 8) w0 |= 1u << (4 * (7 - c));
        else w1 |= 1u << (4 * (15 - c));
      }
      if (w0 != m.w0 || w1 != m.w1) return false;
    }
  return true;
}
static_assert(stripColumnsMatchMasks());

// Tile data: column c of a row is in byte 3 - c / 2 (c < 8) or 11 - c / 2,
// in the high nibble for an even column.
constexpr int columnByte(int c) { return c < 8 ? 3 - c / 2 : 11 - c / 2; }

// How a shrunk strip is drawn: unit u shows the high nibble, the low nibble
// or both nibbles (a pair, in the order of the strip) of byte byte[u] of the
// row at pixel at[u]; kept marks the nibbles of the kept columns in the row's
// eight bytes loaded in host order.
struct ShrunkPlan {
  enum Kind : uint8_t { High, Low, Pair };
  int units = 0;
  std::array<uint8_t, 16> byte{};
  std::array<Kind, 16> kind{};
  std::array<uint8_t, 16> at{};
  uint64_t kept = 0;
};
// Lowest bit of column c's nibble in the row's eight bytes loaded in host order.
constexpr int hostNibbleBit(int c) {
  const int b = columnByte(c);
  return (std::endian::native == std::endian::big ? 56 - 8 * b : 8 * b) + (c % 2 ? 0 : 4);
}
constexpr ShrunkPlan buildShrunkPlan(int flipped, int h) {
  ShrunkPlan p;
  for (int k = 0; k <= h; ++k) p.kept |= uint64_t(15) << hostNibbleBit(kStripColumns[flipped][h][k]);
  for (int k = 0; k <= h; ++k) {
    const int c = kStripColumns[flipped][h][k];
    p.byte[p.units] = uint8_t(columnByte(c));
    p.at[p.units] = uint8_t(k);
    if (k < h && columnByte(kStripColumns[flipped][h][k + 1]) == columnByte(c)) {
      p.kind[p.units] = ShrunkPlan::Pair;
      ++k;
    } else {
      p.kind[p.units] = c % 2 ? ShrunkPlan::Low : ShrunkPlan::High;
    }
    ++p.units;
  }
  return p;
}
template <bool Flip, int H>
constexpr ShrunkPlan kShrunkPlan = buildShrunkPlan(Flip, H);

// A pair of neighbouring kept columns is the two nibbles of one byte: high
// then low unflipped, low then high flipped, as the colour pairs are read.
constexpr bool pairsFollowTheStrip() {
  for (int f = 0; f < 2; ++f)
    for (int h = 0; h < 16; ++h)
      for (int k = 0; k < h; ++k) {
        const int c = kStripColumns[f][h][k], next = kStripColumns[f][h][k + 1];
        if (columnByte(c) == columnByte(next) && next != (f ? c - 1 : c + 1)) return false;
      }
  return true;
}
static_assert(pairsFollowTheStrip());

// ---------------------------------------------------------------------------
// Pixels.

inline uint32_t le32(const uint8_t *p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline uint32_t load2(const uint16_t *p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void store2(uint16_t *p, uint32_t v) { std::memcpy(p, &v, sizeof v); }

// A byte of tile data holds two pixels, the left one in the high nibble. Its
// transparent pixels, as a mask over the pair (all ones for a pixel that keeps
// what is under it); flipped, the right one comes first.
constexpr std::array<uint32_t, 256> buildByteKeeps(bool flipped) {
  std::array<uint32_t, 256> keeps{};
  for (int b = 0; b < 256; ++b) {
    const uint16_t hi = (b >> 4) ? 0 : 0xFFFF, lo = (b & 15) ? 0 : 0xFFFF;
    keeps[b] = flipped ? tavril_pixel_pair(lo, hi) : tavril_pixel_pair(hi, lo);
  }
  return keeps;
}
constexpr std::array<uint32_t, 256> kByteKeeps = buildByteKeeps(false);
constexpr std::array<uint32_t, 256> kByteKeepsFlipped = buildByteKeeps(true);

// Eight bytes of tile data in host order, for tests that do not depend on it.
inline uint64_t load8(const uint8_t *p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline uint32_t load4(const uint8_t *p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// True when one of the 16 nibbles of w is 0: a borrow runs from the lowest
// zero nibble upward, but none starts without one.
constexpr bool hasZeroNibble(uint64_t w) {
  return ((w - 0x1111111111111111u) & ~w & 0x8888888888888888u) != 0;
}

// Bit 4k + 3 set for each nibble k of w that is 0 (each nibble on its own: the
// sum stays inside the nibble).
constexpr uint64_t zeroNibbles(uint64_t w) {
  constexpr uint64_t k7 = 0x7777777777777777u;
  return ~(((w & k7) + k7) | w) & 0x8888888888888888u;
}

enum class Blend { Opaque, Half, Quarter };

// The blend of s over p, lane by lane: each lane's blend is an average, so
// nothing carries from one pixel into the other.
template <Blend B>
inline uint32_t blend(uint32_t s, uint32_t p) {
  if constexpr (B == Blend::Opaque) {
    return s;
  } else {
    uint32_t r = (s & p) + (((s ^ p) >> 1) & 0x7BCF7BCFu);
    if constexpr (B == Blend::Quarter) r = (r & p) + (((r ^ p) >> 1) & 0x7BCF7BCFu);
    return r;
  }
}

template <Blend B>
inline void put(uint16_t *d, uint16_t s) {
  if constexpr (B == Blend::Opaque) *d = s;
  else if constexpr (B == Blend::Half) *d = tavril_blend_half(s, *d);
  else *d = tavril_blend_half(tavril_blend_half(s, *d), *d);
}

template <Blend B>
inline void putPair(uint16_t *d, uint32_t s) {
  if constexpr (B == Blend::Opaque) store2(d, s);
  else store2(d, blend<B>(s, load2(d)));
}

template <Blend B>
inline void putPairMasked(uint16_t *d, uint32_t s, uint32_t keep) {
  const uint32_t p = load2(d);
  if constexpr (B == Blend::Opaque) {
    store2(d, (p & keep) | s);
  } else {
    const uint32_t r = blend<B>(s, p);
    store2(d, r ^ ((r ^ p) & keep));
  }
}

template <typename F, int... K>
inline void unrolled(std::integer_sequence<int, K...>, F &&f) {
  (f(std::integral_constant<int, K>{}), ...);
}

// One pixel row of a tile at full width: 16 pixels, two per byte of tile data.
template <Blend B, bool Flip>
inline void drawFullStrip(const uint8_t *row, const uint32_t *pairs, uint16_t *d) {
  // The bytes of the row, left to right on the screen.
  constexpr std::array<int, 8> order = Flip ? std::array<int, 8>{4, 5, 6, 7, 0, 1, 2, 3}
                                            : std::array<int, 8>{3, 2, 1, 0, 7, 6, 5, 4};
  const auto pair = [pairs](uint32_t b) { return Flip ? std::rotl(pairs[b], 16) : pairs[b]; };
  if (!hasZeroNibble(load8(row))) [[likely]] {  // most rows of a sprite are solid
    unrolled(std::make_integer_sequence<int, 8>{}, [&](auto k) { putPair<B>(d + 2 * k, pair(row[order[k]])); });
    return;
  }
  const std::array<uint32_t, 256> &keeps = Flip ? kByteKeepsFlipped : kByteKeeps;
  const auto masked = [&](auto k) {
    const uint32_t b = row[order[k]];
    putPairMasked<B>(d + 2 * k, pair(b), keeps[b]);
  };
  if (load4(Flip ? row + 4 : row)) unrolled(std::integer_sequence<int, 0, 1, 2, 3>{}, masked);
  if (load4(Flip ? row : row + 4)) unrolled(std::integer_sequence<int, 4, 5, 6, 7>{}, masked);
}

// One pixel row of a tile shrunk to H + 1 < 16 pixels.
template <Blend B, bool Flip, int H>
inline void drawShrunkStrip(const uint8_t *row, const uint32_t *pairs, const uint16_t *pal, uint16_t *d) {
  constexpr uint64_t kept = kShrunkPlan<Flip, H>.kept;
  const uint64_t q = load8(row);
  if ((q & kept) == 0) return;
  const bool opaque = (zeroNibbles(q) & kept) == 0;
  const std::array<uint32_t, 256> &keeps = Flip ? kByteKeepsFlipped : kByteKeeps;
  const auto unit = [&](auto u) {
    constexpr int k = decltype(u)::value;
    const uint32_t b = row[kShrunkPlan<Flip, H>.byte[k]];
    uint16_t *const at = d + kShrunkPlan<Flip, H>.at[k];
    if constexpr (kShrunkPlan<Flip, H>.kind[k] == ShrunkPlan::Pair) {
      const uint32_t s = Flip ? std::rotl(pairs[b], 16) : pairs[b];
      if (opaque) putPair<B>(at, s);
      else putPairMasked<B>(at, s, keeps[b]);
    } else {
      const uint32_t n = kShrunkPlan<Flip, H>.kind[k] == ShrunkPlan::High ? b >> 4 : b & 15;
      if (opaque || n) put<B>(at, pal[n]);
    }
  };
  unrolled(std::make_integer_sequence<int, kShrunkPlan<Flip, H>.units>{}, unit);
}

// What one tile row of a sprite resolves to, for the lines that show it.
struct StripSource {
  const uint8_t *tile;
  const uint32_t *pairs;     // colour pairs of the palette
  const uint16_t *palette;   // its 16 colours
  uint32_t vflip;            // 15 when the tile is flipped vertically, else 0
};

// Source lines past the last one of a span: a tile row no line shows.
constexpr uint16_t kEndOfLines = 0xFFFF;

// Draws the lines that show the tile row of lines[0], one buffer row apart,
// up to the first line that shows another one (at the latest kEndOfLines):
// each is the strip of pixel row lines[i] & 15 of the tile (before the
// vertical flip). Returns how many.
using DrawLines = int (*)(const StripSource &s, const uint16_t *lines, uint16_t *dest);

template <Blend B, bool Flip, int H>
int drawLines(const StripSource &s, const uint16_t *lines, uint16_t *dest) {
  // Locals, so that the stores into the buffer cannot be taken for changes.
  const uint8_t *const tile = s.tile;
  const uint32_t *const pairs = s.pairs;
  const uint16_t *const palette = s.palette;
  const uint32_t vflip = s.vflip;
  const uint32_t tileRow = lines[0] >> 4u;
  const uint16_t *line = lines;
  do {
    const uint8_t *row = tile + size_t((*line & 15u) ^ vflip) * 8;
    if constexpr (H == 15) drawFullStrip<B, Flip>(row, pairs, dest);
    else drawShrunkStrip<B, Flip, H>(row, pairs, palette, dest);
    dest += kTavrilBufferWidth;
  } while (*++line >> 4u == tileRow);
  return int(line - lines);
}

template <Blend B, bool Flip, int... H>
constexpr std::array<DrawLines, 16> drawersByShrink(std::integer_sequence<int, H...>) {
  return {&drawLines<B, Flip, H>...};
}
template <Blend B>
constexpr std::array<std::array<DrawLines, 16>, 2> drawersByFlip() {
  return {drawersByShrink<B, false>(std::make_integer_sequence<int, 16>{}),
          drawersByShrink<B, true>(std::make_integer_sequence<int, 16>{})};
}
// By usage class (0 and 3 opaque, 1 half, 2 quarter), horizontal flip and shrink.
constexpr std::array<std::array<std::array<DrawLines, 16>, 2>, 4> kDrawers = {
    drawersByFlip<Blend::Opaque>(), drawersByFlip<Blend::Half>(), drawersByFlip<Blend::Quarter>(),
    drawersByFlip<Blend::Opaque>()};

template <Blend B>
void drawStripChecked(uint32_t tile, int row, int shrink, uint32_t attributes, uint16_t *dest) {
  const TavrilRenderView v = tavril_render_view();
  if (!v.tiles || tile >= v.tileCount || !dest) return;
  const uint32_t number = (attributes >> 8) & 0xFF;
  const uint16_t *palette = v.palette + number * 16;
  const StripSource s{v.tiles + size_t(tile) * 128, tavril_colour_pairs_of(palette, number, tavril_colour_pairs_begin()), palette, 0};
  const uint16_t lines[2] = {uint16_t(row & 15), kEndOfLines};
  kDrawers[int(B)][attributes & 1][shrink & 15](s, lines, dest);
}

// ---------------------------------------------------------------------------
// Sprite entries.

// Blend class of tile t (0 and 3 opaque, 1 half, 2 quarter), for a tile the
// usage table reaches: 16 tiles to each 32-bit word.
inline uint32_t usageClass(const TavrilRenderView &v, uint32_t t) {
  return (le32(v.sprUsage + size_t(t >> 4) * 4) >> (2 * (t & 15))) & 3;
}

struct Entry {
  int index;
  int x;        // -16..320
  int shrink;   // h: the strip is h + 1 pixels wide
  int vshrink;  // 0..255
  int size;     // lines, 1..512
};

struct RenderCall {
  TavrilRenderView v;
  uint32_t call;        // for the colour pairs
  uint32_t bankBits;    // attribute bits 4-6 that extend the tile number to the region's size
  uint32_t usageTiles;  // tiles the usage table reaches; no other tile is drawn
};

RenderCall renderCall(const TavrilRenderView &v) {
  RenderCall c{v, tavril_colour_pairs_begin(), 0, v.sprUsage ? v.sprUsageSize / 4 * 16 : 0};
  if (v.tileCount > 0x10000) c.bankBits |= 0x10;
  if (v.tileCount > 0x20000) c.bankBits |= 0x20;
  if (v.tileCount > 0x40000) c.bankBits |= 0x40;
  return c;
}

// The drawer and source of tile row tileRow (0-31) of an entry's tile map;
// null when the tile is not drawn.
DrawLines resolveTileRow(const RenderCall &c, const Entry &e, uint32_t tileRow, StripSource &out) {
  const TavrilRenderView &v = c.v;
  const uint16_t *map = v.vram + size_t(e.index) * 64 + tileRow * 2;
  const uint32_t a = map[1];
  uint32_t t = map[0] | (a & c.bankBits) << 12;

  if (a & 8) t = (t & ~7u) + ((t + v.animCounter) & 7);
  else if (a & 4) t = (t & ~3u) + ((t + v.animCounter) & 3);

  if (t >= v.tileCount) t %= v.tileCount;
  if (t >= c.usageTiles) return nullptr;
  const uint32_t number = (a >> 8) & 0xFF;
  out.tile = v.tiles + size_t(t) * 128;
  out.palette = v.palette + number * 16;
  out.pairs = tavril_colour_pairs_of(out.palette, number, c.call);
  out.vflip = (a & 2) ? 15 : 0;
  return kDrawers[usageClass(v, t)][a & 1][e.shrink];
}

// Source lines (tile row in bits 4-8, pixel row in bits 0-3) of the sprite
// lines m .. m + count - 1, all in one half of the sprite (m and m + count - 1
// both below 256, or both from 256 on), through the zoom table.
void sourceLines(const Entry &e, const uint8_t *zoomRow, uint32_t m, int count, uint16_t *out) {
  // The lower half reads the zoom table upward from line 0, the upper half
  // reads it downward from line 511 and shows the mirrored line.
  const bool upper = m >= 256;
  const uint32_t flip = upper ? 0x1FF : 0;
  int d = upper ? 511 - int(m) : int(m);
  const int step = upper ? -1 : 1;
  if (e.size < 512 || e.vshrink == 0) {
    for (int i = 0; i < count; ++i, d += step) out[i] = uint16_t(zoomRow[d] ^ flip);
    return;
  }
  // A 512-line sprite folds: d mod 2 v below v reads the zoom table at that
  // line, from v on it reads it backward from line v - 1 and shows the
  // mirrored line. Taken in stretches that read the table one way.
  const int v = e.vshrink, period = 2 * v;
  const uint32_t back = flip ^ 0x1FF;
  int f = d % period;
  for (int i = 0; i < count;) {
    int n;
    if (step > 0 && f < v) {  // f climbs to v - 1
      n = std::min(count - i, v - f);
      const uint8_t *z = zoomRow + f;
      for (int k = 0; k < n; ++k) out[i + k] = uint16_t(z[k] ^ flip);
      f = v;
    } else if (step > 0) {  // f climbs to period - 1
      n = std::min(count - i, period - f);
      const uint8_t *z = zoomRow + (period - 1 - f);
      for (int k = 0; k < n; ++k) out[i + k] = uint16_t(*(z - k) ^ back);
      f = 0;
    } else if (f < v) {  // f falls to 0
      n = std::min(count - i, f + 1);
      const uint8_t *z = zoomRow + f;
      for (int k = 0; k < n; ++k) out[i + k] = uint16_t(*(z - k) ^ flip);
      f = period - 1;
    } else {  // f falls to v
      n = std::min(count - i, f - v + 1);
      const uint8_t *z = zoomRow + (period - 1 - f);
      for (int k = 0; k < n; ++k) out[i + k] = uint16_t(z[k] ^ back);
      f = v - 1;
    }
    i += n;
  }
}

// The tile rows of one entry, each resolved when a line first shows it.
struct EntryRows {
  uint32_t resolved = 0;  // bit r: rows[r] and draw[r] hold tile row r
  StripSource rows[32];
  DrawLines draw[32];
};

// Draws buffer rows first..last of an entry whose sprite line at row first is
// m (the sprite line grows by one per row, modulo 512).
void drawSpan(const RenderCall &c, const Entry &e, EntryRows &rows, int first, int last, uint32_t m) {
  if (last < first) return;
  const int count = last - first + 1;
  uint16_t lines[kTavrilBufferHeight + 1];
  const uint8_t *zoomRow = c.v.zoomTable + size_t(e.vshrink) * 256;
  for (int i = 0; i < count;) {
    m &= 511;
    const int n = std::min(count - i, int(256 - (m & 255)));  // up to the next half
    sourceLines(e, zoomRow, m, n, lines + i);
    i += n;
    m += uint32_t(n);
  }
  lines[count] = kEndOfLines;

  // Rows in runs that show one tile row: each run is resolved once.
  uint16_t *dest = c.v.buffer + size_t(first) * kTavrilBufferWidth + size_t(e.x + 16);
  for (int i = 0; i < count;) {
    const uint32_t tileRow = uint32_t(lines[i]) >> 4;
    if (!(rows.resolved >> tileRow & 1)) {
      rows.draw[tileRow] = resolveTileRow(c, e, tileRow, rows.rows[tileRow]);
      rows.resolved |= 1u << tileRow;
    }
    if (const DrawLines draw = rows.draw[tileRow]) {
      i += draw(rows.rows[tileRow], lines + i, dest + size_t(i) * kTavrilBufferWidth);
    } else {
      while (uint32_t(lines[++i]) >> 4 == tileRow) {
      }
    }
  }
}

void drawEntry(const RenderCall &c, const Entry &e, int top, int from, int to) {
  // The sprite covers line l when (l - top) mod 512 < size. Within rows 0-255
  // that is at most two runs: the tail of a sprite that started above the
  // buffer (l < top, m = l - top + 512) and the sprite from its top line on.
  top &= 511;
  EntryRows rows;
  if (e.size >= 512) {
    drawSpan(c, e, rows, from, to, uint32_t(from - top) & 511);
    return;
  }
  drawSpan(c, e, rows, from, std::min({to, top + e.size - 513, top - 1}), uint32_t(from - top + 512));
  const int headFrom = std::max(from, top);
  drawSpan(c, e, rows, headFrom, std::min(to, top + e.size - 1), uint32_t(headFrom - top));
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
    tavril_fill_background(TavrilRect{24, from, kTavrilWindowWidth, to - from + 1}, v.palette[4095]);

    // Without tiles or a complete zoom table there is nothing a sprite could show.
    if (v.tileCount != 0 && v.tiles && v.zoomTable) {
      const RenderCall c = renderCall(v);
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
        drawEntry(c, Entry{i, x, shrink, chainV, chainSize}, chainTop, from, to);
      }
    }
  }
  if (withFix) tavril_render_fix_layer();
}
