// Feeds arbitrary datagrams to the message parser and to a session.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/ggpo/GGPOSession.h"
#include "platform/ggpo/Messages.h"
#include "platform/ggpo/Udp.h"

namespace {

uint64_t g_now = 0;
uint64_t clock(void *) { return g_now; }

struct FuzzUdp final : Udp {
  const uint8_t *data = nullptr;
  size_t size = 0;
  void sendPacket(const uint8_t *, int length, int) override {
    if (length <= 0 || length > GGPO_MAX_MESSAGE_BYTES) __builtin_trap();
  }
  bool pollPackets(Callbacks &sink) override {
    // Each datagram is prefixed by one length byte.
    size_t at = 0;
    while (at < size) {
      const size_t n = data[at++];
      const size_t take = n < size - at ? n : size - at;
      sink.onMsg(2, data + at, static_cast<int>(take));
      at += take;
    }
    size = 0;
    return true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  ggpo::Message msg;
  if (ggpo::parseMessage(data, size, msg)) {
    uint8_t out[GGPO_MAX_MESSAGE_BYTES];
    const size_t n = ggpo::writeMessage(msg, out, sizeof out);
    ggpo::Message again;
    if (n && !ggpo::parseMessage(out, n, again)) __builtin_trap();
  }

  static unsigned char state[16];
  GGPOSessionCallbacks cb;
  cb.saveGameState = [](unsigned char **buffer, int *length, int *, int) {
    *buffer = state;
    *length = sizeof state;
    return true;
  };
  cb.loadGameState = [](unsigned char *, int) { return true; };
  cb.advanceFrame = [](int) { return true; };
  FuzzUdp udp;
  GGPOSessionOptions options;
  options.clock = clock;
  options.seed = 7;
  GGPOSession *session = ggpoCreatePeerToPeer(cb, "fuzz", 2, 10, &udp, options);
  session->addPlayer({16, GGPO_PLAYERTYPE_LOCAL, 1, 0}, nullptr);
  session->addPlayer({16, GGPO_PLAYERTYPE_REMOTE, 2, 2}, nullptr);
  udp.data = data;
  udp.size = size;
  g_now += 10;
  session->idle(0);
  uint8_t input[10] = {};
  session->addLocalInput(1, input, 10);
  uint8_t both[20];
  if (session->synchronizeInput(both, sizeof both, nullptr) == GGPO_OK) session->advanceFrame();
  delete session;
  return 0;
}
