#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

// Power at one frequency over m[from, from + n) of a mono signal at rate Hz
// (Goertzel over a Hann-windowed stretch).
inline double power_at(const std::vector<int16_t> &m, size_t from, size_t n, double freq, int rate = 44100) {
  const double w = 2.0 * std::numbers::pi * freq / rate;
  double s1 = 0, s2 = 0;
  for (size_t i = 0; i < n; ++i) {
    const double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(n - 1));
    const double s = hann * m[from + i] + 2.0 * std::cos(w) * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  return s1 * s1 + s2 * s2 - 2.0 * std::cos(w) * s1 * s2;
}
