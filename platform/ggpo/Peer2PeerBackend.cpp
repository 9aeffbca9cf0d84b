/*
 * Runs a two-player rollback session over an unreliable datagram transport. The game's calls store
 * local input, hand out confirmed or predicted remote input, and save a state per frame. Outside a
 * rollback, advanceFrame and idle both lead to poll, which takes in messages, then runs the
 * timers, then replays frames whose prediction proved wrong. Messages only record the earliest
 * wrong frame in firstIncorrect_; the replay itself waits until the whole batch is read. Both
 * players must be added and the handshake finished before input is accepted.
 */
#include "platform/ggpo/Peer2PeerBackend.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>

namespace {

constexpr uint64_t kSyncRetryMs = 200;
constexpr uint64_t kInputResendMs = 50;
constexpr uint64_t kKeepAliveMs = 200;
constexpr uint64_t kQualityReportMs = 1000;
constexpr uint64_t kMaxListeningGapMs = 1000;  // longer gaps between calls are not the peer's silence
// A gap that rounds to less than this raises no time-sync event.
constexpr int kMinFramesAheadToReport = 2;
constexpr uint32_t kMaxRoundTripMs = 10000;
// The farthest a peer can run ahead of the last input of ours it has: it
// stops when its predictions reach the prediction window.
constexpr int kPeerLeadFrames = GGPO_MAX_PREDICTION_FRAMES + 1;
// Frame advantages either side can have: the peer's lead plus a frame delay
// of at most the prediction window.
constexpr int kMaxAdvantage = kPeerLeadFrames + GGPO_MAX_PREDICTION_FRAMES;

// The steady clock does not jump when the wall time is changed, so the differences taken between
// readings stay meaningful.
uint64_t systemClockMs(void *) {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The counter gives two sessions of one process different seeds even if the random device were to
// repeat its values.
uint64_t freshSeed() {
  static uint64_t counter = 0;
  std::random_device device;
  return (static_cast<uint64_t>(device()) << 32) ^ device() ^ (++counter * 0x9E3779B97F4A7C15ull);
}

}  // namespace

Peer2PeerBackend::Peer2PeerBackend(const GGPOSessionCallbacks &callbacks, const char *game,
                                   int numPlayers, int inputSize, Udp *transport,
                                   const GGPOSessionOptions &options)
    : callbacks_(callbacks),
      transport_(transport),
      options_(options),
      inputSize_(std::clamp(inputSize, 1, GGPO_MAX_INPUT_BYTES)),
      randomState_(options.seed ? options.seed : freshSeed()) {
  (void)numPlayers;  // always two: this machine and the peer
  if (!options_.clock) options_.clock = systemClockMs;
  // Zero is kept out because remoteTag_ uses it to mean that the peer's tag is not known yet.
  do localTag_ = static_cast<uint16_t>(nextRandom()); while (localTag_ == 0);
  lastReceiveMs_ = lastPollMs_ = now();
  if (callbacks_.beginGame) callbacks_.beginGame(game);
}

// State buffers come from the game's save callback but belong to the session until they are passed
// to freeBuffer.
Peer2PeerBackend::~Peer2PeerBackend() {
  for (SavedState &s : saved_) {
    if (s.buffer && callbacks_.freeBuffer) callbacks_.freeBuffer(s.buffer);
    s = SavedState{};
  }
}

uint64_t Peer2PeerBackend::now() const { return options_.clock(options_.clockContext); }

uint32_t Peer2PeerBackend::nextRandom() {
  // xorshift64*: a small, well-mixed generator; the values only need to differ between sessions.
  randomState_ ^= randomState_ >> 12;
  randomState_ ^= randomState_ << 25;
  randomState_ ^= randomState_ >> 27;
  return static_cast<uint32_t>((randomState_ * 0x2545F4914F6CDD1Dull) >> 32);
}

// Accepts one local and one remote player, with different numbers. The player number itself serves
// as the handle, so 0 can stand for a player not yet added.
GGPOErrorCode Peer2PeerBackend::addPlayer(const GGPOPlayer &player, GGPOPlayerHandle *handle) {
  if (player.size != static_cast<int>(sizeof(GGPOPlayer))) return GGPO_ERRORCODE_INVALID_REQUEST;
  if (player.playerNumber < 1 || player.playerNumber > GGPO_MAX_PLAYERS)
    return GGPO_ERRORCODE_PLAYER_OUT_OF_RANGE;
  if (player.playerNumber == localPlayer_ || player.playerNumber == remotePlayer_)
    return GGPO_ERRORCODE_INVALID_REQUEST;
  if (player.type == GGPO_PLAYERTYPE_LOCAL) {
    if (localPlayer_) return GGPO_ERRORCODE_INVALID_REQUEST;
    localPlayer_ = player.playerNumber;
  } else if (player.type == GGPO_PLAYERTYPE_REMOTE) {
    if (remotePlayer_) return GGPO_ERRORCODE_INVALID_REQUEST;
    remotePlayer_ = player.playerNumber;
    remoteKey_ = player.endpointKey;
    // Adding the remote player starts the handshake at once. Its number and key must be set before
    // this point, because send does nothing without a remote player and addresses the message with
    // the key.
    syncRandom_ = nextRandom();
    sendSyncRequest();
  } else {
    return GGPO_ERRORCODE_INVALID_REQUEST;
  }
  if (handle) *handle = player.playerNumber;
  return GGPO_OK;
}

// Takes effect with the next addLocalInput. The upper bound matters beyond this method:
// kMaxAdvantage is derived from it.
GGPOErrorCode Peer2PeerBackend::setFrameDelay(GGPOPlayerHandle player, int frameDelay) {
  if (player != localPlayer_ || localPlayer_ == 0) return GGPO_ERRORCODE_INVALID_PLAYER_HANDLE;
  if (frameDelay < 0 || frameDelay > GGPO_MAX_PREDICTION_FRAMES) return GGPO_ERRORCODE_INVALID_REQUEST;
  frameDelay_ = frameDelay;
  return GGPO_OK;
}

GGPOErrorCode Peer2PeerBackend::setDisconnectTimeout(int milliseconds) {
  disconnectTimeoutMs_ = std::max(0, milliseconds);
  return GGPO_OK;
}

GGPOErrorCode Peer2PeerBackend::setDisconnectNotifyStart(int milliseconds) {
  disconnectNotifyMs_ = std::max(0, milliseconds);
  return GGPO_OK;
}

// The minimum of what is known of both players, and never the frame still to be run. At frame 10
// with local input up to 12 and remote input up to 7, the result is min(12, 7, 9) = 7. After a
// disconnect no more remote input can come, so the remote side no longer holds the result back.
int Peer2PeerBackend::confirmedFrame() const {
  if (!localPlayer_ || !remotePlayer_) return kNone;
  const int remote = state_ == State::Disconnected ? frame_ - 1 : inputs_[remoteIndex()].confirmedUpTo;
  return std::min({inputs_[localIndex()].confirmedUpTo, remote, frame_ - 1});
}

int Peer2PeerBackend::savedStatesAlive() const {
  return static_cast<int>(std::count_if(saved_.begin(), saved_.end(),
                                        [](const SavedState &s) { return s.buffer != nullptr; }));
}

// ---------------------------------------------------------------- frames

GGPOErrorCode Peer2PeerBackend::addLocalInput(GGPOPlayerHandle player, const void *values, int size) {
  if (rollingBack_) return GGPO_ERRORCODE_IN_ROLLBACK;
  if (player != localPlayer_ || localPlayer_ == 0) return GGPO_ERRORCODE_INVALID_PLAYER_HANDLE;
  if (!values || size != inputSize_) return GGPO_ERRORCODE_INVALID_REQUEST;
  if (state_ == State::Syncing) return GGPO_ERRORCODE_NOT_SYNCHRONIZED;
  if (localAddedFor_ == frame_) return GGPO_OK;  // once per frame

  // Stops the game from running further on predictions. If the window were 8 and remote input
  // known up to frame 20, frame 28 would still be accepted (28 - 20 = 8) and frame 29 refused
  // until more input arrives. A lost peer no longer limits the game.
  if (state_ == State::Running &&
      frame_ - inputs_[remoteIndex()].confirmedUpTo > GGPO_MAX_PREDICTION_FRAMES)
    return GGPO_ERRORCODE_PREDICTION_THRESHOLD;

  // advanceFrame saves states from frame 1 on, so the state of frame 0 is saved here, before the
  // game runs it. Without it a wrong prediction for frame 0 could not be rolled back.
  if (frame_ == 0 && saved_[0].frame != 0 && !saveCurrentFrame()) return GGPO_ERRORCODE_GENERAL_FAILURE;

  InputHistory &local = inputs_[localIndex()];
  // The input is stored for a later frame. If the delay rises from 0 to 2 at frame 10, the history
  // ends at 9 and the target is 12, so frames 10 and 11 are filled with the input of frame 9.
  const int target = frame_ + frameDelay_;
  // Frames the delay skips over repeat the previous input (zeros at the start).
  for (int f = local.confirmedUpTo + 1; f < target; ++f) {
    if (f == 0) std::memset(local.at(f), 0, GGPO_MAX_INPUT_BYTES);
    else std::memcpy(local.at(f), local.at(f - 1), GGPO_MAX_INPUT_BYTES);
  }
  // After the delay is lowered the target may already have an input. That one stays, since the
  // peer may have received it and both sides must use the same value.
  if (target > local.confirmedUpTo) {
    std::memset(local.at(target), 0, GGPO_MAX_INPUT_BYTES);
    std::memcpy(local.at(target), values, static_cast<size_t>(inputSize_));
    local.confirmedUpTo = target;
  }
  localAddedFor_ = frame_;
  if (state_ == State::Running) sendPendingInputs();
  return GGPO_OK;
}

// Called for new frames and again for the same frames during a rollback, when input that has
// arrived since takes the place of the prediction.
GGPOErrorCode Peer2PeerBackend::synchronizeInput(void *values, int size, int *disconnectFlags) {
  if (!values || size < GGPO_MAX_PLAYERS * inputSize_) return GGPO_ERRORCODE_INVALID_REQUEST;
  if (state_ == State::Syncing || !localPlayer_) return GGPO_ERRORCODE_NOT_SYNCHRONIZED;
  InputHistory &local = inputs_[localIndex()];
  InputHistory &remote = inputs_[remoteIndex()];
  if (frame_ > local.confirmedUpTo) return GGPO_ERRORCODE_GENERAL_FAILURE;  // no local input added

  uint8_t *out = static_cast<uint8_t *>(values);
  std::memcpy(out + localIndex() * inputSize_, local.at(frame_), static_cast<size_t>(inputSize_));

  // Whatever is handed out for the remote player is also kept here, so that addRemoteInputs can
  // compare it with the real input later.
  uint8_t *used = remoteUsed_[static_cast<size_t>(frame_) & (kHistory - 1)].data();
  int flags = 0;
  if (state_ == State::Disconnected) flags |= 1 << remoteIndex();
  // Frames up to the last input received from a lost peer still use that input; later ones get
  // zeros instead of a prediction.
  if (state_ == State::Disconnected && frame_ > remote.confirmedUpTo) {
    std::memset(used, 0, GGPO_MAX_INPUT_BYTES);
  } else if (frame_ <= remote.confirmedUpTo) {
    std::memcpy(used, remote.at(frame_), GGPO_MAX_INPUT_BYTES);
  } else if (remote.confirmedUpTo != kNone) {
    std::memcpy(used, remote.at(remote.confirmedUpTo), GGPO_MAX_INPUT_BYTES);  // prediction
  } else {
    std::memset(used, 0, GGPO_MAX_INPUT_BYTES);
  }
  std::memcpy(out + remoteIndex() * inputSize_, used, static_cast<size_t>(inputSize_));
  usedUpTo_ = std::max(usedUpTo_, frame_);
  if (disconnectFlags) *disconnectFlags = flags;
  return GGPO_OK;
}

// The state saved here is that of the new frame before any of its input is applied, which is what
// a replay of that frame has to start from.
GGPOErrorCode Peer2PeerBackend::advanceFrame() {
  ++frame_;
  if (!saveCurrentFrame()) return GGPO_ERRORCODE_GENERAL_FAILURE;
  // During a rollback the frames are old ones: they must not count as timing samples, and polling
  // here could take in messages in the middle of the replay.
  if (!rollingBack_) {
    if (state_ == State::Running && remoteSenderFrame_ != kNone) {
      // Where the peer is now: its last reported frame plus half a round
      // trip, but never past where its prediction window stops it.
      const int estimate = std::min(remoteSenderFrame_ + static_cast<int>(roundTripMs_ * 60 / 2000),
                                    inputs_[localIndex()].confirmedUpTo + kPeerLeadFrames);
      // Positive when the peer is ahead. With a last report of frame 100 and a round trip of 100
      // ms, the peer is taken to be 100 * 60 / 2000 = 3 frames further, at 103; at our frame 106
      // the sample is -3, provided the cap does not apply.
      localAdvantage_.add(estimate - frame_);
    }
    poll();
  }
  return GGPO_OK;
}

// The states form a ring indexed by the frame number, so each save replaces the state from
// GGPO_SAVED_STATES frames earlier. The slot is emptied before the callback runs; if saving fails,
// loadFrame finds no stale entry there.
bool Peer2PeerBackend::saveCurrentFrame() {
  SavedState &slot = saved_[static_cast<size_t>(frame_) % GGPO_SAVED_STATES];
  if (slot.buffer && callbacks_.freeBuffer) callbacks_.freeBuffer(slot.buffer);
  slot = SavedState{};
  if (!callbacks_.saveGameState) return false;
  unsigned char *buffer = nullptr;
  int length = 0, checksum = 0;
  if (!callbacks_.saveGameState(&buffer, &length, &checksum, frame_) || !buffer) return false;
  slot.frame = frame_;
  slot.buffer = buffer;
  slot.length = length;
  return true;
}

bool Peer2PeerBackend::loadFrame(int frame) {
  const SavedState &slot = saved_[static_cast<size_t>(frame) % GGPO_SAVED_STATES];
  // The slot may hold another frame that shares the same ring position, so the stored number has
  // to match.
  if (slot.frame != frame || !slot.buffer || !callbacks_.loadGameState) return false;
  return callbacks_.loadGameState(slot.buffer, slot.length);
}

// Loads the state of the first wrong frame and lets the game run forward to where it was. At frame
// 20 with a wrong input at 17, it loads state 17 and replays 17, 18 and 19, ending at frame 20
// again with states 18 to 20 saved anew.
void Peer2PeerBackend::rollbackIfNeeded() {
  if (rollingBack_ || firstIncorrect_ == kNone) return;
  const int seekTo = firstIncorrect_;
  const int end = frame_;
  firstIncorrect_ = kNone;
  if (seekTo >= end) return;
  if (!loadFrame(seekTo)) {
    ggpoLog("rollback to frame %d failed: no saved state\n", seekTo);
    return;
  }
  ++rollbackCount_;
  rollingBack_ = true;
  frame_ = seekTo;
  // The replayed frames have not been handed out again yet; synchronizeInput raises this as the
  // replay goes on.
  usedUpTo_ = seekTo - 1;
  while (frame_ < end) {
    const int before = frame_;
    // The callback has to reach advanceFrame, which moves frame_. If it does not, the loop ends
    // here instead of spinning forever.
    if (!callbacks_.advanceFrame || !callbacks_.advanceFrame(0) || frame_ == before) break;
  }
  rollingBack_ = false;
}

// ---------------------------------------------------------------- network

GGPOErrorCode Peer2PeerBackend::idle(int timeoutMs) {
  (void)timeoutMs;  // never blocks
  if (rollingBack_) return GGPO_ERRORCODE_IN_ROLLBACK;
  poll();
  return GGPO_OK;
}

void Peer2PeerBackend::poll() {
  if (!remotePlayer_ || !transport_) return;
  const uint64_t t = now();
  // The gap counts as at most kMaxListeningGapMs of silence. With the last message at 9900, the
  // last poll at 10000 and now 15000, the excess is 4000 and lastReceiveMs_ becomes 13900, so the
  // silence is 1100 ms and not 5100.
  if (t - lastPollMs_ > kMaxListeningGapMs) {
    // We were not listening: what the peer sent meanwhile is still queued, and
    // the time we did not listen is not the peer's silence.
    lastReceiveMs_ = std::min(t, lastReceiveMs_ + (t - lastPollMs_ - kMaxListeningGapMs));
  }
  lastPollMs_ = t;
  // Messages come first: they refresh lastReceiveMs_ before pumpTimers measures the silence, and
  // they bring the input that rollbackIfNeeded acts on.
  if (state_ != State::Disconnected) transport_->pollPackets(*this);
  pumpTimers();
  rollbackIfNeeded();
}

// Sends whatever is due and then judges the connection. Nothing here runs on a thread of its own,
// so the intervals are lower bounds that depend on how often the session is polled.
void Peer2PeerBackend::pumpTimers() {
  if (state_ == State::Disconnected) return;
  const uint64_t t = now();
  if (state_ == State::Syncing) {
    if (t - lastSyncMs_ >= kSyncRetryMs) sendSyncRequest();
  } else {
    // Covers lost input messages and lost acknowledgements alike: input is repeated until the peer
    // confirms the newest frame.
    if (remoteAckedUpTo_ < inputs_[localIndex()].confirmedUpTo && t - lastInputSendMs_ >= kInputResendMs)
      sendPendingInputs();
    if (t - lastQualityMs_ >= kQualityReportMs) {
      ggpo::Message msg;
      msg.type = ggpo::MsgType::QualityReport;
      msg.frameAdvantage = static_cast<int8_t>(std::clamp(
          static_cast<int>(std::lround(localAdvantage_.average())), -128, 127));
      msg.timestamp = static_cast<uint32_t>(t);
      send(msg);
      lastQualityMs_ = t;
    }
    // Every message sent moves lastSendMs_, so a keep-alive goes out only when nothing else has
    // for a while.
    if (t - lastSendMs_ >= kKeepAliveMs) {
      ggpo::Message msg;
      msg.type = ggpo::MsgType::KeepAlive;
      send(msg);
    }
    if (frame_ >= nextTimeSyncFrame_) {
      nextTimeSyncFrame_ = frame_ + kTimeSyncInterval;
      // Both sides measure the same gap with opposite signs, so half the difference is their mean
      // estimate. If the peer reports +3 on average and our own average is -3, then (3 - -3) / 2 =
      // 3 frames ahead, and the event is raised.
      const int ahead = static_cast<int>(
          std::lround((remoteAdvantage_.average() - localAdvantage_.average()) / 2.0));
      if (ahead >= kMinFramesAheadToReport) event(GGPO_EVENTCODE_TIMESYNC, ahead);
    }
  }
  // Silence means nothing before the first matching sync reply, so neither the notice nor the
  // timeout can fire during the initial wait for a peer.
  if (!connected_) return;
  const uint64_t silence = t - lastReceiveMs_;
  // interrupted_ keeps the notice from repeating on every poll; the next accepted message from the
  // peer clears it.
  if (disconnectNotifyMs_ && !interrupted_ && silence > static_cast<uint64_t>(disconnectNotifyMs_)) {
    interrupted_ = true;
    event(GGPO_EVENTCODE_CONNECTION_INTERRUPTED);
  }
  if (disconnectTimeoutMs_ && silence > static_cast<uint64_t>(disconnectTimeoutMs_)) disconnect();
}

// The state is final: messages are no longer read and timers no longer run, but the game can go on
// alone with the remote player's input replaced by zeros.
void Peer2PeerBackend::disconnect() {
  if (state_ == State::Disconnected) return;
  state_ = State::Disconnected;
  event(GGPO_EVENTCODE_DISCONNECTED_FROM_PEER);
}

void Peer2PeerBackend::onMsg(int endpointKey, const uint8_t *data, int length) {
  if (endpointKey != remoteKey_ || length <= 0 || state_ == State::Disconnected) return;
  ggpo::Message msg;
  if (!ggpo::parseMessage(data, static_cast<size_t>(length), msg)) return;
  const bool sync = msg.type == ggpo::MsgType::SyncRequest || msg.type == ggpo::MsgType::SyncReply;
  // Until the peer's tag is known only handshake messages pass; after that the tag must match,
  // which drops late datagrams from an earlier session on the same endpoint.
  if (remoteTag_ == 0 ? !sync : msg.tag != remoteTag_) return;  // another session's message
  handle(msg);
}

bool Peer2PeerBackend::framesInRange(const ggpo::Message &msg) const {
  // Frame numbers are the peer's claims: each is checked against this
  // session's own frames before it is used. Far beyond the history (or an
  // acknowledgement of input never sent) only a broken or hostile peer sends.
  const int ownInput = inputs_[localIndex()].confirmedUpTo;
  // Half the history beyond our newest frame: at frame 100 with local input up to 102, the limit
  // is 102 + 64 = 166. The bound also keeps startFrame + i in addRemoteInputs far from integer
  // overflow.
  const int limit = std::max(frame_, ownInput) + kHistory / 2;
  switch (msg.type) {
    case ggpo::MsgType::Input:
      return msg.startFrame >= 0 && msg.startFrame <= limit && msg.senderFrame >= 0 && msg.senderFrame <= limit &&
             msg.ackFrame >= kNone && msg.ackFrame <= ownInput;
    case ggpo::MsgType::InputAck:
      return msg.ackFrame >= kNone && msg.ackFrame <= ownInput;
    default:
      return true;
  }
}

void Peer2PeerBackend::handle(const ggpo::Message &msg) {
  const uint64_t t = now();
  // Comes before lastReceiveMs_ is touched, so a message with impossible frame numbers does not
  // count as a sign of life.
  if (!framesInRange(msg)) return;
  if (remoteTag_ != 0 && msg.tag == remoteTag_) {
    lastReceiveMs_ = t;
    if (interrupted_) {
      interrupted_ = false;
      event(GGPO_EVENTCODE_CONNECTION_RESUMED);
    }
  }
  switch (msg.type) {
    // Answered while Running too, because the peer may still need our replies to finish its own
    // half of the handshake.
    case ggpo::MsgType::SyncRequest: {
      ggpo::Message reply;
      reply.type = ggpo::MsgType::SyncReply;
      reply.random = msg.random;
      send(reply);
      break;
    }
    case ggpo::MsgType::SyncReply:
      // Each round trip has its own random value, so a duplicate or late reply to an earlier one
      // cannot be counted twice.
      if (state_ != State::Syncing || msg.random != syncRandom_) break;
      if (remoteTag_ == 0) {
        // The tag is taken from a reply and not from a request, since only a reply echoes the
        // value we sent.
        remoteTag_ = msg.tag;
        lastReceiveMs_ = t;
      }
      if (!connected_) {
        connected_ = true;
        event(GGPO_EVENTCODE_CONNECTED_TO_PEER);
      }
      // With five round trips, the first four matching replies report progress 1 to 4 of 5, and
      // the fifth starts the session.
      if (--syncRemaining_ > 0) {
        event(GGPO_EVENTCODE_SYNCHRONIZING_WITH_PEER, 0, kSyncRoundTrips - syncRemaining_, kSyncRoundTrips);
        syncRandom_ = nextRandom();
        sendSyncRequest();
      } else {
        state_ = State::Running;
        lastQualityMs_ = t;
        event(GGPO_EVENTCODE_SYNCHRONIZED_WITH_PEER);
        event(GGPO_EVENTCODE_RUNNING);
        // No local input exists yet at this point, so this carries no records, but it tells the
        // peer which frame we are on.
        sendPendingInputs();
      }
      break;
    case ggpo::MsgType::Input:
      // Datagrams can arrive out of order, so an older message must not move these values back.
      remoteAckedUpTo_ = std::max(remoteAckedUpTo_, static_cast<int>(msg.ackFrame));
      remoteSenderFrame_ = std::max(remoteSenderFrame_, static_cast<int>(msg.senderFrame));
      // Input that arrives while still Syncing is neither stored nor acknowledged, so the peer
      // sends it again. Once Running, duplicates are acknowledged as well, in case the earlier
      // acknowledgement was lost.
      if (state_ == State::Running) {
        addRemoteInputs(msg);
        ggpo::Message ack;
        ack.type = ggpo::MsgType::InputAck;
        ack.ackFrame = inputs_[remoteIndex()].confirmedUpTo;
        send(ack);
      }
      break;
    case ggpo::MsgType::InputAck:
      remoteAckedUpTo_ = std::max(remoteAckedUpTo_, static_cast<int>(msg.ackFrame));
      break;
    case ggpo::MsgType::QualityReport: {
      // The clamp limits how far a single report can pull the average.
      remoteAdvantage_.add(std::clamp(static_cast<int>(msg.frameAdvantage), -kMaxAdvantage, kMaxAdvantage));
      ggpo::Message reply;
      reply.type = ggpo::MsgType::QualityReply;
      reply.timestamp = msg.timestamp;
      send(reply);
      break;
    }
    case ggpo::MsgType::QualityReply: {
      // The echo of one of our own reports: a time in the future or from
      // long ago is no round trip.
      const uint32_t roundTrip = static_cast<uint32_t>(t) - msg.timestamp;
      if (roundTrip <= kMaxRoundTripMs) roundTripMs_ = roundTrip;
      break;
    }
    case ggpo::MsgType::KeepAlive:
      break;
  }
}

// Extends the remote history strictly one frame at a time, so every frame up to confirmedUpTo is
// known without gaps. Records that overlap earlier messages are skipped.
void Peer2PeerBackend::addRemoteInputs(const ggpo::Message &msg) {
  if (msg.inputSize != inputSize_) return;
  InputHistory &remote = inputs_[remoteIndex()];
  for (int i = 0; i < msg.inputCount; ++i) {
    const int f = msg.startFrame + i;
    if (f <= remote.confirmedUpTo) continue;      // duplicate
    if (f != remote.confirmedUpTo + 1) break;      // gap: wait for the resend
    // At frame 100, frame 164 is refused. The ring has 128 slots, so storing it would overwrite
    // frame 36 and shrink the past that is kept; it is accepted from a resend once the game has
    // moved on.
    if (f - frame_ >= kHistory / 2) break;         // too far ahead to keep
    const uint8_t *record = msg.inputs + static_cast<size_t>(i) * inputSize_;
    uint8_t *slot = remote.at(f);
    std::memset(slot, 0, GGPO_MAX_INPUT_BYTES);
    std::memcpy(slot, record, static_cast<size_t>(inputSize_));
    remote.confirmedUpTo = f;
    // Only frames already handed to the game can have used a wrong prediction. The smallest such
    // frame is kept, since one replay from there corrects all later ones too.
    if (f <= usedUpTo_ &&
        std::memcmp(remoteUsed_[static_cast<size_t>(f) & (kHistory - 1)].data(), slot,
                    static_cast<size_t>(inputSize_)) != 0) {
      if (firstIncorrect_ == kNone || f < firstIncorrect_) firstIncorrect_ = f;
    }
  }
}

// Fills in the tag and sequence number, so callers set only the type and its own fields. Messages
// that cannot be serialised are dropped without counting as sent.
void Peer2PeerBackend::send(ggpo::Message &msg) {
  if (!transport_ || !remotePlayer_) return;
  msg.tag = localTag_;
  msg.sequence = sequence_++;
  uint8_t buffer[GGPO_MAX_MESSAGE_BYTES];
  const size_t length = ggpo::writeMessage(msg, buffer, sizeof buffer);
  if (!length) return;
  transport_->sendPacket(buffer, static_cast<int>(length), remoteKey_);
  lastSendMs_ = now();
}

// A retry repeats the same random value, so a slow reply to an earlier attempt still completes the
// round trip.
void Peer2PeerBackend::sendSyncRequest() {
  ggpo::Message msg;
  msg.type = ggpo::MsgType::SyncRequest;
  msg.random = syncRandom_;
  send(msg);
  lastSyncMs_ = now();
}

void Peer2PeerBackend::sendPendingInputs() {
  if (!localPlayer_ || state_ != State::Running) return;
  InputHistory &local = inputs_[localIndex()];
  const int first = remoteAckedUpTo_ + 1;
  // Only what the history still holds can be resent.
  const int oldest = std::max(first, local.confirmedUpTo - kHistory / 2 + 1);
  // With frame 40 acknowledged and local input up to 45, oldest is 41 and the count is 5. With
  // nothing left to resend the count is 0, and the message still carries our acknowledgement and
  // current frame.
  const int count = std::min(local.confirmedUpTo - oldest + 1, ggpo::kMaxInputsPerMessage);
  uint8_t records[ggpo::kMaxInputsPerMessage * GGPO_MAX_INPUT_BYTES];
  for (int i = 0; i < std::max(count, 0); ++i)
    std::memcpy(records + static_cast<size_t>(i) * inputSize_, local.at(oldest + i), static_cast<size_t>(inputSize_));
  ggpo::Message msg;
  msg.type = ggpo::MsgType::Input;
  msg.startFrame = std::max(oldest, 0);
  msg.ackFrame = inputs_[remoteIndex()].confirmedUpTo;
  msg.senderFrame = frame_;
  msg.inputCount = static_cast<uint8_t>(std::max(count, 0));
  msg.inputSize = static_cast<uint8_t>(inputSize_);
  // Points at the buffer on this stack frame, which is enough because send serialises the message
  // before it returns.
  msg.inputs = records;
  send(msg);
  lastInputSendMs_ = now();
}

void Peer2PeerBackend::event(int code, int framesAhead, int count, int total) {
  if (!callbacks_.onEvent) return;
  // A time-sync event concerns the local player, who is the one running ahead; the other events
  // name the remote player.
  GGPOEvent e{code, framesAhead, code == GGPO_EVENTCODE_TIMESYNC ? localPlayer_ : remotePlayer_, count, total};
  callbacks_.onEvent(&e);
}

// Returns null for arguments the session cannot work with. Otherwise the caller owns the session
// and must delete it; the transport is only borrowed and has to stay alive as long as the session
// is used.
GGPOSession *ggpoCreatePeerToPeer(const GGPOSessionCallbacks &callbacks, const char *game,
                                   int numPlayers, int inputSize, Udp *transport,
                                   const GGPOSessionOptions &options) {
  if (numPlayers != 2 || inputSize < 1 || inputSize > GGPO_MAX_INPUT_BYTES || !transport) return nullptr;
  return new Peer2PeerBackend(callbacks, game, numPlayers, inputSize, transport, options);
}
