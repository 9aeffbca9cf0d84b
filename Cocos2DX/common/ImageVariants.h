#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>

// Choosing among an image's aspect-ratio variants ("_16_10", "_16_9", "_4_3", then none)
// and the scale of full-window pictures. The loading itself is the caller's: each probe is
// one call of a load function that answers null for a missing or unreadable file.
namespace kes {
namespace images {

// A composed path longer than this counts as missing.
constexpr size_t kMaxPathLength = 511;

constexpr const char *kSuffix16x10 = "_16_10";
constexpr const char *kSuffix16x9 = "_16_9";
constexpr const char *kSuffix4x3 = "_4_3";

// Landscape width / landscape height in single precision.
float windowRatio(int landscapeWidth, int landscapeHeight);

// The order the variants are probed in: 1.6 exactly prefers 16:10, 16/9 in single precision
// exactly prefers 16:9, every other ratio starts with 4:3.
std::array<const char *, 3> suffixOrder(float ratio);

// True when the last path component has an extension (a '.' in it).
bool hasFileExtension(const std::string &name);

template <class T>
using Loader = std::function<T *(const std::string &path)>;

// base + suffix + ".png", then base + suffix + ".jpg"; null when neither loads.
template <class T>
T *loadWithSuffix(const std::string &base, const char *suffix, const Loader<T> &load) {
  for (const char *ext : {".png", ".jpg"}) {
    std::string path = base + suffix + ext;
    if (path.size() > kMaxPathLength) continue;
    if (T *found = load(path)) return found;
  }
  return nullptr;
}

// The three suffixes in the window's order, then no suffix; null when nothing loads.
template <class T>
T *loadForRatio(const std::string &name, float ratio, const Loader<T> &load) {
  for (const char *suffix : suffixOrder(ratio))
    if (T *found = loadWithSuffix<T>(name, suffix, load)) return found;
  return loadWithSuffix<T>(name, "", load);
}

// As loadForRatio, but a name with an extension is loaded as it is, without variants.
template <class T>
T *loadVariantOrNamed(const std::string &name, float ratio, const Loader<T> &load) {
  if (hasFileExtension(name)) return name.size() > kMaxPathLength ? nullptr : load(name);
  return loadForRatio<T>(name, ratio, load);
}

// Scale of a background of w x h pixels in a W x H window: the smaller fit, widened to the
// window's width or height where it falls short.
float backgroundScale(float W, float H, float w, float h);
// Scale that fits w x h inside W x H (the smaller of the two ratios).
float fitInsideScale(float W, float H, float w, float h);

}  // namespace images
}  // namespace kes
