// The board's latches and ROM set as the sound side sees them.
#include "Emulator/tavril/board/MemoryMap.h"
#include "Emulator/tavril/board/RomSet.h"

BusState tavril_bus = {};
RomSet tavril_roms = {};
