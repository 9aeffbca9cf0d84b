// Two processes, each with the whole runtime (the emulator thread,
// GameManager, NetSession and the peer channel) on the title demo set with
// this title's hooks, play one online match over a socket pair that drops
// and delays the rollback packets. Started with the same choices on both
// sides, the stage ends on equal snapshots and the same events.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Emulator/P2PChannel.h"
#include "platform/galaxy/GalaxyApi.h"
#include "platform/ggpo/Peer2PeerBackend.h"
#include "tests/Emulator/online/TwoProcesses.h"
#include "tests/Emulator/support/TitleDemo.h"

namespace {

using namespace title_demo;
using galaxy::api::GalaxyID;

constexpr uint64_t kUserIds[2] = {0x1100000000000001ull, 0x1100000000000002ull};

uint64_t nowMs() { return monotonicMs(); }

// The online service's peer-to-peer networking over one end of a datagram
// socket pair. Reliable packets go out at once and in order; unreliable ones
// through a lossy sender.
class SocketNetworking final : public galaxy::api::INetworking {
 public:
  SocketNetworking(int fd, uint64_t peer, unsigned seed) : fd_(fd), peer_(peer), unreliable_(fd, seed) {}

  bool IsP2PPacketAvailable(uint32_t *outSize, uint8_t) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      unreliable_.flush();
    }
    uint8_t probe[1];
    const ssize_t n = recv(fd_, probe, sizeof probe, MSG_PEEK | MSG_DONTWAIT | MSG_TRUNC);
    if (n < 0) return false;
    *outSize = static_cast<uint32_t>(n);
    return true;
  }
  bool ReadP2PPacket(void *destination, uint32_t destinationSize, uint32_t *outSize, GalaxyID &sender,
                     uint8_t) override {
    const ssize_t n = recv(fd_, destination, destinationSize, MSG_DONTWAIT);
    if (n < 0) return false;
    *outSize = static_cast<uint32_t>(n);
    sender = GalaxyID(peer_);
    return true;
  }
  bool SendP2PPacket(const GalaxyID &user, const void *data, uint32_t size, galaxy::api::P2PSendType type,
                     uint8_t) override {
    if (user.ToUint64() != peer_) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    const auto *bytes = static_cast<const uint8_t *>(data);
    if (type == galaxy::api::P2P_SEND_RELIABLE) return send(fd_, bytes, size, 0) == static_cast<ssize_t>(size);
    unreliable_.send(bytes, size);
    return true;
  }

 private:
  int fd_;
  uint64_t peer_;
  std::mutex mutex_;  // sends come from both threads; the flush from the emulator thread
  LossySender unreliable_;
};

// The in-game scene of a match: the start event starts the agreed stage.
class MatchScene : public Scene {
 public:
  void emuStart() override {
    Scene::emuStart();
    GameManager::getInstance().startStage(matchStage, playerCharacters[1], playerCharacters[2], matchDifficulty,
                                          startOption);
  }
};

// What one machine reports to the test.
struct Outcome {
  uint64_t stateHash;
  int rollbacks;
  int gameOverFrame;
  int achievements[8];
  int scores[8];
};

void fail(int code, const char *what) {
  std::fprintf(stderr, "%s\n", what);
  std::_Exit(code);
}

// Waits for the other process at a barrier (one byte each way).
void barrier(int fd) {
  const char mine = 1;
  char theirs = 0;
  if (write(fd, &mine, 1) != 1 || read(fd, &theirs, 1) != 1) fail(20, "barrier");
}

