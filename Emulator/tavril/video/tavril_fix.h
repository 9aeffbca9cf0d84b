#pragma once

#include <cstdint>

// Picture operations around the sprite renderer: background fill, the 8 x 8
// fix layer drawn on top at the end of each frame, the video reset at machine
// set-up and the copy-out of the visible 304 x 224 window.

struct TavrilRect {
  int x;
  int y;
  int width;
  int height;
};

// Stores colour into the rectangle of the RenderBuffer (clipped to the buffer);
// nothing happens when the width or the height is 0 or less.
void tavril_fill_background(TavrilRect rect, uint16_t colour);

// Draws the fix layer over the whole buffer, asking the title's fix-tile hook
// about every tile.
void tavril_render_fix_layer();

// Clears VRAM and both palette banks, resets the auto-animation counter and
// period and the VRAM step.
void tavril_video_reset();

// Copies the visible window (224 rows of 304 pixels from column 24, row 16)
// to dest, rows pitch pixels apart.
void tavril_copy_frame(uint16_t *dest, int pitch);

// The visible window of the RenderBuffer.
constexpr int kTavrilWindowX = 24;
constexpr int kTavrilWindowY = 16;
constexpr int kTavrilWindowWidth = 304;
constexpr int kTavrilWindowHeight = 224;
