// Builds the 65536-entry handler and cycle tables from the descriptor rows.
#include "Emulator/tavril/m68k/m68k_table.h"

#include <cstdio>
#include <cstdlib>

M68kHandler m68k_handler_table[65536];
uint8_t m68k_cycle_table_68000[65536];

OpcodeDescriptor m68k_opcode_descriptors[M68K_DESCRIPTOR_CAPACITY + 1];
int m68k_opcode_descriptor_count = 0;

// Exception cycles of the 68000, by vector number.
const uint8_t m68k_exception_cycles_68000[256] = {
    4,  4,  50, 50, 34, 38, 40, 34, 34, 34, 4,  4,  4,  4,  4,  44,  // 0-15
    4,  4,  4,  4,  4,  4,  4,  4,  44, 44, 44, 44, 44, 44, 44, 44,  // 16-31
    34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34,  // 32-47
    4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,   // 48-63
    4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,
    4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,
    4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,
    4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,
    4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,
    4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,
    4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,
    4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,
    4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,
    4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,
    4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,
    4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,
};

// Family order inside every mask group. A family whose rows override rows of
// another family in the same group must stand after it.
//  1. exceptions  line A, line F and the line-F overrides (group 1)
//  2. flow        Bcc/BRA/BSR (group 2; their 16-bit forms and the 0x6nFF
//                 illegal rows in group 7), DBcc, Scc, jumps, returns, traps,
//                 STOP, RESET, NOP, LINK, UNLK, MOVE to/from SR, CCR, USP
//  3. move        MOVE, MOVEA, MOVEQ, MOVEM, MOVEP, LEA, PEA, EXG, EXT, SWAP,
//                 CLR, TST, TAS
//  4. arith       ADD, SUB, CMP, NEG, NEGX, NOT
//  5. bcd_muldiv  ABCD, SBCD, NBCD, MULU, MULS, DIVU, DIVS
//  6. logic       AND, OR, EOR with the CCR and SR forms
//  7. shift       shifts and rotates
//  8. bits        BTST, BCHG, BCLR, BSET
static void (*const m68k_families[])(M68kRowSink&) = {
    m68k_rows_exceptions, m68k_rows_flow,  m68k_rows_move,  m68k_rows_arith,
    m68k_rows_bcd_muldiv, m68k_rows_logic, m68k_rows_shift, m68k_rows_bits,
};

void m68k_fatal(const char* file, int line, const char* what) {
    std::fprintf(stderr, "%s:%d: 68000 opcode table: %s\n", file, line, what);
    std::fflush(stderr);
    std::abort();
}

void M68kRowSink::clear() {
    for (int& c : counts_) c = 0;
}

void M68kRowSink::add(M68kHandler handler, uint16_t mask, uint16_t match, int cycles) {
    M68K_CHECK(handler != nullptr, "row without a handler");
    M68K_CHECK(mask != 0, "row without a mask");
    M68K_CHECK((match & ~mask) == 0, "row match has bits outside its mask");
    M68K_CHECK(cycles >= 0 && cycles <= 255, "row cycles out of range");
    const int g = m68k_group_of_mask(mask);
    M68K_CHECK(counts_[g] < M68K_DESCRIPTOR_CAPACITY, "too many rows in one group");
    rows_[g][counts_[g]++] = OpcodeDescriptor{handler, mask, match, static_cast<uint8_t>(cycles)};
}

namespace {

M68kRowSink g_sink;
uint16_t g_slot_row[65536];  // which row wrote each slot (row index + 1)

void join_rows() {
    g_sink.clear();
    for (auto family : m68k_families) family(g_sink);
    int n = 0;
    for (int g = 0; g < M68K_GROUP_COUNT; ++g) {
        M68K_CHECK(n + g_sink.count(g) <= M68K_DESCRIPTOR_CAPACITY, "too many rows");
        for (int i = 0; i < g_sink.count(g); ++i) m68k_opcode_descriptors[n++] = g_sink.rows(g)[i];
    }
    m68k_opcode_descriptors[n] = OpcodeDescriptor{nullptr, 0, 0, 0};
    m68k_opcode_descriptor_count = n;
}

inline void store(uint32_t opcode, const OpcodeDescriptor& row, int row_index) {
    m68k_handler_table[opcode] = row.handler;
    m68k_cycle_table_68000[opcode] = row.cycles;
    g_slot_row[opcode] = static_cast<uint16_t>(row_index + 1);
}

}  // namespace

