// The emulator thread, its pacing and the run states, on a fake board and a
// fake clock.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Emulator/EmuEvent.h"
#include "Emulator/EmulatorCommands.h"
#include "Emulator/FrameBuffer.h"
#include "Emulator/GameManager.h"
#include "Emulator/InputRecorder.h"
#include "Emulator/NetSession.h"
#include "Emulator/OnlineService.h"
#include "support/FakeClock.h"
#include "support/FakeEmulator.h"
#include "support/TestCommands.h"

namespace {

constexpr double kFps = 59.185608;

class GameOverHandler : public EmulatorHandler {
 public:
  const char *name() const override { return "GameOverHandler"; }
  void emuStart() override { ++starts; }
  void emuExit() override { ++exits; }
  void emuGameOver() override { ++gameOvers; }
  void emuPause() override { ++pauses; }
  int starts = 0, exits = 0, gameOvers = 0, pauses = 0;
};

// Waits (real time) until cond holds; false after 20 s.
template <typename F>
bool eventually(F cond) {
  for (int i = 0; i < 20000; ++i) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return cond();
}

struct GameManagerTest : ::testing::Test {
  GameManager &gm = GameManager::getInstance();
  FakeClock clock;
  FakeEmulator *fake = nullptr;

  void SetUp() override {
    currentEventHandler = nullptr;
    EventQueue::clear();
    gm.setClock(&clock);
    fake = new FakeEmulator();
    EmulatorBootCmd::post(fake);
  }

  void TearDown() override {
    gm.stop(true);
    runOnEmulatorThread([this] { fake->onFrame = nullptr; });
    gm.setClock(nullptr);
    runOnEmulatorThread([] {});
    currentEventHandler = nullptr;
    EventQueue::clear();
  }

  // Starts an offline one-player game the way the menus and the in-game scene do.
  void startOfflineGame() {
    EmulatorStartSinglePlayerCmd::post();
    runOnEmulatorThread([] {});
    ASSERT_TRUE(gm.startGame());
    gm.startStage(0, 1, -1, 2, -1);
  }

