#pragma once

// The board's save state: one byte image of everything needed to continue
// exactly where the board stopped, given the same ROM set. Sections follow one
// another without header or padding, multi-byte fields little-endian:
//
//   machine         297,168   RAMs, ports, latches, banks, VRAM, palettes, video
//   68000               128   registers, status register, pending level
//   Z80               2,120
//   calendar clock       80
//   sound chip        1,096
//   event timers         56
//   title extension      10   only when the title's snapshot hooks are present
//
// A load is outside input (a stage file, or bytes from the other player's
// machine): it checks the length, the compressed stream and every field used
// as an index or offset before it changes anything, and returns false with the
// machine untouched when one is wrong.

#include <cstddef>
#include <cstdint>

constexpr int TAVRIL_MACHINE_SECTION_BYTES = 297168;
constexpr int TAVRIL_CPU_SECTION_BYTES = 128;
constexpr int TAVRIL_TITLE_SECTION_BYTES = 10;
constexpr int TAVRIL_SNAPSHOT_BYTES_WITHOUT_TITLE = 300648;
constexpr int TAVRIL_STATE_BUFFER_BYTES = 310000;  // what a caller allocates for one snapshot

// The image's length for the installed title hooks.
int tavril_snapshot_size();

// Plain: writes the image into buffer (size: capacity in, length out).
// Compressed: writes the image compressed with zlib at level 1.
bool tavril_save_state(uint8_t *buffer, int *size, bool compressed);

// Loads an image of exactly tavril_snapshot_size() bytes (after inflating).
bool tavril_load_state(const uint8_t *buffer, int size, bool compressed);

// Checks a plain image without loading it.
bool tavril_snapshot_valid(const uint8_t *image, int size);

class StateStream;

// The machine section: the bus part, then the video part (each beside its
// state: MemoryMap.cpp, tavril_video.cpp).
void tavril_machine_stream_state(StateStream &s);

// The layout's size without the title section, as the state functions lay it
// out (equal to TAVRIL_SNAPSHOT_BYTES_WITHOUT_TITLE).
size_t tavril_measured_snapshot_bytes();

// Suspend keeps a plain image and frees the ROM set (the set name stays);
// resume reads the set again and restores the image. No frame runs between.
void tavril_suspend();
void tavril_resume();
bool tavril_is_suspended();
