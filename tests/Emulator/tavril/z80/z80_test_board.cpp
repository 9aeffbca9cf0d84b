/*
 * Supplies the board the Z80 core runs against in its tests: the program region, the bus latches
 * and a sound chip that logs port accesses in call order. A reset drops both the log and the write
 * hook, so a test installs its hook after resetting.
 */
#include "tests/Emulator/tavril/z80/z80_test_board.h"

#include "Emulator/tavril/ym2610/ym2610.h"

RomSet tavril_roms{};
BusState tavril_bus{};
FakeSoundChip fake_sound_chip;

uint8_t ym2610_write(int port, uint8_t value) {
  fake_sound_chip.calls.push_back({'w', port, value});
  if (fake_sound_chip.onWrite) fake_sound_chip.onWrite(port, value);
  return 0;
}

uint8_t ym2610_read(int port) {
  fake_sound_chip.calls.push_back({'r', port, 0});
  // The port wraps to four values, so port 5 reads readValue[1].
  return fake_sound_chip.readValue[port & 3];
}

void z80_test_reset_with_rom(std::vector<uint8_t> &rom) {
  tavril_roms.gameZ80.data = rom.empty() ? nullptr : rom.data();
  tavril_roms.gameZ80.words = reinterpret_cast<uint16_t *>(tavril_roms.gameZ80.data);
  tavril_roms.gameZ80.size = static_cast<int32_t>(rom.size());
  z80_machine_reset();
  tavril_bus.soundLatch = 0;
  tavril_bus.soundPending = 0;
  tavril_bus.replyLatch = 0;
  fake_sound_chip.clear();
}

std::vector<uint8_t> z80_test_pattern_rom(size_t size) {
  std::vector<uint8_t> rom(size);
  for (size_t k = 0; k < size; ++k) rom[k] = z80_test_pattern_byte(k);
  return rom;
}
