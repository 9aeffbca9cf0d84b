/*
 * Writes small region files into a scratch game folder, loads them through the rom set code and
 * checks the buffers, sizes and derived pointers in tavril_roms. Several globals refer into region
 * buffers: the second sample region, the zoom pointer, the fix source and the fake Z80's ROM. Much
 * of the file therefore checks that these follow when a region is loaded again and are cleared
 * when the machine is freed. The remaining tests cover missing, empty and unreadable files and set
 * names that must load nothing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Emulator/tavril/board/Machine.h"
#include "Emulator/tavril/board/RomSet.h"
#include "tests/Emulator/tavril/board/BoardTestSupport.h"

namespace {

// Maps a region name to its slot by position, so the array below must keep the order of
// kRegionNames. An unknown name gives null, which callers do not check; they pass entries of
// kRegionNames.
RomRegion *regionOf(const std::string &name) {
  RomSet &r = tavril_roms;
  // adpcmB is left out because it has no file of its own and shares the buffer of adpcm.
  RomRegion *regions[] = {&r.biosM68k, &r.biosSfix, &r.zoomTable, &r.gameM68k, &r.gameZ80,
                          &r.gameSfix, &r.tiles,    &r.adpcm,     &r.sprUsage, &r.gfixUsage};
  for (int i = 0; i < 10; ++i) {
    if (name == kRegionNames[i]) return regions[i];
  }
  return nullptr;
}

class RomSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetBoard();
    tavril_set_config("brkvey", 44100);
  }
  void TearDown() override { resetBoard(); }
  // Built before SetUp and destroyed after TearDown, so the folder exists for as long as the board
  // may read from it.
  ScratchGameFolder folder;
};

TEST_F(RomSetTest, LoadsEveryRegionWhole) {
  // Sizes and contents both differ by region: number 3 is 103 bytes of value 3. A file loaded into
  // the wrong slot fails on both counts.
  for (int i = 0; i < 10; ++i) folder.write(kRegionNames[i], std::vector<uint8_t>(100 + i, static_cast<uint8_t>(i)));
  tavril_load_rom_set();
  for (int i = 0; i < 10; ++i) {
    const RomRegion *region = regionOf(kRegionNames[i]);
    ASSERT_EQ(region->size, 100 + i) << kRegionNames[i];
    ASSERT_NE(region->data, nullptr);
    EXPECT_EQ(static_cast<void *>(region->words), static_cast<void *>(region->data));
    // Index 99 is the highest that exists in all ten files, the shortest being 100 bytes.
    EXPECT_EQ(region->data[99], i);
  }
  EXPECT_EQ(tavril_roms.adpcmB.data, tavril_roms.adpcm.data);
  EXPECT_EQ(tavril_roms.adpcmB.size, tavril_roms.adpcm.size);
  EXPECT_EQ(tavril_roms.zoom, tavril_roms.zoomTable.data);
  EXPECT_EQ(tavril_roms.cartFixUsage, tavril_roms.gfixUsage.data);
  EXPECT_EQ(tavril_roms.fixBankType, 1);
  EXPECT_EQ(tavril_config.modeFlag, 0);
  EXPECT_EQ(tavril_config.regionCode, 2);
}

TEST_F(RomSetTest, TileCountFromTheTilesSize) {
  const struct {
    size_t bytes;
    uint32_t tiles;
  } cases[] = {{1048576, 8192}, {1000, 7}, {127, 0}, {128, 1}};
  for (const auto &c : cases) {
    folder.write("tiles", std::vector<uint8_t>(c.bytes, 0));
    tavril_load_brkvey();
    EXPECT_EQ(tavril_roms.tileCount, c.tiles) << c.bytes;
  }
}

TEST_F(RomSetTest, MissingZoomTableLeavesTheOthersLoaded) {
  folder.writeSmallSet();
  folder.remove("zoom_table");
  tavril_load_rom_set();
  EXPECT_EQ(tavril_roms.zoom, nullptr);
  EXPECT_EQ(tavril_roms.zoomTable.data, nullptr);
  EXPECT_EQ(tavril_roms.zoomTable.size, 0);
  for (const char *name : kRegionNames) {
    if (std::string(name) == "zoom_table") continue;
    EXPECT_EQ(regionOf(name)->size, 4096) << name;
  }
}

TEST_F(RomSetTest, RereadRegionFreesTheOldBuffer) {
  folder.write("tiles", std::vector<uint8_t>(256, 1));
  tavril_load_rom_region("tiles", tavril_roms.tiles);
  ASSERT_EQ(tavril_roms.tiles.size, 256);
  folder.write("tiles", std::vector<uint8_t>(384, 2));
  tavril_load_rom_region("tiles", tavril_roms.tiles);
  // The new size is 384 bytes, or three tiles of 128. A count left from the first load would still
  // be 2.
  EXPECT_EQ(tavril_roms.tiles.size, 384);
  EXPECT_EQ(tavril_roms.tiles.data[383], 2);
  EXPECT_EQ(tavril_roms.tileCount, 3u);  // follows the region it counts
  folder.remove("tiles");
  tavril_load_rom_region("tiles", tavril_roms.tiles);  // the leak checker sees the old buffers go
  EXPECT_EQ(tavril_roms.tiles.data, nullptr);
  EXPECT_EQ(tavril_roms.tiles.words, nullptr);
  EXPECT_EQ(tavril_roms.tiles.size, 0);
  EXPECT_EQ(tavril_roms.tileCount, 0u);
}

TEST_F(RomSetTest, RereadSamplesKeepTheSecondReferenceValid) {
  folder.writeSmallSet();
  tavril_load_rom_set();
  folder.write("adpcm", std::vector<uint8_t>(512, 9));
  // Loading again replaces the buffer that adpcmB also points to. Without updating both, adpcmB
  // would be left with a freed pointer and the old size.
  tavril_load_rom_region("adpcm", tavril_roms.adpcm);
  EXPECT_EQ(tavril_roms.adpcmB.data, tavril_roms.adpcm.data);
  EXPECT_EQ(tavril_roms.adpcmB.size, 512);
  tavril_free_machine();  // frees the shared buffer once (the leak and double-free checks watch)
  EXPECT_EQ(tavril_roms.adpcmB.data, nullptr);
}

TEST_F(RomSetTest, UnknownSetNameLoadsNothing) {
  folder.writeSmallSet();
  // Files for "other" do exist, so its empty regions come from the name being unknown and not from
  // missing files. The remaining names show that case and length must match exactly.
  for (const char *name : kRegionNames) folder.write(name, std::vector<uint8_t>(64, 0), "other");
  for (const char *set : {"other", "BRKVEY", "brkve", "brkvey2"}) {
    tavril_set_config(set, 44100);
    tavril_load_rom_set();
    for (const char *name : kRegionNames) EXPECT_EQ(regionOf(name)->data, nullptr) << set << " " << name;
  }
}

TEST_F(RomSetTest, SetNameWithSeparatorReadsNoFile) {
  // "brkvey" files exist one folder up of a name that tries to climb there.
  folder.writeSmallSet();
  // Joined to the folder, this name would lead back to the real tiles file, so a null buffer means
  // the name itself was refused.
  tavril_set_config("../game/brkvey", 44100);
  tavril_load_rom_region("tiles", tavril_roms.tiles);
  EXPECT_EQ(tavril_roms.tiles.data, nullptr);
}

TEST_F(RomSetTest, EmptyFileIsAnEmptyRegion) {
  folder.write("game_m68k", {});
  tavril_load_rom_region("game_m68k", tavril_roms.gameM68k);
  EXPECT_EQ(tavril_roms.gameM68k.data, nullptr);
  EXPECT_EQ(tavril_roms.gameM68k.size, 0);
}

TEST_F(RomSetTest, FolderInPlaceOfARegionFileIsAnEmptyRegion) {
  // Some systems let a folder be opened like a file and fail at the read, so a successful open is
  // not enough to accept the region.
  std::filesystem::create_directory("resources/game/brkvey_tiles");
  tavril_load_rom_region("tiles", tavril_roms.tiles);
  EXPECT_EQ(tavril_roms.tiles.data, nullptr);
  EXPECT_EQ(tavril_roms.tiles.size, 0);
}

TEST_F(RomSetTest, FreeMachineEmptiesEverythingAndClearsTheName) {
  folder.writeSmallSet();
  tavril_load_rom_set();
  // Selects the cartridge source so that tavril_fix_source points into region buffers when they
  // are freed; the checks below expect that pointer to be cleared.
  tavril_select_fix_source(1);
  tavril_free_machine();
  for (const char *name : kRegionNames) EXPECT_EQ(regionOf(name)->data, nullptr) << name;
  EXPECT_EQ(tavril_roms.adpcmB.data, nullptr);
  EXPECT_EQ(tavril_roms.zoom, nullptr);
  EXPECT_EQ(tavril_roms.cartFixUsage, nullptr);
  EXPECT_EQ(tavril_fix_source.tiles, nullptr);
  // The sound CPU was given a pointer into the game_z80 buffer, so it has to be detached as well.
  EXPECT_EQ(fake_z80_rom, nullptr);
  EXPECT_EQ(fake_z80_rom_size, 0u);
  EXPECT_STREQ(tavril_config.setName, "");
}

TEST_F(RomSetTest, SoundCpuFollowsItsRegion) {
  folder.writeSmallSet();
  tavril_load_rom_set();
  EXPECT_EQ(fake_z80_rom, tavril_roms.gameZ80.data);
  EXPECT_EQ(fake_z80_rom_size, 4096u);
  // A different size from the 4096 bytes loaded before, so a stale size in the sound CPU would
  // show as well as a stale pointer.
  folder.write("game_z80", std::vector<uint8_t>(0x10000, 0));
  tavril_load_rom_region("game_z80", tavril_roms.gameZ80);
  EXPECT_EQ(fake_z80_rom, tavril_roms.gameZ80.data);
  EXPECT_EQ(fake_z80_rom_size, 0x10000u);
}

TEST_F(RomSetTest, FixSourceSelection) {
  folder.writeSmallSet();
  tavril_load_rom_set();
  tavril_select_fix_source(1);
  EXPECT_EQ(tavril_fix_source.tiles, tavril_roms.gameSfix.data);
  EXPECT_EQ(tavril_fix_source.usage, tavril_roms.gfixUsage.data);
  EXPECT_EQ(tavril_fix_source.usageSize, 4096);
  EXPECT_EQ(tavril_fix_selector, 1);
  tavril_select_fix_source(0);
  EXPECT_EQ(tavril_fix_source.tiles, tavril_roms.biosSfix.data);
  // Source 0 pairs the BIOS tiles with a built-in usage table, while source 1 takes both its tiles
  // and its usage from loaded regions.
  EXPECT_EQ(tavril_fix_source.usage, tavril_bios_fix_usage);
  EXPECT_EQ(tavril_fix_selector, 0);
  tavril_select_fix_source(7);  // unknown selector: unchanged
  EXPECT_EQ(tavril_fix_selector, 0);
  EXPECT_EQ(tavril_fix_source.usage, tavril_bios_fix_usage);
}

}  // namespace
