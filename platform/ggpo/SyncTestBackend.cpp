/*
 * Runs a game against itself to find state that is not deterministic: frames are simulated once,
 * then rolled back and simulated again from a saved state. The program adds each player's input,
 * reads it back through synchronizeInput and calls advanceFrame, which saves the new state and
 * starts the check. The check re-enters this class, because the game's advanceFrame callback calls
 * synchronizeInput and advanceFrame in turn; rollingBack_ tells these nested calls from the
 * program's own. Saved states and inputs sit in rings indexed by frame number.
 */
#include <array>
#include <cstring>

#include "platform/ggpo/GGPOSession.h"

namespace {

uint32_t checksumOf(const unsigned char *data, int length) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (int i = 0; i < length; ++i) h = (h ^ data[i]) * 16777619u;
  return h;
}

// Every player is local. Each frame's state is saved with its checksum; after
// every frame the last checkDistance frames are loaded and run again, and
// every re-run frame must reproduce the checksum of its first run.
class SyncTestBackend final : public GGPOSession {
 public:
  // Checks nothing itself; ggpoCreateSyncTest has already bounded the three numbers, and the ring
  // and buffer sizes rely on those bounds.
  SyncTestBackend(const GGPOSessionCallbacks &callbacks, int numPlayers, int inputSize, int checkDistance)
      : callbacks_(callbacks),
        numPlayers_(numPlayers),
        inputSize_(inputSize),
        checkDistance_(checkDistance) {}

  ~SyncTestBackend() override {
    for (Saved &s : saved_)
      if (s.buffer && callbacks_.freeBuffer) callbacks_.freeBuffer(s.buffer);
  }

  GGPOErrorCode addPlayer(const GGPOPlayer &player, GGPOPlayerHandle *handle) override {
    if (player.playerNumber < 1 || player.playerNumber > numPlayers_) return GGPO_ERRORCODE_PLAYER_OUT_OF_RANGE;
    if (handle) *handle = player.playerNumber;
    return GGPO_OK;
  }
  // There is no peer and no delay here: the delay is ignored and an input counts for the frame it
  // was added in.
  GGPOErrorCode setFrameDelay(GGPOPlayerHandle, int) override { return GGPO_OK; }
  GGPOErrorCode setDisconnectTimeout(int) override { return GGPO_OK; }
  GGPOErrorCode setDisconnectNotifyStart(int) override { return GGPO_OK; }
  GGPOErrorCode idle(int) override { return GGPO_OK; }

  GGPOErrorCode addLocalInput(GGPOPlayerHandle player, const void *values, int size) override {
    if (rollingBack_) return GGPO_ERRORCODE_IN_ROLLBACK;
    if (player < 1 || player > numPlayers_) return GGPO_ERRORCODE_INVALID_PLAYER_HANDLE;
    if (!values || size != inputSize_) return GGPO_ERRORCODE_INVALID_REQUEST;
    // No advanceFrame precedes frame 0, so its state is saved with the first input. An empty slot
    // holds frame -1, so a second player's input does not save again.
    if (frame_ == 0 && saved_[0].frame != 0 && !save()) return GGPO_ERRORCODE_GENERAL_FAILURE;
    // Handles start at 1: with 4-byte inputs, player 2 fills bytes 4 to 7 of the frame's record.
    std::memcpy(inputAt(frame_) + (player - 1) * inputSize_, values, static_cast<size_t>(size));
    return GGPO_OK;
  }

  GGPOErrorCode synchronizeInput(void *values, int size, int *disconnectFlags) override {
    if (!values || size < numPlayers_ * inputSize_) return GGPO_ERRORCODE_INVALID_REQUEST;
    // During a rollback frame_ is rewound, so this returns the inputs recorded for the first run.
    std::memcpy(values, inputAt(frame_), static_cast<size_t>(numPlayers_ * inputSize_));
    if (disconnectFlags) *disconnectFlags = 0;
    return GGPO_OK;
  }

