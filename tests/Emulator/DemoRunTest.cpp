// With the real board: the emulator thread boots the demo ROM set with the
// blocking boot command and runs it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Emulator/AudioSystem.h"
#include "Emulator/EmuEvent.h"
#include "Emulator/EmulatorCommands.h"
#include "Emulator/FrameBuffer.h"
#include "Emulator/GameManager.h"
#include "Emulator/TavrilEmulator.h"
#include "Emulator/tavril/board/TitleHooks.h"
#include "Emulator/tavril/board/Machine.h"
#include "Emulator/tavril/board/RomSet.h"
#include "support/TestCommands.h"

namespace {

const std::string kDemoFolder = std::string(TAVRIL_BINARY_DIR) + "/demo";

// Stands in for the sound device: drains the ring at the output rate.
class DeviceDrain {
 public:
  DeviceDrain() {
    thread_ = std::thread([this] {
      std::vector<short> buffer(2 * 735);
      while (!stop_) {
        if (audioSystem().streamOpen) audioSystem().pullSamples(buffer.data(), static_cast<int>(buffer.size()));
        std::this_thread::sleep_for(std::chrono::microseconds(16667));
      }
    });
  }
  ~DeviceDrain() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

uint16_t workRamWord(uint32_t address) { return tavril_work_ram[(address & 0xFFFF) / 2]; }

TEST(DemoRun, BootsTheDemoSetWithTheBlockingBootCommandAndRunsIt) {
  if (!std::filesystem::exists(kDemoFolder + "/resources/game/brkvey_game_m68k"))
    GTEST_SKIP() << "the demo ROM set is built with the target demo_romset";
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(kDemoFolder);

  GameManager &gm = GameManager::getInstance();
  EmulatorBootCmd::post(new TavrilEmulator(nullptr));  // the demo runs without this title's hooks
  // The blocking post returned after the set was loaded and its first frame call ran.
  EXPECT_TRUE(gm.booted.load());
  EXPECT_STREQ(tavril_config.setName, "brkvey");
  EXPECT_TRUE(audioSystem().streamOpen.load());
  // The boot's one frame call was the process's first: it started the audio
  // stream and ran no emulated line.
  EXPECT_EQ(workRamWord(0x100000), 0);

  // The ROM extras are read again between frames; the second sample
  // reference follows the new data.
  const int32_t adpcmSize = tavril_roms.adpcm.size;
  const int32_t tilesSize = tavril_roms.tiles.size;
  runOnEmulatorThread([&] { gm.emulator->reloadRomExtras(); });
  EXPECT_EQ(tavril_roms.adpcm.size, adpcmSize);
  EXPECT_EQ(tavril_roms.tiles.size, tilesSize);
  EXPECT_EQ(tavril_roms.adpcmB.data, tavril_roms.adpcm.data);
  EXPECT_EQ(tavril_roms.adpcmB.size, tavril_roms.adpcm.size);

  {
    DeviceDrain device;
    EmulatorStartSinglePlayerCmd::post();
    runOnEmulatorThread([] {});
    ASSERT_TRUE(gm.startGame());
    gm.startStage(0, 0, -1, 1, -1);
    for (int i = 0; i < 20000 && gm.frameCounter.load() < 90; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    gm.inputWords[0] = 0x1000;  // start held: reaches the board's input block
    const int at = gm.frameCounter.load();
    for (int i = 0; i < 20000 && gm.frameCounter.load() < at + 3; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    gm.stop(true);
    runOnEmulatorThread([] {});
  }

  const int frames = gm.frameCounter.load();
  EXPECT_GE(frames, 90);
  // The demo counts its vertical blanks in work RAM; its main loop has run.
  EXPECT_GT(workRamWord(0x100000), 60);
  EXPECT_GT(workRamWord(0x100002), 0);
  // The last frame's picture reached the frame buffer and is not all black.
  const unsigned short *picture = gm.frameBuffer->beginRead();
  ASSERT_NE(picture, nullptr);
  bool anyLit = false;
  for (int i = 0; i < 304 * 224 && !anyLit; ++i) anyLit = picture[i] != 0;
  gm.frameBuffer->endRead();
  EXPECT_TRUE(anyLit);
  // The stop cleared the board's inputs on the emulator thread.
  EXPECT_EQ(tavril_player_inputs.buttons[0][TAVRIL_BUTTON_START], 0);

  std::filesystem::current_path(previous);
}

}  // namespace
