#include "Emulator/tavril/board/RomSet.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Emulator/tavril/board/Machine.h"
#include "Emulator/tavril/z80/z80.h"

RomSet tavril_roms;
FixSource tavril_fix_source;
uint8_t tavril_fix_selector;
const uint8_t tavril_bios_fix_usage[TAVRIL_BIOS_FIX_USAGE_BYTES] = {};

const TitleTableRow tavril_title_table[] = {
    {"brkvey", tavril_load_brkvey, 0},
};
const size_t tavril_title_table_size = sizeof(tavril_title_table) / sizeof(tavril_title_table[0]);

namespace {

std::string boardGameFilePath(const char *fileName) { return std::string("resources/game/") + fileName; }

std::atomic<TavrilGameFilePath> g_gameFilePath{boardGameFilePath};

}  // namespace

void tavril_set_game_file_path(TavrilGameFilePath resolve) {
  g_gameFilePath.store(resolve ? resolve : boardGameFilePath);
}

std::string tavril_game_file_path(const char *fileName) { return g_gameFilePath.load()(fileName ? fileName : ""); }

void tavril_free_rom_region(RomRegion &region) {
  std::free(region.data);
  region.data = nullptr;
  region.words = nullptr;
  region.size = 0;
}

namespace {

constexpr size_t kTileBytes = 128;

// Reads the whole of an open file into a new buffer. Returns the number of
// bytes delivered (which may be fewer than measured), 0 on any failure.
int32_t readWhole(FILE *file, uint8_t *&buffer) {
  buffer = nullptr;
  if (std::fseek(file, 0, SEEK_END) != 0) return 0;
  const long measured = std::ftell(file);
  // Regions are indexed with 32-bit sizes; anything larger is not a region.
  if (measured <= 0 || measured > 0x7FFFFFFF) return 0;
  if (std::fseek(file, 0, SEEK_SET) != 0) return 0;
  auto *data = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(measured)));
  if (!data) return 0;
  const size_t got = std::fread(data, 1, static_cast<size_t>(measured), file);
  if (got == 0) {
    std::free(data);
    return 0;
  }
  buffer = data;
  return static_cast<int32_t>(got);
}

// Values derived from a region follow it when it is read again, so that no
// reader is left with a count or a pointer of the buffer just freed.
void refreshDerived(const RomRegion &region) {
  RomSet &r = tavril_roms;
  if (&region == &r.tiles) r.tileCount = static_cast<uint32_t>(r.tiles.size) / kTileBytes;
  if (&region == &r.zoomTable) r.zoom = r.zoomTable.data;
  if (&region == &r.gfixUsage) r.cartFixUsage = r.gfixUsage.data;
  if (&region == &r.gameZ80) z80_set_rom(r.gameZ80.data, static_cast<size_t>(r.gameZ80.size));
  if ((&region == &r.biosSfix && tavril_fix_selector == 0) ||
      ((&region == &r.gameSfix || &region == &r.gfixUsage) && tavril_fix_selector == 1)) {
    if (tavril_fix_source.tiles || tavril_fix_source.usage) tavril_select_fix_source(tavril_fix_selector);
  }
}

void loadRegion(const char *regionName, RomRegion &region) {
  tavril_free_rom_region(region);
  if (!regionName || tavril_config.setName[0] == '\0') return;

  char fileName[TAVRIL_SET_NAME_MAX + 64];
  const int n = std::snprintf(fileName, sizeof(fileName), "%s_%s", tavril_config.setName, regionName);
  if (n < 0 || static_cast<size_t>(n) >= sizeof(fileName)) return;

  FILE *file = std::fopen(tavril_game_file_path(fileName).c_str(), "rb");
  if (!file) return;

  uint8_t *data = nullptr;
  const int32_t size = readWhole(file, data);
  std::fclose(file);
  if (size <= 0) return;
  region.data = data;
  region.words = reinterpret_cast<uint16_t *>(data);
  region.size = size;
}

}  // namespace

void tavril_load_rom_region(const char *regionName, RomRegion &region) {
  // The second sample reference shares the sample region's buffer; it must
  // not be left pointing at the buffer freed here.
  RomSet &r = tavril_roms;
  const bool sharedSamples = &region == &r.adpcm && r.adpcmB.data == r.adpcm.data;
  loadRegion(regionName, region);
  if (sharedSamples) r.adpcmB = r.adpcm;
  refreshDerived(region);
}

void tavril_load_brkvey(int /*variant*/) {
  RomSet &r = tavril_roms;
  tavril_load_rom_region("bios_m68k", r.biosM68k);
  tavril_load_rom_region("bios_sfix", r.biosSfix);
  tavril_load_rom_region("zoom_table", r.zoomTable);
  tavril_load_rom_region("game_m68k", r.gameM68k);
  tavril_load_rom_region("game_z80", r.gameZ80);
  tavril_load_rom_region("game_sfix", r.gameSfix);
  tavril_load_rom_region("tiles", r.tiles);
  tavril_load_rom_region("adpcm", r.adpcm);
  r.adpcmB = r.adpcm;
  tavril_load_rom_region("spr_usage", r.sprUsage);
  tavril_load_rom_region("gfix_usage", r.gfixUsage);
  r.fixBankType = 1;  // the other derived values followed their regions
}

void tavril_load_rom_set() {
  for (size_t i = 0; i < tavril_title_table_size; ++i) {
    const TitleTableRow &row = tavril_title_table[i];
    if (std::strcmp(tavril_config.setName, row.setName) == 0) row.loader(row.variant);
  }
}

void tavril_free_machine() {
  RomSet &r = tavril_roms;
  // The second sample reference is freed only when it owns its own buffer.
  if (r.adpcmB.data && r.adpcmB.data != r.adpcm.data) std::free(r.adpcmB.data);
  r.adpcmB = RomRegion{};
  RomRegion *regions[] = {&r.biosM68k, &r.biosSfix, &r.zoomTable, &r.gameM68k, &r.gameZ80,
                          &r.gameSfix, &r.tiles,    &r.adpcm,     &r.sprUsage, &r.gfixUsage};
  for (RomRegion *region : regions) tavril_free_rom_region(*region);
  r.zoom = nullptr;
  r.cartFixUsage = nullptr;
  r.tileCount = 0;
  z80_set_rom(nullptr, 0);
  // The fix source points into the freed regions.
  tavril_fix_source = FixSource{};
  std::memset(tavril_config.setName, 0, sizeof(tavril_config.setName));
}

void tavril_select_fix_source(int selector) {
  const RomSet &r = tavril_roms;
  if (selector == 0) {
    tavril_fix_source = {r.biosSfix.data, r.biosSfix.size, tavril_bios_fix_usage,
                         static_cast<int32_t>(TAVRIL_BIOS_FIX_USAGE_BYTES)};
  } else if (selector == 1) {
    tavril_fix_source = {r.gameSfix.data, r.gameSfix.size, r.gfixUsage.data, r.gfixUsage.size};
  } else {
    return;
  }
  tavril_fix_selector = static_cast<uint8_t>(selector);
}
