// The board records the audio hand-off touches, and a stand-in Z80 line.
#include "Emulator/tavril/board/Machine.h"
#include "Emulator/tavril/board/RomSet.h"
#include "Emulator/tavril/z80/z80.h"

MachineConfig tavril_config = {};
MachineState tavril_machine = {};
PlayerInputs tavril_player_inputs = {};
RomSet tavril_roms = {};
Z80State z80_state = {};

void z80_set_irq_line(int line, int state) {
  if (line == Z80_IRQ_LINE) z80_state.irq_state = uint8_t(state);
}
