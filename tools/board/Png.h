#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A small PNG codec for the board's pictures: 8-bit RGB, no interlace.
// Pictures are handed over as RGB565 pixels (the board's own format); each
// 5- or 6-bit channel is widened to 8 bits by repeating its top bits, so a
// picture written and read back gives exactly the same RGB565 values.
namespace tavril_png {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint16_t> pixels;  // RGB565, rows of `width` pixels
};

// Encodes width x height RGB565 pixels, rows `pitch` pixels apart.
std::vector<uint8_t> encodeRgb565(const uint16_t *pixels, int width, int height, int pitch);

// Writes the picture to path; false when the file cannot be written.
bool writeRgb565(const std::string &path, const uint16_t *pixels, int width, int height, int pitch);

// Decodes an 8-bit RGB or RGBA PNG (any filter, no interlace) into RGB565.
// False on anything malformed or unsupported; never reads outside `data`.
bool decodeRgb565(const uint8_t *data, size_t size, Picture &out);

// Reads and decodes the file at path.
bool readRgb565(const std::string &path, Picture &out);

}  // namespace tavril_png
