#include "Emulator/tavril/video/ProgramCounter.h"

uint32_t tavril_program_counter() { return 0; }
