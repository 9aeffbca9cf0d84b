// Arbitrary datagrams from the peer, delivered to a session that is already
// running a match: two sessions joined in memory play frames on a fake
// clock, and the fuzzer's datagrams reach one of them between the other's
// honest messages, so input, acknowledgement and quality messages get to the
// frame logic (remote inputs, rollback, time sync).
//
// Input: one byte of set-up (bits 0-1: frame delay, bits 2-7: frames played
// before the first datagram, in fours), then datagrams of
// {control byte, length byte, bytes}. Control bits 0-2: frames played after
// the datagram; bit 3: keep the datagram's own session tag (otherwise the
// peer's tag is written over its first two bytes); bits 4-7: milliseconds
// the clock moves before it, in tens.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/ggpo/GGPOSession.h"
#include "platform/ggpo/Messages.h"
#include "platform/ggpo/Udp.h"

namespace {

constexpr int kInputSize = 10;
constexpr int kKey = 2;

uint64_t g_now = 0;
uint64_t fakeClock(void *) { return g_now; }

struct Side;
Side *g_current = nullptr;  // the side whose session is being called

struct Link final : Udp {
  std::deque<std::vector<uint8_t>> *peerInbox = nullptr;
  std::deque<std::vector<uint8_t>> inbox;
  std::vector<uint8_t> last;  // this side's last message (it carries its tag)
  void sendPacket(const uint8_t *message, int length, int key) override {
    if (length <= 0 || length > GGPO_MAX_MESSAGE_BYTES || key != kKey) __builtin_trap();
    last.assign(message, message + length);
    peerInbox->emplace_back(message, message + length);
  }
  bool pollPackets(Callbacks &sink) override {
    std::deque<std::vector<uint8_t>> due;
    due.swap(inbox);
    for (const auto &m : due) sink.onMsg(kKey, m.data(), static_cast<int>(m.size()));
    return true;
  }
};

struct Side {
  int player = 1;
  Link link;
  GGPOSession *session = nullptr;
  // A small game whose state the session saves and reloads.
  struct State {
    uint32_t hash = 1;
    int32_t frame = 0;
  } state;
  static constexpr int kPool = GGPO_SAVED_STATES + 2;
  State pool[kPool];
  bool used[kPool] = {};
  int waitFrames = 0;

  void simulate() {
    uint8_t both[2 * kInputSize];
    if (session->synchronizeInput(both, sizeof both, nullptr) != GGPO_OK) return;
    for (uint8_t b : both) state.hash = state.hash * 31 + b;
    ++state.frame;
    session->advanceFrame();
  }
  void tick() {
    g_current = this;
    session->idle(0);
    if (waitFrames > 0) {
      --waitFrames;
      return;
    }
    uint8_t input[kInputSize] = {};
    const int f = session->currentFrame();
    input[0] = static_cast<uint8_t>((f / (player == 1 ? 5 : 7)) & 3);
    if (session->addLocalInput(player, input, kInputSize) == GGPO_OK) simulate();
  }
};

GGPOSessionCallbacks callbacks() {
  GGPOSessionCallbacks cb;
  cb.saveGameState = [](unsigned char **buffer, int *length, int *, int) {
    Side &s = *g_current;
    for (int i = 0; i < Side::kPool; ++i) {
      if (s.used[i]) continue;
      s.used[i] = true;
      s.pool[i] = s.state;
      *buffer = reinterpret_cast<unsigned char *>(&s.pool[i]);
      *length = sizeof(Side::State);
      return true;
    }
    return false;
  };
  cb.loadGameState = [](unsigned char *buffer, int length) {
    if (length != static_cast<int>(sizeof(Side::State))) __builtin_trap();
    std::memcpy(&g_current->state, buffer, sizeof(Side::State));
    return true;
  };
  cb.freeBuffer = [](void *buffer) {
    Side &s = *g_current;
    for (int i = 0; i < Side::kPool; ++i)
      if (buffer == &s.pool[i]) s.used[i] = false;
  };
  cb.advanceFrame = [](int) {
    g_current->simulate();
    return true;
  };
  cb.onEvent = [](GGPOEvent *e) {
    if (e->code == GGPO_EVENTCODE_TIMESYNC) {
      // What a peer can make this machine wait stays within a second.
      if (e->framesAhead < 0 || e->framesAhead > 60) __builtin_trap();
      g_current->waitFrames = e->framesAhead - 1;
    }
    return true;
  };
  return cb;
}

void start(Side &s, int player, int delay, uint64_t seed) {
  s.player = player;
  GGPOSessionOptions options;
  options.clock = fakeClock;
  options.seed = seed;
  g_current = &s;
  s.session = ggpoCreatePeerToPeer(callbacks(), "fuzz", 2, kInputSize, &s.link, options);
  s.session->addPlayer({16, GGPO_PLAYERTYPE_LOCAL, player, 0}, nullptr);
  s.session->addPlayer({16, GGPO_PLAYERTYPE_REMOTE, 3 - player, kKey}, nullptr);
  s.session->setFrameDelay(player, delay);
  s.session->setDisconnectTimeout(300000);
  s.session->setDisconnectNotifyStart(5000);
}

void stop(Side &s) {
  g_current = &s;
  delete s.session;
  s.session = nullptr;
}

void play(Side &a, Side &b, int frames) {
  for (int i = 0; i < frames; ++i) {
    g_now += 16;
    a.tick();
    b.tick();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The parser alone: what it accepts is written back and read the same.
  ggpo::Message msg;
  if (ggpo::parseMessage(data, size, msg)) {
    uint8_t out[GGPO_MAX_MESSAGE_BYTES];
    const size_t n = ggpo::writeMessage(msg, out, sizeof out);
    ggpo::Message again;
    if (n && !ggpo::parseMessage(out, n, again)) __builtin_trap();
  }
  if (size < 1) return 0;

  g_now = 1000;
  Side a, b;  // a receives the fuzzer's datagrams as if b sent them
  a.link.peerInbox = &b.link.inbox;
  b.link.peerInbox = &a.link.inbox;
  const int delay = data[0] & 3;
  start(a, 1, delay, 11);
  start(b, 2, delay, 12);
  // The handshake, then the frames the set-up byte asks for.
  for (int i = 0; i < 40 && (a.session->currentFrame() < 1 || b.session->currentFrame() < 1); ++i) play(a, b, 1);
  play(a, b, (data[0] >> 2) * 4);

  size_t at = 1;
  while (at + 2 <= size) {
    const uint8_t control = data[at];
    size_t n = data[at + 1];
    at += 2;
    if (n > size - at) n = size - at;
    std::vector<uint8_t> datagram(data + at, data + at + n);
    at += n;
    if (!(control & 8) && datagram.size() >= 2 && b.link.last.size() >= 2) {
      datagram[0] = b.link.last[0];
      datagram[1] = b.link.last[1];
    }
    g_now += static_cast<uint64_t>(control >> 4) * 10;
    a.link.inbox.push_back(std::move(datagram));
    play(a, b, (control & 7) + 1);
  }
  play(a, b, 20);
  if (a.session->confirmedFrame() >= a.session->currentFrame()) __builtin_trap();
  stop(a);
  stop(b);
  return 0;
}
