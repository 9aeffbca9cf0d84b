// The sync test on the whole runtime: a stage of the title demo set started
// through this title's hooks, once offline and once in a rollback session
// that loads an earlier frame and runs the frames since again after every
// frame. Through the stage clear (with the ROM extras due for a reload), the
// score rises and the game over, the re-run frames must match their first run
// and the events must be those of the run without rollback.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/ggpo/GGPOSession.h"
#include "support/FakeClock.h"
#include "support/TitleDemo.h"

namespace {

using namespace title_demo;

constexpr int kCheckDistance = 8;  // the most frames a rollback re-runs

// The sync test backend behind the session's interface, counting what it
// reports: every result of a frame advance, and the frames run again.
class CheckedSyncTest final : public GGPOSession {
 public:
  static inline std::atomic<int> failures{0};
  static inline std::atomic<int> reRunFrames{0};
  static inline GGPOSessionCallbacks callbacks{};

  static GGPOSession *create(const GGPOSessionCallbacks &cb, int inputSize, Udp *) {
    callbacks = cb;
    GGPOSessionCallbacks counted = cb;
    counted.advanceFrame = [](int flags) {
      ++reRunFrames;
      return callbacks.advanceFrame(flags);
    };
    GGPOSession *inner = ggpoCreateSyncTest(counted, "brkvey", 2, inputSize, kCheckDistance);
    return inner ? new CheckedSyncTest(inner) : nullptr;
  }

  explicit CheckedSyncTest(GGPOSession *inner) : inner_(inner) {}
  ~CheckedSyncTest() override { delete inner_; }
  GGPOErrorCode addPlayer(const GGPOPlayer &player, GGPOPlayerHandle *handle) override {
    return inner_->addPlayer(player, handle);
  }
  GGPOErrorCode setFrameDelay(GGPOPlayerHandle player, int delay) override { return inner_->setFrameDelay(player, delay); }
  GGPOErrorCode setDisconnectTimeout(int ms) override { return inner_->setDisconnectTimeout(ms); }
  GGPOErrorCode setDisconnectNotifyStart(int ms) override { return inner_->setDisconnectNotifyStart(ms); }
  GGPOErrorCode idle(int timeoutMs) override { return inner_->idle(timeoutMs); }
  GGPOErrorCode addLocalInput(GGPOPlayerHandle player, const void *values, int size) override {
    return inner_->addLocalInput(player, values, size);
  }
  GGPOErrorCode synchronizeInput(void *values, int size, int *flags) override {
    return inner_->synchronizeInput(values, size, flags);
  }
  GGPOErrorCode advanceFrame() override {
    const GGPOErrorCode result = inner_->advanceFrame();
    if (result != GGPO_OK) ++failures;
    return result;
  }
  int currentFrame() const override { return inner_->currentFrame(); }
  int confirmedFrame() const override { return inner_->confirmedFrame(); }
  bool inRollback() const override { return inner_->inRollback(); }

 private:
  GGPOSession *inner_;
};

// Boots the set and plays stage 1 (character 2, difficulty 3, 20 credits) to
// its game over, offline or in the sync test session.
void playStageOne(RunResult &r, bool rollback) {
  GameManager &gm = GameManager::getInstance();
  currentEventHandler = &r.scene;
  EmulatorBootCmd::post(new TavrilEmulator());
  {
    DrainingDevice device;
    if (rollback) {
      NetSession::setSessionFactoryForTesting(&CheckedSyncTest::create);
      EmulatorStartMultiPlayerCmd::post();
      // No peer to connect to, start or agree with: the session runs at once.
      runOnEmulatorThread([] {
        sessionRunning = true;
        peerStarted = true;
        NetSession::getInstance().matchReady = true;
        matchCredits = 20;
      });
      ASSERT_TRUE(NetSession::getInstance().hasSession());
    } else {
      EmulatorStartSinglePlayerCmd::post();
      EmulatorSetNbCreditsCmd::post(20);
      runOnEmulatorThread([] {});
    }
    ASSERT_TRUE(gm.startGame());
    gm.startStage(0, 2, -1, 3, -1);
    if (!runUntilStopped(r, 60000, [] { return CheckedSyncTest::failures.load() > 0; })) {
      // A frame that deadlocked holds the emulator thread, and a machine that
      // differs runs on wrong: either way nothing can end the run.
      ADD_FAILURE() << "no game over after " << gm.frameCounter.load() << " frames; "
                    << CheckedSyncTest::failures.load() << " frame(s) differed from their first run";
      std::_Exit(1);
    }
    if (rollback) {
      EmulatorCleanDisconnectCmd::post();
      runOnEmulatorThread([] {});
      NetSession::setSessionFactoryForTesting(nullptr);
    }
  }
  currentEventHandler = nullptr;
  collect(r);
}

TEST(TitleDemoRollback, EveryFrameRunAgainAfterARollbackReportsTheSameEventsAsWithout) {
  if (!built()) GTEST_SKIP() << "the title demo set and its stages are built with the target title_demo_romset";
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(kFolder);
  installAudioSystem(&headlessDevice());
  GameManager &gm = GameManager::getInstance();
  FakeClock clock;
  gm.setClock(&clock);  // before the first boot: the ROM extras' delay counts on it

  // The first boot of the process starts the ROM extras' delay; the stage
  // clears come after it, so they reload the extras.
  EmulatorBootCmd::post(new TavrilEmulator());
  clock.advance(10.0);

  RunResult plain;
  playStageOne(plain, false);
  EXPECT_EQ(plain.scene.achievements, (std::vector<int>{25, 2, 12}));
  EXPECT_EQ(plain.scene.scores, (std::vector<int>{123401, 123501}));
  EXPECT_EQ(plain.scene.gameOvers, 1);

  RunResult rolled;
  playStageOne(rolled, true);
  EXPECT_EQ(CheckedSyncTest::failures.load(), 0) << "a frame run again differed from its first run";
  EXPECT_GE(CheckedSyncTest::reRunFrames.load(), (plain.gameOverFrame - kCheckDistance) * kCheckDistance);
  EXPECT_EQ(rolled.scene.starts, 1);
  EXPECT_EQ(rolled.scene.achievements, plain.scene.achievements);
  EXPECT_EQ(rolled.scene.scores, plain.scene.scores);
  EXPECT_EQ(rolled.scene.gameOvers, 1);
  EXPECT_EQ(rolled.gameOverFrame, plain.gameOverFrame);
  EXPECT_EQ(rolled.cartridgeFrames, plain.cartridgeFrames);
  EXPECT_EQ(brkvey_hook_state.stagesCleared, 1);
  ASSERT_FALSE(plain.finalState.empty());
  EXPECT_TRUE(rolled.finalState == plain.finalState) << "final snapshots differ";

  gm.setClock(nullptr);
  std::filesystem::current_path(previous);
}

}  // namespace
