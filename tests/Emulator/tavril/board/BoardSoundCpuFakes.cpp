// The sound CPU as the 68000 side sees it, recording its calls.
#include "Emulator/tavril/board/SoundCpuCalls.h"
#include "tests/Emulator/tavril/board/BoardTestSupport.h"


int32_t z80_execute(int32_t cycles) {
  fake_z80_execute_calls.push_back(cycles);
  return cycles;
}

void z80_set_irq_line(int line, int state) { fake_z80_irq_calls.emplace_back(line, state); }
