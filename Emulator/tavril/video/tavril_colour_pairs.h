#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// Colour pairs: for each palette of palette RAM, the two RGB565 pixels that
// each byte of 4-bit tile data shows, so that the renderers draw two pixels
// with one load and one 32-bit store. Entry b of a palette holds the pixel of
// the high nibble first (at the lower address) and the one of the low nibble
// second, 0 for a transparent pixel (colour 0), so that a pair drawn over what
// it keeps is an or.
//
// The pairs are a pure function of a palette's 16 colours: a palette's are
// compared with them once per drawing and rebuilt when they differ, so no
// writer of palette RAM (the 68000, a bank switch, a snapshot load, a reset)
// has to know about them. Like the rest of the board they live on the board's
// thread.

// Two neighbouring RGB565 pixels as one 32-bit word: first is the one at the
// lower address.
constexpr uint32_t tavril_pixel_pair(uint16_t first, uint16_t second) {
  if constexpr (std::endian::native == std::endian::big) return uint32_t(first) << 16 | second;
  else return uint32_t(second) << 16 | first;
}

struct TavrilColourPairs {
  uint32_t checked;  // the drawing that last compared colours
  uint16_t colours[16];
  uint32_t pairs[256];
};
extern TavrilColourPairs tavril_colour_pairs[256];  // by palette number

// Starts a drawing: every palette is compared again before its next use.
// Returns the drawing's number, for tavril_colour_pairs_of.
uint32_t tavril_colour_pairs_begin();

// Rebuilds p from the 16 colours at palette (rare: kept out of line).
void tavril_colour_pairs_rebuild(TavrilColourPairs &p, const uint16_t *palette);

// The pairs of palette number (its 16 colours at palette) in drawing call.
inline const uint32_t *tavril_colour_pairs_of(const uint16_t *palette, uint32_t number, uint32_t call) {
  TavrilColourPairs &p = tavril_colour_pairs[number & 0xFF];
  if (p.checked != call) {
    p.checked = call;
    if (std::memcmp(p.colours, palette, sizeof p.colours) != 0) tavril_colour_pairs_rebuild(p, palette);
  }
  return p.pairs;
}
