#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace galaxy::api {
class INetworking;
}

// The two machines of an online match talk only through the online service's
// peer-to-peer networking, channel 0, addressed by the other player's user id.
// Three kinds of packet share it, told apart by their first four bytes:
//   "ggpo" + one rollback message (unreliable),
//   "quit" (reliable): the other player ended the match,
//   anything else: a control message, int32 type then its payload (reliable).
// Every packet from the peer is untrusted: lengths, types and values are
// checked before anything is used.
class P2PChannel {
 public:
  static P2PChannel &getInstance();

  // The two players' user ids; 0 for the peer means no peer: nothing is sent
  // and every packet that arrives is dropped.
  std::atomic<uint64_t> ownId{0};
  std::atomic<uint64_t> peerId{0};

  // Send length bytes to the peer; return the service's result (0 when
  // nothing was sent: no peer, no service, or a length outside 1..kMaxPacket).
  // Safe to call from any thread.
  int sendReliable(const void *data, int length);
  int sendUnreliable(const void *data, int length);

  // Tells the UI the channel closed (when a peer was set) and forgets both ids.
  void close();

  // Emulator thread: reads the waiting packets (up to kMaxPacketsPerCall, and
  // while the record buffer has room), handles "quit" and the
  // control messages, and returns the rollback messages of this call packed as
  // records {uint16 length, payload} from the start of the record buffer;
  // *total is the number of bytes of records.
  const uint8_t *receive(int *total);

  // Reads and drops the packets waiting on the channel, up to
  // kMaxPacketsPerCall (a new session starts with nothing of an earlier match).
  void discardWaiting();

  static constexpr int kRecordBufferBytes = 65536;
  static constexpr int kMaxPacket = 4096;      // the largest packet either side sends
  static constexpr int kTagBytes = 4;
  // Packets one receive or discard call reads at the most: a flood from the
  // peer (or a service that keeps a packet it cannot hand out) never holds the
  // emulator thread; what is left waits for the next call.
  static constexpr int kMaxPacketsPerCall = 4096;

  // The networking the channel uses; null means the online service's own.
  static void setNetworkingForTesting(galaxy::api::INetworking *networking);

 private:
  P2PChannel() = default;
  int send(const void *data, int length, bool reliable);

  std::mutex sendMutex_;
  uint8_t records_[kRecordBufferBytes] = {};
};

// Checks a control message (without its transport framing) as it arrives from
// the peer; localPlayer is this machine's player number, gameStarted whether
// the match setup is already in use. Returns false for anything to drop.
bool controlMessageAcceptable(const uint8_t *message, int length, int localPlayer, bool gameStarted);

// Whether 80 bytes of clock-chip state hold only values the chip can have.
bool clockStateValid(const uint8_t *state, int length);
