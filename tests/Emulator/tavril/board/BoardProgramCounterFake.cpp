// The 68000's program counter, set by the tests.
#include "Emulator/tavril/video/tavril_video.h"
#include "tests/Emulator/tavril/board/BoardTestSupport.h"


uint32_t tavril_program_counter() { return fake_program_counter; }
