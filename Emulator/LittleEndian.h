#pragma once

#include <cstdint>

// The fixed little-endian fields of what the runtime exchanges with the peer
// (input records, control messages, the channel's receive records): the same
// bytes on every host.

inline uint16_t readLE16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline uint32_t readLE32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

inline int32_t readLEInt32(const uint8_t *p) { return static_cast<int32_t>(readLE32(p)); }

inline void writeLE16(uint8_t *p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

inline void writeLE32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline void writeLEInt32(uint8_t *p, int32_t v) { writeLE32(p, static_cast<uint32_t>(v)); }
