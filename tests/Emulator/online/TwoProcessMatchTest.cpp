// Two processes, each with the real board on the demo ROM set, play one match
// through the rollback layer over a datagram socket pair that drops and delays
// packets. With scripted inputs they must end on equal snapshots.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/ggpo/Peer2PeerBackend.h"
#include "platform/ggpo/Udp.h"
#include "tests/Emulator/online/BoardRollbackSupport.h"
#include "tests/Emulator/online/TwoProcesses.h"

namespace {

using namespace board_rollback;

constexpr int kFrames = 3000;
constexpr int kRemoteKey = 2;

uint64_t nowMs() { return monotonicMs(); }

// Datagrams over one end of a socket pair; outgoing ones go through a lossy sender.
class LossySocket final : public Udp {
 public:
  LossySocket(int fd, unsigned seed) : fd_(fd), sender_(fd, seed) {}
  void sendPacket(const uint8_t *message, int length, int) override {
    sender_.send(message, static_cast<size_t>(length));
  }
  bool pollPackets(Callbacks &sink) override {
    sender_.flush();
    uint8_t buffer[GGPO_MAX_MESSAGE_BYTES];
    for (;;) {
      const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n <= 0) break;
      sink.onMsg(kRemoteKey, buffer, static_cast<int>(n));
    }
    return true;
  }

 private:
  int fd_;
  LossySender sender_;
};

GGPOSession *g_session = nullptr;

void runOneFrame() {
  uint8_t inputs[2 * kInputSize];
  if (g_session->synchronizeInput(inputs, sizeof inputs, nullptr) != GGPO_OK) std::_Exit(3);
  applyInputs(inputs);
  tavril_run_frame(true, false);
}

void scriptedInput(int player, int frame, uint8_t *out) {
  std::memset(out, 0, kInputSize);
  const int phase = frame / (player == 1 ? 11 : 17);
  out[phase % 4] = 1;
  out[4 + (phase / 3) % 4] = 1;
}

// One machine of the match; returns a hash of its final snapshot.
uint64_t playMatch(int fd, int player) {
  if (chdir(kDemoFolder.c_str()) != 0) std::_Exit(4);
  bootDemo();
  const GGPOSessionCallbacks cb = StatePool::callbacks([](int) {
    runOneFrame();
    g_session->advanceFrame();
    return true;
  });
  LossySocket socket(fd, 100u + static_cast<unsigned>(player));
  g_session = ggpoCreatePeerToPeer(cb, "brkvey", 2, kInputSize, &socket);
  int local = 0, remote = 0;
  g_session->addPlayer({16, GGPO_PLAYERTYPE_LOCAL, player, 0}, &local);
  g_session->addPlayer({16, GGPO_PLAYERTYPE_REMOTE, 3 - player, kRemoteKey}, &remote);
  g_session->setFrameDelay(local, 1);
  g_session->setDisconnectTimeout(30000);

  const uint64_t deadline = nowMs() + 120000;
  while (g_session->currentFrame() < kFrames) {
    if (nowMs() > deadline) std::_Exit(5);
    g_session->idle(0);
    uint8_t input[kInputSize];
    scriptedInput(player, g_session->currentFrame(), input);
    if (g_session->addLocalInput(local, input, kInputSize) != GGPO_OK) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    runOneFrame();
    g_session->advanceFrame();
  }
  // Wait until every frame is confirmed (and any last rollback is done).
  while (g_session->confirmedFrame() < kFrames - 1) {
    if (nowMs() > deadline) std::_Exit(6);
    g_session->idle(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Keep answering for a moment so the peer can confirm its last frames too.
  for (int i = 0; i < 300; ++i) {
    g_session->idle(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::vector<uint8_t> image(TAVRIL_STATE_BUFFER_BYTES);
  int size = static_cast<int>(image.size());
  if (!tavril_save_state(image.data(), &size, false)) std::_Exit(7);
  std::printf("player %d: %d rollbacks\n", player, static_cast<Peer2PeerBackend *>(g_session)->rollbacks());
  std::fflush(stdout);
  uint64_t h = 1469598103934665603ull;
  for (int i = 0; i < size; ++i) h = (h ^ image[static_cast<size_t>(i)]) * 1099511628211ull;
  return h;
}

TEST(TwoProcessMatch, LossyLinkEndsOnEqualSnapshots) {
  ASSERT_TRUE(demoSetBuilt()) << "the demo ROM set is built with the target demo_romset";
  int link[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM, 0, link), 0);
  uint64_t hashes[2] = {};
  ASSERT_NO_FATAL_FAILURE(runTwoProcesses([&](int p) { return playMatch(link[p], p + 1); }, hashes));
  EXPECT_EQ(hashes[0], hashes[1]);
}

}  // namespace
