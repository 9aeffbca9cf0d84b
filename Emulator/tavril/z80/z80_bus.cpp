// The Z80's state, memory image, bank windows, machine reset and snapshot
// section.

#include <cstring>

#include "Emulator/tavril/board/RomSet.h"
#include "Emulator/tavril/board/StateStream.h"
#include "Emulator/tavril/z80/z80_core.h"

Z80State z80_state;
uint8_t z80_image[Z80_IMAGE_SIZE];
int32_t z80_icount;
uint8_t z80_fast_forward_off;
uint16_t z80_bank_regs[4];

namespace {

// Bytes of the image that the sound program region fills at reset: the fixed
// area and the four windows. Above it is the work RAM.
constexpr uint32_t kRomImageEnd = 0xF800;

// What an address with no region byte behind it reads.
constexpr uint8_t kNoRom = 0xFF;

struct Window {
  uint16_t base;
  uint32_t size;
  uint8_t mask;
};
constexpr Window kWindows[4] = {
  {0x8000, 0x4000, 0x0F},
  {0xC000, 0x2000, 0x1F},
  {0xE000, 0x1000, 0x3F},
  {0xF000, 0x0800, 0x7F},
};

// Sound program bytes announced from outside the ROM set (null: none).
const uint8_t *g_outside_rom = nullptr;
size_t g_outside_rom_size = 0;

// The sound program: the ROM set's "game_z80" region, read in place, or while
// that is empty the bytes announced from outside.
const uint8_t *rom_data() {
  const RomRegion &r = tavril_roms.gameZ80;
  return r.data != nullptr && r.size > 0 ? r.data : g_outside_rom;
}
size_t rom_bytes() {
  const RomRegion &r = tavril_roms.gameZ80;
  return r.data != nullptr && r.size > 0 ? static_cast<size_t>(r.size) : g_outside_rom_size;
}

// Copies size bytes of the region from offset to the image at base; the part
// the region does not reach reads kNoRom.
void copy_from_rom(uint32_t base, size_t offset, size_t size) {
  const size_t rom_size = rom_bytes();
  size_t n = 0;
  if (offset < rom_size) n = rom_size - offset < size ? rom_size - offset : size;
  if (n != 0) std::memcpy(z80_image + base, rom_data() + offset, n);
  if (n < size) std::memset(z80_image + base + n, kNoRom, size - n);
}

// The image below the work RAM as the machine reset leaves it.
void copy_reset_image() { copy_from_rom(0, 0, kRomImageEnd); }

}  // namespace

void z80_set_rom(const uint8_t *data, size_t size) {
  if (data != nullptr && data == tavril_roms.gameZ80.data) return;  // read in place anyway
  g_outside_rom = size != 0 ? data : nullptr;
  g_outside_rom_size = data != nullptr ? size : 0;
}

int32_t z80_default_irq_ack(int) { return 0; }

void z80_set_bank_window(int window, uint16_t port) {
  if (window < 0 || window > 3) return;
  z80_bank_regs[window] = port;
  const Window &w = kWindows[window];
  const size_t offset = static_cast<size_t>((port >> 8) & w.mask) * w.size;
  // A bank that starts beyond the region leaves the window as it is; one that
  // runs past its end is filled up to the region's end.
  if (offset < rom_bytes()) copy_from_rom(w.base, offset, w.size);
}

void z80_machine_reset() {
  z80_reset();
  z80_bank_regs[0] = 0x8000;
  z80_bank_regs[1] = 0xC000;
  z80_bank_regs[2] = 0xE000;
  z80_bank_regs[3] = 0xF000;
  copy_reset_image();
  z80_state = Z80State{};
  z80_state.AF = 0x0040;
  z80_state.IX = 0xFFFF;
  z80_state.IY = 0xFFFF;
  z80_state.irq_callback = z80_default_irq_ack;
}

void z80_stream_state(StateStream &s) {
  Z80State &z = z80_state;
  s.bytes(z80_image + kRomImageEnd, 0x800);
  // Each register is stored in a 32-bit slot: 8-bit halves and 16-bit pairs
  // sit in the slot's upper bits, as the layout has them.
  uint32_t pc = z.PC, sp = z.SP;
  uint32_t a = uint32_t(z.AF >> 8) << 24, f = z.AF & 0xFF;
  uint32_t bc = uint32_t(z.BC) << 16, de = uint32_t(z.DE) << 16, hl = uint32_t(z.HL) << 16;
  uint32_t ix = uint32_t(z.IX) << 16, iy = uint32_t(z.IY) << 16, i = uint32_t(z.I) << 16;
  uint32_t a2 = uint32_t(z.AF2 >> 8) << 24, f2 = z.AF2 & 0xFF;
  uint32_t bc2 = uint32_t(z.BC2) << 16, de2 = uint32_t(z.DE2) << 16, hl2 = uint32_t(z.HL2) << 16;
  uint8_t line = z.irq_state;
  uint8_t bits = uint8_t((z.IFF1 & 1) | ((z.IFF2 & 1) << 1) | ((z.halt & 1) << 2));
  uint8_t im = z.IM;
  for (uint32_t *field : {&pc, &sp, &a, &f, &bc, &de, &hl, &ix, &iy, &i, &a2, &f2, &bc2, &de2, &hl2}) s.u32(*field);
  s.u8(line);
  s.u8(bits);
  s.u8(im);
  s.reserved(1 + 4 + 4);
  if (!s.reading()) return;

  z.PC = uint16_t(pc);
  z.SP = uint16_t(sp);
  z.AF = uint16_t(((a >> 16) & 0xFF00) | (f & 0xFFFF));
  z.BC = uint16_t(bc >> 16);
  z.DE = uint16_t(de >> 16);
  z.HL = uint16_t(hl >> 16);
  z.IX = uint16_t(ix >> 16);
  z.IY = uint16_t(iy >> 16);
  z.I = uint8_t(i >> 16);
  z.AF2 = uint16_t(((a2 >> 16) & 0xFF00) | (f2 & 0xFFFF));
  z.BC2 = uint16_t(bc2 >> 16);
  z.DE2 = uint16_t(de2 >> 16);
  z.HL2 = uint16_t(hl2 >> 16);
  // The line state is restored as it was saved; nothing is accepted here:
  // the saved machine either took its interrupt already or was waiting for
  // an EI or RETN, which it will execute after the load.
  z.irq_state = line;
  z.IFF1 = bits & 1;
  z.IFF2 = (bits >> 1) & 1;
  z.halt = (bits >> 2) & 1;
  z.IM = im;
  // What the section does not carry starts from fixed values, so that every
  // machine that loads the same section runs the same.
  z.R = 0;
  z.r2 = 0;
  z.nmi_state = 0;
  z.irq_cycles = 0;
  if (z.irq_callback == nullptr) z.irq_callback = z80_default_irq_ack;
  // The image below the work RAM is the reset image with the saved banks
  // mapped, whatever the previous machine had written into it.
  copy_reset_image();
  for (int w = 0; w < 4; ++w) z80_set_bank_window(w, z80_bank_regs[w]);
}

void z80_save_state(uint8_t *&cursor) { tavril_state_save(z80_stream_state, cursor); }
void z80_load_state(const uint8_t *&cursor) { tavril_state_load(z80_stream_state, cursor); }
