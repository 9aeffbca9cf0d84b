#pragma once

#include <cstdint>
#include <vector>

// Encodes small pictures in memory for the decoding tests.
namespace testimages {

// rgba holds w * h * channels bytes.
std::vector<uint8_t> encodePng(int w, int h, int channels, const std::vector<uint8_t> &pixels);
std::vector<uint8_t> encodeJpeg(int w, int h, const std::vector<uint8_t> &rgb, int quality = 95);
// A picture of one colour.
std::vector<uint8_t> solid(int w, int h, int channels, const std::vector<uint8_t> &pixel);

}  // namespace testimages
