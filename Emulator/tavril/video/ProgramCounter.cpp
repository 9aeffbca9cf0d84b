/*
 * Reads the PC register from the global m68k_state at each call.
 */
#include "Emulator/tavril/video/ProgramCounter.h"

#include "Emulator/tavril/m68k/m68k.h"

uint32_t tavril_program_counter() { return m68k_get_register(&m68k_state, M68K_REG_PC); }