  // Waits until the thread has left its run phase after a pause made inside a frame.
  void settle() { runOnEmulatorThread([] {}); }
};

TEST_F(GameManagerTest, BootCommandReturnsOnlyAfterTheSetIsLoaded) {
  auto *slow = new FakeEmulator();
  slow->loadDelayMs = 50;
  EmulatorBootCmd::post(slow);
  EXPECT_EQ(slow->loadGameCalls.load(), 1);
  EXPECT_EQ(slow->loadedRate.load(), 44100);
  EXPECT_TRUE(gm.booted.load());
  EXPECT_EQ(gm.emulator, slow);
  EXPECT_STREQ(gm.setName, "brkvey");
  EXPECT_TRUE(gm.stopped.load());
  EXPECT_TRUE(gm.paused.load());
  fake = slow;
}

TEST_F(GameManagerTest, ResumeWhileStoppedLeavesTheThreadIdle) {
  gm.resume();
  EXPECT_TRUE(gm.paused.load());
  runOnEmulatorThread([] {});
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(fake->framesRun.load(), 0);
}

TEST_F(GameManagerTest, StartedGameRunsAtTheBoardRateOfFakeTimePacedByAudio) {
  fake->enableAudioModel([this] { return clock.now(); });
  const double t0 = clock.now();
  constexpr double kSeconds = 100.0;
  fake->onFrame = [this, t0](int) {
    if (clock.now() - t0 >= kSeconds) gm.pause();
  };
  startOfflineGame();
  ASSERT_TRUE(eventually([this] { return gm.paused.load(); }));
  settle();
  const double elapsed = clock.now() - t0;
  const double rate = fake->framesRun.load() / elapsed;
  // The ring holds a few frames of slack; over 100 s that is well under 0.2 %.
  EXPECT_NEAR(rate, kFps, kFps * 0.002) << fake->framesRun.load() << " frames in " << elapsed << " s";
  EXPECT_EQ(gm.frameCounter.load(), fake->framesRun.load());
  EXPECT_EQ(fake->pictureCopies.load(), fake->framesRun.load());
  EXPECT_EQ(fake->framesGivingAudio.load(), fake->framesRun.load());
  EXPECT_EQ(fake->lastPitch.load(), 304);
  EXPECT_EQ(fake->runStarts.load(), 1);
  EXPECT_GE(fake->pauses.load(), 1);  // the thread told the board it paused
}

TEST_F(GameManagerTest, FramesWithoutAudioReserveRunBackToBackAndASkippedFrameSleeps) {
  fake->audioReserve = false;
  fake->onFrame = [this](int frame) {
    if (frame == 3) gm.waitFrames = 2;  // the session holds two frames back
    if (frame == 6) gm.pause();
  };
  startOfflineGame();
  ASSERT_TRUE(eventually([this] { return gm.paused.load(); }));
  settle();
  EXPECT_EQ(fake->framesRun.load(), 6);
  // Only the two held-back frames sleep, each for the rest of its period.
  EXPECT_EQ(clock.sleeps(), (std::vector<int>{16, 16}));
  EXPECT_GE(fake->audioPauses.load(), 2);
}

TEST_F(GameManagerTest, WithAFullRingEachFrameSleepsRemainingOverPointSevenTimesPointEight) {
  fake->audioReserve = true;
  fake->audioFull = true;
  fake->onFrame = [this](int frame) {
    if (frame == 4) gm.pause();
  };
  startOfflineGame();
  ASSERT_TRUE(eventually([this] { return gm.paused.load(); }));
  settle();
  // The fake frame takes no time: remaining = period = 16.896 ms; / 0.7 x 0.8 = 19.3 ms.
  EXPECT_EQ(clock.sleeps(), (std::vector<int>{19, 19, 19, 19}));  // frame 4 paused inside itself, still paced
}

TEST_F(GameManagerTest, CommandsPostedWhileFramesRunExecuteInOrderBeforeTheNextFrame) {
  std::vector<std::pair<int, int>> seen;  // (command, frames run when it executed)
  fake->onFrame = [this, &seen](int frame) {
    if (frame == 5)
      for (int i = 0; i < 3; ++i)
        CommandQueue::post(new FunctionCmd([this, &seen, i] { seen.emplace_back(i, fake->framesRun.load()); }));
    if (frame == 7) gm.pause();
  };
  startOfflineGame();
  ASSERT_TRUE(eventually([this] { return gm.paused.load(); }));
  settle();
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 5}, {1, 5}, {2, 5}}));
}

TEST_F(GameManagerTest, ScheduledGameOverFiresOnItsFrameStopsTheGameAndPostsTheEvent) {
  GameOverHandler handler;
  currentEventHandler = &handler;
  fake->onFrame = [this](int frame) {
    if (frame == 10) gm.scheduleGameOver(441);  // frameCounter is 9 during frame 10
  };
  startOfflineGame();
  ASSERT_TRUE(eventually([this] { return gm.stopped.load(); }));
  settle();
  EXPECT_EQ(fake->framesRun.load(), 450);
  EXPECT_EQ(gm.frameCounter.load(), 450);
  EXPECT_TRUE(gm.paused.load());
  EXPECT_EQ(gm.runMode.load(), 0);
  EXPECT_EQ(gm.playState.load(), 1);
  EventQueue::dispatchAll();
  EXPECT_EQ(handler.starts, 1);
  EXPECT_EQ(handler.gameOvers, 1);
  // The stop ran on the emulator thread, so the board was reset there at once.
  EXPECT_GE(fake->audioResets.load(), 1);
  EXPECT_NE(fake->resetAudioThread.load(), std::this_thread::get_id());
}

