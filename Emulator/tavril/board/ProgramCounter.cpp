// The video controller's odd-address read of VRAM returns what the 68000
// would fetch next: its program counter.
#include "Emulator/tavril/m68k/m68k.h"
#include "Emulator/tavril/video/tavril_video.h"

uint32_t tavril_program_counter() { return m68k_get_register(&m68k_state, M68K_REG_PC); }
