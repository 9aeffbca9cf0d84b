#include "Emulator/NetSession.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Emulator/EmuEvent.h"
#include "Emulator/EmulatorBase.h"
#include "Emulator/GameManager.h"

std::atomic<bool> peerStarted{false};
std::atomic<bool> sessionRunning{false};
std::atomic<bool> peerPaused{false};
std::atomic<bool> connectionInterrupted{false};
std::atomic<bool> deleteDeferred{false};
std::atomic<int> requestedPlayer{0};
std::atomic<int> playerCharacters[3] = {0, 0, 0};
std::atomic<bool> playerConfirmed[3] = {false, false, false};
std::atomic<int> matchStage{0};
std::atomic<int> matchDifficulty{0};
std::atomic<int> matchCredits{0};
std::atomic<int> startOption{0};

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

bool NetSession::hasSession() {
  std::lock_guard<std::recursive_mutex> lock(sessionLock);
  return session != nullptr;
}

namespace {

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
  inputSize = recordSize();
  deleteDeferred = false;
  localPlayer = requestedPlayer.load() >= 2 ? 2 : 1;
  frameDelay = GameManager::getInstance().frameDelay;
  // This build links no rollback backend, so no session comes into being and
  // the match never becomes ready; the waiting indicator stays up.
  std::fputs("NetSession: no rollback backend in this build\n", stderr);
}

void NetSession::deleteSession() {
  // Caller holds sessionLock. Without a backend there is never a session.
  session = nullptr;
  deleteDeferred = false;
}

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
    lock.unlock();
    EmulatorShowWaitEvent::postPeerLost();
    return;
  }
  if (showPeerLost) EmulatorShowWaitEvent::postPeerLost();
  if (EmulatorBase *emulator = GameManager::getInstance().emulator) emulator->playerLeft(remote);
  matchReady = true;
  peerStarted = true;
  sessionRunning = true;
}

void NetSession::idle() {
  std::lock_guard<std::recursive_mutex> lock(sessionLock);
  if (!session) return;
  if (deleteDeferred) deleteSession();
}

bool NetSession::addLocalInput(const uint8_t *record, int playerIndex) {
  std::lock_guard<std::recursive_mutex> lock(sessionLock);
  if (!session) {
    if (playerIndex < 0 || playerIndex > 1 || !record) return false;
    std::memcpy(offlineInputs[playerIndex], record, static_cast<size_t>(std::clamp(inputSize, 0, kMaxInputSize)));
    return true;
  }
  return playerIndex != 0;  // only this machine's record goes to the session
}

bool NetSession::synchronizeInput(uint8_t *out) {
  std::lock_guard<std::recursive_mutex> lock(sessionLock);
  if (!out) return false;
  if (!session) {
    const size_t n = static_cast<size_t>(std::clamp(inputSize, 0, kMaxInputSize));
    std::memcpy(out, offlineInputs[0], n);
    std::memcpy(out + n, offlineInputs[1], n);
    return true;
  }
  return false;
}

bool NetSession::sendCharacter(int character, bool confirmed) {
  const int me = localPlayer == 2 ? 2 : 1;
  playerCharacters[me] = character;
  if (!hasSession()) return true;
  // With a session the choice goes to the peer as a Character message
  // {2, player, character, confirmed} on the peer channel.
  (void)confirmed;
  remoteCharacterReceived = false;
  if (playerCharacters[1] != -1 && playerCharacters[2] != -1 && me == 1) sendMatchState();
  return true;
}

void NetSession::sendMatchState() {
  if (!hasSession()) return;
  matchReady = true;
  EmulatorShowWaitEvent::postHide();
}

void NetSession::sendResume() {
  if (!hasSession()) return;
  sendControlMessage(ControlMessageType::PeerResumed);
  if (peerPaused && localPlayer == 1) EmulatorShowWaitEvent::postShow();
}

void NetSession::sendControlMessage(ControlMessageType, const int32_t *, int) {
  // Control messages travel on the peer channel of a running session; with
  // no session there is nobody to tell.
  if (!hasSession()) return;
}

void NetSession::onControlMessage(const uint8_t *) {}

void NetSession::frameAdvanced() {
  std::lock_guard<std::recursive_mutex> lock(sessionLock);
  if (!session) return;
}