TEST_F(GameManagerTest, AScheduledCallbackRemembersTheFrameThatScheduledIt) {
  runOnEmulatorThread([this] {
    gm.frameCounter = 77;
    gm.scheduleGameOver(441);
  });
  KS__ScopedLock lock(&gm.callbacksLock);
  ASSERT_EQ(gm.scheduledCallbacks.count(77 + 441), 1u);
  EXPECT_EQ(gm.scheduledCallbacks.at(77 + 441).scheduledAtFrame, 77);
}

TEST_F(GameManagerTest, StopDiscardsAScheduledGameOver) {
  GameOverHandler handler;
  currentEventHandler = &handler;
  fake->onFrame = [this](int frame) {
    if (frame == 2) gm.scheduleGameOver(100);
    if (frame == 20) gm.stop(true);
  };
  startOfflineGame();
  ASSERT_TRUE(eventually([this] { return gm.stopped.load(); }));
  settle();
  {
    KS__ScopedLock lock(&gm.callbacksLock);
    EXPECT_TRUE(gm.scheduledCallbacks.empty());
  }
  EventQueue::dispatchAll();
  EXPECT_EQ(handler.gameOvers, 0);
  EXPECT_EQ(fake->framesRun.load(), 20);
}

TEST_F(GameManagerTest, OfflinePauseRequestDropsToModeZeroAndResumeRestoresIt) {
  GameOverHandler handler;
  currentEventHandler = &handler;
  fake->onFrame = [](int) {};
  startOfflineGame();
  ASSERT_TRUE(eventually([this] { return fake->framesRun.load() >= 5; }));

  gm.requestPause();
  EXPECT_TRUE(gm.paused.load());
  EXPECT_EQ(gm.runMode.load(), 0);
  settle();  // also runs the pause-peer command, which has nobody to tell
  const int framesAtPause = fake->framesRun.load();
  EventQueue::dispatchAll();
  EXPECT_EQ(handler.pauses, 1);
  // The board's inputs were cleared on the emulator thread, not under a frame
  // from this thread.
  gm.inputWords[0] = 0x100;
  runOnEmulatorThread([] {});
  EXPECT_EQ(fake->framesRun.load(), framesAtPause);

  gm.resume();
  EXPECT_EQ(gm.runMode.load(), 2);
  ASSERT_TRUE(eventually([&] { return fake->framesRun.load() >= framesAtPause + 5; }));
  EXPECT_GE(fake->inputClears.load(), 1);
  EXPECT_NE(fake->clearInputThread.load(), std::this_thread::get_id());
  EXPECT_EQ(fake->framesWithoutInputs.load(), 0);  // every frame ran in the game mode
  EXPECT_EQ(fake->buttons[1].load(), 0x100u);  // the held key reached the board
}

TEST_F(GameManagerTest, PauseRequestOutsideAGameDoesNothing) {
  gm.requestPause();  // paused already
  EXPECT_TRUE(gm.paused.load());
  EXPECT_EQ(EventQueue::size(), 0u);
}

TEST_F(GameManagerTest, StartGameWaitsForTheMatchSetupThenAllocatesThePictureAndQueuesTheStart) {
  // A two-player start that never connects leaves the match not ready.
  runOnEmulatorThread([] {
    NetSession::getInstance().matchReady = false;
    sessionRunning = false;
  });
  gameStartPending = true;
  EXPECT_FALSE(gm.startGame());
  EXPECT_TRUE(gameStartPending.load());
  EmulatorStartSinglePlayerCmd::post();
  runOnEmulatorThread([] {});
  EXPECT_TRUE(gm.startGame());
  EXPECT_FALSE(gameStartPending.load());
  EXPECT_TRUE(gm.frameBuffer->allocated());
  EXPECT_EQ(gm.frameBuffer->width(), 304);
  EXPECT_EQ(gm.frameBuffer->height(), 224);
  EXPECT_EQ(gm.frameCounter.load(), 0);
}

