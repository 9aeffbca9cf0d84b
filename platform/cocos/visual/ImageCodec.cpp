/*
 * Turns PNG or JPEG bytes into RGBA pixels with stb_image, which is compiled into this file with
 * static linkage. The signature decides the format first, then the header gives the dimensions,
 * and the full decode runs last, so mismatched or oversized input is turned away before pixel
 * memory is allocated.
 */
#include "platform/cocos/visual/ImageCodec.h"

#include <climits>
#include <cstring>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace cocos2d {
namespace visual {

EncodedFormat sniffFormat(const uint8_t *data, size_t size) {
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
  // The size test comes before the comparison, so short or null input falls through to Unknown.
  if (data && size >= 8 && std::memcmp(data, kPng, 8) == 0) return EncodedFormat::Png;
  if (data && size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff)
    return EncodedFormat::Jpeg;
  return EncodedFormat::Unknown;
}

bool decodeImage(const uint8_t *data, size_t size, EncodedFormat format, DecodedImage &out,
                 int maxSide) {
  // Clearing out first leaves it empty on every early return below.
  out = DecodedImage{};
  const EncodedFormat actual = sniffFormat(data, size);
  if (actual == EncodedFormat::Unknown) return false;
  if (format != EncodedFormat::Unknown && format != actual) return false;
  // stb_image takes its length as an int.
  if (size > static_cast<size_t>(INT_MAX)) return false;

  int w = 0, h = 0, channels = 0;
  const int len = static_cast<int>(size);
  if (!stbi_info_from_memory(data, len, &w, &h, &channels)) return false;
  if (w <= 0 || h <= 0 || w > maxSide || h > maxSide) return false;

  stbi_uc *pixels = stbi_load_from_memory(data, len, &w, &h, &channels, 4);
  if (!pixels) return false;
  out.width = w;
  out.height = h;
  // channels holds the count found in the file, not the 4 requested: 2 is grey with alpha, 4 is
  // RGB with alpha.
  out.hasAlpha = channels == 2 || channels == 4;
  // The cast widens the product before it can overflow int, as 32768 x 16384 x 4 = 2^31 would.
  out.rgba.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
  stbi_image_free(pixels);
  return true;
}

}  // namespace visual
}  // namespace cocos2d
