#pragma once

// The 68000's view of the board: six bus functions over the 24-bit address
// space, the I/O ports, the sound latches, the system latches, program-ROM
// banking and the watchdog.

#include <cstddef>
#include <cstdint>

class StateStream;

#include "Emulator/tavril/board/TitleHooks.h"
#include "Emulator/tavril/board/Machine.h"
#include "Emulator/tavril/board/RomSet.h"
#include "Emulator/tavril/video/tavril_video.h"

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

// The bus part of the snapshot's machine section (its first part).
void tavril_bus_stream_state(StateStream &s);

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
//
// They are defined inline below: the cases the 68000 meets most (the fixed
// program ROM megabyte, work RAM, word writes to the video registers) are
// decided there with the fewest tests, so that they compile into the core's
// handlers; every other access goes to the decode of the whole map (the
// _decoded functions, which take a 24-bit address and give the same results
// for every address). The compiler is asked to inline them everywhere: left
// to itself it calls them out of line from the larger handler files.
#if defined(__GNUC__)
#define TAVRIL_BUS_INLINE inline __attribute__((always_inline))
#else
#define TAVRIL_BUS_INLINE inline
#endif
TAVRIL_BUS_INLINE uint32_t tavril_read_byte(uint32_t address);
TAVRIL_BUS_INLINE uint32_t tavril_read_word(uint32_t address);
TAVRIL_BUS_INLINE uint32_t tavril_read_long(uint32_t address);
TAVRIL_BUS_INLINE void tavril_write_byte(uint32_t address, uint32_t value);
TAVRIL_BUS_INLINE void tavril_write_word(uint32_t address, uint32_t value);
TAVRIL_BUS_INLINE void tavril_write_long(uint32_t address, uint32_t value);

uint32_t tavril_read_byte_decoded(uint32_t address);
uint32_t tavril_read_word_decoded(uint32_t address);
uint32_t tavril_read_long_decoded(uint32_t address);
void tavril_write_byte_decoded(uint32_t address, uint32_t value);
void tavril_write_word_decoded(uint32_t address, uint32_t value);
void tavril_write_long_decoded(uint32_t address, uint32_t value);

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

// ---------------------------------------------------------------------------
// The bus functions' inline paths.

constexpr uint32_t TAVRIL_ADDRESS_MASK = 0x00FFFFFF;
constexpr uint32_t TAVRIL_WORK_RAM_MASK = 0xFFFF;
constexpr uint32_t TAVRIL_WORK_RAM_REGION = 0x1;      // address bits 20-23 of work RAM (and its mirrors)
constexpr uint32_t TAVRIL_WORK_RAM_SPECIAL_WORD = 0xFD82;  // a word that word writes filter
constexpr uint32_t TAVRIL_VIDEO_REGISTERS = 0x3C;         // address bits 16-23 of the video registers

// The inline tests look at the address as given: inside the regions they
// test the mask changes nothing, and a mirror above bit 23 takes the decoded
// way.
TAVRIL_BUS_INLINE uint32_t tavril_read_byte(uint32_t address) {
  const RomRegion &rom = tavril_roms.gameM68k;
  // The fixed program ROM megabyte, where the image holds the byte.
  if (address < static_cast<uint32_t>(TAVRIL_BANK_SIZE) && (address ^ 1) < static_cast<uint32_t>(rom.size))
    return rom.data[address ^ 1];
  if ((address >> 20) == TAVRIL_WORK_RAM_REGION)
    return reinterpret_cast<const uint8_t *>(tavril_work_ram)[(address & TAVRIL_WORK_RAM_MASK) ^ 1];
  return tavril_read_byte_decoded(address & TAVRIL_ADDRESS_MASK);
}

TAVRIL_BUS_INLINE uint32_t tavril_read_word(uint32_t address) {
  const RomRegion &rom = tavril_roms.gameM68k;
  // address + 1 < size: both bytes of the word at an even address lie in the
  // image (an odd address at the image's end takes the decoded way, same result).
  if (address < static_cast<uint32_t>(TAVRIL_BANK_SIZE) && address + 1 < static_cast<uint32_t>(rom.size)) [[likely]]
    return rom.words[address >> 1];
  if ((address >> 20) == TAVRIL_WORK_RAM_REGION) return tavril_work_ram[(address & TAVRIL_WORK_RAM_MASK) >> 1];
  return tavril_read_word_decoded(address & TAVRIL_ADDRESS_MASK);
}

TAVRIL_BUS_INLINE uint32_t tavril_read_long(uint32_t address) {
  const RomRegion &rom = tavril_roms.gameM68k;
  // Both words in the image and in the fixed megabyte (the last word of the
  // megabyte is followed by the bank window).
  const uint32_t r = address & ~1u;
  if (r < static_cast<uint32_t>(TAVRIL_BANK_SIZE) - 2 && r + 3 < static_cast<uint32_t>(rom.size)) [[likely]]
    return static_cast<uint32_t>(rom.words[r >> 1]) << 16 | rom.words[(r >> 1) + 1];
  if ((address >> 20) == TAVRIL_WORK_RAM_REGION) {
    const uint32_t o = r & TAVRIL_WORK_RAM_MASK;
    // The second word of a long at the last word is the mirror's first.
    return static_cast<uint32_t>(tavril_work_ram[o >> 1]) << 16 | tavril_work_ram[((o + 2) & TAVRIL_WORK_RAM_MASK) >> 1];
  }
  return tavril_read_long_decoded(address & TAVRIL_ADDRESS_MASK);
}

TAVRIL_BUS_INLINE void tavril_write_byte(uint32_t address, uint32_t value) {
  if ((address >> 20) == TAVRIL_WORK_RAM_REGION) {
    reinterpret_cast<uint8_t *>(tavril_work_ram)[(address & TAVRIL_WORK_RAM_MASK) ^ 1] = static_cast<uint8_t>(value);
    return;
  }
  tavril_write_byte_decoded(address & TAVRIL_ADDRESS_MASK, value);
}

TAVRIL_BUS_INLINE void tavril_write_word(uint32_t address, uint32_t value) {
  const TitleHooks *hooks = tavril_title_hooks;
  if (!(hooks && hooks->wordWrite)) {
    // Without a title hook on word writes: work RAM away from the filtered
    // word, and the video registers (the way into video RAM).
    if ((address >> 20) == TAVRIL_WORK_RAM_REGION &&
        (address & TAVRIL_WORK_RAM_MASK & ~1u) != TAVRIL_WORK_RAM_SPECIAL_WORD) {
      tavril_work_ram[(address & TAVRIL_WORK_RAM_MASK) >> 1] = static_cast<uint16_t>(value);
      return;
    }
    if ((address >> 16) == TAVRIL_VIDEO_REGISTERS) {
      tavril_write_video_register(address, value & 0xFFFF);
      return;
    }
  }
  tavril_write_word_decoded(address & TAVRIL_ADDRESS_MASK, value);
}

TAVRIL_BUS_INLINE void tavril_write_long(uint32_t address, uint32_t value) {
  if ((address >> 20) == TAVRIL_WORK_RAM_REGION) {
    const uint32_t o = address & TAVRIL_WORK_RAM_MASK & ~1u;
    tavril_work_ram[o >> 1] = static_cast<uint16_t>(value >> 16);
    tavril_work_ram[((o + 2) & TAVRIL_WORK_RAM_MASK) >> 1] = static_cast<uint16_t>(value);
    return;
  }
  tavril_write_long_decoded(address & TAVRIL_ADDRESS_MASK, value);
}
