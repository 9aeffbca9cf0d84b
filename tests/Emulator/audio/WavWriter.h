/*
 * Computes the samples in memory, then writes a 44-byte header and the data, returning false if
 * the file can't be opened or closed.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Writes a 44100 Hz 16-bit stereo WAV file holding a sine of the given frequency.
inline bool writeTestWav(const std::string &path, double seconds, double hz = 440.0,
                         int amplitude = 8000) {
  // The fraction of a frame is dropped.
  const int frames = int(seconds * 44100);
  std::vector<int16_t> data(size_t(frames) * 2);
  for (int i = 0; i < frames; ++i) {
    const auto v = int16_t(std::lround(amplitude * std::sin(2 * M_PI * hz * i / 44100.0)));
    data[size_t(i) * 2] = data[size_t(i) * 2 + 1] = v;
  }
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) {
    return false;
  }
  auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
  auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
  const uint32_t bytes = uint32_t(data.size() * 2);
  std::fwrite("RIFF", 1, 4, f);
  // The size leaves out the first 8 bytes: one second has 176400 data bytes, giving 176436 here.
  u32(36 + bytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(1);
  u16(2);
  u32(44100);
  u32(44100 * 4);
  u16(4);
  u16(16);
  std::fwrite("data", 1, 4, f);
  u32(bytes);
  std::fwrite(data.data(), 2, data.size(), f);
  return std::fclose(f) == 0;
}
