#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cocos2d {
namespace visual {

// Encoded forms the decoder is asked for. Unknown means "look at the bytes".
enum class EncodedFormat { Unknown, Png, Jpeg };

// A decoded picture: rows top to bottom, four bytes (R, G, B, A) per pixel, alpha not
// premultiplied. hasAlpha tells whether the file carried an alpha channel.
struct DecodedImage {
  int width = 0;
  int height = 0;
  bool hasAlpha = false;
  std::vector<uint8_t> rgba;
};

// Recognises the encoded form from the first bytes.
EncodedFormat sniffFormat(const uint8_t *data, size_t size);

// Decodes PNG or JPEG bytes. A format other than Unknown must match the bytes. False
// (and out left empty) for anything that does not decode, for an empty picture and for
// one whose sides exceed maxSide.
bool decodeImage(const uint8_t *data, size_t size, EncodedFormat format, DecodedImage &out,
                 int maxSide = 16384);

}  // namespace visual
}  // namespace cocos2d
