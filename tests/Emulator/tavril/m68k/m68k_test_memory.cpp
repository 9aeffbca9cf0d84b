/*
 * Backs the core's six bus calls with one flat byte array, and gives tests direct ways to fill,
 * inspect and log it. Bus calls and the load, peek and poke helpers all end in the same masked
 * byte accessors, so they see the same bytes, but only bus calls reach the log. Memory, log, log
 * switch and junk bits are globals that persist from one test to the next until changed or
 * cleared.
 */
#include "tests/Emulator/tavril/m68k/m68k_test_memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace m68k_test {
namespace {

// Works as a wrap only because the size is a power of two: address 0x01000002 lands on byte 2.
constexpr uint32_t kMask = kMemorySize - 1;
uint8_t g_memory[kMemorySize];
bool g_log_on = false;
uint32_t g_word_junk = 0;
std::vector<BusAccess> g_log;

inline void record(BusAccess::Kind kind, uint8_t size, uint32_t address, uint32_t value) {
    if (g_log_on) g_log.push_back(BusAccess{kind, size, address, value, m68k_state.pc});
}

inline uint32_t rd8(uint32_t a) { return g_memory[a & kMask]; }
// Each byte is masked on its own, so a word at 0xFFFFFF takes its low byte from address 0, and odd
// addresses need no special case.
inline uint32_t rd16(uint32_t a) { return (rd8(a) << 8) | rd8(a + 1); }
inline void wr8(uint32_t a, uint32_t v) { g_memory[a & kMask] = static_cast<uint8_t>(v); }
inline void wr16(uint32_t a, uint32_t v) {
    wr8(a, v >> 8);
    wr8(a + 1, v);
}

}  // namespace

uint8_t* memory() { return g_memory; }
void clear_memory() { std::memset(g_memory, 0, sizeof g_memory); }

void load(uint32_t address, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) wr8(address + static_cast<uint32_t>(i), p[i]);
}

void load_file(uint32_t address, const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::fprintf(stderr, "cannot open %s\n", path);
        std::abort();
    }
    uint8_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        load(address, buf, n);
        address += static_cast<uint32_t>(n);
    }
    std::fclose(f);
}

namespace {
template <typename Words> void store_words(uint32_t address, const Words& words) {
    for (uint16_t w : words) {
        wr16(address, w);
        address += 2;
    }
}
}  // namespace

void load_words(uint32_t address, std::initializer_list<uint16_t> words) { store_words(address, words); }
void load_words(uint32_t address, const std::vector<uint16_t>& words) { store_words(address, words); }

uint8_t peek_byte(uint32_t a) { return static_cast<uint8_t>(rd8(a)); }
uint16_t peek_word(uint32_t a) { return static_cast<uint16_t>(rd16(a)); }
uint32_t peek_long(uint32_t a) { return (rd16(a) << 16) | rd16(a + 2); }
void poke_byte(uint32_t a, uint8_t v) { wr8(a, v); }
void poke_word(uint32_t a, uint16_t v) { wr16(a, v); }
void poke_long(uint32_t a, uint32_t v) {
    wr16(a, v >> 16);
    wr16(a + 2, v);
}

// Affects only tavril_read_word; peeks, byte reads and long reads stay unchanged.
void set_word_read_junk(uint32_t bits) { g_word_junk = bits; }
void enable_log(bool on) { g_log_on = on; }
void clear_log() { g_log.clear(); }
const std::vector<BusAccess>& log() { return g_log; }

void ensure_tables() {
    if (m68k_tables_built) return;
    // The reset reads the two start vectors; keep memory as it was.
    const bool was_logging = g_log_on;
    // Keeps the reset's own vector reads out of a log the test has already switched on.
    g_log_on = false;
    m68k_reset();
    g_log_on = was_logging;
}

void set_registers(const Registers& r) {
    // Must come first: a reset run later would overwrite the registers set below.
    ensure_tables();
    Cpu68kState& s = m68k_state;
    for (int i = 0; i < 8; ++i) s.regs[i] = r.d[i];
    for (int i = 0; i < 7; ++i) s.regs[8 + i] = r.a[i];
    m68k_set_sr(r.sr);
    s.stack_slots[0] = r.usp;
    s.stack_slots[4] = r.ssp;
    // Needs flag_s as m68k_set_sr has just left it: with SR 0x2700 the S bit is set, so A7 takes
    // ssp.
    s.regs[15] = s.flag_s ? r.ssp : r.usp;
    s.pc = r.pc;
    s.prev_pc = r.pc;
    s.irq_pending = 0;
    s.irq_cycles = 0;
    s.stop_state = 0;
}

Registers get_registers() {
    const Cpu68kState& s = m68k_state;
    Registers r;
    for (int i = 0; i < 8; ++i) r.d[i] = s.regs[i];
    for (int i = 0; i < 7; ++i) r.a[i] = s.regs[8 + i];
    // The active stack pointer lives in regs[15], so its slot may be out of date; only the
    // inactive mode's value is read from a slot.
    r.usp = s.flag_s ? s.stack_slots[0] : s.regs[15];
    r.ssp = s.flag_s ? s.regs[15] : s.stack_slots[4];
    r.sr = m68k_get_sr();
    r.pc = s.pc;
    return r;
}

}  // namespace m68k_test

// The six bus functions of the core.
uint32_t tavril_read_byte(uint32_t address) {
    const uint32_t v = m68k_test::rd8(address);
    m68k_test::record(m68k_test::BusAccess::Read, 1, address, v);
    return v;
}
uint32_t tavril_read_word(uint32_t address) {
    // The junk is ORed in before recording, so the log shows the value the core received.
    const uint32_t v = m68k_test::rd16(address) | m68k_test::g_word_junk;
    m68k_test::record(m68k_test::BusAccess::Read, 2, address, v);
    return v;
}
uint32_t tavril_read_long(uint32_t address) {
    // Logged as one access of size 4, not as two word reads.
    const uint32_t v = (m68k_test::rd16(address) << 16) | m68k_test::rd16(address + 2);
    m68k_test::record(m68k_test::BusAccess::Read, 4, address, v);
    return v;
}
void tavril_write_byte(uint32_t address, uint32_t value) {
    // Masked to the bits actually stored, so log comparisons ignore leftover upper bits in value.
    m68k_test::record(m68k_test::BusAccess::Write, 1, address, value & 0xFF);
    m68k_test::wr8(address, value);
}
void tavril_write_word(uint32_t address, uint32_t value) {
    m68k_test::record(m68k_test::BusAccess::Write, 2, address, value & 0xFFFF);
    m68k_test::wr16(address, value);
}
void tavril_write_long(uint32_t address, uint32_t value) {
    m68k_test::record(m68k_test::BusAccess::Write, 4, address, value);
    m68k_test::wr16(address, value >> 16);
    m68k_test::wr16(address + 2, value);
}
