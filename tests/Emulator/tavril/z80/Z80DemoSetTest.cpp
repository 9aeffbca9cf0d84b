// The demo set's sound program on the whole board: the 68000's sound
// commands reach it through the NMI and its replies come back to the 68000
// within the same write, so within the same frame.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Emulator/tavril/board/TitleHooks.h"
#include "Emulator/tavril/board/Machine.h"
#include "Emulator/tavril/board/MemoryMap.h"
#include "Emulator/tavril/board/FrameDriver.h"
#include "Emulator/tavril/z80/z80.h"
#include "tests/Emulator/tavril/board/driver/TestRomSet.h"

namespace {

const std::string kDemoGame = std::string(TAVRIL_BINARY_DIR) + "/demo/resources/game/";

// The sound program's variables (fixtures/demo/z80/sound.asm).
constexpr uint16_t kLastCommand = 0xF800, kCommandCount = 0xF801, kPlaying = 0xF802;

TestRomSet::Bytes read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return TestRomSet::Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class Z80DemoSet : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(kDemoGame + "brkvey_game_z80")) << "the demo ROM set is built with the tests";
    ASSERT_TRUE(roms_.ok());
    for (const char *region : {"bios_m68k", "bios_sfix", "zoom_table", "game_m68k", "game_z80", "game_sfix", "tiles",
                               "adpcm", "spr_usage", "gfix_usage"})
      ASSERT_TRUE(roms_.write(region, read_file(kDemoGame + "brkvey_" + region))) << region;
  }
  void boot() {
    roms_.enter();
    tavril_title_hooks = nullptr;
    tavril_machine_init("brkvey", 44100);
    ASSERT_EQ(tavril_config.soundEnabled, 1);
    if (!tavril_machine.audioStarted) tavril_run_frame(false, false);  // only starts the audio
  }
  void TearDown() override { roms_.leave(); }
  TestRomSet roms_;
};

TEST_F(Z80DemoSet, TheCartridgesHelloIsAnsweredInTheFrameItIsSent) {
  boot();
  // The demo cartridge sends 0x01 once, after the BIOS has handed over; at the
  // end of the frame in which the command appears, the answer is there too.
  int frame = 0;
  while (tavril_bus.soundLatch != 0x01 && frame < 10) {
    EXPECT_EQ(tavril_bus.replyLatch, 0);
    tavril_run_frame(false, false);
    ++frame;
  }
  ASSERT_EQ(tavril_bus.soundLatch, 0x01) << "the cartridge sent its command";
  EXPECT_EQ(z80_image[kLastCommand], 0x01);
  EXPECT_EQ(z80_image[kCommandCount], 1);
  EXPECT_EQ(z80_image[kPlaying], 1);  // 0x01 starts the tune
  EXPECT_EQ(tavril_bus.soundPending, 0);
  EXPECT_EQ(tavril_bus.replyLatch, 0xFE);
  EXPECT_EQ(tavril_read_byte(0x320000), 0xFEu);  // what the 68000 reads
}

TEST_F(Z80DemoSet, EachCommandOfThe68000IsAnsweredBeforeItsNextInstruction) {
  ASSERT_TRUE(roms_.write("bios_m68k", TestRomSet::programImage(SOUND_PING_BIN, 0x20000)));
  boot();
  for (int frame = 0; frame < 20; ++frame) tavril_run_frame(false, false);
  ASSERT_EQ(tavril_work_ram[0], 16) << "the 68000 program sent its 16 commands";
  for (int k = 0; k < 16; ++k) {
    const uint16_t entry = tavril_work_ram[8 + k];
    const uint8_t command = entry >> 8, reply = entry & 0xFF;
    EXPECT_EQ(command, 0x40 + k);
    // Bit 7 set: the Z80 had read the command (a pending command hides it).
    EXPECT_EQ(reply, static_cast<uint8_t>(~command)) << "command " << int(command);
  }
  EXPECT_EQ(z80_image[kCommandCount], 16);
  EXPECT_EQ(z80_image[kLastCommand], 0x4F);
  EXPECT_EQ(z80_image[kPlaying], 0);
}

}  // namespace
