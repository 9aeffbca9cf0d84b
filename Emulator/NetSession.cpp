/*
 * Carries a two-player match over a GGPO rollback session, and feeds the same frame loop from
 * local records when there is none. Each frame, input enters through addLocalInput, both players'
 * records come out of synchronizeInput, and frameAdvanced closes the frame. The session saves,
 * restores and replays frames through the static callbacks, and events raised by a frame are held
 * until that frame is confirmed. Characters and match setup travel separately, as reliable control
 * messages. sessionLock guards the session and the held events; it is recursive because callbacks
 * re-enter this class on the same thread.
 */
#include "Emulator/NetSession.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Emulator/EmuEvent.h"
#include "Emulator/EmulatorBase.h"
#include "Emulator/GameManager.h"
#include "Emulator/LittleEndian.h"
#include "Emulator/P2PChannel.h"
#include "Emulator/StateHashLog.h"
#include "platform/ggpo/GGPOSession.h"

// These flags and choices are atomics because they are also read and written without sessionLock.
std::atomic<bool> peerStarted{false};
std::atomic<bool> sessionRunning{false};
std::atomic<bool> peerPaused{false};
std::atomic<bool> connectionInterrupted{false};
// Set when a session must end from inside its own callback; idle deletes it later, and further
// endSession calls do nothing meanwhile.
std::atomic<bool> deleteDeferred{false};
std::atomic<int> requestedPlayer{0};
// Indexed by player number, 1 or 2; -1 means no choice has been made.
std::atomic<int> playerCharacters[3] = {0, 0, 0};
std::atomic<bool> playerConfirmed[3] = {false, false, false};
std::atomic<int> matchStage{0};
std::atomic<int> matchDifficulty{0};
std::atomic<int> matchCredits{0};
std::atomic<int> startOption{0};

namespace {

// The rollback layer's transport over the peer channel: rollback messages go
// out tagged "ggpo", unreliable; incoming ones come from the channel's
// receive step. Each send builds its packet in its own buffer.
class PeerTransport final : public Udp {
 public:
  void sendPacket(const uint8_t *message, int length, int destinationKey) override {
    // A message that would not fit behind its tag is dropped. So is the send result, apart from
    // the log line: the packets are unreliable and the rollback layer copes with loss.
    if (!message || length < 0 || length > P2PChannel::kMaxPacket - P2PChannel::kTagBytes) return;
    uint8_t packet[P2PChannel::kMaxPacket];
    std::memcpy(packet, "ggpo", 4);
    std::memcpy(packet + 4, message, static_cast<size_t>(length));
    const int result = P2PChannel::getInstance().sendUnreliable(packet, length + 4);
    ggpoLog("sent packet length %d to %d (ret:%d).\n", length, destinationKey, result);
  }
  bool pollPackets(Callbacks &sink) override {
    NetSession::getInstance().receivePackets(sink);
    return true;
  }
};

PeerTransport &peerTransport() {
  static PeerTransport transport;
  return transport;
}

GGPOSession *createPeerToPeer(const GGPOSessionCallbacks &callbacks, int inputSize, Udp *transport) {
  return ggpoCreatePeerToPeer(callbacks, "brkvey", 2, inputSize, transport);
}

std::atomic<NetSession::SessionFactory> sessionFactory{createPeerToPeer};

}  // namespace

NetSession &NetSession::getInstance() {
  static NetSession instance;
  return instance;
}

NetSession::~NetSession() {
  std::lock_guard<std::recursive_mutex> lock(sessionLock);
  deleteSession();
}

int NetSession::recordSize() {
  // The offline records are 16 bytes each; a larger record size would not fit.
  return std::clamp(GameManager::getInstance().inputRecordSize.load(), 0, kMaxInputSize);
}

void NetSession::setSessionFactoryForTesting(SessionFactory factory) {
  sessionFactory = factory ? factory : createPeerToPeer;
}

bool NetSession::hasSession() {
  std::lock_guard<std::recursive_mutex> lock(sessionLock);
  return session != nullptr;
}

namespace {

// The -1 values matter: a match state goes out only once both characters differ from -1.
void resetMatchSetup() {
  playerCharacters[1] = -1;
  playerCharacters[2] = -1;
  playerConfirmed[1] = false;
  playerConfirmed[2] = false;
  matchStage = -1;
  matchDifficulty = -1;
  startOption = -1;
}

}  // namespace

