/*
 * Numbers the drawings and refills a palette's pairs when its colours have changed.
 */
#include "Emulator/tavril/video/tavril_colour_pairs.h"

TavrilColourPairs tavril_colour_pairs[256];

namespace {
uint32_t drawing = 0;
}  // namespace

uint32_t tavril_colour_pairs_begin() {
  // On wrap to 0 every stamp is cleared, so an old one cannot match a reused number.
  if (++drawing == 0) {
    for (TavrilColourPairs &p : tavril_colour_pairs) p.checked = 0;
    drawing = 1;
  }
  return drawing;
}

[[gnu::noinline]] void tavril_colour_pairs_rebuild(TavrilColourPairs &p, const uint16_t *palette) {
  std::memcpy(p.colours, palette, sizeof p.colours);
  uint16_t drawn[16];
  std::memcpy(drawn, palette, sizeof drawn);
  // Zeroed only in the copy: p.colours must keep the real colour 0 for the next comparison.
  drawn[0] = 0;
  for (int b = 0; b < 256; ++b) p.pairs[b] = tavril_pixel_pair(drawn[b >> 4], drawn[b & 15]);
}
