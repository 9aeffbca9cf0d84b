// The vector test's board: no sound program region.
#include "Emulator/tavril/board/RomSet.h"

RomSet tavril_roms{};
