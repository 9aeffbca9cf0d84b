/*
 * Works out the window's ratio, the probing order that follows from it and the scale of
 * full-window pictures, with plain arithmetic and no loading.
 */
#include "Cocos2DX/common/ImageVariants.h"

#include <algorithm>

namespace kes {
namespace images {

float windowRatio(int landscapeWidth, int landscapeHeight) {
  if (landscapeHeight == 0) return 0.0f;
  return static_cast<float>(landscapeWidth) / static_cast<float>(landscapeHeight);
}

std::array<const char *, 3> suffixOrder(float ratio) {
  // 1280 x 800 gives exactly 1.6f; 1366 x 768 (about 1.779) equals neither constant and starts
  // with 4:3.
  if (ratio == 1.6f) return {kSuffix16x10, kSuffix16x9, kSuffix4x3};
  if (ratio == 16.0f / 9.0f) return {kSuffix16x9, kSuffix16x10, kSuffix4x3};
  return {kSuffix4x3, kSuffix16x10, kSuffix16x9};
}

bool hasFileExtension(const std::string &name) {
  // A dot in a folder name does not count: "v1.2/logo" has no extension.
  const size_t slash = name.find_last_of("/\\");
  const size_t dot = name.find_last_of('.');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

float backgroundScale(float W, float H, float w, float h) {
  // A picture without area keeps scale 1, which also avoids dividing by zero.
  if (w <= 0.0f || h <= 0.0f) return 1.0f;
  const float s = H / h > W / w ? W / w : H / h;
  float scale = s;
  if (W > w * scale * s) scale = W / w;
  if (h * scale * s > H) scale = H / h;
  return scale;
}

float fitInsideScale(float W, float H, float w, float h) {
  if (w <= 0.0f || h <= 0.0f) return 1.0f;
  return std::min(W / w, H / h);
}

}  // namespace images
}  // namespace kes
