/*
 * Exchanges packets with the single peer named by peerId. Sends from any thread pass through one
 * mutex. On the receiving side, receive() drops packets from other senders, acts on "quit", hands
 * control messages to NetSession at once and packs rollback payloads into records_ for its caller.
 * peerId is the shared switch: after close() zeroes it, sends return 0 and arriving packets are
 * dropped. The two check functions at the end keep no state and judge a message by its size, its
 * values and which player it concerns.
 */
#include "Emulator/P2PChannel.h"

#include <cstring>

#include "Emulator/EmuEvent.h"
#include "Emulator/LittleEndian.h"
#include "Emulator/NetSession.h"
#include "platform/galaxy/GalaxyApi.h"

namespace {

using galaxy::api::GalaxyFactory;
using galaxy::api::GalaxyID;
using galaxy::api::INetworking;

constexpr uint8_t kChannel = 0;
std::atomic<INetworking *> g_testNetworking{nullptr};

// Looked up on every call, with the test override first. The result is null while there is no
// service instance, so each caller checks it before use.
INetworking *networking() {
  if (INetworking *n = g_testNetworking.load()) return n;
  galaxy::api::IGalaxy *instance = GalaxyFactory::GetInstance();
  return instance ? instance->GetNetworking() : nullptr;
}

// Total size of each control message type, type field included.
constexpr int kControlSize[] = {84, 8, 13, 4, 4, 8, 4, 8, 8, 8, 8};
// 11 entries, one for each type from 0 to 10. A new control type needs its size added to the
// table, or controlMessageAcceptable drops it.
constexpr int kControlTypes = static_cast<int>(sizeof kControlSize / sizeof kControlSize[0]);

// Packed decimal: each hex digit must be 0 to 9. With max 0x59, 0x1A is within the bound but fails
// because its low digit is 10.
bool isBcd(uint32_t v, uint32_t max) { return v <= max && (v & 0xF) <= 9 && (v >> 4) <= 9; }

}  // namespace

P2PChannel &P2PChannel::getInstance() {
  static P2PChannel channel;
  return channel;
}

void P2PChannel::setNetworkingForTesting(INetworking *n) { g_testNetworking = n; }

int P2PChannel::send(const void *data, int length, bool reliable) {
  if (!data || length <= 0 || length > kMaxPacket) return 0;
  // Read once, so the zero test and the address use the same id even if close() runs on another
  // thread in between.
  const uint64_t peer = peerId.load();
  if (peer == 0) return 0;
  std::lock_guard<std::mutex> lock(sendMutex_);
  INetworking *n = networking();
  if (!n) return 0;
  return n->SendP2PPacket(GalaxyID(peer), data, static_cast<uint32_t>(length),
                          reliable ? galaxy::api::P2P_SEND_RELIABLE : galaxy::api::P2P_SEND_UNRELIABLE, kChannel)
             ? 1
             : 0;
}

int P2PChannel::sendReliable(const void *data, int length) { return send(data, length, true); }
int P2PChannel::sendUnreliable(const void *data, int length) { return send(data, length, false); }

void P2PChannel::close() {
  // The exchange lets only one of two overlapping calls see the nonzero id, so the UI event is
  // posted once for a peer.
  const uint64_t peer = peerId.exchange(0);
  ownId = 0;
  if (peer != 0) EmulatorCloseP2PEvent::post(peer);
}

void P2PChannel::discardWaiting() {
  INetworking *n = networking();
  if (!n) return;
  uint32_t size = 0;
  GalaxyID sender;
  // A packet that cannot be read is dropped by the service's own rules.
  for (int i = 0; i < kMaxPacketsPerCall && n->IsP2PPacketAvailable(&size, kChannel); ++i) {
    uint32_t got = 0;
    // records_ serves as scratch space here, which overwrites any records an earlier receive()
    // returned.
    n->ReadP2PPacket(records_, sizeof records_, &got, sender, kChannel);
  }
}