TEST_F(GameManagerTest, StageStartPassesItsArgumentsAndFrameDelayAndStartsARecorder) {
  EmulatorStartSinglePlayerCmd::post();
  runOnEmulatorThread([] {});
  ASSERT_TRUE(gm.startGame());
  fake->onFrame = [this](int frame) {
    if (frame == 1) gm.pause();
  };
  gm.startStage(3, 2, 1, 0, -1);
  EXPECT_EQ(fake->stageArgs, (std::vector<int>{3, 2, 1, 0, -1, 1}));
  EXPECT_FALSE(gm.stopped.load());
  ASSERT_TRUE(eventually([this] { return gm.paused.load(); }));
  settle();
  ASSERT_NE(gm.inputRecorder, nullptr);
  EXPECT_EQ(gm.inputRecorder->recordSize(), 20);
  EXPECT_TRUE(gm.inputRecorder->twoPlayers());
  EXPECT_EQ(gm.inputRecorder->framesRecorded(), 1);
}

// A start the title refuses (values out of range) leaves the game stopped and
// tells the in-game scene to leave, instead of running the board as it stands.
TEST_F(GameManagerTest, ARefusedStageStartStaysStoppedAndPostsTheExitEvent) {
  GameOverHandler handler;
  currentEventHandler = &handler;
  EmulatorStartSinglePlayerCmd::post();
  runOnEmulatorThread([] {});
  ASSERT_TRUE(gm.startGame());
  fake->refuseStageStart = true;
  gm.startStage(7, 1, -1, 2, -1);
  EXPECT_EQ(fake->stageStarts.load(), 1);
  EXPECT_TRUE(gm.stopped.load());
  EXPECT_TRUE(gm.paused.load());
  EXPECT_EQ(gm.runMode.load(), 0);
  EXPECT_EQ(gm.playState.load(), 1);
  gm.resume();  // the game layer's draw resumes after a start: nothing to resume
  runOnEmulatorThread([] {});
  EXPECT_EQ(fake->framesRun.load(), 0);
  EventQueue::dispatchAll();
  EXPECT_EQ(handler.starts, 1);
  EXPECT_EQ(handler.exits, 1);

  // The next start the title accepts runs as usual.
  fake->refuseStageStart = false;
  fake->onFrame = [this](int frame) {
    if (frame == 3) gm.pause();
  };
  ASSERT_TRUE(gm.startGame());
  gm.startStage(0, 1, -1, 2, -1);
  EXPECT_FALSE(gm.stopped.load());
  ASSERT_TRUE(eventually([this] { return gm.paused.load(); }));
  settle();
  EXPECT_EQ(fake->framesRun.load(), 3);
}

// With no sound device nothing drains the audio ring, so its level cannot pace
// the frames: each frame ends at its deadline on the clock, one period after
// the previous one, however long the frame took.
TEST_F(GameManagerTest, WithoutASoundDeviceFramesFollowTheirDeadlinesOnTheClock) {
  fake->deviceOpen = false;
  fake->audioReserve = true;  // what the ring of a device that never drains reports
  std::vector<double> ends;
  fake->onFrame = [this, &ends](int frame) {
    ends.push_back(clock.now());
    if (frame % 7 == 0) clock.advance(0.005);  // a slow frame: its sleep is shorter
    if (frame == 601) gm.pause();
  };
  startOfflineGame();
  ASSERT_TRUE(eventually([this] { return gm.paused.load(); }));
  settle();
  ASSERT_EQ(ends.size(), 601u);
  const double period = 1.0 / kFps;
  // Frame n starts within a millisecond of the first frame's start + n periods
  // (sleeps are whole milliseconds), so 600 periods take 600 periods.
  for (size_t n = 1; n < ends.size(); ++n)
    ASSERT_NEAR(ends[n] - ends[0], n * period, 0.0011) << "frame " << n;
  for (int ms : clock.sleeps()) {
    EXPECT_GE(ms, 10);
    EXPECT_LE(ms, 17);
  }
  EXPECT_EQ(fake->framesRun.load(), 601);
  EXPECT_EQ(fake->framesGivingAudio.load(), 0) << "no device takes the frames' sound";
}

