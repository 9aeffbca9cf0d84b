// The rollback layer's sync test on the real board and the demo ROM set:
// every frame is run, rolled back one frame and run again, and the board's
// snapshot after the re-run must equal the one after the first run.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Emulator/tavril/board/Machine.h"
#include "Emulator/tavril/board/Snapshot.h"
#include "Emulator/tavril/board/tavril_machine.h"
#include "platform/ggpo/GGPOSession.h"

namespace {

constexpr int kInputSize = 10;
const std::string kDemoFolder = std::string(TAVRIL_BINARY_DIR) + "/demo";

GGPOSession *g_session = nullptr;
std::array<std::vector<uint8_t>, GGPO_SAVED_STATES + 1> g_pool;
std::array<bool, GGPO_SAVED_STATES + 1> g_used{};

void applyInputs(const uint8_t *inputs) {
  for (int p = 0; p < 2; ++p)
    for (int b = 0; b < TAVRIL_BUTTON_COUNT; ++b) tavril_player_inputs.buttons[p][b] = inputs[p * kInputSize + b] & 1;
}

void runOneFrame() {
  uint8_t inputs[2 * kInputSize];
  ASSERT_EQ(g_session->synchronizeInput(inputs, sizeof inputs, nullptr), GGPO_OK);
  applyInputs(inputs);
  tavril_run_frame(true, false);  // sound produced, not handed to the host
}

bool save(unsigned char **buffer, int *length, int *, int) {
  for (size_t i = 0; i < g_pool.size(); ++i) {
    if (g_used[i]) continue;
    g_pool[i].resize(TAVRIL_STATE_BUFFER_BYTES);
    int size = TAVRIL_STATE_BUFFER_BYTES;
    if (!tavril_save_state(g_pool[i].data(), &size, false)) return false;
    g_used[i] = true;
    *buffer = g_pool[i].data();
    *length = size;
    return true;
  }
  return false;
}

TEST(BoardSyncTest, DemoSetReplaysEveryFrameIdentically) {
  ASSERT_TRUE(std::filesystem::exists(kDemoFolder + "/resources/game/brkvey_game_m68k"))
      << "the demo ROM set is built with the target demo_romset";
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(kDemoFolder);
  tavril_machine_init("brkvey", 44100);
  tavril_run_frame(false, false);

  GGPOSessionCallbacks cb;
  cb.saveGameState = save;
  cb.loadGameState = [](unsigned char *buffer, int length) { return tavril_load_state(buffer, length, false); };
  cb.freeBuffer = [](void *buffer) {
    for (size_t i = 0; i < g_pool.size(); ++i)
      if (g_pool[i].data() == buffer) g_used[i] = false;
  };
  cb.advanceFrame = [](int) {
    runOneFrame();
    g_session->advanceFrame();
    return true;
  };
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
