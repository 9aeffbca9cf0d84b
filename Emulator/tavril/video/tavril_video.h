#pragma once

// The video controller: the 68000's door to video RAM, the line counter, the
// raster interrupt timer, auto-animation, and palette RAM with its colours
// converted to RGB565 as they are written.

#include <cstddef>
#include <cstdint>

class StateStream;

constexpr size_t TAVRIL_VRAM_WORDS = 0x10000;
constexpr size_t TAVRIL_PALETTE_COLOURS = 4096;
constexpr uint32_t TAVRIL_PALETTE_BYTES = TAVRIL_PALETTE_COLOURS * 2;  // one bank, as written
constexpr int32_t TAVRIL_NO_DUE_LINE = 1000;
constexpr uint16_t TAVRIL_TRANSPARENT_RGB = 0xF81F;  // converted entry 0 of every palette

// VRAM: 64K words, addressed by word.
extern uint16_t tavril_vram[TAVRIL_VRAM_WORDS];

// Palette RAM: two banks, as written and converted.
extern uint16_t tavril_palette_raw[2][TAVRIL_PALETTE_COLOURS];
extern uint16_t tavril_palette_rgb[2][TAVRIL_PALETTE_COLOURS];
// The bank the 68000 and the renderer see (tavril_video.paletteBank).
extern uint16_t *tavril_current_palette_raw;
extern uint16_t *tavril_current_palette_rgb;

struct VideoState {
  int32_t vramAddress;       // word address of the data register, 0-0xFFFF
  uint16_t vramModulo;       // step after every data write; bit 15 follows bit 14
  uint16_t vramReadLatch;    // VRAM word at vramAddress
  int32_t videoControl;      // 0x10 raster irq, 0x20 reload sets due line, 0x40 due line each frame, 0x80 repeat
  uint32_t timerReload;      // raster timer reload
  int32_t dueLine;           // line of the raster interrupt; TAVRIL_NO_DUE_LINE = never
  int32_t rasterFlag;        // 1 when this line's raster check matched
  int32_t animPeriod;        // auto-animation period in frames
  uint32_t animCounter;      // auto-animation counter (low 3 bits: the step)
  int32_t animFrameCounter;  // frames towards the next step
  uint8_t paletteBank;       // 0 or 1
  int32_t reserved1;         // saved and loaded only
  int32_t reserved2;         // saved and loaded only

  // Render bookkeeping, not saved.
  int32_t nextRenderLine;  // first scan line of this frame not drawn yet
  int32_t lastRasterLine;  // line of this frame's last raster match, 0 when none
};
extern VideoState tavril_video;

// The 68000's program counter, as the odd-address read of VRAM needs it
// (defined by the board: ProgramCounter.cpp).
uint32_t tavril_program_counter();

// The video part of the snapshot's machine section (after the bus part).
void tavril_video_stream_state(StateStream &s);

// Bus side: 0x3C0000-0x3CFFFF.
uint32_t tavril_read_video_byte(uint32_t address);
uint32_t tavril_read_video_word(uint32_t address);
uint32_t tavril_read_video_long(uint32_t address);
void tavril_write_video_register(uint32_t address, uint32_t value);
void tavril_set_timer_reload(uint32_t reload);

// Bus side: palette RAM at 0x400000-0x40FFFF (only offsets below 0x2000 exist).
uint32_t tavril_read_palette_byte(uint32_t address);
uint32_t tavril_read_palette_word(uint32_t address);
uint32_t tavril_read_palette_long(uint32_t address);
void tavril_write_palette_byte(uint32_t address, uint32_t value);
void tavril_write_palette_word(uint32_t address, uint32_t value);
void tavril_write_palette_long(uint32_t address, uint32_t value);

uint16_t tavril_convert_color(uint16_t colour);

// Show palette bank 0 or 1 to the 68000 and the renderer (values other than 1 select 0).
void tavril_select_palette_bank(int bank);

// Frame side.
bool tavril_raster_check();  // after every line's 68000 slice; true = raise level 2
void tavril_end_of_frame();  // after the last line

// Drawn by the sprite renderer: rows from..to of the RenderBuffer (to <= 255),
// with the fix layer on top when withFix is nonzero.
void tavril_render_lines(int from, int to, int withFix);
