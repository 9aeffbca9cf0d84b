// Arbitrary packets from the peer through the channel's receive step and the
// control messages it hands on.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "Emulator/NetSession.h"
#include "Emulator/P2PChannel.h"
#include "platform/galaxy/GalaxyApi.h"
#include "platform/ggpo/Messages.h"
#include "platform/ggpo/Udp.h"

namespace {

using galaxy::api::GalaxyID;
constexpr uint64_t kPeer = 77;

struct FuzzNetworking final : galaxy::api::INetworking {
  std::deque<std::vector<uint8_t>> waiting;
  bool IsP2PPacketAvailable(uint32_t *outSize, uint8_t) override {
    if (waiting.empty()) return false;
    *outSize = static_cast<uint32_t>(waiting.front().size());
    return true;
  }
  bool ReadP2PPacket(void *destination, uint32_t destinationSize, uint32_t *outSize, GalaxyID &sender,
                     uint8_t) override {
    if (waiting.empty()) return false;
    std::vector<uint8_t> p = std::move(waiting.front());
    waiting.pop_front();
    const uint32_t n = destinationSize < p.size() ? destinationSize : static_cast<uint32_t>(p.size());
    if (n) std::memcpy(destination, p.data(), n);
    *outSize = n;
    sender = GalaxyID(kPeer);
    return true;
  }
  bool SendP2PPacket(const GalaxyID &, const void *, uint32_t, galaxy::api::P2PSendType, uint8_t) override {
    return true;
  }
};

struct Sink final : Udp::Callbacks {
  void onMsg(int, const uint8_t *data, int length) override {
    ggpo::Message m;
    ggpo::parseMessage(data, static_cast<size_t>(length), m);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static FuzzNetworking net;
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
    net.waiting.emplace_back(data + at, data + at + n);
    at += n;
  }
  Sink sink;
  NetSession::getInstance().receivePackets(sink);
  net.waiting.clear();
  return 0;
}