// No session is created, so input takes the offline path, and the flags that otherwise wait for a
// peer are set at once.
void NetSession::startSinglePlayer() {
  std::lock_guard<std::recursive_mutex> lock(sessionLock);
  deleteSession();
  peerStarted = true;
  sessionRunning = true;
  matchReady = true;
  remoteCharacterReceived = false;
  localPlayer = 1;
  resetMatchSetup();  // matchCredits keeps its value
  inputSize = recordSize();
}

void NetSession::startHost() {
  std::fputs("StartMultiplayer", stdout);
  std::fflush(stdout);
  startGuest();
}

// Both roles start here. Which player this machine becomes is read from requestedPlayer in
// createSession, so that must be set beforehand.
void NetSession::startGuest() {
  peerStarted = false;
  sessionRunning = false;
  matchReady = false;
  peerPaused = false;
  connectionInterrupted = false;
  resetMatchSetup();
  remoteCharacterReceived = false;
  matchCredits = -1;
  inputSize = recordSize();
  createSession();
}

void NetSession::createSession() {
  std::lock_guard<std::recursive_mutex> lock(sessionLock);
  deleteSession();  // a second start never leaks the first session
  inputSize = recordSize();
  deleteDeferred = false;
  // Whatever still waits on the channel belongs to an earlier match.
  P2PChannel::getInstance().discardWaiting();

  GGPOSessionCallbacks callbacks;
  callbacks.beginGame = [](const char *) { return true; };
  callbacks.saveGameState = &NetSession::onSaveGameState;
  callbacks.loadGameState = &NetSession::onLoadGameState;
  callbacks.logGameState = [](char *, unsigned char *, int) { return true; };
  callbacks.freeBuffer = &NetSession::onFreeBuffer;
  callbacks.advanceFrame = &NetSession::onAdvanceFrame;
  callbacks.onEvent = &NetSession::onSessionEvent;
  GGPOSession *created = sessionFactory.load()(callbacks, inputSize, &peerTransport());
  // On failure session stays null, and input keeps going through the offline records.
  if (!created) return;

  // A requested player of 0 or 1 makes this machine player 1, the host; 2 or more makes it player
  // 2.
  localPlayer = requestedPlayer.load() >= 2 ? 2 : 1;
  const int remotePlayer = localPlayer == 1 ? 2 : 1;
  created->addPlayer({16, GGPO_PLAYERTYPE_LOCAL, localPlayer, 0}, &localHandle);
  created->addPlayer({16, GGPO_PLAYERTYPE_REMOTE, remotePlayer, kRemoteEndpointKey}, &remoteHandle);
  frameDelay = GameManager::getInstance().frameDelay;
  created->setFrameDelay(localHandle, frameDelay);
  // GGPO counts these in milliseconds: the connection is reported interrupted after 5 seconds of
  // silence and lost after 5 minutes.
  created->setDisconnectTimeout(300000);
  created->setDisconnectNotifyStart(5000);
  // Published only once both players and the delays are set, so hasSession is not true for a
  // half-built session.
  session = created;
  if (StateHashLog *log = StateHashLog::fromEnvironment()) log->sessionStarted(localPlayer);
  // The rollback layer's own time-outs start only once it is connected: a
  // peer that never answers is caught by the connection's time limit.
  connectStartedAt_ = GameManager::getInstance().clock().now();
  EmulatorConnectEvent::post(localPlayer);
}

void NetSession::deleteSession() {
  // Caller holds sessionLock. What the match's last frames raised stands: the
  // game goes on without rollback.
  releaseConfirmedEffects(true);
  // The pointer is cleared before the delete, so anything that calls back during destruction finds
  // no session.
  GGPOSession *old = session;
  session = nullptr;
  deleteDeferred = false;
  delete old;
}

// Ends the match with the peer but not always the game: a guest whose peer never started returns
// to the lobby with an error, while in other cases the remaining player goes on alone. A second
// call while deletion is pending returns at once.
void NetSession::endSession(bool showPeerLost, bool deferDelete) {
  std::unique_lock<std::recursive_mutex> lock(sessionLock);
  if (!session || deleteDeferred) return;
  const int remote = localPlayer == 1 ? 2 : 1;
  playerCharacters[remote] = -1;
  playerConfirmed[remote] = false;
  if (deferDelete)
    deleteDeferred = true;
  else
    deleteSession();
  if (!peerStarted && localPlayer == 2) {
    EmulatorLobbyErrorEvent::post();
    EmulatorShowWaitEvent::postHide();
    // Released before the last notice; nothing after this point touches the session.
    lock.unlock();
    EmulatorShowWaitEvent::postPeerLost();
    return;
  }
  if (showPeerLost) EmulatorShowWaitEvent::postPeerLost();
  if (EmulatorBase *emulator = GameManager::getInstance().emulator) emulator->playerLeft(remote);
  // With no peer left to wait for, the flags are set as in single player so the frames keep
  // running.
  matchReady = true;
  peerStarted = true;
  sessionRunning = true;
}

