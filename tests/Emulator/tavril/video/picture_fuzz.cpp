// Fuzzes the sprite renderer and the fix layer with arbitrary video memory,
// palettes and graphics regions of arbitrary (also short or empty) sizes.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Emulator/tavril/board/TitleHooks.h"
#include "Emulator/tavril/board/Machine.h"
#include "Emulator/tavril/board/RomSet.h"
#include "Emulator/tavril/video/tavril_video.h"
#include "Emulator/tavril/video/tavril_fix.h"
#include "Emulator/tavril/video/tavril_sprites.h"

namespace {

// Hands out the input big-endian and yields zero bytes once it is used up, so a short input still
// gives a value for every read.
struct Reader {
  const uint8_t *p;
  size_t n;
  uint32_t take(int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) {
      v = v << 8 | (n ? *p : 0);
      if (n) ++p, --n;
    }
    return v;
  }
};

// The region borrows the vector's memory, so the vector must not be resized while attached. An
// empty vector becomes a null pointer with size 0.
void attach(RomRegion &r, std::vector<uint8_t> &bytes) {
  r.data = bytes.empty() ? nullptr : bytes.data();
  r.words = reinterpret_cast<uint16_t *>(r.data);
  r.size = int32_t(bytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Reader in{data, size};
  static std::vector<uint8_t> tiles, usage, zoom, fix, fixUsage;
  tiles.assign(in.take(2) * 8, 0x5A);
  usage.assign(in.take(1) * 3, 0x9C);
  // An odd flag byte gives the full 65536-byte table; otherwise the length is anything from 0 to
  // 65535.
  zoom.assign((in.take(1) & 1) ? 65536 : in.take(2), 0);
  for (size_t i = 0; i < zoom.size(); ++i) zoom[i] = uint8_t(i * 131);
  fix.assign(in.take(3) % (5 * 4096 * 32), 0x33);
  fixUsage.assign(in.take(2), 1);

  std::memset(&tavril_roms, 0, sizeof tavril_roms);
  attach(tavril_roms.tiles, tiles);
  attach(tavril_roms.sprUsage, usage);
  attach(tavril_roms.zoomTable, zoom);
  attach(tavril_roms.gameSfix, fix);
  attach(tavril_roms.gfixUsage, fixUsage);
  tavril_roms.tileCount = in.take(3);  // a stale count must not matter
  tavril_roms.fixBankType = int32_t(in.take(1) % 3);
  tavril_select_fix_source(int(in.take(1) & 1));
  tavril_select_palette_bank(int(in.take(1) & 1));
  tavril_title_hooks = nullptr;
  tavril_video.animCounter = in.take(4);

  // The sprite control entries and tile maps, the fix map and bank words.
  for (uint32_t w = 0x8000; w < 0x8600 && in.n; ++w) tavril_vram[w] = uint16_t(in.take(2));
  // The stride of 1 to 64 words spreads a short input across the map instead of filling only its
  // start.
  for (uint32_t w = 0; w < 0x6000 && in.n; w += 1 + in.take(1) % 64) tavril_vram[w] = uint16_t(in.take(2));
  for (uint32_t w = 0x7000; w < 0x7600 && in.n; w += 1 + in.take(1) % 16) tavril_vram[w] = uint16_t(in.take(2));

  // The start lies between -384 and 381 and the end 0 to 399 further on, so the range can begin
  // above the picture or end below it.
  const int from = int(int8_t(in.take(1))) * 3;
  const int to = from + int(in.take(2) % 400);
  tavril_render_lines(from, to, 1);
  tavril_fill_background({int(int16_t(in.take(2))), int(int16_t(in.take(2))), int(int16_t(in.take(2))),
                          int(int16_t(in.take(2)))},
                         0x1234);
  static uint16_t picture[304 * 224];
  tavril_copy_frame(picture, 304);

  // The regions point into static vectors that the next input refills and may reallocate, so no
  // pointer is left behind between runs.
  std::memset(&tavril_roms, 0, sizeof tavril_roms);
  std::memset(&tavril_fix_source, 0, sizeof tavril_fix_source);
  return 0;
}
