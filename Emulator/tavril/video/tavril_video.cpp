/*
 * Serves the 68000's accesses to the video controller and palette RAM, and drives rendering from
 * the line counter. Address, step and data writes walk through VRAM, while control and reload
 * writes decide dueLine. tavril_raster_check compares dueLine with the board's scanline once per
 * line and, on a match, has the rows up to that line drawn before it reports the interrupt;
 * tavril_end_of_frame draws the rest and prepares the next frame. Palette writes update the raw
 * and converted copies together, and the two bank pointers choose which pair is seen.
 */
#include "Emulator/tavril/video/tavril_video.h"

#include "Emulator/tavril/board/Machine.h"
#include "Emulator/tavril/board/MemoryMap.h"
#include "Emulator/tavril/board/RomSet.h"
#include "Emulator/tavril/board/Rtc.h"
#include "Emulator/tavril/board/StateStream.h"

// 16, not less: compilers assume it of an extern array of 16 bytes or more
// and may move one with aligned vector stores.
alignas(16) uint16_t tavril_vram[TAVRIL_VRAM_WORDS];
alignas(16) uint16_t tavril_palette_raw[2][TAVRIL_PALETTE_COLOURS];
alignas(16) uint16_t tavril_palette_rgb[2][TAVRIL_PALETTE_COLOURS];
uint16_t *tavril_current_palette_raw = tavril_palette_raw[0];
uint16_t *tavril_current_palette_rgb = tavril_palette_rgb[0];

// The initialisers go by position, so they must follow the member order of VideoState.
// nextRenderLine starts at kFirstDrawnLine, as it does after each tavril_end_of_frame.
VideoState tavril_video = {
    0,                   // vramAddress
    0,                   // vramModulo
    0,                   // vramReadLatch
    0,                   // videoControl
    0,                   // timerReload
    0,                   // dueLine
    0,                   // rasterFlag
    0,                   // animPeriod
    0,                   // animCounter
    0,                   // animFrameCounter
    0,                   // paletteBank
    0,                   // reserved1
    0,                   // reserved2
    20,                  // nextRenderLine
    0,                   // lastRasterLine
};

namespace {

constexpr uint32_t kVramIndexMask = 0xFFFF;
constexpr uint32_t kPixelClocksPerLine = 384;
constexpr int32_t kFirstDrawnLine = 20;
constexpr int32_t kLastRasterDrawnLine = 243;
constexpr int32_t kLastBufferRow = TAVRIL_RENDER_HEIGHT - 1;
constexpr uint32_t kLineCounterBase = 248;

constexpr int32_t kControlRasterIrq = 0x10;
constexpr int32_t kControlReloadSetsLine = 0x20;
constexpr int32_t kControlLineEachFrame = 0x40;
constexpr int32_t kControlRepeat = 0x80;

inline uint16_t vramAt(uint32_t index) { return tavril_vram[index & kVramIndexMask]; }

// The register word at an address of the controller.
uint32_t registerWord(uint32_t address) {
  // Three address bits are decoded, so the registers repeat every 8 bytes; odd addresses fall to
  // the default and give 0.
  switch (address & 7) {
    case 0:
    case 2: return tavril_video.vramReadLatch;
    case 4: return tavril_video.vramModulo;
    case 6:
      return (((static_cast<uint32_t>(tavril_machine.scanline) + kLineCounterBase) << 7) |
              (tavril_video.animCounter & 7)) &
             0xFFFF;
    default: return 0;
  }
}

// The byte an odd controller address reads: the low byte of the instruction
// word that follows the one being executed, fetched as the bus would.
uint32_t instructionStreamByte() {
  const uint32_t a = (tavril_program_counter() + 2) & 0xFFFFFF;
  // The controller's own range is not among these three, so the fetch does not lead back to this
  // function.
  const bool program = a < 0x100000 || (a >= 0x200000 && a < 0x300000) || (a >= 0xC00000 && a < 0xC20000);
  if (!program) return 0xFF;
  return tavril_read_word(a & ~1u) & 0xFF;
}

// Palette access at bus address a: offset inside palette RAM, or none.
inline bool paletteOffset(uint32_t address, uint32_t &o) {
  o = address & 0xFFFF;
  return o < TAVRIL_PALETTE_BYTES;
}

// Both copies change together. The raw one keeps the written value for reading back, while entries
// 0, 16, 32 and so on get the transparent marker in the converted one, whatever their colour.
void storeColour(uint32_t index, uint16_t colour) {
  tavril_current_palette_raw[index] = colour;
  tavril_current_palette_rgb[index] = (index & 0xF) == 0 ? TAVRIL_TRANSPARENT_RGB : tavril_convert_color(colour);
}

}  // namespace

// ---------------------------------------------------------------------------
// Registers.

uint32_t tavril_read_video_word(uint32_t address) { return registerWord(address); }

uint32_t tavril_read_video_byte(uint32_t address) {
  if (address & 1) return instructionStreamByte();
  return registerWord(address) >> 8;
}

// At offset 6 the second word comes from offset 8, which decodes as 0 and gives the read latch.
uint32_t tavril_read_video_long(uint32_t address) {
  return registerWord(address) << 16 | registerWord(address + 2);
}

