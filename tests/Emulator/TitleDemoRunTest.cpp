// With the real board: a stage started through this title's hooks on a ROM set
// whose cartridge plays the game's sound commands and keeps its score; the
// achievements, the score rises and the game over come back as events.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "support/TitleDemo.h"

namespace {

using namespace title_demo;

// Boots the set, starts stage 1 from its prepared snapshot with character 2,
// difficulty 3 and 20 credits, and runs until the game over stops the game.
void runStageOne(RunResult &r) {
  GameManager &gm = GameManager::getInstance();
  currentEventHandler = &r.scene;
  EmulatorBootCmd::post(new TavrilEmulator());
  ASSERT_EQ(tavril_title_hooks, &brkvey_title_hooks);
  {
    DrainingDevice device;
    EmulatorStartSinglePlayerCmd::post();
    EmulatorSetNbCreditsCmd::post(20);
    runOnEmulatorThread([] {});
    ASSERT_TRUE(gm.startGame());
    // Loads "resources/game/brkvey_stage_1", patches it and runs 45 frames fast.
    gm.startStage(0, 2, -1, 3, -1);
    EXPECT_EQ(brkvey_ram_byte(0x1002BA), 1);     // character 2's code
    EXPECT_EQ(brkvey_ram_byte(0x10FD8B), 7);     // difficulty 3's code
    EXPECT_EQ(brkvey_ram_byte(0xD00035), 0x20);  // 20 credits in BCD
    ASSERT_TRUE(runUntilStopped(r)) << "no game over after " << gm.frameCounter.load() << " frames";
  }
  currentEventHandler = nullptr;
  collect(r);
}

TEST(TitleDemoRun, AStageStartedThroughTheHooksReportsItsEventsAndRunsTheSameTwice) {
  if (!built())
    GTEST_SKIP() << "the title demo set and its stages are built with the target title_demo_romset";
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(kFolder);
  installAudioSystem(&headlessDevice());  // before the first boot, which starts the stream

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
