// Region files that are missing, empty or cut short, of every kind: loading
// the set, setting the machine up and reading every window of the map stay
// inside the buffers (this runs under the address checker).

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Emulator/tavril/board/Machine.h"
#include "Emulator/tavril/board/MemoryMap.h"
#include "Emulator/tavril/board/RomSet.h"
#include "tests/Emulator/tavril/board/BoardTestSupport.h"

namespace {

size_t fullSize(const std::string &region) {
  if (region == "game_m68k") return 0x180000;  // larger than 1 MB: banking is active
  if (region == "bios_m68k") return 0x20000;
  if (region == "zoom_table") return 0x10000;
  return 4096;
}

// Touches the last byte of every region and derived table the board hands
// to its readers, through the sizes it publishes with them.
uint32_t touchRegions() {
  uint32_t sum = 0;
  const RomSet &r = tavril_roms;
  const RomRegion *regions[] = {&r.biosM68k, &r.biosSfix, &r.zoomTable, &r.gameM68k, &r.gameZ80,
                                &r.gameSfix, &r.tiles,    &r.adpcm,     &r.sprUsage, &r.gfixUsage, &r.adpcmB};
  for (const RomRegion *region : regions) {
    EXPECT_EQ(region->data == nullptr, region->size == 0);
    if (region->size > 0) sum += region->data[region->size - 1];
  }
  if (r.tileCount) sum += r.tiles.data[r.tileCount * 128 - 1];
  for (int selector : {0, 1}) {
    tavril_select_fix_source(selector);
    const FixSource &f = tavril_fix_source;
    if (f.tilesSize > 0) sum += f.tiles[f.tilesSize - 1];
    if (f.usageSize > 0) sum += f.usage[f.usageSize - 1];
    EXPECT_EQ(f.usage == nullptr, f.usageSize == 0);
  }
  return sum;
}

uint32_t walkTheMap() {
  uint32_t sum = 0;
  const uint32_t edges[] = {0x000000, 0x00007C, 0x00007E, 0x000080, 0x0FFFFC, 0x0FFFFD, 0x0FFFFE, 0x0FFFFF,
                            0x100000, 0x10FFFE, 0x10FFFF, 0x200000, 0x27FFFE, 0x280000, 0x2FFFFC, 0x2FFFFE,
                            0x2FFFFF, 0x401FFE, 0x401FFF, 0x800FFE, 0x80FFFF, 0xC00000, 0xC1FFFC, 0xC1FFFE,
                            0xC1FFFF, 0xD0FFFE, 0xD0FFFF};
  for (uint32_t bank = 0; bank < 4; ++bank) {
    tavril_write_byte(0x2FFFF0, bank);
    for (uint32_t a : edges) sum += tavril_read_byte(a) + tavril_read_word(a) + tavril_read_long(a);
  }
  for (uint32_t a : {0x10FFFEu, 0xD0FFFEu, 0x401FFEu, 0x80FFFEu}) {
    tavril_write_long(a, 0x01020304);
    tavril_write_word(a + 1, 0x0506);
    tavril_write_byte(a + 1, 0x07);
  }
  return sum;
}

class RegionSafetyTest : public ::testing::Test {
 protected:
  void SetUp() override { resetBoard(); }
  void TearDown() override { resetBoard(); }
  ScratchGameFolder folder;
};

TEST_F(RegionSafetyTest, MissingEmptyAndShortRegionsOfEveryKind) {
  const long kMissing = -1;
  const long lengths[] = {kMissing, 0, 1, 3, 127, 129, 1001, 4095};
  for (const char *cut : kRegionNames) {
    for (long length : lengths) {
      SCOPED_TRACE(std::string(cut) + " of " + std::to_string(length) + " bytes");
      for (const char *name : kRegionNames) folder.write(name, patternImage(fullSize(name), 0x3000));
      if (length == kMissing) {
        folder.remove(cut);
      } else {
        folder.write(cut, patternImage(static_cast<size_t>(length), 0x3000));
      }
      tavril_set_config("brkvey", 44100);
      tavril_load_rom_set();
      tavril_setup_vector_area();
      tavril_bus_reset();
      tavril_select_fix_source(0);
      uint32_t sum = touchRegions() + walkTheMap();
      tavril_write_byte(0x3A0013, 0);  // cartridge vectors
      sum += walkTheMap();
      tavril_write_byte(0x3A0003, 0);  // BIOS vectors
      sum += walkTheMap();
      // Read the two sample regions and tiles again, as the runtime does.
      tavril_load_rom_region("adpcm", tavril_roms.adpcm);
      tavril_roms.adpcmB = tavril_roms.adpcm;
      tavril_load_rom_region("tiles", tavril_roms.tiles);
      sum += touchRegions();
      EXPECT_NE(sum, 0u);
      tavril_free_machine();
    }
  }
}

}  // namespace
