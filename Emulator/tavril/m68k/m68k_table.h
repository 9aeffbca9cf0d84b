// The 68000 opcode table: descriptor rows and how instruction families add them.
//
// How a family adds its rows and handlers:
//  1. Put the handlers in a .cpp file of this folder (the folder's CMake glob
//     picks it up); use m68k_ea.h for operands and flags.
//  2. In the same file define the family's row function declared below,
//     void m68k_rows_<family>(M68kRowSink& sink), and call sink.add() once per
//     row. The sink files each row into its mask group by the row's mask, so
//     a family may add rows of any group in any order, except that within one
//     group a row that must win a slot is added after the rows it overrides.
//  3. If the family is new, add its row function to m68k_families in
//     m68k_table.cpp at its place in the family order.
//
// At the first reset the rows are joined into one terminated table, group by
// group in the fixed group order (any other mask, 0xFF00, 0xF1F8, 0xFFF0,
// 0xF1FF, 0xFFF8, 0xFFFF), families in the fixed family order within a group,
// and expanded into the 65536-entry handler and cycle tables. The build stops
// the process (with file and line) when a row's match has bits outside its
// mask, when the groups are out of order, when the capacity is exceeded, or
// when a row ends up winning no slot at all (it was placed before a row that
// overrides all of it).
#pragma once

#include <cstdint>

#include "Emulator/tavril/m68k/m68k.h"

struct OpcodeDescriptor {
    M68kHandler handler;  // null ends the table
    uint16_t mask;        // opcode bits the row fixes
    uint16_t match;       // their value
    uint8_t cycles;       // 68000 cycles of the form
};

// Mask of each group; group 0 here stands for "any other mask".
inline constexpr int M68K_GROUP_COUNT = 7;
inline constexpr uint16_t m68k_group_masks[M68K_GROUP_COUNT] = {0x0000, 0xFF00, 0xF1F8, 0xFFF0,
                                                               0xF1FF, 0xFFF8, 0xFFFF};
constexpr int m68k_group_of_mask(uint16_t mask) {
    for (int g = 1; g < M68K_GROUP_COUNT; ++g)
        if (m68k_group_masks[g] == mask) return g;
    return 0;
}

// Room for every row of the full instruction set (1,704) and its terminator.
inline constexpr int M68K_DESCRIPTOR_CAPACITY = 1760;

class M68kRowSink {
public:
    void add(M68kHandler handler, uint16_t mask, uint16_t match, int cycles);

    // Internal to the builder.
    void clear();
    int count(int group) const { return counts_[group]; }
    const OpcodeDescriptor* rows(int group) const { return rows_[group]; }

private:
    OpcodeDescriptor rows_[M68K_GROUP_COUNT][M68K_DESCRIPTOR_CAPACITY];
    int counts_[M68K_GROUP_COUNT] = {};
};

// The joined table (terminated by a null row) and its length without the
// terminator; valid once the tables are built.
extern OpcodeDescriptor m68k_opcode_descriptors[M68K_DESCRIPTOR_CAPACITY + 1];
extern int m68k_opcode_descriptor_count;

// Expands a terminated table of count rows (groups in order) into the handler
// and cycle tables, with the checks described above.
void m68k_expand_descriptors(const OpcodeDescriptor* table, int count);

// Row functions of the instruction families, in family order:
void m68k_rows_exceptions(M68kRowSink& sink);  // line A, line F, illegal
void m68k_rows_flow(M68kRowSink& sink);        // branches, jumps, returns, traps, system, SR/CCR/USP
void m68k_rows_move(M68kRowSink& sink);        // MOVE..TAS
void m68k_rows_arith(M68kRowSink& sink);       // ADD, SUB, CMP, NEG, NEGX, NOT
void m68k_rows_bcd_muldiv(M68kRowSink& sink);  // ABCD, SBCD, NBCD, MUL, DIV
void m68k_rows_logic(M68kRowSink& sink);       // AND, OR, EOR and their CCR/SR forms
void m68k_rows_shift(M68kRowSink& sink);       // shifts and rotates
void m68k_rows_bits(M68kRowSink& sink);        // BTST, BCHG, BCLR, BSET

// Stops the process with the source position when cond is false (in every
// build type: the opcode table must never be half right).
#define M68K_CHECK(cond, what)                                  \
    do {                                                        \
        if (!(cond)) m68k_fatal(__FILE__, __LINE__, (what));    \
    } while (0)
[[noreturn]] void m68k_fatal(const char* file, int line, const char* what);