// One machine: player 1 hosts, player 2 joins.
Outcome playMatch(int player, int linkFd, int barrierFd) {
  if (chdir(kFolder.c_str()) != 0) fail(4, "no title demo folder");
  GameManager &gm = GameManager::getInstance();
  EmulatorBootCmd::post(new TavrilEmulator());
  MatchScene scene;
  currentEventHandler = &scene;

  SocketNetworking networking(linkFd, kUserIds[2 - player], 100u + static_cast<unsigned>(player));
  P2PChannel::setNetworkingForTesting(&networking);
  P2PChannel &channel = P2PChannel::getInstance();
  channel.ownId = kUserIds[player - 1];
  channel.peerId = kUserIds[2 - player];
  requestedPlayer = player;
  if (player == 1)
    EmulatorStartMultiPlayerCmd::post();
  else
    EmulatorStartGuestMultiPlayerCmd::post();
  runOnEmulatorThread([] {});
  if (!NetSession::getInstance().hasSession()) fail(5, "no session");
  barrier(barrierFd);  // both sessions exist: nothing sent from now on is discarded

  // The match setup: the host's stage, difficulty and credits, each player's character.
  if (player == 1) {
    EmulatorStageSelectCmd::post(0);
    EmulatorSetDifficultyCmd::post(3);
    EmulatorSetNbCreditsCmd::post(20);
  }
  EmulatorCharacterSelectCmd::post(player == 1 ? 2 : 1, 1, false, player);

  // The in-game layer's draw: ask to start while the match is not ready, and
  // let the session work meanwhile; then play to the game over with inputs
  // that change (mispredicted by the peer, so rolled back) until the last
  // stretch, where they hold still so that every frame is confirmed alike.
  const uint64_t deadline = nowMs() + 90000;
  gameStartPending = true;
  uint32_t step = 0;
  while (!(scene.starts > 0 && gm.stopped.load())) {
    if (nowMs() > deadline) fail(6, "no game over in time");
    if (gameStartPending && !gm.startGame()) EmulatorProcessNetworkEventsCmd::post();
    EventQueue::dispatchAll();
    ++step;
    const bool late = gm.frameCounter.load() > 400;
    gm.inputWords[0] = late ? 0u : ((step / (player == 1 ? 7 : 11)) % 2 ? 0x100u | 0x8u : 0x1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  runOnEmulatorThread([] {});
  EventQueue::dispatchAll();

  Outcome out{};
  out.gameOverFrame = gm.frameCounter.load();
  runOnEmulatorThread([&] {
    NetSession &session = NetSession::getInstance();
    std::lock_guard<std::recursive_mutex> lock(session.sessionLock);
    if (session.session) out.rollbacks = static_cast<Peer2PeerBackend *>(session.session)->rollbacks();
  });
  for (size_t i = 0; i < 8; ++i) {
    out.achievements[i] = i < scene.achievements.size() ? scene.achievements[i] : -1;
    out.scores[i] = i < scene.scores.size() ? scene.scores[i] : -1;
  }
  if (scene.gameOvers != 1) fail(7, "not one game over");
  std::vector<uint8_t> image(TAVRIL_STATE_BUFFER_BYTES);
  size_t length = image.size();
  bool saved = false;
  runOnEmulatorThread([&] { saved = gm.emulator->saveState(image.data(), &length, false); });
  if (!saved) fail(8, "no snapshot");
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < length; ++i) h = (h ^ image[i]) * 1099511628211ull;
  out.stateHash = h;
  return out;
}

TEST(TitleMatch, TwoRuntimesOverALossyLinkEndOnEqualSnapshotsAndEvents) {
  if (!built()) GTEST_SKIP() << "the title demo set and its stages are built with the target title_demo_romset";
  int link[2], meet[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM, 0, link), 0);
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, meet), 0);
  Outcome outcomes[2] = {};
  ASSERT_NO_FATAL_FAILURE(runTwoProcesses([&](int p) { return playMatch(p + 1, link[p], meet[p]); }, outcomes));
  const Outcome &host = outcomes[0], &guest = outcomes[1];
  std::printf("rollbacks: host %d, guest %d\n", host.rollbacks, guest.rollbacks);
  EXPECT_GT(host.rollbacks + guest.rollbacks, 0) << "the link and the inputs made no prediction fail";
  EXPECT_EQ(host.stateHash, guest.stateHash) << "final snapshots differ";
  EXPECT_EQ(host.gameOverFrame, guest.gameOverFrame);
  const std::vector<int> hostAchievements(host.achievements, host.achievements + 8);
  const std::vector<int> guestAchievements(guest.achievements, guest.achievements + 8);
  // Each machine's own player: the unchanged counter with no marker (25), the clear (2), 0x39 after it (12).
  EXPECT_EQ(hostAchievements, (std::vector<int>{25, 2, 12, -1, -1, -1, -1, -1}));
  EXPECT_EQ(guestAchievements, hostAchievements);
  const std::vector<int> hostScores(host.scores, host.scores + 8);
  const std::vector<int> guestScores(guest.scores, guest.scores + 8);
  EXPECT_EQ(hostScores, (std::vector<int>{123401, 123501, -1, -1, -1, -1, -1, -1}));
  EXPECT_EQ(guestScores, hostScores);
}

}  // namespace