void NetSession::idle() {
  std::lock_guard<std::recursive_mutex> lock(sessionLock);
  if (!session) return;
  // This can run onSessionEvent, which only marks the session for deletion. Deleting waits until
  // the call has returned, because the session's own code is still on the stack until then.
  session->idle(0);
  checkConnectTimeLimit();
  if (deleteDeferred) deleteSession();
  else releaseConfirmedEffects(false);
}

void NetSession::checkConnectTimeLimit() {
  // Once the running event has arrived the limit no longer applies. The deferral set by a first
  // time-out keeps it from firing again before idle deletes the session.
  if (!session || deleteDeferred || sessionRunning) return;
  if (GameManager::getInstance().clock().now() - connectStartedAt_ < kConnectTimeLimitSeconds) return;
  std::fputs("no peer reached: the connection timed out\n", stdout);
  std::fflush(stdout);
  // The same way out as a peer that went silent: the host goes on alone with
  // the peer-lost notice, the guest gets the lobby error.
  GGPOEvent disconnected{};
  disconnected.code = GGPO_EVENTCODE_DISCONNECTED_FROM_PEER;
  onSessionEvent(&disconnected);
}

// Returns false for a bad argument or when the session refuses the input, as GGPO does when it is
// too many frames ahead of the peer.
bool NetSession::addLocalInput(const uint8_t *record, int playerIndex) {
  std::lock_guard<std::recursive_mutex> lock(sessionLock);
  if (!record || playerIndex < 0 || playerIndex > 1) return false;
  if (!session) {
    // This machine's record (index 0) drives its own player: after an online
    // match lost its peer, the guest goes on as player 2.
    const int slot = localPlayer == 2 ? 1 - playerIndex : playerIndex;
    std::memcpy(offlineInputs[slot], record, static_cast<size_t>(std::clamp(inputSize, 0, kMaxInputSize)));
    return true;
  }
  if (playerIndex != 0) return true;  // only this machine's record goes to the session
  return session->addLocalInput(localHandle, record, inputSize) == GGPO_OK;
}

// Writes player 1's record at 0 and player 2's at n, so out needs 2 * n bytes: with records of 16
// bytes, player 2 starts at 16. With a session, the remote record may be a prediction that a later
// rollback corrects.
bool NetSession::synchronizeInput(uint8_t *out) {
  std::lock_guard<std::recursive_mutex> lock(sessionLock);
  if (!out) return false;
  const int n = std::clamp(inputSize, 0, kMaxInputSize);
  if (!session) {
    std::memcpy(out, offlineInputs[0], static_cast<size_t>(n));
    std::memcpy(out + n, offlineInputs[1], static_cast<size_t>(n));
    return true;
  }
  int disconnectFlags = 0;
  return session->synchronizeInput(out, 2 * n, &disconnectFlags) == GGPO_OK;
}

void NetSession::frameAdvanced() {
  std::lock_guard<std::recursive_mutex> lock(sessionLock);
  if (!session) return;
  session->advanceFrame();
  // Replayed frames also pass through here. They stop at this test, so events are released only
  // once the rollback is over.
  if (!session || session->inRollback()) return;
  releaseConfirmedEffects(false);
  if (StateHashLog *log = StateHashLog::fromEnvironment()) log->confirmedUpTo(session->confirmedFrame());
}

// The frame number that ties an effect to the rollback timeline; -1 without a session, which
// dropCallbacksScheduledFrom leaves alone.
int NetSession::effectFrame() {
  std::lock_guard<std::recursive_mutex> lock(sessionLock);
  return session ? session->currentFrame() : -1;
}

// Takes over the event: it is pushed to the queue now, pushed later when its frame is confirmed,
// or deleted by dropEffectsFrom. The caller must not use it afterwards.
void NetSession::postFrameEffect(EmuEvent *event) {
  if (!event) return;
  std::lock_guard<std::recursive_mutex> lock(sessionLock);
  if (!session) {
    EventQueue::push(event);
    return;
  }
  heldEffects.emplace_back(session->currentFrame(), event);
}

