// Feeds the chip a snapshot section followed by register writes: a load clamps
// what it reads, and no register sequence makes the chip read outside its
// tables or the sample ROM.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Emulator/tavril/board/RomSet.h"
#include "Emulator/tavril/board/EventTimers.h"
#include "Emulator/tavril/ym2610/ym2610.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static std::vector<uint8_t> rom = [] {
    std::vector<uint8_t> r(3000);
    for (size_t i = 0; i < r.size(); ++i) r[i] = uint8_t(i * 131 + 7);
    return r;
  }();
  tavril_roms.adpcm = RomRegion{rom.data(), nullptr, int32_t(rom.size())};
  tavril_roms.adpcmB = tavril_roms.adpcm;
  if (!tavril_event_timers.initialised) tavril_timers_advance();
  tavril_timers_stop_all();
  ym2610_forget_timers();
  ym2610_init(44100);

  if (size >= size_t(YM2610_STATE_SIZE)) {
    const uint8_t *c = data;
    ym2610_load_state(c);
    data += YM2610_STATE_SIZE;
    size -= size_t(YM2610_STATE_SIZE);
  }
  int16_t out[2 * 64];
  for (size_t i = 0; i + 1 < size; i += 2) {
    ym2610_write(data[i] & 3, data[i + 1]);
    if ((data[i] & 0xF0) == 0xF0) {
      ym2610_generate(64, out);
      tavril_timers_advance();
    }
  }
  ym2610_generate(64, out);
  uint8_t section[YM2610_STATE_SIZE];
  uint8_t *w = section;
  ym2610_save_state(w);
  return 0;
}
