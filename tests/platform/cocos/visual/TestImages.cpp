/*
 * Makes PNG and JPEG files in memory by letting stb_image_write hand its output to a callback that
 * collects it in a byte vector.
 */
#include "TestImages.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace testimages {

namespace {
// The writer may deliver one picture in several pieces, so each is added at the end. The context
// is the vector of the encoder that is running.
void append(void *context, void *data, int size) {
  auto *out = static_cast<std::vector<uint8_t> *>(context);
  const auto *bytes = static_cast<const uint8_t *>(data);
  out->insert(out->end(), bytes, bytes + size);
}
}  // namespace

std::vector<uint8_t> encodePng(int w, int h, int channels, const std::vector<uint8_t> &pixels) {
  std::vector<uint8_t> out;
  // The row stride is w * channels, so rows must follow each other without padding.
  stbi_write_png_to_func(append, &out, w, h, channels, pixels.data(), w * channels);
  return out;
}

std::vector<uint8_t> encodeJpeg(int w, int h, const std::vector<uint8_t> &rgb, int quality) {
  std::vector<uint8_t> out;
  stbi_write_jpg_to_func(append, &out, w, h, 3, rgb.data(), quality);
  return out;
}

std::vector<uint8_t> solid(int w, int h, int channels, const std::vector<uint8_t> &pixel) {
  std::vector<uint8_t> out;
  // Only the first channels bytes are used, so pixel must hold at least that many.
  for (int i = 0; i < w * h; ++i) out.insert(out.end(), pixel.begin(), pixel.begin() + channels);
  return out;
}

}  // namespace testimages
