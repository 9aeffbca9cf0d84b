// The sound CPU as the 68000 side sees it, recording its calls.
#include "Emulator/tavril/z80/z80.h"
#include "tests/Emulator/tavril/board/BoardTestSupport.h"


int32_t z80_execute(int32_t cycles) {
  fake_z80_execute_calls.push_back(cycles);
  return cycles;
}

void z80_set_irq_line(int line, int state) { fake_z80_irq_calls.emplace_back(line, state); }

const uint8_t *fake_z80_rom;
size_t fake_z80_rom_size;

void z80_set_rom(const uint8_t *data, size_t size) {
  fake_z80_rom = data;
  fake_z80_rom_size = size;
}

// The sound CPU's bank registers, which the machine section carries.
uint16_t z80_bank_regs[4];
