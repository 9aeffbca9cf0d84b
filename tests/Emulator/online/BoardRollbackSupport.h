#pragma once

// What the board tests of the rollback layer share: the demo machine, a pool
// of snapshot buffers behind the session's save / load / free callbacks, and
// input records turned into the board's buttons.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Emulator/tavril/board/Machine.h"
#include "Emulator/tavril/board/Snapshot.h"
#include "Emulator/tavril/board/FrameDriver.h"
#include "platform/ggpo/GGPOSession.h"

namespace board_rollback {

constexpr int kInputSize = 10;
inline const std::string kDemoFolder = std::string(TAVRIL_BINARY_DIR) + "/demo";

inline bool demoSetBuilt() { return std::filesystem::exists(kDemoFolder + "/resources/game/brkvey_game_m68k"); }

// Starts the board on the demo set; the current folder must be kDemoFolder.
inline void bootDemo() {
  tavril_machine_init("brkvey", 44100);
  tavril_run_frame(false, false);  // the first call of a process only starts audio
}

inline void applyInputs(const uint8_t *inputs) {
  for (int p = 0; p < 2; ++p)
    for (int b = 0; b < TAVRIL_BUTTON_COUNT; ++b) tavril_player_inputs.buttons[p][b] = inputs[p * kInputSize + b] & 1;
}

// Snapshot buffers for the session, allocated once; one more than the session
// keeps alive, for the sync test's comparison of a re-run frame.
struct StatePool {
  static inline std::array<std::vector<uint8_t>, GGPO_SAVED_STATES + 1> buffers;
  static inline std::array<bool, GGPO_SAVED_STATES + 1> used{};

  static bool save(unsigned char **buffer, int *length, int *, int) {
    for (size_t i = 0; i < buffers.size(); ++i) {
      if (used[i]) continue;
      buffers[i].resize(TAVRIL_STATE_BUFFER_BYTES);
      int size = TAVRIL_STATE_BUFFER_BYTES;
      if (!tavril_save_state(buffers[i].data(), &size, false)) return false;
      used[i] = true;
      *buffer = buffers[i].data();
      *length = size;
      return true;
    }
    return false;
  }
  static bool load(unsigned char *buffer, int length) { return tavril_load_state(buffer, length, false); }
  static void release(void *buffer) {
    for (size_t i = 0; i < buffers.size(); ++i)
      if (buffers[i].data() == buffer) used[i] = false;
  }
  // The callbacks with this pool; advanceFrame is the caller's.
  static GGPOSessionCallbacks callbacks(bool (*advanceFrame)(int)) {
    GGPOSessionCallbacks cb;
    cb.saveGameState = save;
    cb.loadGameState = load;
    cb.freeBuffer = release;
    cb.advanceFrame = advanceFrame;
    return cb;
  }
};

}  // namespace board_rollback