// A frame that a rollback runs again is a frame too: a reload it asks for
// waits until it is over.
TEST_F(GameManagerTest, AReRunFrameDefersTheRomExtrasReloadToAfterIt) {
  runOnEmulatorThread([this] {
    clock.advance(10.0);  // long after the first boot of the process
    fake->onFrame = [this](int) { gm.reloadRomExtrasLater(); };
    gm.advanceFrame();
    fake->onFrame = nullptr;
  });
  runOnEmulatorThread([] {});  // the idle loop reloads between commands
  EXPECT_EQ(fake->framesRun.load(), 1);
  EXPECT_EQ(fake->romReloads.load(), 1);
  EXPECT_FALSE(fake->romReloadInsideFrame.load());
  EXPECT_EQ(fake->framesGivingAudio.load(), 0) << "a re-run frame gives no sound";
}

TEST_F(GameManagerTest, RomExtrasReloadOnlyFiveSecondsAfterTheFirstBootAndBetweenFrames) {
  // Every fixture clock starts at the same reading, and the first boot of the
  // process was made at it.
  runOnEmulatorThread([this] {
    clock.advance(4.9);
    gm.reloadRomExtrasLater();
  });
  EXPECT_EQ(fake->romReloads.load(), 0);
  fake->onFrame = [this](int frame) {
    if (frame == 2) {
      clock.advance(0.2);
      gm.reloadRomExtrasLater();  // as the sound-command hook does, inside a frame
    }
    if (frame == 3) gm.pause();
  };
  startOfflineGame();
  ASSERT_TRUE(eventually([this] { return gm.paused.load(); }));
  settle();
  EXPECT_EQ(fake->romReloads.load(), 1);
  EXPECT_FALSE(fake->romReloadInsideFrame.load());
}

TEST_F(GameManagerTest, ANewBootStopsTheRunningGameAndReleasesTheOldBoard) {
  fake->onFrame = [](int) {};
  startOfflineGame();
  ASSERT_TRUE(eventually([this] { return fake->framesRun.load() >= 3; }));
  auto *next = new FakeEmulator();
  // The old board is deleted by the boot; watch it through the new one only.
  EmulatorBootCmd::post(next);
  fake = next;
  EXPECT_TRUE(gm.stopped.load());
  EXPECT_TRUE(gm.paused.load());
  EXPECT_FALSE(gm.frameBuffer->allocated());
  EXPECT_EQ(gm.emulator, next);
  EXPECT_EQ(next->loadGameCalls.load(), 1);
}

TEST_F(GameManagerTest, LoadStateFileHandsTheWholeFileToTheBoardAsCompressed) {
  const std::string path = std::string(TAVRIL_BINARY_DIR) + "/gm_state_test.bin";
  const std::vector<uint8_t> bytes = {0x78, 0x01, 0x02, 0x03, 0xFF, 0x00, 0x10};
  FILE *f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  EXPECT_TRUE(gm.loadStateFile(path.c_str()));
  EXPECT_EQ(fake->loadedState, bytes);
  EXPECT_TRUE(fake->loadedCompressed);
  std::remove(path.c_str());
  EXPECT_FALSE(gm.loadStateFile(path.c_str()));  // missing: reported, not fatal here
  EXPECT_FALSE(gm.loadStateFile(nullptr));
}

