#pragma once

// The 68000's view of the board: six bus functions over the 24-bit address
// space, the I/O ports, the sound latches, the system latches, program-ROM
// banking and the watchdog.

#include <cstddef>
#include <cstdint>

// Bus state saved with the machine.
struct BusState {
  uint8_t savedCartVectors[128];  // the program ROM's own first 128 bytes
  int32_t vectorSource;           // 0: BIOS vectors at 0x000000, 1: cartridge vectors
  int32_t bankOffset;             // byte offset of the megabyte seen at 0x200000 (>= 1 MB)
  uint8_t backupLock;             // nonzero: backup RAM writes are dropped
  uint8_t soundLatch;             // last sound command from the 68000
  uint8_t soundPending;           // 1 from a sound command until the Z80 reads it
  uint8_t replyLatch;             // last byte the Z80 wrote to its reply port
  uint8_t byteRam[2048];          // byte-wide RAM at 0x800000 (one byte per bus word)
};
extern BusState tavril_bus;

constexpr uint32_t TAVRIL_VECTOR_BYTES = 128;
constexpr int32_t TAVRIL_BANK_SIZE = 0x100000;

// Values read from addresses nothing answers at.
constexpr uint32_t TAVRIL_UNMAPPED_BYTE = 0xFF;
constexpr uint32_t TAVRIL_UNMAPPED_WORD = 0xF0F0;
constexpr uint32_t TAVRIL_UNMAPPED_LONG = 0xFF00FF00;

// The six bus functions. Only address bits 0-23 are used; reads return the
// value zero-extended; writes use the low 8 or 16 bits of the value. A word or
// long access at an odd address of a memory (ROM, RAM, palette) reaches the
// aligned word that holds that byte; ports, registers and latches decode the
// address as given.
uint32_t tavril_read_byte(uint32_t address);
uint32_t tavril_read_word(uint32_t address);
uint32_t tavril_read_long(uint32_t address);
void tavril_write_byte(uint32_t address, uint32_t value);
void tavril_write_word(uint32_t address, uint32_t value);
void tavril_write_long(uint32_t address, uint32_t value);

// Handlers of the port and latch regions.
uint32_t tavril_read_input_port(uint32_t address);  // 0x30xxxx byte reads
uint32_t tavril_read_sound_port(uint32_t address);  // 0x32xxxx byte reads
void tavril_write_sound_command(uint32_t value);       // byte form, 0x320000
void tavril_write_sound_command_word(uint32_t value);  // word form, 0x320000
void tavril_write_system_latch(uint32_t address);      // 0x3Axxxx
void tavril_select_bank_byte(uint32_t address, uint32_t value);
void tavril_select_bank_word(uint32_t address, uint32_t value);
uint32_t tavril_read_backup_long(uint32_t address);
void tavril_write_backup_word(uint32_t address, uint32_t value);
void tavril_write_backup_long(uint32_t address, uint32_t value);

// Machine set-up: keep the program ROM's first 128 bytes as the saved
// cartridge vectors and show the BIOS's vectors in their place.
void tavril_setup_vector_area();
// Show the BIOS's (0) or the cartridge's (1) vectors at 0x000000; any other
// source changes nothing. Used by the system latches and by snapshot load.
void tavril_apply_vector_source(int32_t source);
// Machine reset's share of the bus: latches cleared, backup RAM unlocked,
// bank offset 1 MB when the program ROM is larger than 1 MB.
void tavril_bus_reset();
