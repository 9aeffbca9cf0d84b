#pragma once

// ROM set loading: one file per region under the game resource folder, read
// whole into memory.

#include <cstddef>
#include <cstdint>
#include <string>

// One region file's bytes. data and words are the same buffer (null when empty).
struct RomRegion {
  uint8_t *data;
  uint16_t *words;
  int32_t size;  // bytes; 0 when empty
};

struct RomSet {
  RomRegion biosM68k;   // "bios_m68k": BIOS program, host-order words, at 0xC00000
  RomRegion biosSfix;   // "bios_sfix": BIOS fix tiles
  RomRegion zoomTable;  // "zoom_table"
  RomRegion gameM68k;   // "game_m68k": program ROM, host-order words
  RomRegion gameZ80;    // "game_z80": sound program
  RomRegion gameSfix;   // "game_sfix": cartridge fix tiles
  RomRegion tiles;      // "tiles": sprite tiles, 128 bytes each
  RomRegion adpcm;      // "adpcm": sample ROM
  RomRegion sprUsage;   // "spr_usage": sprite tile blend classes
  RomRegion gfixUsage;  // "gfix_usage": cartridge fix tile usage

  // Derived values.
  RomRegion adpcmB;            // second reference to the sample ROM; shares adpcm's data
  const uint8_t *zoom;         // zoomTable.data
  const uint8_t *cartFixUsage; // gfixUsage.data
  uint32_t tileCount;          // tiles.size / 128
  int32_t fixBankType;         // 0 none, 1 this title's fix banking
};
extern RomSet tavril_roms;

// A row of the table of supported sets.
struct TitleTableRow {
  const char *setName;
  void (*loader)(int variant);
  int variant;
};
extern const TitleTableRow tavril_title_table[];
extern const size_t tavril_title_table_size;

// Run the loader of the configured set; nothing is loaded for an unknown name.
void tavril_load_rom_set();

// This title's loader.
void tavril_load_brkvey(int variant = 0);

// Free every region of the set and clear the set name.
void tavril_free_machine();

// Where the region files are: a resolver turns a file name into a path. The
// board's own answers "resources/game/" + name; the runtime installs its
// resource folder's (null restores the board's).
using TavrilGameFilePath = std::string (*)(const char *fileName);
void tavril_set_game_file_path(TavrilGameFilePath resolve);
std::string tavril_game_file_path(const char *fileName);

// Read one region file ("<set>_<region>") into region, freeing what it held.
// A file that is missing, empty or cannot be measured leaves the region empty.
void tavril_load_rom_region(const char *regionName, RomRegion &region);

// Free one region and set it empty.
void tavril_free_rom_region(RomRegion &region);

// Fix-layer tile source chosen by the system latches and by machine set-up:
// the cartridge's tiles with their usage table, or the BIOS's tiles with an
// all-zero usage table (nothing of the BIOS fix is drawn).
struct FixSource {
  const uint8_t *tiles;
  int32_t tilesSize;     // bytes
  const uint8_t *usage;  // one byte per tile, 0 = never drawn
  int32_t usageSize;     // bytes of usage; tiles at or beyond it are not drawn
};
extern FixSource tavril_fix_source;
extern uint8_t tavril_fix_selector;  // 0 BIOS, 1 cartridge

constexpr size_t TAVRIL_BIOS_FIX_USAGE_BYTES = 4096;
extern const uint8_t tavril_bios_fix_usage[TAVRIL_BIOS_FIX_USAGE_BYTES];

// Select the fix source: 0 BIOS, 1 cartridge; any other value changes nothing.
void tavril_select_fix_source(int selector);