// The returned pointer is records_ itself, so its contents last only until the next receive() or
// discardWaiting(). offset moves on only for rollback messages; whatever else was read is
// overwritten by the next packet.
const uint8_t *P2PChannel::receive(int *total) {
  int offset = 0;
  INetworking *n = networking();
  if (!n) {
    if (total) *total = 0;
    return records_;
  }
  uint32_t size = 0;
  for (int i = 0; i < kMaxPacketsPerCall && n->IsP2PPacketAvailable(&size, kChannel); ++i) {
    GalaxyID sender;
    uint32_t got = 0;
    if (size > static_cast<uint32_t>(kMaxPacket)) {
      // Larger than anything a peer of ours sends: it could never fit, and
      // leaving it would stall the channel for good. Read it past and drop it.
      n->ReadP2PPacket(records_ + offset, static_cast<uint32_t>(kRecordBufferBytes - offset), &got, sender,
                       kChannel);
      continue;
    }
    // With offset 65000 the room is 534 bytes, so a 600-byte packet ends the loop. At offset 0 the
    // room is 65534, more than kMaxPacket, so a waiting packet cannot be held back forever.
    const int room = kRecordBufferBytes - offset - 2;  // the record's length field comes first
    if (static_cast<int>(size) > room) break;             // stays waiting for the next call
    uint8_t *packet = records_ + offset + 2;
    if (!n->ReadP2PPacket(packet, static_cast<uint32_t>(room), &got, sender, kChannel)) continue;
    if (got > static_cast<uint32_t>(room)) continue;  // a service that overran its bound: ignore
    // Loaded again for each packet, because a "quit" handled earlier in this loop clears it and
    // the packets behind it must then be dropped.
    const uint64_t peer = peerId.load();
    if (peer == 0 || sender.ToUint64() != peer) continue;
    if (got < static_cast<uint32_t>(kTagBytes)) continue;
    if (std::memcmp(packet, "quit", 4) == 0) {
      close();
      NetSession::getInstance().endSession(true, true);
      continue;
    }
    if (std::memcmp(packet, "ggpo", 4) == 0) {
      const uint32_t length = got - kTagBytes;
      // The payload slides down over its tag, and the ranges may overlap, hence memmove. A 10-byte
      // packet leaves 6 bytes of payload and an 8-byte record.
      std::memmove(packet, packet + kTagBytes, length);
      writeLE16(records_ + offset, static_cast<uint16_t>(length));
      offset += 2 + static_cast<int>(length);
      continue;
    }
    // Handled during the loop, so control messages take effect before the caller sees the rollback
    // records of the same call.
    NetSession::getInstance().receiveControlMessage(packet, static_cast<int>(got));
  }
  if (total) *total = offset;
  return records_;
}

bool clockStateValid(const uint8_t *s, int length) {
  if (!s || length < 80) return false;
  uint32_t f[20];
  for (int i = 0; i < 20; ++i) f[i] = static_cast<uint32_t>(readLEInt32(s + 4 * i));
  const uint32_t seconds = f[0], minutes = f[1], hours = f[2], day = f[3], month = f[4], year = f[5];
  // The month is plain binary while the other date fields are packed decimal: October is 0x0A, but
  // day ten is 0x10. The fields are unsigned, so a negative value turns into a huge one and fails
  // its upper bound.
  return isBcd(seconds, 0x59) && isBcd(minutes, 0x59) && isBcd(hours, 0x23) && isBcd(day, 0x31) && day >= 1 &&
         month >= 1 && month <= 12 && isBcd(year, 0x99) && f[6] <= 6 /* weekday */ &&
         f[7] <= 59 /* frameCounter */ && (f[9] == 1 || f[9] == 30) /* pulsePeriod */ &&
         f[8] <= f[9] /* pulseCounter */ && f[10] <= 1 && f[11] <= 1 && f[12] <= 64 /* bitIndex */ &&
         (f[13] == 0 || f[13] == 2) && (f[14] == 0 || f[14] == 4) && f[15] <= 1;
}

bool controlMessageAcceptable(const uint8_t *m, int length, int localPlayer, bool gameStarted) {
  if (!m || length < 4) return false;
  const int32_t type = readLEInt32(m);
  // The range test must come before the table lookup, since type is used as its index. The size is
  // a minimum; longer messages pass.
  if (type < 0 || type >= kControlTypes || length < kControlSize[type]) return false;
  switch (static_cast<ControlMessageType>(type)) {
    case ControlMessageType::MatchState:
      // Only player 2 takes the clock state, and only before the game starts. The 84-byte minimum
      // leaves the 80 bytes clockStateValid needs.
      return localPlayer == 2 && !gameStarted && clockStateValid(m + 4, length - 4);
    case ControlMessageType::Stage: {
      const int32_t stage = readLEInt32(m + 4);
      return stage >= -1 && stage <= 4;
    }
    case ControlMessageType::Difficulty: {
      const int32_t difficulty = readLEInt32(m + 4);
      return difficulty >= -1 && difficulty <= 3;
    }
    case ControlMessageType::Character: {
      const int32_t player = readLEInt32(m + 4);
      const int32_t character = readLEInt32(m + 8);
      // The peer speaks only for its own player: a message for ours would
      // overwrite this machine's choice.
      return (player == 1 || player == 2) && player != localPlayer && character >= -1 && character <= 3;
    }
    default:
      return true;
  }
}
