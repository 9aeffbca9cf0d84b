/*
 * Decodes the 68000's 24-bit address space into ROM, work RAM, ports, video, palette, byte-wide
 * RAM, BIOS and backup RAM. Bits 20 to 23 pick the region and bits 16 to 19 the part of it, and
 * byte, word and long accesses each have a decoder of their own. A word write passes the title's
 * hook first, while the halves of a long write skip it. Switching the vector source copies bytes
 * over the start of the game image, so plain ROM reads need no test for it. The image must
 * therefore be loaded, and its own vectors saved, before any switch.
 */
#include "Emulator/tavril/board/MemoryMap.h"

#include <bit>
#include <cstring>

#include "Emulator/tavril/board/TitleHooks.h"
#include "Emulator/tavril/board/Machine.h"
#include "Emulator/tavril/board/RomSet.h"
#include "Emulator/tavril/board/Rtc.h"
#include "Emulator/tavril/board/StateStream.h"
#include "Emulator/tavril/z80/z80.h"
#include "Emulator/tavril/video/tavril_video.h"

// The 68000 images are host-order words: the 68000 byte at a is host byte a ^ 1.
static_assert(std::endian::native == std::endian::little, "the word images assume a little-endian host");

BusState tavril_bus;

namespace {

constexpr uint32_t kAddressMask = 0x00FFFFFF;
constexpr uint32_t kWorkRamMask = 0xFFFF;
constexpr uint32_t kBackupRamMask = 0xFFFF;
// The byte-wide RAM holds one byte per word address, so it repeats every 4 KB: 0x801002 gives
// index 0x801 & 0x7FF = 1.
constexpr uint32_t kByteRamMask = 0x7FF;
constexpr uint32_t kWindowMask = 0xFFFFF;  // one megabyte
constexpr uint32_t kBankRegister = 0x2FFFF0;
constexpr uint32_t kWatchdogAddress = 0x300001;
constexpr uint32_t kSoundCommandAddress = 0x320000;
constexpr uint32_t kWorkRamSpecialWord = TAVRIL_WORK_RAM_SPECIAL_WORD;
constexpr int32_t kSoundCommandCycles = 300;

// Address 0x3C0002, for example, has region 0x3 and subregion 0xC.
inline uint32_t region(uint32_t a) { return (a >> 20) & 0xF; }
inline uint32_t subRegion(uint32_t a) { return (a >> 16) & 0xF; }

inline uint8_t *workRamBytes() { return reinterpret_cast<uint8_t *>(tavril_work_ram); }

// Reads of a ROM image at byte offset o; whatever lies past the end of the
// file reads as unmapped.
inline uint32_t romByte(const RomRegion &rom, uint32_t o) {
  // The swap comes before the range test, because the swapped index is the one that touches the
  // data. An offset of UINT32_MAX becomes 0xFFFFFFFE and still reads as unmapped.
  const uint32_t host = o ^ 1;
  return host < static_cast<uint32_t>(rom.size) ? rom.data[host] : TAVRIL_UNMAPPED_BYTE;
}

inline uint32_t romWord(const RomRegion &rom, uint32_t o) {
  // With bit 0 cleared, the o + 1 below cannot wrap: UINT32_MAX becomes 0xFFFFFFFE, and one more
  // is still past any image.
  o &= ~1u;
  return o + 1 < static_cast<uint32_t>(rom.size) ? rom.words[o >> 1] : TAVRIL_UNMAPPED_WORD;
}

// An offset whose sum passes 4 GB lies past any image: it must not wrap to
// the image's start.
inline uint32_t bankedOffset(uint32_t a) {
  uint32_t o;
  // With bank offset 0x100000, address 0x234567 reads image offset 0x134567.
  if (__builtin_add_overflow(static_cast<uint32_t>(tavril_bus.bankOffset), a & kWindowMask, &o)) return UINT32_MAX;
  return o;
}

// The BIOS answers in the first 128 KB of its region, 0xC00000 to 0xC1FFFF.
inline bool biosDecoded(uint32_t a) { return subRegion(a) <= 1; }

// Word write after the title's hook: the decode shared by word and long writes.
void writeWordAfterHook(uint32_t a, uint32_t value);

}  // namespace

// ---------------------------------------------------------------------------
// Ports and latches.

uint32_t tavril_read_input_port(uint32_t address) {
  switch (address & 0xFFFF) {
    case 0x0000: return tavril_input_ports.player1Port;
    case 0x0001: return tavril_config.portFlag ? 0xBF : 0xFF;
    case 0x0081: return 0x80;
    default: return 0;
  }
}

