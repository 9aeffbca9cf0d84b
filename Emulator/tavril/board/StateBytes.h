#pragma once

// Little-endian fields of the save-state sections. The get and put forms
// read or write one field at the cursor and advance it past the field.

#include <cstdint>

namespace tavril_state_bytes {

inline uint16_t peek16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t peek32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

inline uint16_t get16(const uint8_t *&c) {
  const uint16_t v = peek16(c);
  c += 2;
  return v;
}
inline uint32_t get32(const uint8_t *&c) {
  const uint32_t v = peek32(c);
  c += 4;
  return v;
}

inline void put16(uint8_t *&c, uint16_t v) {
  *c++ = static_cast<uint8_t>(v);
  *c++ = static_cast<uint8_t>(v >> 8);
}
inline void put32(uint8_t *&c, uint32_t v) {
  for (int i = 0; i < 4; ++i) *c++ = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace tavril_state_bytes
