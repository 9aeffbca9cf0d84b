// With the real board: a stage started through this title's hooks on a ROM set
// whose cartridge plays the game's sound commands and keeps its score; the
// achievements, the score rises and the game over come back as events.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Emulator/AudioSystem.h"
#include "Emulator/BrakkaVeyHooks.h"
#include "Emulator/EmuEvent.h"
#include "Emulator/EmulatorCommands.h"
#include "Emulator/FrameBuffer.h"
#include "Emulator/GameManager.h"
#include "Emulator/NetSession.h"
#include "Emulator/TavrilEmulator.h"
#include "Emulator/tavril/board/Machine.h"
#include "Emulator/tavril/board/Snapshot.h"
#include "Emulator/tavril/board/tavril_machine.h"
#include "Emulator/tavril/video/VideoController.h"
#include "support/TestCommands.h"

namespace {

const std::string kFolder = std::string(TAVRIL_BINARY_DIR) + "/title_demo";

// The device: keeps the ring drained, so frames run back to back.
class FastDevice {
 public:
  FastDevice() {
    thread_ = std::thread([this] {
      std::vector<short> buffer(16384);
      while (!stop_) {
        const int n = audioSystem().streamOpen ? (audioSystem().bufferedSamples() & ~1) : 0;
        if (n > 0)
          audioSystem().pullSamples(buffer.data(), n < 16384 ? n : 16384);
        else
          std::this_thread::yield();
      }
    });
  }
  ~FastDevice() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class Scene : public EmulatorHandler {
 public:
  const char *name() const override { return "Scene"; }
  void emuStart() override { ++starts; }
  void emuAchievement(int id) override { achievements.push_back(id); }
  void emuHighScore(int score, int player) override { scores.push_back(score * 10 + player); }
  void emuGameOver() override { ++gameOvers; }
  int starts = 0, gameOvers = 0;
  std::vector<int> achievements, scores;
};

struct RunResult {
  Scene scene;
  int cartridgeFrames = 0;
  uint16_t background = 0;
  int backgroundPixels = 0;
  std::vector<uint8_t> finalState;
};

// Boots the set, starts stage 1 from its prepared snapshot with character 2,
// difficulty 3 and 20 credits, and runs until the game over stops the game.
void runStageOne(RunResult &r) {
  GameManager &gm = GameManager::getInstance();
  currentEventHandler = &r.scene;
  EmulatorBootCmd::post(new TavrilEmulator());
  ASSERT_EQ(tavril_title_hooks, &brkvey_title_hooks);
  {
    FastDevice device;
    EmulatorStartSinglePlayerCmd::post();
    EmulatorSetNbCreditsCmd::post(20);
    runOnEmulatorThread([] {});
    ASSERT_TRUE(gm.startGame());
    // Loads "resources/game/brkvey_stage_1", patches it and runs 45 frames fast.
    gm.startStage(0, 2, -1, 3, -1);
    EXPECT_EQ(brkvey_ram_byte(0x1002BA), 1);     // character 2's code
    EXPECT_EQ(brkvey_ram_byte(0x10FD8B), 7);     // difficulty 3's code
    EXPECT_EQ(brkvey_ram_byte(0xD00035), 0x20);  // 20 credits in BCD
    for (int i = 0; i < 60000 && !gm.stopped.load(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      EventQueue::dispatchAll();
    }
    ASSERT_TRUE(gm.stopped.load()) << "no game over after " << gm.frameCounter.load() << " frames";
    runOnEmulatorThread([] {});
  }
  EventQueue::dispatchAll();
  currentEventHandler = nullptr;
  r.cartridgeFrames = tavril_work_ram[(0x100002 & 0xFFFF) >> 1];
  r.background = tavril_current_palette_raw[4095];
  const unsigned short rgb = tavril_current_palette_rgb[4095];
  if (const unsigned short *picture = gm.frameBuffer->beginRead()) {
    for (int i = 0; i < 304 * 224; ++i) r.backgroundPixels += picture[i] == rgb;
    gm.frameBuffer->endRead();
  }
  r.finalState.resize(TAVRIL_STATE_BUFFER_BYTES);
  size_t length = r.finalState.size();
  runOnEmulatorThread([&] { ASSERT_TRUE(gm.emulator->saveState(r.finalState.data(), &length, false)); });
  r.finalState.resize(length);
}

TEST(TitleDemoRun, AStageStartedThroughTheHooksReportsItsEventsAndRunsTheSameTwice) {
  if (!std::filesystem::exists(kFolder + "/resources/game/brkvey_stage_1"))
    GTEST_SKIP() << "the title demo set and its stages are built with the target title_demo_romset";
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(kFolder);

  RunResult first;
  runStageOne(first);
  GameManager &gm = GameManager::getInstance();
  EXPECT_EQ(first.scene.starts, 1);
  // Stage clear: the unchanged counter with no marker (25), then the clear
  // itself (2); the repeated clear counts nothing; 0x39 after a clear: 12.
  EXPECT_EQ(first.scene.achievements, (std::vector<int>{25, 2, 12}));
  EXPECT_EQ(first.scene.scores, (std::vector<int>{123401, 123501}));  // the drop is not reported
  EXPECT_EQ(first.scene.gameOvers, 1);
  EXPECT_EQ(gm.runMode.load(), 0);
  EXPECT_EQ(gm.playState.load(), 1);
  // The script sends the game over on the cartridge's frame 160; it comes
  // back 441 frames later.
  EXPECT_GE(first.cartridgeFrames, 160 + 441 - 1);
  EXPECT_LE(first.cartridgeFrames, 160 + 441 + 1);
  // The cartridge shows the patched character code 1, difficulty code 7 and
  // credits 2x as its background colour; the last picture is mostly background.
  EXPECT_EQ(first.background, 0x0172);
  EXPECT_GT(first.backgroundPixels, 304 * 224 / 2);

  // A second boot and start gives the same machine, byte for byte.
  RunResult second;
  runStageOne(second);
  EXPECT_EQ(second.scene.achievements, first.scene.achievements);
  EXPECT_EQ(second.cartridgeFrames, first.cartridgeFrames);
  ASSERT_FALSE(first.finalState.empty());
  EXPECT_TRUE(first.finalState == second.finalState) << "final snapshots differ";

  std::filesystem::current_path(previous);
}

}  // namespace