uint32_t tavril_read_sound_port(uint32_t address) {
  switch (address & 0xFFFF) {
    case 0x0000:
      // While a command is pending, bit 7 of the reply reads as 0: a latch of 0xC3 is seen as
      // 0x43.
      return tavril_bus.soundPending ? (tavril_bus.replyLatch & 0x7F) : tavril_bus.replyLatch;
    case 0x0001: {
      // The clock chip's data output lands in bit 7 and its pulse output in bit 6. With both high
      // and statusA at 0x07 the port reads 0xC0 ^ 0x07 = 0xC7.
      const uint32_t clockBits = (((rtc_state.dataOut & 1) * 2) ^ (rtc_state.pulseOut & 1)) * 64;
      return (clockBits ^ tavril_input_ports.statusA) & 0xFF;
    }
    default: return 0;
  }
}

namespace {

// The Z80 learns of a command by an NMI edge and runs at once for a while.
void signalSoundCpu() {
  // Without sound the Z80 does not run, so the command just stays in the latch, marked pending.
  if (!tavril_config.soundEnabled) return;
  z80_set_irq_line(Z80_NMI_LINE, 1);
  // Lower the line again (it only stores the state), so that the next
  // command is again an edge.
  z80_set_irq_line(Z80_NMI_LINE, 0);
  // These cycles come on top of the Z80's budget for the line. They run inside the 68000's write,
  // so a reply can be in the latch before the 68000's next instruction.
  z80_execute(kSoundCommandCycles);
}

}  // namespace

void tavril_write_sound_command(uint32_t value) {
  const uint8_t command = static_cast<uint8_t>(value);
  // The latch and the pending mark are set before the Z80 is signalled, because it runs at once
  // and must find the new command.
  tavril_bus.soundLatch = command;
  tavril_bus.soundPending = 1;
  const TitleHooks *hooks = tavril_title_hooks;
  if (!tavril_machine.fastForward && hooks && hooks->soundCommand) {
    // A hook that returns false keeps the command from the Z80, but the latch and the pending mark
    // stay set.
    if (!hooks->soundCommand(command)) return;
  }
  signalSoundCpu();
}

void tavril_write_sound_command_word(uint32_t value) {
  // A word write to an even address carries that address's byte in its high half, so 0x1200 sends
  // command 0x12. This path does not ask the title's hook.
  tavril_bus.soundLatch = static_cast<uint8_t>(value >> 8);
  tavril_bus.soundPending = 1;
  signalSoundCpu();
}

// Puts the BIOS vectors (source 0) or the cartridge's own (source 1) at the start of the game
// image. The length is cut to the shortest image involved, so nothing is read or written past an
// end. Any other source changes neither the image nor the recorded source.
void tavril_apply_vector_source(int32_t source) {
  RomRegion &rom = tavril_roms.gameM68k;
  const uint32_t romBytes = static_cast<uint32_t>(rom.size);
  uint32_t n = romBytes < TAVRIL_VECTOR_BYTES ? romBytes : TAVRIL_VECTOR_BYTES;
  if (source == 0) {
    const RomRegion &bios = tavril_roms.biosM68k;
    const uint32_t biosBytes = static_cast<uint32_t>(bios.size);
    if (biosBytes < n) n = biosBytes;
    if (n) std::memcpy(rom.data, bios.data, n);
  } else if (source == 1) {
    if (n) std::memcpy(rom.data, tavril_bus.savedCartVectors, n);
  } else {
    return;
  }
  tavril_bus.vectorSource = source;
}

void tavril_setup_vector_area() {
  RomRegion &rom = tavril_roms.gameM68k;
  const uint32_t romBytes = static_cast<uint32_t>(rom.size);
  const uint32_t n = romBytes < TAVRIL_VECTOR_BYTES ? romBytes : TAVRIL_VECTOR_BYTES;
  // Clearing first leaves zeros behind the vectors of an image shorter than the vector area.
  std::memset(tavril_bus.savedCartVectors, 0, sizeof(tavril_bus.savedCartVectors));
  // Must come before the BIOS vectors are applied, and on a freshly loaded image. Run while the
  // BIOS vectors are in place, it would save those as the cartridge's.
  if (n) std::memcpy(tavril_bus.savedCartVectors, rom.data, n);
  tavril_apply_vector_source(0);
  tavril_bus.vectorSource = 0;
}

