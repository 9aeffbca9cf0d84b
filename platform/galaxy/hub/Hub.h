#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <queue>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/galaxy/hub/HubStorage.h"
#include "platform/galaxy/hub/Wire.h"

// The hub's rules, apart from sockets: sign-in, friends, lobbies and their
// data, invitations, the peer-to-peer relay, achievements and leaderboards.
// One thread drives it (the server's loop); connections are numbers.
namespace hubwire {

// Test knobs of the relay: a share of unreliable packets lost, and a delay
// of latency plus up to jitter milliseconds on every relayed packet (reliable
// packets keep their order).
struct Knobs {
  double loss = 0.0;
  uint32_t latencyMs = 0;
  uint32_t jitterMs = 0;
  uint64_t seed = 1;
};

class HubOutput {
 public:
  virtual ~HubOutput() = default;
  // Queues a frame; a droppable one may be dropped when the queue is full,
  // any other one then closes the connection.
  virtual void send(uint64_t conn, const std::vector<uint8_t> &frame, bool droppable) = 0;
  // Closes the connection once what is queued for it has been written.
  virtual void closeAfterFlush(uint64_t conn) = 0;
  // A user opened a lobby (for the operator's log).
  virtual void lobbyOpened(uint64_t /*user*/, uint64_t /*lobby*/) {}
};

class Hub {
 public:
  Hub(HubStorage &storage, HubOutput &out, Knobs knobs);

  void connected(uint64_t conn);
  // Bytes from a connection. False when they are malformed: the caller then
  // closes the connection (and calls disconnected).
  bool received(uint64_t conn, const uint8_t *data, size_t size, int64_t nowMs);
  void disconnected(uint64_t conn, int64_t nowMs);
  // Delivers the delayed packets that are due.
  void tick(int64_t nowMs);
  // When the next delayed packet is due; -1 when none waits.
  int64_t nextDueMs() const;

  uint64_t userOf(uint64_t conn) const;
  size_t lobbyCount() const { return lobbies_.size(); }
  size_t connectionCount() const { return conns_.size(); }

  static constexpr int64_t kRecentPeerMs = 5 * 60 * 1000;
  static constexpr size_t kMaxLobbies = 10000;
  static constexpr size_t kMaxLobbiesPerUser = 4;
  static constexpr size_t kMaxDelayed = 100000;

 private:
  struct Conn {
    FrameAssembler frames;
    uint64_t user = 0;
    bool failed = false;  // sign-in refused: everything else is ignored
  };
  struct Lobby {
    uint64_t id = 0;
    uint64_t owner = 0;
    uint8_t type = 0;
    uint32_t maxMembers = 2;
    bool joinable = true;
    std::vector<uint64_t> members;
    LobbyData data;
  };
  struct Delayed {
    int64_t due;
    uint64_t seq;
    uint64_t to;
    std::vector<uint8_t> frame;
    bool droppable;
    bool operator>(const Delayed &o) const { return due != o.due ? due > o.due : seq > o.seq; }
  };

  bool handle(uint64_t conn, Conn &c, const uint8_t *body, uint32_t size, int64_t now);
  bool hello(uint64_t conn, Conn &c, Reader &r);
  void sendTo(uint64_t user, const std::vector<uint8_t> &frame, bool droppable = false);
  void sendConn(uint64_t conn, const std::vector<uint8_t> &frame) { out_.send(conn, frame, false); }
  void writeSnapshot(Writer &w, const Lobby &l);
  void sendState(uint64_t user, const Lobby &l, LobbyStateWhy why);
  std::string nameOf(uint64_t user);
  void leave(uint64_t user, uint64_t lobby, int64_t now, bool dropped);
  void rememberPeers(uint64_t a, const Lobby &l, int64_t now);
  bool mayReach(uint64_t from, uint64_t to, int64_t now) const;
  bool listable(const Lobby &l, uint64_t viewer, bool allowFull);
  bool relay(uint64_t from, uint64_t to, bool reliable, uint8_t channel, const uint8_t *data, uint32_t size,
             int64_t now);
  void entries(uint64_t conn, const std::string &board, uint32_t boardSize, const std::vector<BoardEntry> &list,
               bool ok, uint8_t reason);

  HubStorage &storage_;
  HubOutput &out_;
  Knobs knobs_;
  std::mt19937_64 random_;
  std::unordered_map<uint64_t, Conn> conns_;
  std::unordered_map<uint64_t, uint64_t> online_;  // user -> connection
  std::unordered_map<uint64_t, std::string> names_;
  std::map<uint64_t, Lobby> lobbies_;
  std::unordered_map<uint64_t, std::set<uint64_t>> userLobbies_;
  std::map<std::pair<uint64_t, uint64_t>, int64_t> recent_;  // (low id, high id) -> until
  std::priority_queue<Delayed, std::vector<Delayed>, std::greater<Delayed>> delayed_;
  std::unordered_map<uint64_t, int64_t> lastReliableDue_;
  uint64_t nextLobby_;
  uint64_t delayedSeq_ = 0;
};

}  // namespace hubwire
