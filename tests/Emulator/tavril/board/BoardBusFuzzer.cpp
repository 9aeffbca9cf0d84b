// Fuzzes the 68000's view of the board: program and BIOS images of any size,
// a clock-chip state and bus state as they could arrive in a snapshot or from
// the other player's machine, then a stream of bus accesses of every size at
// any address. Nothing may read or write outside a buffer or run into
// undefined behaviour.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Emulator/tavril/board/Machine.h"
#include "Emulator/tavril/board/MemoryMap.h"
#include "Emulator/tavril/board/RomSet.h"
#include "Emulator/tavril/board/Rtc.h"
#include "Emulator/tavril/video/tavril_video.h"
#include "Emulator/tavril/z80/z80.h"

// The other components, as far as the bus reaches them.
int32_t z80_execute(int32_t cycles) { return cycles; }
void z80_set_irq_line(int, int) {}
void z80_set_rom(const uint8_t *, size_t) {}
uint16_t z80_bank_regs[4];
void tavril_render_lines(int, int, int) {}
static uint32_t fuzz_pc;
uint32_t tavril_program_counter() { return fuzz_pc; }

namespace {

struct Reader {
  const uint8_t *data;
  size_t size;
  bool take(void *out, size_t n) {
    if (size < n) return false;
    std::memcpy(out, data, n);
    data += n;
    size -= n;
    return true;
  }
  uint32_t u32() {
    uint32_t v = 0;
    take(&v, sizeof(v));
    return v;
  }
};

void setRegion(RomRegion &region, size_t bytes, uint8_t fill) {
  tavril_free_rom_region(region);
  if (!bytes) return;
  region.data = static_cast<uint8_t *>(std::malloc(bytes));
  std::memset(region.data, fill, bytes);
  region.words = reinterpret_cast<uint16_t *>(region.data);
  region.size = static_cast<int32_t>(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Reader in{data, size};
  tavril_set_config("brkvey", 44100);
  // Image sizes up to a little over 3 MB (program) and 128 KB (BIOS).
  setRegion(tavril_roms.gameM68k, in.u32() % (0x300000 + 7), 0x4E);
  setRegion(tavril_roms.biosM68k, in.u32() % (0x20000 + 7), 0x71);
  tavril_setup_vector_area();

  uint8_t clock[RTC_STATE_BYTES] = {};
  in.take(clock, sizeof(clock));
  const uint8_t *cursor = clock;
  rtc_load_state(cursor);

  // Fields a snapshot restores without checks.
  tavril_bus.bankOffset = static_cast<int32_t>(in.u32());
  tavril_video.vramAddress = static_cast<int32_t>(in.u32());
  tavril_video.dueLine = static_cast<int32_t>(in.u32());
  tavril_video.animFrameCounter = static_cast<int32_t>(in.u32());
  tavril_video.animPeriod = static_cast<int32_t>(in.u32());
  tavril_video.animCounter = in.u32();
  tavril_machine.scanline = static_cast<int32_t>(in.u32());
  tavril_machine.watchdogCounter = in.u32();
  fuzz_pc = in.u32();

  uint8_t op = 0;
  while (in.take(&op, 1)) {
    const uint32_t address = in.u32();
    const uint32_t value = in.u32();
    switch (op % 9) {
      case 0: tavril_read_byte(address); break;
      case 1: tavril_read_word(address); break;
      case 2: tavril_read_long(address); break;
      case 3: tavril_write_byte(address, value); break;
      case 4: tavril_write_word(address, value); break;
      case 5: tavril_write_long(address, value); break;
      case 6: tavril_raster_check(); break;
      case 7: tavril_end_of_frame(); break;
      case 8: rtc_write_control(value); break;
    }
  }
  tavril_free_machine();
  return 0;
}