// Clears the lock and the sound latches and returns a banked image to its second megabyte. The
// RAMs and the vector source keep their contents.
void tavril_bus_reset() {
  tavril_bus.backupLock = 0;
  tavril_bus.soundLatch = 0;
  tavril_bus.soundPending = 0;
  tavril_bus.replyLatch = 0;
  if (tavril_roms.gameM68k.size > TAVRIL_BANK_SIZE) tavril_bus.bankOffset = TAVRIL_BANK_SIZE;
}

void tavril_write_system_latch(uint32_t address) {
  // The address alone selects the action; the written data plays no part. Bit 4 tells the two
  // settings of a latch apart, as in 0x0D to lock backup RAM and 0x1D to unlock it. Every decoded
  // address is odd, so a write to an even one does nothing.
  switch (address & 0xFFFF) {
    case 0x0003: tavril_apply_vector_source(0); break;
    case 0x0013: tavril_apply_vector_source(1); break;
    case 0x000B: tavril_select_fix_source(0); break;
    case 0x001B: tavril_select_fix_source(1); break;
    case 0x000D: tavril_bus.backupLock = 1; break;
    case 0x001D: tavril_bus.backupLock = 0; break;
    case 0x000F: tavril_select_palette_bank(1); break;
    case 0x001F: tavril_select_palette_bank(0); break;
    default: break;
  }
}

namespace {

// Bank n shows the image's megabyte n at 0x200000. The register holds the
// bank past the fixed first megabyte: a written 0 selects megabyte 1, 1
// selects megabyte 2, and so on; a bank beyond the image falls back to 1.
void selectBank(uint32_t a, uint32_t value) {
  const uint32_t romBytes = static_cast<uint32_t>(tavril_roms.gameM68k.size);
  // An image of one megabyte or less has nothing to bank, and addresses below the register's range
  // are ignored.
  if (romBytes <= static_cast<uint32_t>(TAVRIL_BANK_SIZE) || a < kBankRegister) return;
  const uint32_t n = (value & 0xFF) + 1;
  const uint32_t offset = n * static_cast<uint32_t>(TAVRIL_BANK_SIZE);
  // With a 4 MB image, a written 2 gives offset 0x300000. A written 3 gives 0x400000, which is the
  // image's size, so the bank falls back to 0x100000.
  tavril_bus.bankOffset = offset >= romBytes ? TAVRIL_BANK_SIZE : static_cast<int32_t>(offset);
}

}  // namespace

void tavril_select_bank_byte(uint32_t address, uint32_t value) { selectBank(address & kAddressMask, value); }
void tavril_select_bank_word(uint32_t address, uint32_t value) { selectBank(address & kAddressMask, value); }

// ---------------------------------------------------------------------------
// Backup RAM: 68000 byte order, words high byte first.

namespace {

inline uint32_t backupWord(uint32_t a) {
  const uint32_t o = a & kBackupRamMask & ~1u;
  return static_cast<uint32_t>(tavril_backup_ram[o]) << 8 | tavril_backup_ram[o + 1];
}

}  // namespace

uint32_t tavril_read_backup_long(uint32_t address) {
  const uint32_t a = address & kAddressMask & ~1u;
  // The second word is a bus access of its own: past the end of backup RAM
  // it is unmapped.
  return backupWord(a) << 16 | tavril_read_word(a + 2);
}

void tavril_write_backup_word(uint32_t address, uint32_t value) {
  // The lock drops the write silently. Byte writes do not come through here and test the lock
  // themselves.
  if (tavril_bus.backupLock) return;
  const uint32_t o = address & kBackupRamMask & ~1u;
  tavril_backup_ram[o] = static_cast<uint8_t>(value >> 8);
  tavril_backup_ram[o + 1] = static_cast<uint8_t>(value);
}

void tavril_write_backup_long(uint32_t address, uint32_t value) {
  const uint32_t a = address & kAddressMask & ~1u;
  tavril_write_backup_word(a, value >> 16);
  // The second word goes through the full decode, because the mask in the backup write would wrap
  // it to the start. A long at 0xD0FFFE thus stores its first word and loses the second at
  // 0xD10000.
  writeWordAfterHook(a + 2, value & 0xFFFF);
}

// ---------------------------------------------------------------------------
// The decode of the whole map, behind the bus functions' inline paths.

