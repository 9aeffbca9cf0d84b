// The emulated 68000: one process-wide state record, a table-driven interpreter
// and the entry points the board calls (execute, reset, interrupts, registers).
#pragma once

#include <cstdint>

// The state of the one emulated 68000. Fields are plain 32-bit words unless
// noted; the status register lives in separate flag words (see m68k_get_sr).
//
// Flag words: N is bit 7 of flag_n, Z is "flag_nz == 0", V is bit 7 of
// flag_v, C is bit 8 of flag_c, X is bit 8 of flag_x. Other bits are junk.
struct Cpu68kState {
    uint32_t cpu_type;        // 0 before the first reset, 1 for the 68000
    uint32_t regs[16];        // D0-D7, A0-A7; regs[15] is the active stack pointer
    uint32_t prev_pc;         // address of the instruction being executed
    uint32_t pc;
    uint32_t stack_slots[7];  // [0] USP while supervisor, [4] ISP while user
    uint32_t vbr;
    uint32_t sfc, dfc;
    uint32_t cacr, caar;
    uint32_t ir;              // current opcode word
    uint32_t flag_t1;         // 0x8000 when set
    uint32_t flag_t0;         // always 0 on the 68000
    uint32_t flag_s;          // 4 when set
    uint32_t flag_m;          // always 0 on the 68000
    uint32_t flag_x, flag_n, flag_nz, flag_v, flag_c;
    uint32_t irq_mask;        // level x 256
    uint32_t irq_pending;     // level x 256, written by the board
    uint32_t irq_cycles;      // interrupt cycles not yet charged to a slice
    uint32_t stop_state;      // 1 while stopped by STOP
    uint32_t addr_mask;       // 0x00FFFFFF
    uint32_t sr_bits_mask;    // 0xA71F
    int32_t adj_bcc_byte_not_taken;
    int32_t adj_bcc_word_not_taken;
    int32_t adj_dbcc_branch;
    int32_t adj_dbcc_expired;
    int32_t adj_scc_reg_true;
    uint32_t movem_word_cycle_shift;
    uint32_t movem_long_cycle_shift;
    uint32_t shift_cycle_shift;
    uint32_t reset_cycles;
    const uint8_t* cycle_table;            // 65536 bytes
    const uint8_t* exception_cycle_table;  // 256 bytes, by vector number
};

// Register numbers of the accessors.
enum Cpu68kRegister : int {
    M68K_REG_D0 = 0, M68K_REG_D1, M68K_REG_D2, M68K_REG_D3,
    M68K_REG_D4, M68K_REG_D5, M68K_REG_D6, M68K_REG_D7,
    M68K_REG_A0 = 8, M68K_REG_A1, M68K_REG_A2, M68K_REG_A3,
    M68K_REG_A4, M68K_REG_A5, M68K_REG_A6, M68K_REG_A7,
    M68K_REG_PC = 16,
    M68K_REG_SR = 17,
    M68K_REG_SP = 18,
    M68K_REG_USP = 19,
    M68K_REG_ISP = 20,
    M68K_REG_MSP = 21,
    M68K_REG_SFC = 22,
    M68K_REG_DFC = 23,
    M68K_REG_VBR = 24,
    M68K_REG_CACR = 25,
    M68K_REG_CAAR = 26,
    M68K_REG_PREF_ADDR = 27,
    M68K_REG_PREF_DATA = 28,
    M68K_REG_PPC = 29,
    M68K_REG_IR = 30,
    M68K_REG_CPU_TYPE = 31,
};

using M68kHandler = void (*)();

extern Cpu68kState m68k_state;
extern int32_t m68k_cycles_left;   // cycles left in the running slice
extern int32_t m68k_slice_budget;  // budget of the running m68k_execute
extern bool m68k_tables_built;

extern M68kHandler m68k_handler_table[65536];
extern uint8_t m68k_cycle_table_68000[65536];
extern const uint8_t m68k_exception_cycles_68000[256];

// Status register.
void m68k_set_sr(uint32_t value);
uint32_t m68k_get_sr();

// Register accessors. Numbers outside 0-31 read 0 and are ignored on write.
uint32_t m68k_get_register(const Cpu68kState* state, int n);
void m68k_set_register(int n, uint32_t value);
void m68k_select_model(int index);

// Execution, reset, exceptions, interrupts.
int32_t m68k_execute(int32_t cycles);
void m68k_reset();
void m68k_take_interrupt(uint32_t level);
void m68k_check_interrupt();
uint32_t m68k_begin_exception();
void m68k_push_exception_frame(uint32_t pc, uint32_t sr);
void m68k_raise_illegal();
void m68k_raise_privilege_violation();
void m68k_raise_line_a();
void m68k_raise_line_f();
void m68k_raise_trap(uint32_t vector);
void m68k_build_opcode_table();

void m68k_op_illegal();
void m68k_op_line_a();
void m68k_op_line_f();

uint32_t m68k_read_word_indexed();

// The six bus functions, defined by the board (or a test memory). Addresses
// arrive ANDed with addr_mask (the board's build: as m68k_bus_address below
// gives them); reads return the value zero-extended; byte and word writes use
// only the low 8 or 16 bits of the value.
//
// The board's build of the core (TAVRIL_M68K_BOARD_BUS) sees the board's own
// inline definitions, so that the common accesses compile into the handlers;
// any other build calls them as plain functions.
#if defined(TAVRIL_M68K_BOARD_BUS)
#include "Emulator/tavril/board/MemoryMap.h"
#else
uint32_t tavril_read_byte(uint32_t address);
uint32_t tavril_read_word(uint32_t address);
uint32_t tavril_read_long(uint32_t address);
void tavril_write_byte(uint32_t address, uint32_t value);
void tavril_write_word(uint32_t address, uint32_t value);
void tavril_write_long(uint32_t address, uint32_t value);
#endif

// The address a bus access is issued at: the 68000 drives the bits of
// addr_mask. The board's bus decodes address bits 0-23 itself, the same bits,
// so its build of the core hands addresses over as they are and spares every
// access the mask; any other bus gets them masked.
inline uint32_t m68k_bus_address(uint32_t address) {
#if defined(TAVRIL_M68K_BOARD_BUS)
    return address;
#else
    return address & m68k_state.addr_mask;
#endif
}
