// A key handled on the UI thread reaches the board in the next emulated frame.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "Emulator/EmuEvent.h"
#include "Emulator/EmulatorCommands.h"
#include "Emulator/GameManager.h"
#include "game/GameLayerInput.h"
#include "tests/Emulator/support/FakeClock.h"
#include "tests/Emulator/support/FakeEmulator.h"
#include "tests/Emulator/support/TestCommands.h"

using namespace game_input;

namespace {

// Keeps integers in a map so that the test can read back what the key target wrote. Booleans are
// not stored: a read returns the caller's default.
struct Settings : SettingsAccess {
  std::map<std::string, int> ints;
  int getInt(const char *k, int d) override {
    auto it = ints.find(k);
    return it == ints.end() ? d : it->second;
  }
  void setInt(const char *k, int v) override { ints[k] = v; }
  bool getBool(const char *, bool d) override { return d; }
  void setBool(const char *, bool) override {}
};

// Polls with a pause of 1 ms, up to 20000 times, so it gives up after 20 seconds or somewhat more
// and returns the last result.
template <typename F>
bool eventually(F cond) {
  for (int i = 0; i < 20000; ++i) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return cond();
}

TEST(KeyToFrame, AKeyDownIsInTheBoardsInputOfTheNextFrame) {
  GameManager &gm = GameManager::getInstance();
  FakeClock clock;
  gm.setClock(&clock);
  auto *fake = new FakeEmulator();
  EmulatorBootCmd::post(fake);
  EmulatorStartSinglePlayerCmd::post();
  runOnEmulatorThread([] {});

  Settings settings;
  GameManagerKeyTarget target(gm, settings);
  const ActionMap p1 = {{kUp, 38}, {kA, 162}, {kPause, 27}};
  const ActionMap *maps[2] = {&p1, nullptr};
  // Atomic because the frame callback writes these while the test thread polls done and then reads
  // the rest.
  std::atomic<uint32_t> seen[12] = {};
  std::atomic<bool> done{false};
  fake->onFrame = [&](int frame) {
    // The buttons are sampled before the key is applied, so frame 5 still shows Up released and
    // frame 6 is the first that can show it held.
    if (frame < 12) seen[frame] = fake->buttons[1].load();
    if (frame == 5) {
      // The key arrives while frame 5 runs.
      bool held = false;
      applyKey(maps, 1, 38, true, held, target);
    }
    if (frame == 11) done = true;
  };
  ASSERT_TRUE(gm.startGame());
  gm.startStage(0, 1, -1, 2, -1);
  gm.resume();
  ASSERT_TRUE(eventually([&] { return done.load(); }));
  gm.stop(true);
  // The callback refers to local variables of this test, so it is removed before they go out of
  // scope.
  runOnEmulatorThread([fake] { fake->onFrame = nullptr; });
  gm.setClock(nullptr);
  EventQueue::clear();

  EXPECT_EQ(seen[5].load() & kUp, 0u);
  EXPECT_EQ(seen[6].load() & kUp, kUp) << "the very next frame carries the key";
  EXPECT_EQ(settings.ints["p1_currentController"], 1);
}

}  // namespace