// The save goes to "save_state" in the writable folder and loads back; a file
// larger than any compressed state is refused before it is read.
TEST_F(GameManagerTest, SaveStateFileWritesTheWritableFolderAndOversizedFilesAreRefused) {
  const std::string path = "./save_state";
  std::remove(path.c_str());
  bool saved = false;
  runOnEmulatorThread([&] { saved = gm.saveStateFile(); });
  ASSERT_TRUE(saved);
  FILE *f = std::fopen((path + ".tmp").c_str(), "rb");
  EXPECT_EQ(f, nullptr) << "no temporary file is left";
  if (f) std::fclose(f);
  ASSERT_TRUE(gm.loadStateFile(path.c_str()));
  EXPECT_EQ(fake->loadedState, std::vector<uint8_t>(64, 0xAB));

  // The fake board's states are 64 bytes: 77 bytes is the largest stream of one.
  for (const size_t length : {77u, 78u, 1000000u}) {
    fake->loadedState.clear();
    f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::vector<uint8_t> bytes(length, 0x11);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    EXPECT_EQ(gm.loadStateFile(path.c_str()), length <= 77) << length;
    EXPECT_EQ(fake->loadedState.size(), length <= 77 ? length : 0u) << length;
  }
  std::remove(path.c_str());
}

class CountingService : public OnlineService {
 public:
  void pumpFromEmulatorThread() override {
    inPump = true;
    if (slow) std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ++pumps;
    inPump = false;
  }
  void leaveCurrentLobby() override { ++leaves; }
  std::atomic<int> pumps{0}, leaves{0};
  std::atomic<bool> slow{false}, inPump{false};
};

TEST_F(GameManagerTest, TheOnlineServiceIsPumpedWhileIdleAndBeforeEveryFrame) {
  CountingService service;
  installOnlineService(&service);
  // Idle: at least one pump per wait of at most 100 ms.
  ASSERT_TRUE(eventually([&] { return service.pumps.load() >= 2; }));
  EmulatorGalaxyLeaveCurrentLobbyCmd::post();
  runOnEmulatorThread([] {});
  EXPECT_EQ(service.leaves.load(), 1);

  fake->onFrame = [this](int frame) {
    if (frame == 20) gm.pause();
  };
  const int before = service.pumps.load();
  startOfflineGame();
  ASSERT_TRUE(eventually([this] { return gm.paused.load(); }));
  settle();
  EXPECT_GE(service.pumps.load() - before, 20);  // one per frame at least

  // Removing the service waits for a pump in progress.
  service.slow = true;
  ASSERT_TRUE(eventually([&] { return service.inPump.load(); }));
  installOnlineService(nullptr);
  EXPECT_FALSE(service.inPump.load());
  const int after = service.pumps.load();
  runOnEmulatorThread([] {});
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  EXPECT_EQ(service.pumps.load(), after);
}

// The UI thread's wait-for-leave loops hold the same lock as the emulator
// thread's pump: while the UI holds it no pump runs, and a pump that runs a
// nested wait (a listener callback) takes it again without deadlock.
TEST_F(GameManagerTest, TheOnlineProcessingLockIsSharedWithTheUIThreadAndRecursive) {
  struct NestingService : OnlineService {
    void pumpFromEmulatorThread() override {
      std::lock_guard<std::recursive_mutex> nested(onlineProcessingLock());  // a nested wait-for-leave
      if (uiHolds) ++pumpsWhileUIHeld;
      ++pumps;
    }
    void leaveCurrentLobby() override {}
    std::atomic<int> pumps{0}, pumpsWhileUIHeld{0};
    std::atomic<bool> uiHolds{false};
  } service;
  installOnlineService(&service);
  ASSERT_TRUE(eventually([&] { return service.pumps.load() >= 1; }));
  {
    std::lock_guard<std::recursive_mutex> ui(onlineProcessingLock());
    std::lock_guard<std::recursive_mutex> again(onlineProcessingLock());
    service.uiHolds = true;
    NoopCmd::post();  // the thread wakes and reaches its pump
    NoopCmd::post();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    service.uiHolds = false;
  }
  const int released = service.pumps.load();
  ASSERT_TRUE(eventually([&] { return service.pumps.load() > released; }));
  EXPECT_EQ(service.pumpsWhileUIHeld.load(), 0);
  installOnlineService(nullptr);
}

