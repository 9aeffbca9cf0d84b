// The board records the audio hand-off touches; the sound chip's interrupt
// output goes nowhere.
#include "Emulator/tavril/board/Machine.h"
#include "Emulator/tavril/board/RomSet.h"
#include "Emulator/tavril/ym2610/ym2610.h"

MachineConfig tavril_config = {};
MachineState tavril_machine = {};
PlayerInputs tavril_player_inputs = {};
RomSet tavril_roms = {};

void ym2610_irq_handler(int) {}
