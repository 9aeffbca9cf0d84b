#pragma once

#include <array>
#include <cstdint>

#include "platform/ggpo/GGPOSession.h"
#include "platform/ggpo/Messages.h"
#include "platform/ggpo/Udp.h"

// A session between this machine's player and one remote player.
//
// Inputs: each frame the local input is stored frameDelay frames ahead and
// sent to the peer together with every earlier input the peer has not
// acknowledged, so lost datagrams cost nothing but a resend. The remote
// input of a frame that has not arrived is predicted as the last confirmed
// one; at most GGPO_MAX_PREDICTION_FRAMES frames may run on predictions.
//
// Rollback: the state of every frame is saved (at most GGPO_SAVED_STATES
// alive); when a confirmed remote input differs from the value the game was
// given, the state of that frame is loaded and the frames up to the present
// are run again through the advance callback, which re-enters this session
// (synchronizeInput, advanceFrame) but never starts a second rollback.
//
// Connection: a five-round-trip handshake with per-session tags, then
// keep-alives and quality reports; silence is measured from the last message
// received while this machine was listening, so long gaps between calls do
// not count against the peer.
class Peer2PeerBackend final : public GGPOSession, private Udp::Callbacks {
 public:
  Peer2PeerBackend(const GGPOSessionCallbacks &callbacks, const char *game, int numPlayers,
                   int inputSize, Udp *transport, const GGPOSessionOptions &options);
  ~Peer2PeerBackend() override;

  GGPOErrorCode addPlayer(const GGPOPlayer &player, GGPOPlayerHandle *handle) override;
  GGPOErrorCode setFrameDelay(GGPOPlayerHandle player, int frameDelay) override;
  GGPOErrorCode setDisconnectTimeout(int milliseconds) override;
  GGPOErrorCode setDisconnectNotifyStart(int milliseconds) override;
  GGPOErrorCode idle(int timeoutMs) override;
  GGPOErrorCode addLocalInput(GGPOPlayerHandle player, const void *values, int size) override;
  GGPOErrorCode synchronizeInput(void *values, int size, int *disconnectFlags) override;
  GGPOErrorCode advanceFrame() override;
  int currentFrame() const override { return frame_; }
  int confirmedFrame() const override;
  bool inRollback() const override { return rollingBack_; }

  // Figures for tests and diagnostics.
  int rollbacks() const { return rollbackCount_; }
  int savedStatesAlive() const;
  bool running() const { return state_ == State::Running; }

  static constexpr int kSyncRoundTrips = 5;
  static constexpr int kTimeSyncInterval = 240;  // frames between time-sync checks

 private:
  enum class State { Syncing, Running, Disconnected };
  static constexpr int kHistory = 128;  // frames of input kept per player (power of two)
  static constexpr int kNone = -1;

  struct InputHistory {
    int confirmedUpTo = kNone;  // last frame whose input is known
    std::array<std::array<uint8_t, GGPO_MAX_INPUT_BYTES>, kHistory> frames{};
    uint8_t *at(int frame) { return frames[static_cast<size_t>(frame) & (kHistory - 1)].data(); }
  };
  struct SavedState {
    int frame = kNone;
    unsigned char *buffer = nullptr;
    int length = 0;
  };
  struct Window {  // moving average of the last samples
    static constexpr int kSize = 40;
    std::array<int, kSize> values{};
    int count = 0, next = 0;
    void add(int v) {
      values[static_cast<size_t>(next)] = v;
      next = (next + 1) % kSize;
      if (count < kSize) ++count;
    }
    double average() const {
      if (!count) return 0.0;
      long sum = 0;
      for (int i = 0; i < count; ++i) sum += values[static_cast<size_t>(i)];
      return static_cast<double>(sum) / count;
    }
  };

  void onMsg(int endpointKey, const uint8_t *data, int length) override;
  bool framesInRange(const ggpo::Message &msg) const;
  void handle(const ggpo::Message &msg);
  void addRemoteInputs(const ggpo::Message &msg);
  void poll();
  void pumpTimers();
  void rollbackIfNeeded();
  bool saveCurrentFrame();
  bool loadFrame(int frame);
  void send(ggpo::Message &msg);
  void sendSyncRequest();
  void sendPendingInputs();
  void event(int code, int framesAhead = 0, int count = 0, int total = 0);
  void disconnect();
  uint64_t now() const;
  uint32_t nextRandom();
  int localIndex() const { return localPlayer_ - 1; }
  int remoteIndex() const { return remotePlayer_ - 1; }

  GGPOSessionCallbacks callbacks_;
  Udp *transport_;
  GGPOSessionOptions options_;
  int inputSize_;
  uint64_t randomState_;

  int localPlayer_ = 0, remotePlayer_ = 0, remoteKey_ = 0;
  int frameDelay_ = 0;
  int disconnectTimeoutMs_ = 0;  // 0: never
  int disconnectNotifyMs_ = 0;   // 0: never

  State state_ = State::Syncing;
  int frame_ = 0;
  int localAddedFor_ = kNone;    // frame whose local input has been added
  int usedUpTo_ = kNone;         // last frame whose inputs the game was handed
  int firstIncorrect_ = kNone;   // earliest frame that ran on a wrong prediction
  bool rollingBack_ = false;
  int rollbackCount_ = 0;
  std::array<InputHistory, GGPO_MAX_PLAYERS> inputs_{};
  std::array<std::array<uint8_t, GGPO_MAX_INPUT_BYTES>, kHistory> remoteUsed_{};
  std::array<SavedState, GGPO_SAVED_STATES> saved_{};

  uint16_t localTag_ = 0, remoteTag_ = 0;
  uint16_t sequence_ = 0;
  uint32_t syncRandom_ = 0;
  int syncRemaining_ = kSyncRoundTrips;
  bool connected_ = false;
  bool interrupted_ = false;
  int remoteAckedUpTo_ = kNone;  // last frame of our input the peer has
  int remoteSenderFrame_ = kNone;
  uint32_t roundTripMs_ = 0;
  uint64_t lastReceiveMs_ = 0, lastPollMs_ = 0, lastSendMs_ = 0, lastSyncMs_ = 0;
  uint64_t lastInputSendMs_ = 0, lastQualityMs_ = 0;
  Window localAdvantage_, remoteAdvantage_;
  int nextTimeSyncFrame_ = kTimeSyncInterval;
};