  GGPOErrorCode advanceFrame() override {
    ++frame_;
    if (rollingBack_) {
      // A re-run frame: its state must match the first run's.
      Saved &s = slot(frame_);
      // The first run's entry stays in place, so a frame is compared again by later checks. With
      // checkDistance 2, frame 5 is compared in the checks made at frames 5 and 6.
      if (s.frame == frame_) {
        unsigned char *buffer = nullptr;
        int length = 0, checksum = 0;
        if (!callbacks_.saveGameState || !callbacks_.saveGameState(&buffer, &length, &checksum, frame_))
          return GGPO_ERRORCODE_GENERAL_FAILURE;
        const uint32_t sum = checksumOf(buffer, length);
        if (callbacks_.freeBuffer) callbacks_.freeBuffer(buffer);
        if (sum != s.checksum || length != s.length) {
          failed_ = true;
          ggpoLog("sync test: frame %d differs after a rollback\n", frame_);
        }
      }
      return GGPO_OK;
    }
    // Must come before the rewind, as the newest frame is also compared when it is re-run.
    if (!save()) return GGPO_ERRORCODE_GENERAL_FAILURE;
    // The ring reuses records: frame 16 gets frame 0's, whose old input would otherwise stand for
    // a player who adds none.
    std::memset(inputAt(frame_), 0, static_cast<size_t>(numPlayers_ * inputSize_));
    // With checkDistance 2 the first check comes at frame 3: it loads frame 1 and re-runs up to 3.
    if (frame_ > checkDistance_) {
      const int end = frame_;
      const int start = frame_ - checkDistance_;
      if (slot(start).frame != start || !callbacks_.loadGameState(slot(start).buffer, slot(start).length))
        return GGPO_ERRORCODE_GENERAL_FAILURE;
      rollingBack_ = true;
      frame_ = start;
      while (frame_ < end && !failed_) {
        const int before = frame_;
        // A callback that reports success without reaching advanceFrame would leave frame_
        // unchanged and loop forever.
        if (!callbacks_.advanceFrame || !callbacks_.advanceFrame(0) || frame_ == before) {
          failed_ = true;
          break;
        }
      }
      rollingBack_ = false;
      frame_ = end;
    }
    return failed_ ? GGPO_ERRORCODE_SYNC_TEST_FAILED : GGPO_OK;
  }

  int currentFrame() const override { return frame_; }
  // A frame is final once no later check can run it again.
  int confirmedFrame() const override { return frame_ - checkDistance_ > -1 ? frame_ - checkDistance_ : -1; }
  bool inRollback() const override { return rollingBack_; }

 private:
  struct Saved {
    int frame = -1;
    unsigned char *buffer = nullptr;
    int length = 0;
    uint32_t checksum = 0;
  };
  static constexpr int kInputFrames = 16;

  // checkDistance + 1 states are kept, so one more fits for the comparison of a re-run frame.
  Saved &slot(int frame) { return saved_[static_cast<size_t>(frame) % static_cast<size_t>(checkDistance_ + 1)]; }
  uint8_t *inputAt(int frame) {
    return inputs_[static_cast<size_t>(frame) % kInputFrames].data();
  }

  bool save() {
    Saved &s = slot(frame_);
    if (s.buffer && callbacks_.freeBuffer) callbacks_.freeBuffer(s.buffer);
    // Cleared before the callback, so a failed save leaves no freed pointer for the destructor to
    // free again.
    s = Saved{};
    unsigned char *buffer = nullptr;
    int length = 0, checksum = 0;
    if (!callbacks_.saveGameState || !callbacks_.saveGameState(&buffer, &length, &checksum, frame_) || !buffer)
      return false;
    // The checksum is computed here from the bytes; the one the game may report is not used.
    s = Saved{frame_, buffer, length, checksumOf(buffer, length)};
    return true;
  }

  GGPOSessionCallbacks callbacks_;
  int numPlayers_, inputSize_, checkDistance_;
  int frame_ = 0;
  bool rollingBack_ = false;
  bool failed_ = false;
  std::array<Saved, GGPO_SAVED_STATES> saved_{};
  std::array<std::array<uint8_t, GGPO_MAX_PLAYERS * GGPO_MAX_INPUT_BYTES>, kInputFrames> inputs_{};
};

}  // namespace

GGPOSession *ggpoCreateSyncTest(const GGPOSessionCallbacks &callbacks, const char *game, int numPlayers,
                                int inputSize, int checkDistance) {
  // A checkDistance of at most 8 needs 9 slots, which fit in the 10 of saved_. loadGameState is
  // required because advanceFrame calls it without a null test.
  if (numPlayers < 1 || numPlayers > GGPO_MAX_PLAYERS || inputSize < 1 || inputSize > GGPO_MAX_INPUT_BYTES ||
      checkDistance < 1 || checkDistance > GGPO_MAX_PREDICTION_FRAMES || !callbacks.loadGameState)
    return nullptr;
  if (callbacks.beginGame) callbacks.beginGame(game);
  return new SyncTestBackend(callbacks, numPlayers, inputSize, checkDistance);
}
