// Feeds arbitrary bytes to the hub's message parser on a few connections,
// one of which signs in first, so that every handler is reached.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/galaxy/hub/Hub.h"
#include "platform/galaxy/hub/HubStorage.h"
#include "platform/galaxy/hub/Token.h"
#include "platform/galaxy/hub/Wire.h"

namespace {

struct NullOutput : hubwire::HubOutput {
  size_t bytes = 0;
  void send(uint64_t, const std::vector<uint8_t> &frame, bool) override { bytes += frame.size(); }
  void closeAfterFlush(uint64_t) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static auto storage = [] {
    auto s = hubwire::openSqliteStorage(":memory:", nullptr);
    for (uint64_t id : {1, 2}) {
      hubwire::StoredUser u;
      u.id = id;
      u.name = "user";
      u.tokenHash = hubwire::sha256("t");
      u.acceptsInvites = true;
      s->putUser(u);
    }
    s->addFriends(1, 2);
    return s;
  }();
  NullOutput out;
  hubwire::Knobs knobs;
  knobs.latencyMs = size & 1 ? 0 : 3;
  hubwire::Hub hub(*storage, out, knobs);
  const auto hello1 = hubwire::Writer(hubwire::Msg::Hello).u16(hubwire::kProtocolVersion).u64(1).text("t").frame();
  const auto hello2 = hubwire::Writer(hubwire::Msg::Hello).u16(hubwire::kProtocolVersion).u64(2).text("t").frame();
  hub.connected(1);
  hub.connected(2);
  hub.received(1, hello1.data(), hello1.size(), 0);
  hub.received(2, hello2.data(), hello2.size(), 0);
  // Chunks: a head byte (connection in the low bits; the high bit asks for
  // the chunk to go out as one well-framed message body, so that the fuzzer
  // reaches every handler), a length byte, then up to 255 bytes.
  size_t at = 0;
  int64_t now = 0;
  std::vector<uint8_t> framed;
  while (at + 2 <= size) {
    const uint8_t head = data[at];
    const uint64_t conn = 1 + (head & 0x7F) % 3;
    const size_t n = std::min<size_t>(data[at + 1], size - at - 2);
    const uint8_t *chunk = data + at + 2;
    if (conn == 3 && hub.connectionCount() < 3) hub.connected(3);
    bool ok;
    if ((head & 0x80) && n > 0) {
      framed.assign(4, 0);
      for (int i = 0; i < 4; ++i) framed[static_cast<size_t>(i)] = static_cast<uint8_t>(n >> (8 * i));
      framed.insert(framed.end(), chunk, chunk + n);
      ok = hub.received(conn, framed.data(), framed.size(), now);
    } else {
      ok = hub.received(conn, chunk, n, now);
    }
    if (!ok) hub.disconnected(conn, now);
    at += 2 + n;
    now += 5;
    hub.tick(now);
  }
  hub.disconnected(1, now);
  hub.disconnected(2, now);
  hub.disconnected(3, now);
  return 0;
}