uint32_t tavril_read_byte_decoded(uint32_t address) {
  const uint32_t a = address & kAddressMask;
  switch (region(a)) {
    case 0x0: return romByte(tavril_roms.gameM68k, a);
    case 0x1: return workRamBytes()[(a & kWorkRamMask) ^ 1];
    case 0x2: return romByte(tavril_roms.gameM68k, bankedOffset(a));
    case 0x3:
      switch (subRegion(a)) {
        case 0x0: return tavril_read_input_port(a);
        case 0x2: return tavril_read_sound_port(a);
        case 0x4: {
          const uint32_t o = a & 0xFFFF;
          return o == 0 ? tavril_input_ports.player2Port : (o == 1 ? 0xFF : 0);
        }
        case 0x8: return (a & 0xFFFF) == 0 ? tavril_input_ports.statusB : 0;
        case 0xC: return tavril_read_video_byte(a);
        default: return TAVRIL_UNMAPPED_BYTE;
      }
    case 0x4: return subRegion(a) == 0 ? tavril_read_palette_byte(a) : TAVRIL_UNMAPPED_BYTE;
    case 0x8:
      if (subRegion(a) != 0) return TAVRIL_UNMAPPED_BYTE;
      return (a & 1) ? 0xFF : tavril_bus.byteRam[(a >> 1) & kByteRamMask];
    case 0xC: return biosDecoded(a) ? romByte(tavril_roms.biosM68k, a & kWindowMask) : TAVRIL_UNMAPPED_BYTE;
    case 0xD: return subRegion(a) == 0 ? tavril_backup_ram[a & kBackupRamMask] : TAVRIL_UNMAPPED_BYTE;
    default: return TAVRIL_UNMAPPED_BYTE;
  }
}

uint32_t tavril_read_word_decoded(uint32_t address) {
  const uint32_t a = address & kAddressMask;
  switch (region(a)) {
    case 0x0: return romWord(tavril_roms.gameM68k, a);
    case 0x1: return tavril_work_ram[(a & kWorkRamMask) >> 1];
    case 0x2: return romWord(tavril_roms.gameM68k, bankedOffset(a));
    case 0x3:
      switch (subRegion(a)) {
        // These ports answer byte reads only. A word read gives 0 and is not split into two byte
        // reads.
        case 0x0: case 0x2: case 0x4: case 0x8: return 0;
        case 0xC: return tavril_read_video_word(a);
        default: return TAVRIL_UNMAPPED_WORD;
      }
    case 0x4: return subRegion(a) == 0 ? tavril_read_palette_word(a) : TAVRIL_UNMAPPED_WORD;
    case 0x8:
      if (subRegion(a) != 0) return TAVRIL_UNMAPPED_WORD;
      return 0xFF00 | tavril_bus.byteRam[(a >> 1) & kByteRamMask];
    case 0xC: return biosDecoded(a) ? romWord(tavril_roms.biosM68k, a & kWindowMask) : TAVRIL_UNMAPPED_WORD;
    case 0xD: return subRegion(a) == 0 ? backupWord(a) : TAVRIL_UNMAPPED_WORD;
    default: return TAVRIL_UNMAPPED_WORD;
  }
}

namespace {

// A long made of two word reads, each decoded on its own (a long whose second
// word lies past the end of an image or region).
inline uint32_t twoWords(uint32_t a) { return tavril_read_word(a) << 16 | tavril_read_word(a + 2); }

// Both words in the image: o < size first, so that no offset the bus holds
// (a banked one near 4 GB included) wraps past the test.
inline uint32_t romLong(const RomRegion &rom, uint32_t o, uint32_t a) {
  o &= ~1u;
  const uint32_t size = static_cast<uint32_t>(rom.size);
  // The last test catches a long that starts on the final word of a one-megabyte window. At
  // 0x0FFFFE the second word belongs to work RAM at 0x100000, not to the image's next word, so
  // each half must be decoded separately.
  if (o < size && size - o > 3 && (a & kWindowMask) != kWindowMask - 1)
    return static_cast<uint32_t>(rom.words[o >> 1]) << 16 | rom.words[(o >> 1) + 1];
  return twoWords(a);
}

}  // namespace