void m68k_build_opcode_table() {
    join_rows();
    m68k_expand_descriptors(m68k_opcode_descriptors, m68k_opcode_descriptor_count);
}

void m68k_expand_descriptors(const OpcodeDescriptor* t, int count) {
    M68K_CHECK(count >= 0 && count <= M68K_DESCRIPTOR_CAPACITY, "row count out of range");

    for (uint32_t op = 0; op < 65536; ++op) {
        m68k_handler_table[op] = m68k_op_illegal;
        m68k_cycle_table_68000[op] = 0;
        g_slot_row[op] = 0;
    }

    int i = 0;
    // Group 1: rows tested against every opcode, until the first 0xFF00 row.
    for (; t[i].mask != 0 && m68k_group_of_mask(t[i].mask) == 0; ++i)
        for (uint32_t op = 0; op < 65536; ++op)
            if ((op & t[i].mask) == t[i].match) store(op, t[i], i);
    // Group 2: the low byte varies.
    for (; t[i].mask == 0xFF00; ++i)
        for (uint32_t b = 0; b < 256; ++b) store(t[i].match | b, t[i], i);
    // Group 3: registers in bits 9-11 and 0-2; immediate-count register shifts
    // add 2 cycles per count step (count field 0 means 8).
    for (; t[i].mask == 0xF1F8; ++i)
        for (uint32_t hi = 0; hi < 8; ++hi)
            for (uint32_t lo = 0; lo < 8; ++lo) {
                const uint32_t op = t[i].match | (hi << 9) | lo;
                store(op, t[i], i);
                if ((op & 0xF000) == 0xE000 && !(op & 0x20)) {
                    const uint32_t n = hi == 0 ? 8 : hi;
                    m68k_cycle_table_68000[op] = static_cast<uint8_t>(t[i].cycles + 2 * n);
                }
            }
    // Group 4: the TRAP vector in bits 0-3.
    for (; t[i].mask == 0xFFF0; ++i)
        for (uint32_t k = 0; k < 16; ++k) store(t[i].match | k, t[i], i);
    // Group 5: a register in bits 9-11 only.
    for (; t[i].mask == 0xF1FF; ++i)
        for (uint32_t hi = 0; hi < 8; ++hi) store(t[i].match | (hi << 9), t[i], i);
    // Group 6: a register in bits 0-2 only.
    for (; t[i].mask == 0xFFF8; ++i)
        for (uint32_t k = 0; k < 8; ++k) store(t[i].match | k, t[i], i);
    // Group 7: one opcode each.
    for (; t[i].mask == 0xFFFF; ++i) store(t[i].match, t[i], i);

    M68K_CHECK(t[i].handler == nullptr && t[i].mask == 0, "rows out of group order");
    M68K_CHECK(i == count, "rows out of group order");

    // Every row must win at least one slot; a row that wins none stands
    // before a row that overrides all of it.
    static uint8_t won[M68K_DESCRIPTOR_CAPACITY];
    for (int r = 0; r < i; ++r) won[r] = 0;
    for (uint32_t op = 0; op < 65536; ++op) {
        M68K_CHECK(m68k_handler_table[op] != nullptr, "slot without handler");
        if (g_slot_row[op]) won[g_slot_row[op] - 1] = 1;
    }
    for (int r = 0; r < i; ++r) {
        if (!won[r]) {
            std::fprintf(stderr, "68000 opcode table: row %d (mask %04X match %04X) wins no slot\n", r,
                         t[r].mask, t[r].match);
            M68K_CHECK(false, "a row is completely overridden by later rows");
        }
    }
}