// Start-up records "SoundHD" in the option word; the game layer stores the
// rectangle it draws the picture in.
TEST_F(GameManagerTest, OptionWordAndPictureRectangle) {
  gm.setOptions(kGameOptionSoundHD);
  EXPECT_TRUE(gm.hasOption(kGameOptionSoundHD));
  EXPECT_EQ(gm.optionWord.load() & kGameOptionSoundHD, 0x100u);
  gm.setOptions(0);
  EXPECT_TRUE(gm.hasOption(0x100)) << "setting bits never clears others";
  EXPECT_FALSE(gm.hasOption(0x1));

  const PictureRect rects[] = {{1024, 754, 0, 7}, {548, 400, 238, 0}, {0, 0, 0, 0}};
  for (const PictureRect &r : rects) {
    gm.setPictureRect(r);
    EXPECT_EQ(gm.pictureRect, r);
  }
}

// A boot posted on the emulator thread itself (a command that boots) runs at
// once instead of waiting for its own thread.
TEST_F(GameManagerTest, BootPostedOnTheEmulatorThreadRunsAtOnce) {
  auto *next = new FakeEmulator();
  runOnEmulatorThread([next] { EmulatorBootCmd::post(next); });
  EXPECT_EQ(gm.emulator, next);
  EXPECT_EQ(next->loadGameCalls.load(), 1);
  fake = next;
}

TEST(FramePacing, SleepDecisionTable) {
  const double period = 1.0 / kFps;  // 16.896 ms
  struct Row {
    const char *what;
    double remaining;
    bool reserve;
    bool full;
    double draw;
    double previousDraw;
    int expectedMs;  // -1: go on at once
  };
  const Row rows[] = {
      {"ring below its reserve: no sleep", 0.010, false, false, 0.0, 0.0, -1},
      {"ring below its reserve even when full flag set", 0.010, false, true, 0.0, 0.0, -1},
      {"no time left", 0.00009, true, false, 0.0, 0.0, -1},
      {"late frame", -0.004, true, true, 0.0, 0.0, -1},
      {"nearly full ring: remaining / 0.7 x 0.8", 0.010, true, true, 0.0, 0.0, 11},
      {"nearly full ring, whole period left", period, true, true, 0.0, 0.0, 19},
      {"first sleep of a run is not capped", 0.012, true, false, 0.0, 1000.0, 9},
      {"capped at 0.9 period with no draw time", period, true, false, 0.0, 0.0, 12},
      {"short remaining below the cap", 0.005, true, false, 0.0, 0.0, 4},
      {"a long draw raises the cap", period, true, false, 0.020, 0.0, 13},
      {"a draw below base + previous keeps the previous cap", period, true, false, 0.004, 0.001, 12},
      {"tiny remaining sleeps 0 ms", 0.0005, true, false, 0.0, 0.0, 0},
  };
  for (const Row &r : rows) {
    FramePacing p{period, r.remaining, r.reserve, r.full, r.draw, r.previousDraw};
    EXPECT_EQ(frameSleepMilliseconds(p), r.expectedMs) << r.what;
  }
}

TEST(FramePacing, DeadlineSleepIsTheWholeMillisecondsLeft) {
  const struct {
    double deadline, now;
    int ms;
  } rows[] = {{1.0169, 1.0, 16}, {1.0169, 1.016, 0}, {1.0, 1.2, 0}, {5.0, 1.0, 1000}, {1.0015, 1.0, 1}};
  for (const auto &r : rows) EXPECT_EQ(deadlineSleepMilliseconds(r.deadline, r.now), r.ms) << r.deadline << " " << r.now;
}

TEST(FramePacing, SkippedFrameSleepsTheRestOfItsPeriodAndAtLeastOneMillisecond) {
  const double period = 1.0 / kFps;
  EXPECT_EQ(skippedFrameSleepMilliseconds(period, 0.0), 16);
  EXPECT_EQ(skippedFrameSleepMilliseconds(period, 0.010), 6);
  EXPECT_EQ(skippedFrameSleepMilliseconds(period, 0.0165), 1);
  EXPECT_EQ(skippedFrameSleepMilliseconds(period, 0.050), 1);
}

}  // namespace
