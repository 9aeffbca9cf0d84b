#pragma once

#include <cstdint>

// Sprite renderer: turns the 384 sprite control entries of VRAM into pixels of
// the RenderBuffer (352 x 256 RGB565; sprite x lands in column x + 16). Like
// the rest of the board it runs on the board's thread: the functions below
// share a cache of colour pairs made from palette RAM.

// Draws buffer rows from..to (inclusive, clamped to 255): background first, then
// every sprite entry in order, then the fix layer when withFix is non-zero.
void tavril_render_lines(int from, int to, int withFix);

// One pixel row of one 16 x 16 tile, shrunk to h + 1 pixels, at dest.
// Of the attribute word only the palette (bits 8-15) and the horizontal flip
// (bit 0) are used. Opaque, 50% and 25% blends over what dest holds.
void tavril_draw_sprite_strip(uint32_t tile, int row, int shrink, uint32_t attributes, uint16_t *dest);
void tavril_draw_sprite_strip_half(uint32_t tile, int row, int shrink, uint32_t attributes, uint16_t *dest);
void tavril_draw_sprite_strip_quarter(uint32_t tile, int row, int shrink, uint32_t attributes, uint16_t *dest);

// The 50% blend of two RGB565 pixels (the 25% blend is applied twice).
constexpr uint16_t tavril_blend_half(uint16_t s, uint16_t p) {
  return uint16_t((s & p) + (((s ^ p) >> 1) & 0x7BCF));
}

// Kept source columns per horizontal shrink, as nibble masks of the two 32-bit
// words of a tile row (bit 4k set for each kept nibble k), unflipped and flipped.
struct TavrilShrinkMask {
  uint32_t w0;
  uint32_t w1;
};
extern const TavrilShrinkMask tavril_shrink_masks[16];
extern const TavrilShrinkMask tavril_shrink_masks_flipped[16];