void NetSession::releaseConfirmedEffects(bool all) {
  // Caller holds sessionLock.
  if (heldEffects.empty()) return;
  // INT_MAX lets everything through. Otherwise, with events held for frames 10, 11 and 13 and
  // frame 11 confirmed, the first two go out and 13 stays.
  const int confirmed = all || !session ? INT_MAX : session->confirmedFrame();
  size_t released = 0;
  // Stopping at the first unconfirmed event relies on the list being in frame order: events are
  // appended as frames run, and a rollback removes the tail before frames are replayed.
  while (released < heldEffects.size() && heldEffects[released].first <= confirmed)
    EventQueue::push(heldEffects[released++].second);
  heldEffects.erase(heldEffects.begin(), heldEffects.begin() + static_cast<long>(released));
}

void NetSession::dropEffectsFrom(int sessionFrame) {
  std::lock_guard<std::recursive_mutex> lock(sessionLock);
  std::erase_if(heldEffects, [sessionFrame](const std::pair<int, EmuEvent *> &held) {
    // Going back to frame 12 keeps an event of frame 11 and deletes those of 12 and 13, which the
    // replay raises again if they still happen.
    if (held.first < sessionFrame) return false;
    delete held.second;
    return true;
  });
  // Takes callbacksLock while sessionLock is held; code that needs both must lock in this order or
  // risk a deadlock.
  GameManager::getInstance().dropCallbacksScheduledFrom(sessionFrame);
}

// Stores the local choice and sends it as 13 bytes: type, player and character as 4-byte integers,
// then the confirmed flag at byte 12. Without a session only the local choice is stored.
bool NetSession::sendCharacter(int character, bool confirmed) {
  const int me = localPlayer == 2 ? 2 : 1;
  playerCharacters[me] = character;
  if (!hasSession()) return true;
  uint8_t message[13];
  writeLEInt32(message, static_cast<int32_t>(ControlMessageType::Character));
  writeLEInt32(message + 4, me);
  writeLEInt32(message + 8, character);
  message[12] = confirmed ? 1 : 0;
  // Cleared before sending, so a choice that arrives in response is not wiped.
  remoteCharacterReceived = false;
  P2PChannel::getInstance().sendReliable(message, sizeof message);
  // The same test stands in onControlMessage, so whichever choice arrives last makes the host send
  // the match state.
  if (playerCharacters[1] != -1 && playerCharacters[2] != -1 && me == 1) sendMatchState();
  return true;
}

// Only the host's values count, so a guest's call does nothing. It can be sent more than once per
// match; the guest just stores the values again.
void NetSession::sendMatchSetup() {
  if (!hasSession() || localPlayer != 1) return;
  const int32_t stage = matchStage, difficulty = matchDifficulty, credits = matchCredits, option = startOption;
  sendControlMessage(ControlMessageType::Stage, &stage, 1);
  sendControlMessage(ControlMessageType::Difficulty, &difficulty, 1);
  sendControlMessage(ControlMessageType::Credits, &credits, 1);
  sendControlMessage(ControlMessageType::StageOption, &option, 1);
}

void NetSession::sendMatchState() {
  if (!hasSession()) return;
  // The setup goes first on the ordered channel, so the guest holds it
  // before the match state lets its frames run.
  sendMatchSetup();
  static constexpr int kCapacity = 4096;
  uint8_t message[kCapacity] = {};
  writeLEInt32(message, static_cast<int32_t>(ControlMessageType::MatchState));
  uint8_t *cursor = message + 4;
  if (EmulatorBase *emulator = GameManager::getInstance().emulator) emulator->saveMatchState(&cursor);
  // saveMatchState moves the cursor past what it wrote, so the distance is the message length;
  // without an emulator it is the 4 type bytes alone.
  const long length = cursor - message;
  if (length > kCapacity) std::exit(-1);
  P2PChannel::getInstance().sendReliable(message, static_cast<int>(length));
  matchReady = true;
  EmulatorShowWaitEvent::postHide();
}

void NetSession::sendResume() {
  if (!hasSession()) return;
  sendControlMessage(ControlMessageType::PeerResumed);
  // Resuming here does not end the peer's own pause, so the host goes back to the waiting notice.
  if (peerPaused && localPlayer == 1) EmulatorShowWaitEvent::postShow();
}

