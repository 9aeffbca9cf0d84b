// Arbitrary packets from the peer during a match: the online session is
// started as host or guest, joined to an honest peer session in memory until
// it runs, and plays frames on a stand-in board; the fuzzer's packets then
// arrive between the peer's own, through the channel's receive step, so the
// control messages, "quit" and rollback packets reach a running match.
//
// Input: one byte of set-up (bit 0: this machine is the guest, player 2;
// bit 1: the game has started; bits 2-7: frames played before the first
// packet), then packets of {16-bit length, bytes}. A packet that begins with
// "ggpo" gets the peer session's tag over its next two bytes unless the
// length's top bit is set, so that it is taken as the peer's own.
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Emulator/EmuEvent.h"
#include "Emulator/GameManager.h"
#include "Emulator/NetSession.h"
#include "Emulator/P2PChannel.h"
#include "platform/galaxy/GalaxyApi.h"
#include "platform/ggpo/GGPOSession.h"
#include "platform/ggpo/Udp.h"
#include "tests/Emulator/online/FakeNetworking.h"
#include "tests/Emulator/support/FakeEmulator.h"

namespace {

constexpr uint64_t kPeer = 77;
constexpr int kInputSize = 10;

FakeNetworking &net() {
  static FakeNetworking n;
  return n;
}

// The other machine's session: its messages go out as "ggpo" packets from the
// peer, four frames late (so that this machine runs on predictions and rolls
// back); it receives the unreliable packets this machine sent.
struct PeerLink final : Udp {
  std::vector<uint8_t> last;  // its last message (it carries its tag)
  static constexpr int kLateFrames = 4;
  std::vector<std::vector<uint8_t>> late[kLateFrames];
  void sendPacket(const uint8_t *message, int length, int) override {
    if (length < 0 || length > GGPO_MAX_MESSAGE_BYTES) __builtin_trap();
    last.assign(message, message + length);
    std::vector<uint8_t> packet = {'g', 'g', 'p', 'o'};
    packet.insert(packet.end(), message, message + length);
    late[kLateFrames - 1].push_back(std::move(packet));
  }
  void nextFrame() {
    for (auto &p : late[0]) net().push(std::move(p), kPeer);
    for (int i = 0; i + 1 < kLateFrames; ++i) late[i] = std::move(late[i + 1]);
    late[kLateFrames - 1].clear();
  }
  bool pollPackets(Callbacks &sink) override {
    auto &sent = net().sent;
    for (const auto &[bytes, reliable] : sent)
      if (!reliable && bytes.size() >= 4 && std::memcmp(bytes.data(), "ggpo", 4) == 0)
        sink.onMsg(2, bytes.data() + 4, static_cast<int>(bytes.size() - 4));
    sent.clear();
    return true;
  }
};

uint8_t g_peerState[64];
GGPOSession *g_peer = nullptr;

GGPOSession *startPeer(PeerLink &link, int player) {
  GGPOSessionCallbacks cb;
  cb.saveGameState = [](unsigned char **buffer, int *length, int *, int) {
    *buffer = g_peerState;
    *length = sizeof g_peerState;
    return true;
  };
  cb.loadGameState = [](unsigned char *, int) { return true; };
  cb.advanceFrame = [](int) {
    uint8_t both[2 * kInputSize];
    if (g_peer->synchronizeInput(both, sizeof both, nullptr) == GGPO_OK) g_peer->advanceFrame();
    return true;
  };
  GGPOSession *s = ggpoCreatePeerToPeer(cb, "brkvey", 2, kInputSize, &link);
  s->addPlayer({16, GGPO_PLAYERTYPE_LOCAL, player, 0}, nullptr);
  s->addPlayer({16, GGPO_PLAYERTYPE_REMOTE, 3 - player, 2}, nullptr);
  s->setFrameDelay(player, 1);
  return s;
}

PeerLink *g_link = nullptr;

// One frame on both machines, as the emulator thread runs it.
void frame(NetSession &s, int n) {
  uint8_t record[kInputSize] = {static_cast<uint8_t>(n & 3)};
  uint8_t both[2 * NetSession::kMaxInputSize];
  if (g_link) g_link->nextFrame();
  s.idle();
  if (s.addLocalInput(record, 0) && s.synchronizeInput(both)) {
    GameManager::getInstance().emulator->runFrame(false, true, false);
    s.frameAdvanced();
  }
  if (!g_peer) return;
  g_peer->idle(0);
  if (g_peer->addLocalInput(s.localPlayer == 1 ? 2 : 1, record, kInputSize) == GGPO_OK &&
      g_peer->synchronizeInput(both, 2 * kInputSize, nullptr) == GGPO_OK)
    g_peer->advanceFrame();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  GameManager &gm = GameManager::getInstance();
  static FakeEmulator *board = [&gm] {
    // The session's own lines (a character received) are not the fuzzer's.
    if (!std::freopen("/dev/null", "w", stdout)) __builtin_trap();
    auto *b = new FakeEmulator();
    gm.emulator = b;
    return b;
  }();
  (void)board;
  P2PChannel::setNetworkingForTesting(&net());
  P2PChannel::getInstance().peerId = kPeer;
  NetSession &s = NetSession::getInstance();

  const bool guest = data[0] & 1;
  requestedPlayer = guest ? 2 : 1;
  s.startGuest();  // host or guest by the requested player; the host's start only adds a log line
  PeerLink link;
  g_link = &link;
  g_peer = startPeer(link, guest ? 1 : 2);
  for (int i = 0; i < 40 && !sessionRunning; ++i) frame(s, i);
  gm.runMode = (data[0] & 2) ? GameManager::kRunModeGame : GameManager::kRunModeNoGame;
  for (int i = 0; i < (data[0] >> 2); ++i) frame(s, i);

  size_t at = 1;
  int n = 0;
  while (at + 2 <= size) {
    const size_t word = static_cast<size_t>(data[at]) | static_cast<size_t>(data[at + 1]) << 8;
    size_t length = word & 0x7FFF;
    at += 2;
    if (length > size - at) length = size - at;
    std::vector<uint8_t> packet(data + at, data + at + length);
    at += length;
    if (!(word & 0x8000) && packet.size() >= 6 && std::memcmp(packet.data(), "ggpo", 4) == 0 &&
        link.last.size() >= 2) {
      packet[4] = link.last[0];
      packet[5] = link.last[1];
    }
    net().push(std::move(packet), kPeer);
    frame(s, ++n);
  }
  for (int i = 0; i < 4; ++i) frame(s, ++n);

  // Back to an offline machine for the next input.
  delete g_peer;
  g_peer = nullptr;
  g_link = nullptr;
  s.endSession(false, false);
  s.startSinglePlayer();
  gm.runMode = GameManager::kRunModeNoGame;
  gm.waitFrames = 0;
  P2PChannel::getInstance().close();
  net().waiting.clear();
  net().sent.clear();
  EventQueue::clear();
  return 0;
}