uint32_t tavril_read_long_decoded(uint32_t address) {
  // The video read gets the address with bit 0 intact; the other regions use the even one.
  const uint32_t raw = address & kAddressMask;
  const uint32_t a = raw & ~1u;
  switch (region(a)) {
    case 0x0: return romLong(tavril_roms.gameM68k, a, a);
    case 0x1: {
      const uint32_t o = a & kWorkRamMask;
      // The second word of a long at the last word is the mirror's first.
      return static_cast<uint32_t>(tavril_work_ram[o >> 1]) << 16 | tavril_work_ram[((o + 2) & kWorkRamMask) >> 1];
    }
    case 0x2: return romLong(tavril_roms.gameM68k, bankedOffset(a), a);
    case 0x3:
      switch (subRegion(a)) {
        case 0x0: case 0x2: case 0x4: case 0x8: return 0;
        case 0xC: return tavril_read_video_long(raw);
        default: return TAVRIL_UNMAPPED_LONG;
      }
    case 0x4: return subRegion(a) == 0 ? tavril_read_palette_long(a) : TAVRIL_UNMAPPED_LONG;
    case 0x8: return subRegion(a) == 0 ? 0 : TAVRIL_UNMAPPED_LONG;
    case 0xC: {
      if (!biosDecoded(a)) return TAVRIL_UNMAPPED_LONG;
      const uint32_t o = a & kWindowMask;
      const RomRegion &bios = tavril_roms.biosM68k;
      // The second test stops at the end of the decoded 128 KB even when the image is longer: for
      // a long at 0xC1FFFE the second word lies at 0xC20000, which is unmapped.
      if (o + 3 < static_cast<uint32_t>(bios.size) && (a & 0x1FFFF) != 0x1FFFE)
        return static_cast<uint32_t>(bios.words[o >> 1]) << 16 | bios.words[(o >> 1) + 1];
      return twoWords(a);
    }
    case 0xD: return subRegion(a) == 0 ? tavril_read_backup_long(a) : TAVRIL_UNMAPPED_LONG;
    default: return TAVRIL_UNMAPPED_LONG;
  }
}

// Writes to the ROM and BIOS regions fall through to the default case and are dropped.
void tavril_write_byte_decoded(uint32_t address, uint32_t value) {
  const uint32_t a = address & kAddressMask;
  const uint8_t v = static_cast<uint8_t>(value);
  switch (region(a)) {
    case 0x1: workRamBytes()[(a & kWorkRamMask) ^ 1] = v; return;
    case 0x2: tavril_select_bank_byte(a, v); return;
    case 0x3:
      switch (subRegion(a)) {
        case 0x0:
          // Only a byte write to exactly this address restarts the watchdog count.
          if (a == kWatchdogAddress) tavril_machine.watchdogCounter = 0;
          return;
        case 0x2:
          if (a == kSoundCommandAddress) tavril_write_sound_command(v);
          return;
        case 0x8: rtc_write_control(v); return;
        case 0xA: tavril_write_system_latch(a); return;
        case 0xC:
          // A byte written to an even address reaches the register in both halves of the word, so
          // 0x12 is written as 0x1212. Odd addresses are ignored.
          if ((a & 1) == 0) tavril_write_video_register(a, static_cast<uint32_t>(v) * 0x101);
          return;
        default: return;
      }
    case 0x4:
      if (subRegion(a) == 0) tavril_write_palette_byte(a, v);
      return;
    case 0x8:
      if (subRegion(a) == 0) tavril_bus.byteRam[(a >> 1) & kByteRamMask] = v;
      return;
    case 0xD:
      if (subRegion(a) == 0 && !tavril_bus.backupLock) tavril_backup_ram[a & kBackupRamMask] = v;
      return;
    default: return;
  }
}

namespace {

void writeWordAfterHook(uint32_t a, uint32_t value) {
  a &= kAddressMask;
  const uint16_t v = static_cast<uint16_t>(value);
  switch (region(a)) {
    case 0x1: tavril_work_ram[(a & kWorkRamMask) >> 1] = v; return;
    case 0x2: tavril_select_bank_word(a, v); return;
    case 0x3:
      switch (subRegion(a)) {
        case 0x2:
          if (a == kSoundCommandAddress) tavril_write_sound_command_word(v);
          return;
        case 0x8: rtc_write_control(v); return;
        case 0xA: tavril_write_system_latch(a); return;
        case 0xC: tavril_write_video_register(a, v); return;
        default: return;
      }
    case 0x4:
      if (subRegion(a) == 0) tavril_write_palette_word(a, v);
      return;
    case 0x8:
      if (subRegion(a) == 0) tavril_bus.byteRam[(a >> 1) & kByteRamMask] = static_cast<uint8_t>(v);
      return;
    case 0xD:
      if (subRegion(a) == 0) tavril_write_backup_word(a, v);
      return;
    default: return;
  }
}

}  // namespace

