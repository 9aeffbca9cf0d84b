#pragma once

#include "platform/ggpo/ggponet.h"

// A rollback session as the program drives it, once per frame:
//   addLocalInput -> synchronizeInput -> run the frame -> advanceFrame
// and idle() between frames so that messages are received and sent.
class GGPOSession {
 public:
  virtual ~GGPOSession() = default;

  virtual GGPOErrorCode addPlayer(const GGPOPlayer &player, GGPOPlayerHandle *handle) = 0;
  virtual GGPOErrorCode setFrameDelay(GGPOPlayerHandle player, int frameDelay) = 0;
  virtual GGPOErrorCode setDisconnectTimeout(int milliseconds) = 0;
  virtual GGPOErrorCode setDisconnectNotifyStart(int milliseconds) = 0;

  // Receives and sends messages, raises events and rolls back when a
  // prediction was wrong. Never blocks for longer than timeoutMs.
  virtual GGPOErrorCode idle(int timeoutMs) = 0;

  // The local player's input for the current frame. Adding again for the
  // same frame changes nothing.
  virtual GGPOErrorCode addLocalInput(GGPOPlayerHandle player, const void *values, int size) = 0;

  // Both players' inputs for the current frame, player 1 first; predicted
  // where the remote input has not arrived. disconnectFlags gets bit
  // (player - 1) for a player whose connection is lost (may be null).
  virtual GGPOErrorCode synchronizeInput(void *values, int size, int *disconnectFlags) = 0;

  // The game has finished the current frame.
  virtual GGPOErrorCode advanceFrame() = 0;

  // The frame about to be simulated, and the last frame whose inputs are
  // confirmed for every player (-1 when none).
  virtual int currentFrame() const = 0;
  virtual int confirmedFrame() const = 0;
  virtual bool inRollback() const = 0;
};

struct GGPOSessionOptions {
  GGPOClock clock = nullptr;     // null: the monotonic system clock
  void *clockContext = nullptr;
  uint64_t seed = 0;             // 0: a fresh random value per session
};

// A session between this machine and one remote peer.
GGPOSession *ggpoCreatePeerToPeer(const GGPOSessionCallbacks &callbacks, const char *game,
                                   int numPlayers, int inputSize, class Udp *transport,
                                   const GGPOSessionOptions &options = {});

// A local session that re-runs the last checkDistance frames on every frame
// and compares each frame's checksum with the first run, to prove that the
// game is deterministic. advanceFrame returns GGPO_ERRORCODE_SYNC_TEST_FAILED
// at the first difference.
GGPOSession *ggpoCreateSyncTest(const GGPOSessionCallbacks &callbacks, const char *game,
                                int numPlayers, int inputSize, int checkDistance);

// Writes a line to the log file named by the environment variable
// GGPO_LOG_FILE, when it is set; otherwise does nothing.
void ggpoLog(const char *format, ...) __attribute__((format(printf, 1, 2)));
