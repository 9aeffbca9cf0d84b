#pragma once

// What the 68000 side of the board calls on the sound CPU.

#include <cstdint>

// Runs the Z80 for a budget of cycles; returns the cycles used.
int32_t z80_execute(int32_t cycles);
// Changes an interrupt line of the Z80 (127 is the NMI, any other number the
// maskable line); state 0 is clear, any other value asserted.
void z80_set_irq_line(int line, int state);