void tavril_write_word_decoded(uint32_t address, uint32_t value) {
  const uint32_t a = address & kAddressMask;
  uint16_t v = static_cast<uint16_t>(value);
  const TitleHooks *hooks = tavril_title_hooks;
  // The hook runs before any decoding, so the value it returns is what the video registers, the
  // work RAM rule and every other target receive.
  if (hooks && hooks->wordWrite) v = hooks->wordWrite(a, v);
  // The video registers take most of the word writes.
  if ((a >> 16) == TAVRIL_VIDEO_REGISTERS) {
    tavril_write_video_register(a, v);
    return;
  }
  if (region(a) == 0x1) {
    // This rule applies to word writes alone; byte and long writes reach the same RAM without it.
    // With mode flag 1, 0x8002 is stored as 0x0002, and with region code 0 the low byte is
    // cleared. The defaults, mode 0 and region 2, store the value unchanged.
    if ((a & kWorkRamMask & ~1u) == kWorkRamSpecialWord) {
      if ((v >> 8) == 0x80 && tavril_config.modeFlag == 1) v &= 0x7FFF;
      if ((v & 0xFF) != 0 && tavril_config.regionCode == 0) v &= 0xFF00;
    }
    tavril_work_ram[(a & kWorkRamMask) >> 1] = v;
    return;
  }
  writeWordAfterHook(a, v);
}

void tavril_write_long_decoded(uint32_t address, uint32_t value) {
  const uint32_t raw = address & kAddressMask;
  const uint32_t a = raw & ~1u;
  switch (region(a)) {
    case 0x1: {
      const uint32_t o = a & kWorkRamMask;
      // The 68000 stores the high word at the lower address. A long at the last word wraps its
      // second half to the start of work RAM, matching the long read.
      tavril_work_ram[o >> 1] = static_cast<uint16_t>(value >> 16);
      tavril_work_ram[((o + 2) & kWorkRamMask) >> 1] = static_cast<uint16_t>(value);
      return;
    }
    case 0x2:
      writeWordAfterHook(a, value >> 16);
      // Decoding the second half separately sends the one of a long at 0x2FFFFE to 0x300000. Lower
      // in the bank register's range both halves select a bank and the last one holds: 0x00010002
      // ends on megabyte 3.
      writeWordAfterHook(a + 2, value & 0xFFFF);
      return;
    case 0x3:
      switch (subRegion(a)) {
        case 0x8: rtc_write_control(value); return;
        case 0xC:
          tavril_write_video_register(raw, value >> 16);
          tavril_write_video_register(raw + 2, value & 0xFFFF);
          return;
        default: return;  // no long writes to the other ports and latches
      }
    case 0x4:
      if (subRegion(a) == 0) tavril_write_palette_long(a, value);
      return;
    case 0xD:
      if (subRegion(a) == 0) tavril_write_backup_long(a, value);
      return;
    default: return;
  }
}

// The first part of the snapshot's machine section: everything the 68000's
// bus holds (its RAMs, the vector area, the ports, the byte-wide RAM, the
// watchdog, the latches and the bank) and the Z80's bank registers.
void tavril_bus_stream_state(StateStream &s) {
  // Reading and writing share this one list, so the order and width of the fields are the snapshot
  // format; moving one makes older images load wrongly.
  s.bytes(tavril_work_ram, sizeof tavril_work_ram);
  s.bytes(tavril_backup_ram, sizeof tavril_backup_ram);
  s.bytes(tavril_bus.savedCartVectors, sizeof tavril_bus.savedCartVectors);
  s.i32(tavril_bus.vectorSource);
  s.u8(tavril_input_ports.player1Port);
  s.u8(tavril_input_ports.player2Port);
  s.u8(tavril_input_ports.statusA);
  s.u8(tavril_input_ports.statusB);
  s.bytes(tavril_bus.byteRam, sizeof tavril_bus.byteRam);
  s.u32(tavril_machine.watchdogCounter);
  s.u8(tavril_bus.backupLock);
  s.u8(tavril_bus.soundLatch);
  s.u8(tavril_bus.soundPending);
  s.u8(tavril_bus.replyLatch);
  s.mark(StateStream::kBankOffset);
  s.i32(tavril_bus.bankOffset);
  for (uint16_t &reg : z80_bank_regs) s.u16(reg);
  // The game image is not part of this section, so its first bytes may still belong to the source
  // in use before the load. Copying again needs the saved vectors, which were read above.
  if (s.reading()) tavril_apply_vector_source(tavril_bus.vectorSource);
}
