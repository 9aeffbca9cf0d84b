// The rollback layer's sync test on the real board and the demo ROM set:
// every frame is run, rolled back one frame and run again, and the board's
// snapshot after the re-run must equal the one after the first run.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "tests/Emulator/online/BoardRollbackSupport.h"

namespace {

using namespace board_rollback;

GGPOSession *g_session = nullptr;

void runOneFrame() {
  uint8_t inputs[2 * kInputSize];
  ASSERT_EQ(g_session->synchronizeInput(inputs, sizeof inputs, nullptr), GGPO_OK);
  applyInputs(inputs);
  tavril_run_frame(true, false);  // sound produced, not handed to the host
}

TEST(BoardSyncTest, DemoSetReplaysEveryFrameIdentically) {
  ASSERT_TRUE(demoSetBuilt()) << "the demo ROM set is built with the target demo_romset";
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(kDemoFolder);
  bootDemo();

  const GGPOSessionCallbacks cb = StatePool::callbacks([](int) {
    runOneFrame();
    g_session->advanceFrame();
    return true;
  });
  g_session = ggpoCreateSyncTest(cb, "brkvey", 2, kInputSize, 1);
  ASSERT_NE(g_session, nullptr);

  GGPOErrorCode result = GGPO_OK;
  for (int f = 0; f < 2000 && result == GGPO_OK; ++f) {
    for (int p = 1; p <= 2; ++p) {
      uint8_t input[kInputSize] = {};
      const int phase = f / (p == 1 ? 9 : 14);
      input[phase % 10] = 1;  // a different button each phase
      input[4 + phase % 4] = 1;
      ASSERT_EQ(g_session->addLocalInput(p, input, kInputSize), GGPO_OK);
    }
    runOneFrame();
    result = g_session->advanceFrame();
  }
  EXPECT_EQ(result, GGPO_OK) << "a re-run frame differed at frame " << g_session->currentFrame();
  EXPECT_EQ(g_session->currentFrame(), 2000);
  delete g_session;
  g_session = nullptr;
  std::filesystem::current_path(previous);
}

}  // namespace