void NetSession::sendControlMessage(ControlMessageType type, const int32_t *payload, int payloadCount) {
  if (!hasSession()) return;
  // At most two values fit behind the type in 12 bytes; one value makes a message of 8 bytes.
  payloadCount = std::clamp(payloadCount, 0, 2);
  uint8_t message[12];
  writeLEInt32(message, static_cast<int32_t>(type));
  for (int i = 0; i < payloadCount; ++i) writeLEInt32(message + 4 + 4 * i, payload[i]);
  P2PChannel::getInstance().sendReliable(message, 4 + 4 * payloadCount);
}

void NetSession::receiveControlMessage(const uint8_t *message, int length) {
  const bool gameStarted = GameManager::getInstance().runMode == GameManager::kRunModeGame;
  // onControlMessage gets no length and reads at fixed offsets, so it relies on this check having
  // come first.
  if (!controlMessageAcceptable(message, length, localPlayer, gameStarted)) return;
  onControlMessage(message);
}

void NetSession::onControlMessage(const uint8_t *m) {
  const auto type = static_cast<ControlMessageType>(readLEInt32(m));
  switch (type) {
    case ControlMessageType::MatchState: {
      uint8_t *cursor = const_cast<uint8_t *>(m + 4);
      if (EmulatorBase *emulator = GameManager::getInstance().emulator) emulator->loadMatchState(&cursor);
      matchReady = true;
      EmulatorShowWaitEvent::postHide();
      break;
    }
    case ControlMessageType::Stage:
      matchStage = readLEInt32(m + 4);
      break;
    case ControlMessageType::Character: {
      const int player = readLEInt32(m + 4);
      // The number comes from the message and indexes the arrays below, so other values are
      // ignored.
      if (player != 1 && player != 2) break;
      playerCharacters[player] = readLEInt32(m + 8);
      playerConfirmed[player] = m[12] != 0;
      remoteCharacterReceived = true;
      std::printf("character selection received (%i, %i)\n", player, playerCharacters[player].load());
      if (playerCharacters[1] != -1 && playerCharacters[2] != -1 && localPlayer == 1) sendMatchState();
      break;
    }
    case ControlMessageType::PeerPaused:
      peerPaused = true;
      if (!(GameManager::getInstance().paused && localPlayer == 1)) EmulatorShowWaitEvent::postShow();
      break;
    case ControlMessageType::PeerResumed:
      peerPaused = false;
      // A pause and an interrupted connection share one waiting notice; it is hidden only when
      // neither remains.
      if (!connectionInterrupted) EmulatorShowWaitEvent::postHide();
      break;
    case ControlMessageType::Difficulty:
      matchDifficulty = readLEInt32(m + 4);
      break;
    case ControlMessageType::PeerStarted:
      peerStarted = true;
      break;
    case ControlMessageType::Credits:
      matchCredits = readLEInt32(m + 4);
      break;
    case ControlMessageType::StageOption:
      startOption = readLEInt32(m + 4);
      break;
    case ControlMessageType::FirstValue:
    case ControlMessageType::SpareValue:
      break;
  }
}

void NetSession::receivePackets(Udp::Callbacks &sink) {
  int total = 0;
  const uint8_t *records = P2PChannel::getInstance().receive(&total);
  int at = 0;
  // Each record is a 2-byte length followed by its bytes. With a total of 9, a length of 3 moves
  // on to offset 5, and a length of 2 there ends exactly at 9. A record that claims more than is
  // left ends the loop.
  while (at + 2 <= total) {
    const int length = readLE16(records + at);
    if (at + 2 + length > total) break;
    sink.onMsg(kRemoteEndpointKey, records + at + 2, length);
    at += 2 + length;
  }
}

// ---------------------------------------------------------------- rollback callbacks

namespace {

constexpr int kPoolSize = 10;
// State buffers are allocated on first need and reused. One belongs to the session from the save
// that returns it until onFreeBuffer.
uint8_t *stateBuffers[kPoolSize] = {};
bool stateBufferUsed[kPoolSize] = {};
int stateFrames[kPoolSize] = {};  // the session frame each buffer holds
size_t stateCapacity[kPoolSize] = {};  // bytes allocated for each buffer

}  // namespace

