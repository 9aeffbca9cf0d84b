// A flat 16 MB memory behind the six bus functions, for tests of the 68000
// core (and of anything else that runs it without the board). Bytes are held
// in the order the CPU sees them; addresses wrap at 24 bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "Emulator/tavril/m68k/m68k.h"

namespace m68k_test {

inline constexpr uint32_t kMemorySize = 1u << 24;

// One bus call, as recorded by the access log.
struct BusAccess {
    enum Kind : uint8_t { Read, Write };
    Kind kind;
    uint8_t size;  // 1, 2 or 4
    uint32_t address;
    uint32_t value;
    uint32_t pc = 0;  // the CPU's PC when the call was made (not compared)
    bool operator==(const BusAccess& o) const {
        return kind == o.kind && size == o.size && address == o.address && value == o.value;
    }
};

uint8_t* memory();
void clear_memory();  // zeroes all 16 MB
void load(uint32_t address, const void* data, size_t size);
void load_file(uint32_t address, const char* path);  // aborts the test run if unreadable
// Big-endian words from address on.
void load_words(uint32_t address, std::initializer_list<uint16_t> words);
void load_words(uint32_t address, const std::vector<uint16_t>& words);

uint8_t peek_byte(uint32_t address);
uint16_t peek_word(uint32_t address);
uint32_t peek_long(uint32_t address);
void poke_byte(uint32_t address, uint8_t value);
void poke_word(uint32_t address, uint16_t value);
void poke_long(uint32_t address, uint32_t value);

// Bits ORed into every word read (0 by default): stands in for a bus that
// breaks its contract, to show what the core does not rely on.
void set_word_read_junk(uint32_t bits);

// The access log records every bus call while enabled (off by default).
void enable_log(bool on);
void clear_log();
const std::vector<BusAccess>& log();

// A whole register set. A7 is the stack pointer of the mode SR selects.
struct Registers {
    uint32_t d[8] = {};
    uint32_t a[7] = {};
    uint32_t usp = 0;
    uint32_t ssp = 0;
    uint32_t sr = 0x2700;
    uint32_t pc = 0;
};

// Builds the opcode tables once (through a reset) without disturbing memory
// contents afterwards, so tests may call it any time.
void ensure_tables();

// Sets every register and clears irq_pending, irq_cycles and stop_state.
void set_registers(const Registers& r);
Registers get_registers();

}  // namespace m68k_test
