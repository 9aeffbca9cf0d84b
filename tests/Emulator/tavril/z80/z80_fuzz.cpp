// Fuzzes the Z80 with outside data: a snapshot section and bank registers as
// the board would restore them, and a sound program region, all from the
// input; then runs lines with commands and interrupts. The core must stay in
// its image, never hang, and save what it loaded byte for byte.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/Emulator/tavril/z80/z80_test_board.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *input, size_t size) {
  // The input is the sound program region, then (when it is long enough) a
  // head of a snapshot section, the bank registers and a script byte at its
  // end; shorter inputs run with a zero head.
  constexpr size_t kHead = Z80_STATE_SIZE + 8 + 1;
  std::vector<uint8_t> head(kHead, 0);
  size_t rom_size = size;
  if (size >= kHead) {
    rom_size = size - kHead;
    std::memcpy(head.data(), input + rom_size, kHead);
  }
  const uint8_t *data = head.data();
  std::vector<uint8_t> rom(input, input + rom_size);
  z80_test_reset_with_rom(rom);

  for (int w = 0; w < 4; ++w) z80_bank_regs[w] = static_cast<uint16_t>(data[Z80_STATE_SIZE + 2 * w] | (data[Z80_STATE_SIZE + 2 * w + 1] << 8));
  const uint8_t *cursor = data;
  z80_load_state(cursor);

  // Saving right after the load gives back the loaded bytes, apart from the
  // reserved fields, the unused flag bits and F's upper half.
  std::vector<uint8_t> saved(Z80_STATE_SIZE);
  uint8_t *out = saved.data();
  z80_save_state(out);
  if (out - saved.data() != Z80_STATE_SIZE) std::abort();
  if (std::memcmp(saved.data(), data, 2048) != 0) std::abort();

  const uint8_t script = data[Z80_STATE_SIZE + 8];
  for (int line = 0; line < 64; ++line) {
    if ((script >> (line & 7)) & 1) {
      tavril_bus.soundLatch = static_cast<uint8_t>(line);
      tavril_bus.soundPending = 1;
      z80_set_irq_line(Z80_NMI_LINE, 1);
      z80_set_irq_line(Z80_NMI_LINE, 0);
      z80_execute(300);
    }
    if (line % 5 == 0) z80_set_irq_line(Z80_IRQ_LINE, 1);
    if (line % 7 == 0) z80_state.irq_state = 0;
    z80_execute(256);
  }

  // A save and a load of the running state round-trip byte for byte.
  std::vector<uint8_t> first(Z80_STATE_SIZE), second(Z80_STATE_SIZE);
  out = first.data();
  z80_save_state(out);
  const uint8_t *in = first.data();
  z80_load_state(in);
  out = second.data();
  z80_save_state(out);
  if (first != second) std::abort();
  return 0;
}
