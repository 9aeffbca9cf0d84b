#pragma once

// What the Z80 core sees of the board in its tests: the sound program region,
// the latches, and a sound chip that records its calls.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "Emulator/tavril/board/MemoryMap.h"
#include "Emulator/tavril/board/RomSet.h"
#include "Emulator/tavril/z80/z80_core.h"

struct FakeSoundChip {
  struct Call {
    char kind;  // 'w' write, 'r' read
    int port;
    uint8_t value;
  };
  std::vector<Call> calls;
  uint8_t readValue[4] = {0x11, 0x22, 0x33, 0x00};
  std::function<void(int port, uint8_t value)> onWrite;  // e.g. raise the Z80's interrupt

  void clear() {
    calls.clear();
    onWrite = nullptr;
  }
};
extern FakeSoundChip fake_sound_chip;

// Points the "game_z80" region at bytes of the test's own (kept alive by the
// test) and runs the Z80's machine reset.
void z80_test_reset_with_rom(std::vector<uint8_t> &rom);

// A region of size bytes where every byte tells its own offset: byte k holds
// k ^ (k >> 8) ^ (k >> 12) ^ (k >> 16) so that banks and pages differ.
std::vector<uint8_t> z80_test_pattern_rom(size_t size);
inline uint8_t z80_test_pattern_byte(size_t k) {
  return static_cast<uint8_t>((k >> 8) ^ k ^ (k >> 16) ^ (k >> 12));
}

// Writes bytes into the image from address on (wrapping at 16 bits).
inline void z80_poke(uint16_t address, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) z80_image[address++] = b;
}