void tavril_set_timer_reload(uint32_t reload) {
  VideoState &v = tavril_video;
  v.timerReload = reload;
  // The due line counts from the current line: a reload of 324 adds 0 lines, 325 adds 1. Each half
  // of the reload written on its own comes through here too, so the later write settles the line.
  if (v.videoControl & kControlReloadSetsLine) {
    const uint32_t lines = (reload + 59) / kPixelClocksPerLine;
    v.dueLine = static_cast<int32_t>(static_cast<uint32_t>(tavril_machine.scanline) + lines);
  }
}

void tavril_write_video_register(uint32_t address, uint32_t value) {
  VideoState &v = tavril_video;
  const uint16_t w = static_cast<uint16_t>(value);
  switch (address & 0xF) {
    case 0x0:
      v.vramAddress = w;
      // Data reads return this latch and not VRAM itself, so each change of the address has to
      // refill it.
      v.vramReadLatch = vramAt(w);
      break;
    case 0x2: {
      const uint32_t at = static_cast<uint32_t>(v.vramAddress) & kVramIndexMask;
      tavril_vram[at] = w;
      // The step stays inside the half of VRAM that bit 15 selects.
      const uint32_t next = (at & 0x8000) | ((at + v.vramModulo) & 0x7FFF);
      // With a step of 1, 0x7FFF goes on to 0x0000; with a step of 0xFFFF, 0x8000 goes to 0xFFFF.
      v.vramAddress = static_cast<int32_t>(next);
      v.vramReadLatch = vramAt(next);
      break;
    }
    case 0x4:
      // Bit 14 is copied to bit 15, so 0x7FFF is stored as 0xFFFF. The step itself uses 15 bits,
      // so the copy shows only when the register is read back.
      v.vramModulo = (w & 0x4000) ? (w | 0x8000) : (w & 0x7FFF);
      break;
    case 0x6:
      // The high byte holds the period less one, which gives 1 to 256 frames.
      v.animPeriod = (w >> 8) + 1;
      v.videoControl = w & 0xFF;
      break;
    case 0x8: tavril_set_timer_reload(static_cast<uint32_t>(w) << 16 | (v.timerReload & 0xFFFF)); break;
    case 0xA: tavril_set_timer_reload((v.timerReload & 0xFFFF0000u) | w); break;
    default: break;
  }
}

// ---------------------------------------------------------------------------
// Raster timer and end of frame.

bool tavril_raster_check() {
  VideoState &v = tavril_video;
  MachineState &m = tavril_machine;
  v.rasterFlag = 0;
  // The line counter moves on in both outcomes, so this has to run exactly once per line.
  if (!(v.videoControl & kControlRasterIrq) || m.scanline != v.dueLine) {
    m.scanline = static_cast<int32_t>(static_cast<uint32_t>(m.scanline) + 1);
    return false;
  }
  if (v.videoControl & kControlRepeat) {
    // The next match is counted from the matched line: a reload of 381 moves it one line on, while
    // 380 gives 0 and leaves dueLine where it is.
    v.dueLine = static_cast<int32_t>(static_cast<uint32_t>(v.dueLine) + (v.timerReload + 3) / kPixelClocksPerLine);
  }
  v.rasterFlag = 1;
  const int32_t last = m.scanline < kLastRasterDrawnLine ? m.scanline : kLastRasterDrawnLine;
  if (last >= v.nextRenderLine) {
    tavril_render_lines(v.nextRenderLine - kFirstDrawnLine, last - kFirstDrawnLine, 0);
    v.nextRenderLine = last + 1;
  }
  v.lastRasterLine = m.scanline;
  m.scanline = static_cast<int32_t>(static_cast<uint32_t>(m.scanline) + 1);
  return true;
}

void tavril_end_of_frame() {
  VideoState &v = tavril_video;
  // Without the each-frame bit the timer stays idle until a reload write sets a line again.
  v.dueLine = (v.videoControl & kControlLineEachFrame)
                  ? static_cast<int32_t>((v.timerReload + 3) / kPixelClocksPerLine)
                  : TAVRIL_NO_DUE_LINE;
  int32_t from = v.lastRasterLine > kFirstDrawnLine ? v.lastRasterLine : kFirstDrawnLine;
  // A raster match below line 243 draws only up to 243: start at the first line
  // not drawn yet so that every visible row is drawn in every frame.
  if (from > v.nextRenderLine) from = v.nextRenderLine;
  // A raster match below the picture leaves nothing more to draw but the fix layer.
  if (from - kFirstDrawnLine > kLastBufferRow) from = kLastBufferRow + kFirstDrawnLine;
  tavril_render_lines(from - kFirstDrawnLine, kLastBufferRow, 1);
  v.lastRasterLine = 0;
  v.nextRenderLine = kFirstDrawnLine;
  rtc_tick();
  // The test comes before the increment, so with a period of 4 the first step falls on the fifth
  // call and later ones every fourth.
  if (v.animFrameCounter >= v.animPeriod) {
    v.animFrameCounter = 0;
    v.animCounter += 1;
  }
  v.animFrameCounter = static_cast<int32_t>(static_cast<uint32_t>(v.animFrameCounter) + 1);
}

