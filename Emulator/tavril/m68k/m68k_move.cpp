#include "Emulator/tavril/m68k/m68k_ea.h"
#include "Emulator/tavril/m68k/m68k_table.h"

void m68k_rows_move(M68kRowSink&) {}
