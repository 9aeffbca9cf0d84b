// Row functions of the instruction families that have no handlers yet: their
// opcodes run the illegal-instruction handler until each family's own file
// defines its row function (and its placeholder here goes).
#include "Emulator/tavril/m68k/m68k_table.h"

void m68k_rows_arith(M68kRowSink&) {}
void m68k_rows_bcd_muldiv(M68kRowSink&) {}
void m68k_rows_logic(M68kRowSink&) {}
void m68k_rows_shift(M68kRowSink&) {}
void m68k_rows_bits(M68kRowSink&) {}
