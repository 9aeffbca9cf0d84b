#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cocos2d {
namespace visual {

// Pixel layouts a texture can hold on the GPU.
enum class PixelLayout { RGBA8888, RGB888, RGB565, RGBA4444, A8, I8, AI88 };

// Bytes per pixel of a layout.
int bytesPerPixel(PixelLayout layout);

// Smallest power of two not below n (1 for n <= 1).
unsigned nextPowerOfTwo(unsigned n);

// Pixels waiting on the CPU for their GL upload: width x height texels of one layout,
// rows bottom-up as GL reads them from the first row given.
struct TexturePixels {
  PixelLayout layout = PixelLayout::RGBA8888;
  unsigned width = 0;   // storage size (powers of two for decoded images)
  unsigned height = 0;
  std::vector<uint8_t> bytes;
};

// Places an RGBA8888 picture of w x h pixels into power-of-two storage in the given layout,
// the picture at the start of each row and in the first rows, the rest zero. Alpha is
// premultiplied into the colour when premultiply is set (pictures drawn with the
// (GL_ONE, GL_ONE_MINUS_SRC_ALPHA) blend).
TexturePixels packPicture(const uint8_t *rgba, unsigned w, unsigned h, PixelLayout layout,
                          bool premultiply);

// Coverage bytes of a text bitmap as white premultiplied RGBA8888 in power-of-two storage.
TexturePixels packCoverage(const uint8_t *alpha, unsigned w, unsigned h);

}  // namespace visual
}  // namespace cocos2d
