#include "Emulator/tavril/ym2610/ym2610.h"

#include "Emulator/tavril/z80/z80.h"

// The chip's interrupt output is wired to the Z80's maskable interrupt line:
// raising it asserts the line (the Z80 takes it at once when enabled),
// lowering it just clears the line.
void ym2610_irq_handler(int state) {
  if (state) z80_set_irq_line(Z80_IRQ_LINE, 1);
  else z80_state.irq_state = 0;
}
