/*
 * Carries front-end requests to the emulator thread: booting a set, starting or ending a match
 * session, choosing match settings, messaging the peer. Apart from booting, which can run or be
 * dropped on the spot, a post only allocates a command and hands it to CommandQueue; execute later
 * does the work through NetSession, P2PChannel or the online service. Because commands run in
 * arrival order, a setting posted after a start command is applied after that start.
 */
#include "Emulator/EmulatorCommands.h"

#include <atomic>
#include <cstdio>

#include "Emulator/EmulatorBase.h"
#include "Emulator/FrameBuffer.h"
#include "Emulator/GameManager.h"
#include "Emulator/NetSession.h"
#include "Emulator/OnlineService.h"
#include "Emulator/P2PChannel.h"

namespace {
// Atomic because the start commands write it on the emulator thread while isOnlineMatch may be
// asked from another.
std::atomic<bool> onlineMatch{false};

// A match setting chosen on this machine: kept here and told to the peer.
void setMatchValue(std::atomic<int> &value, ControlMessageType type, int chosen) {
  // Stage 3, for example, is first stored in matchStage and then sent as an int32_t of value 3
  // tagged Stage.
  value = chosen;
  const int32_t payload = chosen;
  NetSession::getInstance().sendControlMessage(type, &payload, 1);
}
}  // namespace

bool isOnlineMatch() { return onlineMatch.load(); }
void setOnlineMatch(bool online) { onlineMatch.store(online); }

EmulatorBootCmd::EmulatorBootCmd(EmulatorBase *emulator, std::string setName)
    : emulator_(emulator), setName_(std::move(setName)) {}

EmulatorBootCmd::~EmulatorBootCmd() { delete emulator_; }  // only when it never ran

// Replaces the current machine. A booted one is stopped, shut down and deleted, and its frame
// buffer destroyed, before the new emulator is installed and booted.
void EmulatorBootCmd::execute() {
  GameManager &gm = GameManager::getInstance();
  if (gm.booted) {
    gm.stop(true);
    if (gm.emulator) {
      gm.emulator->shutdown();
      delete gm.emulator;
      gm.emulator = nullptr;
    }
    gm.frameBuffer->destroy();
    gm.booted = false;
  } else if (gm.emulator && gm.emulator != emulator_) {
    // This emulator was installed but is not booted, so it is deleted without stop or shutdown.
    // The inequality test spares the incoming emulator when the manager already holds it.
    delete gm.emulator;
  }
  gm.emulator = emulator_;
  // Ownership has moved to the manager; with null here the destructor deletes nothing.
  emulator_ = nullptr;
  gm.boot(setName_.c_str());
}

void EmulatorBootCmd::post(EmulatorBase *emulator, const char *setName) {
  auto *command = new EmulatorBootCmd(emulator, setName ? setName : "");
  // The emulator thread that runs the command starts with the manager: the
  // first boot may come before anything else asked for it.
  GameManager &gm = GameManager::getInstance();
  if (gm.onEmulatorThread()) {
    // Waiting here would wait for this very thread.
    command->execute();
    delete command;
    return;
  }
  // With no thread to empty the queue, postAndWait would block forever.
  if (!gm.threadRunning()) {
    std::fprintf(stderr, "EmulatorBootCmd::post: the emulator thread has ended; %s is not booted\n",
                 setName ? setName : "");
    // Also deletes the emulator, which the command still owns, so the caller must not use it
    // afterwards.
    delete command;
    return;
  }
  CommandQueue::postAndWait(command);
}

void EmulatorStartSinglePlayerCmd::execute() {
  NetSession::getInstance().startSinglePlayer();
  setOnlineMatch(false);
}
void EmulatorStartSinglePlayerCmd::post() { CommandQueue::post(new EmulatorStartSinglePlayerCmd()); }

void EmulatorStartMultiPlayerCmd::execute() {
  NetSession::getInstance().startHost();
  setOnlineMatch(true);
}
void EmulatorStartMultiPlayerCmd::post() { CommandQueue::post(new EmulatorStartMultiPlayerCmd()); }

void EmulatorStartGuestMultiPlayerCmd::execute() {
  NetSession::getInstance().startGuest();
  setOnlineMatch(true);
}
void EmulatorStartGuestMultiPlayerCmd::post() { CommandQueue::post(new EmulatorStartGuestMultiPlayerCmd()); }

void EmulatorProcessNetworkEventsCmd::execute() { NetSession::getInstance().idle(); }
void EmulatorProcessNetworkEventsCmd::post() { CommandQueue::post(new EmulatorProcessNetworkEventsCmd()); }

void EmulatorPausePeerCmd::execute() {
  NetSession::getInstance().sendControlMessage(ControlMessageType::PeerPaused);
}
void EmulatorPausePeerCmd::post() { CommandQueue::post(new EmulatorPausePeerCmd()); }

void EmulatorUnpausePeerCmd::execute() { NetSession::getInstance().sendResume(); }
void EmulatorUnpausePeerCmd::post() { CommandQueue::post(new EmulatorUnpausePeerCmd()); }
void EmulatorUnpausePeerCmd::postAndWait() { CommandQueue::postAndWait(new EmulatorUnpausePeerCmd()); }

// Does nothing without a session; otherwise the channel is closed before the session ends.
void EmulatorCleanDisconnectCmd::execute() {
  NetSession &ns = NetSession::getInstance();
  if (!ns.hasSession()) return;
  P2PChannel::getInstance().close();
  ns.endSession(false, false);
}
void EmulatorCleanDisconnectCmd::post() { CommandQueue::post(new EmulatorCleanDisconnectCmd()); }

// The player number indexes the arrays directly, hence the range check. Both paths mark the player
// confirmed, but only a local choice writes playerCharacters here: character 5 for player 2 sets
// playerCharacters[2] to 5. Otherwise the choice goes through NetSession.
void EmulatorCharacterSelectCmd::execute() {
  if (player_ != 1 && player_ != 2) return;
  playerConfirmed[player_] = true;
  if (localOnly_)
    playerCharacters[player_] = character_;
  else
    NetSession::getInstance().sendCharacter(character_, true);  // the flag byte is not passed on
}
void EmulatorCharacterSelectCmd::post(int character, uint8_t flag, bool localOnly, int player) {
  CommandQueue::post(new EmulatorCharacterSelectCmd(character, flag, localOnly, player));
}

void EmulatorStageSelectCmd::execute() {
  setMatchValue(matchStage, ControlMessageType::Stage, stage_);
}
void EmulatorStageSelectCmd::post(int stage) { CommandQueue::post(new EmulatorStageSelectCmd(stage)); }

void EmulatorSetDifficultyCmd::execute() {
  setMatchValue(matchDifficulty, ControlMessageType::Difficulty, difficulty_);
}
void EmulatorSetDifficultyCmd::post(int difficulty) { CommandQueue::post(new EmulatorSetDifficultyCmd(difficulty)); }

void EmulatorSetNbCreditsCmd::execute() {
  setMatchValue(matchCredits, ControlMessageType::Credits, credits_);
}
void EmulatorSetNbCreditsCmd::post(int credits) { CommandQueue::post(new EmulatorSetNbCreditsCmd(credits)); }

void EmulatorGalaxyLeaveCurrentLobbyCmd::execute() {
  // The service pointer can be null, and then the command has no effect.
  if (OnlineService *service = onlineService()) service->leaveCurrentLobby();
}
void EmulatorGalaxyLeaveCurrentLobbyCmd::post() { CommandQueue::post(new EmulatorGalaxyLeaveCurrentLobbyCmd()); }