// A saved state is the board's snapshot followed by the title's rollback
// state (EmulatorBase::rollbackStateSize bytes), so both go back together.
bool NetSession::onSaveGameState(unsigned char **buffer, int *length, int *, int frame) {
  EmulatorBase *emulator = GameManager::getInstance().emulator;
  if (!emulator || !buffer || !length) return false;
  const int extra = std::max(emulator->rollbackStateSize(), 0);
  const size_t size = static_cast<size_t>(std::max(emulator->stateSize(), 0)) + static_cast<size_t>(extra);
  // Takes the first free buffer, allocating empty slots on the way; if all are in use the save
  // fails.
  for (int i = 0; i < kPoolSize; ++i) {
    if (stateBuffers[i] && !stateBufferUsed[i] && stateCapacity[i] < size) {  // another board: a larger state
      std::free(stateBuffers[i]);
      stateBuffers[i] = nullptr;
    }
    if (!stateBuffers[i]) {
      stateBuffers[i] = static_cast<uint8_t *>(std::malloc(size));
      if (!stateBuffers[i]) return false;
      stateCapacity[i] = size;
    }
    if (stateBufferUsed[i]) continue;
    if (reinterpret_cast<uintptr_t>(stateBuffers[i]) % 8 != 0) std::exit(-1);
    stateBufferUsed[i] = true;
    stateFrames[i] = frame;
    // With a capacity of 1024 and 24 extra bytes, the board is offered 1000. If it writes 990, the
    // title's state follows at 990 and the length is 1014.
    size_t written = stateCapacity[i] - static_cast<size_t>(extra);  // never more than the buffer holds
    const bool ok = emulator->saveState(stateBuffers[i], &written, false);
    if (ok && extra > 0) emulator->saveRollbackState(stateBuffers[i] + written);
    *buffer = stateBuffers[i];
    *length = static_cast<int>(written) + extra;
    if (StateHashLog *log = StateHashLog::fromEnvironment(); log && ok)
      log->stateSaved(frame, stateBuffers[i], static_cast<size_t>(*length));
    return ok;
  }
  return false;
}

// Splits the buffer from its end: of 1014 bytes with 24 extra, the first 990 go to the board. If
// the board refuses them, nothing is dropped from the held effects.
bool NetSession::onLoadGameState(unsigned char *buffer, int length) {
  EmulatorBase *emulator = GameManager::getInstance().emulator;
  if (!emulator || !buffer) return false;
  const int extra = std::max(emulator->rollbackStateSize(), 0);
  if (length - extra <= 0 || !emulator->loadState(buffer, static_cast<size_t>(length - extra), false)) return false;
  if (extra > 0) emulator->loadRollbackState(buffer + (length - extra));
  // A rollback: what the undone frames raised goes with them.
  for (int i = 0; i < kPoolSize; ++i)
    if (stateBuffers[i] == buffer) getInstance().dropEffectsFrom(stateFrames[i]);
  return true;
}

// Only the mark is cleared; the memory stays for the next save.
void NetSession::onFreeBuffer(void *buffer) {
  for (int i = 0; i < kPoolSize; ++i)
    if (stateBuffers[i] == buffer) stateBufferUsed[i] = false;
}

// The session calls this to replay a frame after a rollback, through the same step as a normal
// frame, so both run alike.
bool NetSession::onAdvanceFrame(int) {
  GameManager::getInstance().advanceFrame();
  return true;
}

bool NetSession::onSessionEvent(GGPOEvent *event) {
  if (!event) return true;
  switch (event->code) {
    case GGPO_EVENTCODE_RUNNING:
      sessionRunning = true;
      // Both sessions exist now: the setup sent on connecting may have
      // arrived before the peer's, which drops what waited on the channel.
      getInstance().sendMatchSetup();
      break;
    case GGPO_EVENTCODE_DISCONNECTED_FROM_PEER:
      // The second argument defers the deletion, since this event can come from inside the session
      // being ended.
      getInstance().endSession(true, true);
      break;
    case GGPO_EVENTCODE_TIMESYNC:
      // Being 3 frames ahead asks for a wait of 2, and being 1 ahead for none.
      GameManager::getInstance().waitFrames = event->framesAhead - 1;
      break;
    case GGPO_EVENTCODE_CONNECTION_INTERRUPTED:
      connectionInterrupted = true;
      EmulatorShowWaitEvent::postShow();
      break;
    case GGPO_EVENTCODE_CONNECTION_RESUMED:
      connectionInterrupted = false;
      if (!peerPaused) EmulatorShowWaitEvent::postHide();
      break;
    default:
      break;
  }
  return true;
}
