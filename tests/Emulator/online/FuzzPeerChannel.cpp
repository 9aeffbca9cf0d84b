// Arbitrary packets from the peer through the channel's receive step and the
// control messages it hands on.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Emulator/NetSession.h"
#include "Emulator/P2PChannel.h"
#include "platform/galaxy/GalaxyApi.h"
#include "platform/ggpo/Messages.h"
#include "platform/ggpo/Udp.h"
#include "tests/Emulator/online/FakeNetworking.h"

namespace {

constexpr uint64_t kPeer = 77;

struct Sink final : Udp::Callbacks {
  void onMsg(int, const uint8_t *data, int length) override {
    ggpo::Message m;
    ggpo::parseMessage(data, static_cast<size_t>(length), m);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static FakeNetworking net;
  P2PChannel::setNetworkingForTesting(&net);
  P2PChannel::getInstance().peerId = kPeer;
  if (size < 1) return 0;
  NetSession::getInstance().localPlayer = (data[0] & 1) ? 2 : 1;
  // Packets: a 16-bit length, then that many bytes.
  size_t at = 1;
  while (at + 2 <= size) {
    size_t n = static_cast<size_t>(data[at]) | static_cast<size_t>(data[at + 1]) << 8;
    at += 2;
    if (n > size - at) n = size - at;
    net.push(std::vector<uint8_t>(data + at, data + at + n), kPeer);
    at += n;
  }
  Sink sink;
  NetSession::getInstance().receivePackets(sink);
  net.waiting.clear();
  return 0;
}
