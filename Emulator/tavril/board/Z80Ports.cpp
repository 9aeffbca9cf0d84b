// The Z80's port decode: only the low byte of the port address selects the
// device. The bank windows take their bank from the high byte.

#include "Emulator/tavril/board/MemoryMap.h"
#include "Emulator/tavril/ym2610/ym2610.h"
#include "Emulator/tavril/z80/z80.h"

uint8_t z80_port_read(uint16_t port) {
  switch (port & 0xFF) {
    case 0:
      tavril_bus.soundPending = 0;
      return tavril_bus.soundLatch;
    case 4: return ym2610_read(0);   // status 0
    case 5: return ym2610_read(1);   // data of the selected register
    case 6: return ym2610_read(2);   // status 1
    case 8: z80_set_bank_window(3, port); return 0;
    case 9: z80_set_bank_window(2, port); return 0;
    case 10: z80_set_bank_window(1, port); return 0;
    case 11: z80_set_bank_window(0, port); return 0;
    default: return 0;
  }
}

void z80_port_write(uint16_t port, uint8_t value) {
  const int p = port & 0xFF;
  if (p >= 4 && p <= 7) {
    ym2610_write(p & 3, value);
  } else if (p == 12) {
    tavril_bus.replyLatch = value;
  }
}
