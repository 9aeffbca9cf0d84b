// A stand-in Z80 and ROM set: the chip reaches the Z80 only through its
// maskable interrupt line and reads the sample ROM from the ROM set.
#include "Emulator/tavril/board/RomSet.h"
#include "Emulator/tavril/z80/z80.h"

Z80State z80_state = {};
int fake_irq_asserts = 0;
RomSet tavril_roms = {};

void z80_set_irq_line(int line, int state) {
  if (line == Z80_IRQ_LINE) {
    z80_state.irq_state = uint8_t(state);
    if (state) ++fake_irq_asserts;
  }
}