// ---------------------------------------------------------------------------
// Palette RAM.

uint16_t tavril_convert_color(uint16_t c) {
  // Each channel is four bits plus a separate lowest bit, so 0x4F00 gives red 31 and converts to
  // 0xF800. Green has five bits too and is shifted by 6, which leaves bit 5 clear; bit 15 is
  // ignored.
  const uint32_t r = ((c >> 8) & 0xF) * 2 + ((c >> 14) & 1);
  const uint32_t g = ((c >> 4) & 0xF) * 2 + ((c >> 13) & 1);
  const uint32_t b = (c & 0xF) * 2 + ((c >> 12) & 1);
  return static_cast<uint16_t>(r << 11 | g << 6 | b);
}

void tavril_select_palette_bank(int bank) {
  const int b = bank == 1 ? 1 : 0;
  tavril_video.paletteBank = static_cast<uint8_t>(b);
  // Both banks keep their converted colours, so switching moves two pointers and converts nothing.
  tavril_current_palette_raw = tavril_palette_raw[b];
  tavril_current_palette_rgb = tavril_palette_rgb[b];
}

uint32_t tavril_read_palette_byte(uint32_t address) {
  uint32_t o;
  if (!paletteOffset(address, o)) return 0;
  const uint16_t colour = tavril_current_palette_raw[o >> 1];
  return (o & 1) ? (colour & 0xFF) : (colour >> 8);
}

uint32_t tavril_read_palette_word(uint32_t address) {
  uint32_t o;
  if (!paletteOffset(address, o)) return 0;
  return tavril_current_palette_raw[o >> 1];
}

uint32_t tavril_read_palette_long(uint32_t address) {
  // An odd address is rounded down, and the second word wraps within the 64K range: at offset
  // 0xFFFE the first word reads 0 and the second is colour 0.
  const uint32_t o = address & 0xFFFF & ~1u;
  const uint32_t base = address & 0xFF0000;
  return tavril_read_palette_word(base | o) << 16 | tavril_read_palette_word(base | ((o + 2) & 0xFFFF));
}

void tavril_write_palette_word(uint32_t address, uint32_t value) {
  uint32_t o;
  if (!paletteOffset(address, o)) return;
  storeColour(o >> 1, static_cast<uint16_t>(value));
}

void tavril_write_palette_byte(uint32_t address, uint32_t value) {
  uint32_t o;
  if (!paletteOffset(address, o)) return;
  const uint32_t index = o >> 1;
  const uint16_t old = tavril_current_palette_raw[index];
  const uint16_t b = static_cast<uint8_t>(value);
  // The other half is kept and the whole colour converted again: over 0x1234, writing 0x56 gives
  // 0x5634 at an even address and 0x1256 at an odd one.
  storeColour(index, (o & 1) ? static_cast<uint16_t>((old & 0xFF00) | b) : static_cast<uint16_t>((old & 0x00FF) | b << 8));
}

void tavril_write_palette_long(uint32_t address, uint32_t value) {
  const uint32_t o = address & 0xFFFF & ~1u;
  const uint32_t base = address & 0xFF0000;
  tavril_write_palette_word(base | o, value >> 16);
  tavril_write_palette_word(base | ((o + 2) & 0xFFFF), value & 0xFFFF);
}

// The second part of the snapshot's machine section: the line counter,
// auto-animation, VRAM, both palette banks and the controller's registers.
void tavril_video_stream_state(StateStream &s) {
  // The same calls serve saving and loading, so their order and widths are the snapshot's layout.
  VideoState &v = tavril_video;
  s.mark(StateStream::kScanline);
  s.i32(tavril_machine.scanline);
  s.u32(v.animCounter);
  s.i32(v.animPeriod);
  s.bytes(tavril_vram, sizeof tavril_vram);
  s.bytes(tavril_palette_raw, sizeof tavril_palette_raw);
  s.bytes(tavril_palette_rgb, sizeof tavril_palette_rgb);
  s.mark(StateStream::kPaletteBank);
  s.u8(v.paletteBank);
  uint8_t fixSelector = tavril_fix_selector;
  s.u8(fixSelector);
  s.u16(v.vramReadLatch);
  s.i32(v.animFrameCounter);
  s.i32(v.reserved1);
  s.mark(StateStream::kVramAddress);
  s.i32(v.vramAddress);
  s.i32(v.reserved2);
  s.i32(v.videoControl);
  s.i32(v.rasterFlag);
  s.i32(v.dueLine);
  s.u32(v.timerReload);
  s.u16(v.vramModulo);
  s.reserved(2);
  if (!s.reading()) return;

  // Derived: the palette bank both sides see and the fix layer's source.
  tavril_select_palette_bank(v.paletteBank);
  // The loaded selector waits in a local, so a value above 1 leaves the current fix source in
  // place.
  if (fixSelector <= 1) {
    tavril_fix_selector = fixSelector;
    tavril_select_fix_source(fixSelector);
  }
}
