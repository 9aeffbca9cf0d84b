/*
 * Converts RGBA pictures and text coverage into texture storage with power-of-two sides. Both
 * packers zero the whole storage and then copy row by row, keeping the row order, with separate
 * strides for the source and the wider destination.
 */
#include "platform/cocos/visual/TexturePixels.h"

#include <cstring>

namespace cocos2d {
namespace visual {

int bytesPerPixel(PixelLayout layout) {
  switch (layout) {
    case PixelLayout::RGBA8888: return 4;
    case PixelLayout::RGB888: return 3;
    case PixelLayout::RGB565:
    case PixelLayout::RGBA4444:
    case PixelLayout::AI88: return 2;
    case PixelLayout::A8:
    case PixelLayout::I8: return 1;
  }
  // Reached only for a value outside the enumerators.
  return 4;
}

// Doubles from 1, so 0 gives 1, 100 gives 128 and 128 stays 128. It stops at 2^31, because one
// more shift would wrap to zero and loop forever.
unsigned nextPowerOfTwo(unsigned n) {
  unsigned p = 1;
  while (p < n && p < 0x80000000u) p <<= 1;
  return p;
}

TexturePixels packPicture(const uint8_t *rgba, unsigned w, unsigned h, PixelLayout layout,
                          bool premultiply) {
  TexturePixels out;
  out.layout = layout;
  out.width = nextPowerOfTwo(w);
  out.height = nextPowerOfTwo(h);
  const int bpp = bytesPerPixel(layout);
  out.bytes.assign(static_cast<size_t>(out.width) * out.height * bpp, 0);
  for (unsigned y = 0; y < h; ++y) {
    const uint8_t *src = rgba + static_cast<size_t>(y) * w * 4;
    // Rows advance by the storage width, not the picture width. At w = 100 in RGBA8888, row 1 is
    // read from byte 400 and written at byte 512.
    uint8_t *dst = out.bytes.data() + static_cast<size_t>(y) * out.width * bpp;
    for (unsigned x = 0; x < w; ++x, src += 4, dst += bpp) {
      unsigned r = src[0], g = src[1], b = src[2];
      const unsigned a = src[3];
      if (premultiply) {
        // Adding 127 rounds to nearest: 201 at alpha 128 gives 25855 / 255 = 101, where plain
        // division would give 100.
        r = (r * a + 127) / 255;
        g = (g * a + 127) / 255;
        b = (b * a + 127) / 255;
      }
      switch (layout) {
        case PixelLayout::RGBA8888:
          dst[0] = static_cast<uint8_t>(r);
          dst[1] = static_cast<uint8_t>(g);
          dst[2] = static_cast<uint8_t>(b);
          dst[3] = static_cast<uint8_t>(a);
          break;
        case PixelLayout::RGB888:
          dst[0] = static_cast<uint8_t>(r);
          dst[1] = static_cast<uint8_t>(g);
          dst[2] = static_cast<uint8_t>(b);
          break;
        case PixelLayout::RGB565: {
          // Keeps the top 5, 6 and 5 bits, so (255, 128, 0) becomes 0xFC00. memcpy stores the
          // value in the machine's byte order without needing dst to be aligned for uint16_t.
          const uint16_t v = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
          std::memcpy(dst, &v, 2);
          break;
        }
        case PixelLayout::RGBA4444: {
          const uint16_t v =
              static_cast<uint16_t>(((r >> 4) << 12) | ((g >> 4) << 8) | ((b >> 4) << 4) | (a >> 4));
          std::memcpy(dst, &v, 2);
          break;
        }
        case PixelLayout::A8: dst[0] = static_cast<uint8_t>(a); break;
        // The weights add up to 1000, so white stays 255. With premultiply set, the grey comes
        // from the already scaled colour.
        case PixelLayout::I8: dst[0] = static_cast<uint8_t>((r * 299 + g * 587 + b * 114) / 1000); break;
        case PixelLayout::AI88:
          dst[0] = static_cast<uint8_t>((r * 299 + g * 587 + b * 114) / 1000);
          dst[1] = static_cast<uint8_t>(a);
          break;
      }
    }
  }
  return out;
}

TexturePixels packCoverage(const uint8_t *alpha, unsigned w, unsigned h) {
  TexturePixels out;
  out.layout = PixelLayout::RGBA8888;
  out.width = nextPowerOfTwo(w);
  out.height = nextPowerOfTwo(h);
  out.bytes.assign(static_cast<size_t>(out.width) * out.height * 4, 0);
  for (unsigned y = 0; y < h; ++y) {
    const uint8_t *src = alpha + static_cast<size_t>(y) * w;
    uint8_t *dst = out.bytes.data() + static_cast<size_t>(y) * out.width * 4;
    // White scaled by its coverage equals the coverage in all four channels, so 128 becomes (128,
    // 128, 128, 128).
    for (unsigned x = 0; x < w; ++x, dst += 4) dst[0] = dst[1] = dst[2] = dst[3] = src[x];
  }
  return out;
}

}  // namespace visual
}  // namespace cocos2d
