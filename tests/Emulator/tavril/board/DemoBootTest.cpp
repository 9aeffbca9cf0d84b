// The demo ROM set, assembled in the build, boots on the 68000 core and the
// memory map: the BIOS hands over to the cartridge, whose code writes VRAM
// and palette RAM through the video ports and then runs its main loop.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "Emulator/tavril/board/Machine.h"
#include "Emulator/tavril/board/MemoryMap.h"
#include "Emulator/tavril/board/RomSet.h"
#include "Emulator/tavril/board/Rtc.h"
#include "Emulator/tavril/m68k/m68k.h"
#include "Emulator/tavril/video/tavril_video.h"
#include "tests/Emulator/tavril/board/BoardTestSupport.h"

namespace {

const std::string kDemoFolder = std::string(TAVRIL_BINARY_DIR) + "/demo";

// Addresses the demo programs use (fixtures/demo/m68k).
constexpr uint32_t kBiosSignature = 0x10FF00;
constexpr uint32_t kFrameCount = 0x100000;
constexpr uint32_t kLoopFrames = 0x100002;
constexpr uint32_t kCartSignature = 0x100004;

class DemoBootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(kDemoFolder + "/resources/game/brkvey_game_m68k"))
        << "the demo ROM set is built with the target demo_romset";
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(kDemoFolder);
    resetBoard();
    startMachine();
  }
  void TearDown() override {
    resetBoard();
    std::filesystem::current_path(previous_);
  }

  // What machine start and set-up do for the units under test.
  static void startMachine() {
    tavril_set_config("brkvey", 44100);
    tavril_load_rom_set();
    tavril_setup_vector_area();
    std::memset(tavril_vram, 0, sizeof(tavril_vram));
    std::memset(tavril_palette_raw, 0, sizeof(tavril_palette_raw));
    std::memset(tavril_palette_rgb, 0, sizeof(tavril_palette_rgb));
    tavril_video.animCounter = 0;
    tavril_video.animPeriod = 8;
    tavril_video.vramModulo = 1;
    rtc_reset();
    tavril_bus_reset();
    m68k_reset();
    tavril_select_palette_bank(0);
    tavril_select_fix_source(tavril_config.modeFlag == 1 ? 1 : 0);
  }

  // One frame of the schedule, without sound.
  static void runFrame() {
    tavril_update_input_ports();
    tavril_machine.scanline = 0;
    int32_t overrun = 0;
    for (int line = 0; line < 264; ++line) {
      const int32_t budget = 768 - overrun;
      overrun = m68k_execute(budget) - budget;
      if (tavril_raster_check()) {
        m68k_state.irq_pending = 0x200;
        if (m68k_state.irq_mask < 0x200) m68k_take_interrupt(2);
      }
    }
    tavril_end_of_frame();
    if (++tavril_machine.watchdogCounter > 7) m68k_reset();
    m68k_state.irq_pending = 0x100;
    if (m68k_state.irq_mask < 0x100) m68k_take_interrupt(1);
  }

  std::filesystem::path previous_;
};

TEST_F(DemoBootTest, LoadsTheTenRegions) {
  EXPECT_EQ(tavril_roms.gameM68k.size, 0x100000);
  EXPECT_EQ(tavril_roms.biosM68k.size, 0x20000);
  EXPECT_EQ(tavril_roms.zoomTable.size, 0x10000);
  EXPECT_EQ(tavril_roms.gameSfix.size, 4096);
  EXPECT_EQ(tavril_roms.gfixUsage.size, 128);
  EXPECT_GE(tavril_roms.gameZ80.size, 0xF800);
  EXPECT_GT(tavril_roms.tileCount, 0u);
  EXPECT_EQ(tavril_roms.sprUsage.size * 8, static_cast<int32_t>(tavril_roms.tileCount) * 2);
  EXPECT_GT(tavril_roms.adpcm.size, 0);
  EXPECT_GT(tavril_roms.biosSfix.size, 0);
  // The 68000 starts in the BIOS, through the BIOS's vectors.
  EXPECT_EQ(tavril_read_long(4) & 0xFF0000, 0xC00000u);
  EXPECT_EQ(m68k_get_register(&m68k_state, M68K_REG_PC), tavril_read_long(4));
}

TEST_F(DemoBootTest, BootsAndRunsTheCartridge) {
  for (int frame = 0; frame < 12; ++frame) runFrame();

  EXPECT_EQ(tavril_read_long(kBiosSignature), 0x42494F53u);  // "BIOS"
  EXPECT_EQ(tavril_read_long(kCartSignature), 0x43415254u);  // "CART"
  EXPECT_EQ(tavril_bus.vectorSource, 1);
  EXPECT_EQ(tavril_fix_selector, 1);
  EXPECT_EQ(tavril_video.paletteBank, 0);
  EXPECT_EQ(tavril_bus.soundLatch, 0x01);
  EXPECT_EQ(tavril_video.animPeriod, 8);
  EXPECT_LE(tavril_machine.watchdogCounter, 1u);

  // The main loop runs once per vertical blank.
  const uint32_t frames = tavril_read_word(kFrameCount);
  const uint32_t handled = tavril_read_word(kLoopFrames);
  EXPECT_GE(frames, 5u);
  EXPECT_GE(handled + 1, frames);
  EXPECT_LE(handled, frames);
  EXPECT_EQ(tavril_vram[0x200], handled);

  for (uint32_t n = 0; n < 16; ++n) EXPECT_EQ(tavril_vram[0x100 + n], 0xA000 + n) << n;
  EXPECT_EQ(tavril_video.vramAddress, 0x201);

  // Palette 1 as the cartridge wrote it, read back through the bus and as
  // the renderer sees it.
  const uint16_t written[16] = {0x1234, 0x7FFF, 0x0F00, 0x00F0, 0x000F, 0x4000, 0x2000, 0x1000,
                                0x8000, 0x0FFF, 0x0888, 0x0444, 0x0F0F, 0x00FF, 0x0FF0, 0x5555};
  const uint16_t rgb565[16] = {0xF81F, 0xFFDF, 0xF000, 0x0780, 0x001E, 0x0800, 0x0040, 0x0001,
                               0x0000, 0xF79E, 0x8410, 0x4208, 0xF01E, 0x079E, 0xF780, 0x5A8B};
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(tavril_read_word(0x400000 + (16 + i) * 2), written[i]) << i;
    EXPECT_EQ(tavril_current_palette_rgb[16 + i], rgb565[i]) << i;
  }
  // At the end of a frame the background is the colour the raster interrupt
  // set for the lower part of the picture; the vertical blank restores 0x0008.
  EXPECT_EQ(tavril_current_palette_rgb[4095], 0x0102);
  EXPECT_EQ(tavril_current_palette_raw[2 * 16 + 1], handled & 0xF);
}

}  // namespace
