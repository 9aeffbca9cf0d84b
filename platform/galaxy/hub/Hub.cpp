/*
 * Serves signed-in users with lobbies, invites, packet relay, achievements and leaderboards. Bytes
 * from a link enter through received, which cuts them into frames for handle; answers leave
 * through HubOutput, and lasting data sits behind HubStorage. Links are known by connection
 * number, but lobbies and packets by user id, and online_ maps a user to the current link. Delayed
 * packets move only when tick is called, so the caller needs to call it once the time from
 * nextDueMs has come. Nothing here takes a lock, so calls must not overlap.
 */
#include "platform/galaxy/hub/Hub.h"

#include <algorithm>
#include <chrono>

namespace hubwire {

namespace {

// Result byte of LobbyEntered. JoinLobby tests in the order no lobby, refused, full, so a full
// lobby that is also not joinable answers refused.
constexpr uint8_t kEnterOk = 0, kEnterNoLobby = 1, kEnterFull = 2, kEnterRefused = 3;
constexpr uint8_t kLeftByUser = 1, kLeftClosed = 2;
// A member whose link went away is reported as dropped, one who asked to leave as left.
constexpr uint8_t kMemberEntered = 1, kMemberLeft = 2, kMemberDropped = 4;
// Reason byte of a failed Entries answer: undefined for an invalid board name, no entry when the
// user asked about has no rank.
constexpr uint8_t kReasonUndefined = 0, kReasonNoEntry = 1;
// The set top byte keeps every lobby id different from 0, which LobbyCreated sends when no lobby
// was made.
constexpr uint64_t kLobbyIdBase = uint64_t{0x01} << 56;

// Puts the smaller id first, so (7, 3) and (3, 7) share one entry in recent_ and reachability
// holds both ways.
std::pair<uint64_t, uint64_t> pairKey(uint64_t a, uint64_t b) { return a < b ? std::pair{a, b} : std::pair{b, a}; }

}  // namespace

Hub::Hub(HubStorage &storage, HubOutput &out, Knobs knobs)
    : storage_(storage), out_(out), knobs_(knobs), random_(knobs.seed) {
  // Lobby ids differ between runs of the hub, so a stale id never names a new lobby.
  const auto now = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  // Clock bits fill bits 24 to 55 and the low 24 bits start at zero for the counter, which leaves
  // room for 16,777,215 lobbies before the count runs into the clock bits.
  nextLobby_ = kLobbyIdBase | ((now >> 10) & 0x00FFFFFFFF000000ull);
}

// Indexing creates the entry with its defaults; received refuses data for a connection that was
// not announced here first.
void Hub::connected(uint64_t conn) { conns_[conn]; }

// Gives 0 both for an unknown connection and for one that has not signed in.
uint64_t Hub::userOf(uint64_t conn) const {
  auto it = conns_.find(conn);
  return it == conns_.end() ? 0 : it->second.user;
}

// One call may carry part of a frame or several frames; the rest of an unfinished frame waits in
// the connection's buffer. False means the link broke the protocol or flooded the delay line.
bool Hub::received(uint64_t conn, const uint8_t *data, size_t size, int64_t now) {
  auto it = conns_.find(conn);
  if (it == conns_.end()) return false;
  if (!it->second.frames.add(data, size)) return false;
  const uint8_t *body = nullptr;
  uint32_t len = 0;
  while (true) {
    it = conns_.find(conn);  // a handler may have replaced connections
    if (it == conns_.end()) return true;
    if (!it->second.frames.next(&body, &len)) return true;
    // After a failed or replaced sign-in the remaining frames are still taken out, but none is
    // acted on while the link waits to close.
    if (it->second.failed) continue;
    if (!handle(conn, it->second, body, len, now)) return false;
  }
}

void Hub::disconnected(uint64_t conn, int64_t now) {
  auto it = conns_.find(conn);
  if (it == conns_.end()) return;
  const uint64_t user = it->second.user;
  conns_.erase(it);
  // User 0 covers links that never signed in and links that hello replaced. Neither may touch the
  // user's lobbies.
  if (user == 0) return;
  auto on = online_.find(user);
  if (on == online_.end() || on->second != conn) return;  // replaced by a newer sign-in
  online_.erase(on);
  // A copy, because leave erases from this same set while the loop runs.
  const std::set<uint64_t> lobbies = userLobbies_[user];
  for (uint64_t l : lobbies) leave(user, l, now, true);
  userLobbies_.erase(user);
  lastReliableDue_.erase(user);
}

// Answers from the cache when it can, and caches an empty name for an unknown user as well. Once
// 100000 names are held, new ones are looked up in storage each time.
std::string Hub::nameOf(uint64_t user) {
  auto it = names_.find(user);
  if (it != names_.end()) return it->second;
  auto u = storage_.user(user);
  std::string name = u ? u->name : std::string();
  if (names_.size() < 100000) names_[user] = name;
  return name;
}

// Does nothing when the user is offline, so callers can send to lobby members without checking
// first. The droppable flag is handed on to the output.
void Hub::sendTo(uint64_t user, const std::vector<uint8_t> &frame, bool droppable) {
  auto it = online_.find(user);
  if (it != online_.end()) out_.send(it->second, frame, droppable);
}

// The field order is the wire format shared by LobbyState and LobbyList; a change here needs the
// same change in the reader.
void Hub::writeSnapshot(Writer &w, const Lobby &l) {
  w.u64(l.id).u64(l.owner).u8(l.type).u32(l.maxMembers).u8(l.joinable ? 1 : 0);
  w.u16(static_cast<uint16_t>(l.members.size()));
  for (uint64_t m : l.members) w.u64(m).text(nameOf(m));
  w.u16(static_cast<uint16_t>(l.data.size()));
  for (const auto &[k, v] : l.data) w.text(k).text(v);
}

void Hub::sendState(uint64_t user, const Lobby &l, LobbyStateWhy why) {
  Writer w(Msg::LobbyState);
  w.u8(static_cast<uint8_t>(why));
  writeSnapshot(w, l);
  sendTo(user, w.frame());
}

bool Hub::hello(uint64_t conn, Conn &c, Reader &r) {
  const uint16_t version = r.u16();
  const uint64_t user = r.u64();
  const std::string token = r.text(kMaxToken);
  if (!r.atEnd()) return false;
  auto stored = user != 0 ? storage_.user(user) : std::nullopt;
  // The stored test comes before its use, since an unknown user has no record. The token is hashed
  // and compared with the stored digest.
  const bool ok = version == kProtocolVersion && stored && sameDigest(stored->tokenHash, sha256(token));
  if (!ok) {
    // Wrong version, unknown user and wrong token all get the same answer. True is returned so
    // that the answer can still be flushed before the link closes.
    c.failed = true;
    sendConn(conn, Writer(Msg::AuthResult).u8(0).u64(0).text("").frame());
    out_.closeAfterFlush(conn);
    return true;
  }
  // Refreshes the cached name, which nameOf would otherwise keep returning after a change in
  // storage.
  names_[user] = stored->name;
  auto prev = online_.find(user);
  if (prev != online_.end() && prev->second != conn) {
    // A newer sign-in of the same user takes over; the old link is closed.
    const uint64_t old = prev->second;
    out_.closeAfterFlush(old);
    auto oc = conns_.find(old);
    if (oc != conns_.end()) {
      oc->second.failed = true;
      // With the user cleared, the later disconnected call for the old link returns early, so the
      // user stays in their lobbies on the new link.
      oc->second.user = 0;
    }
  }
  c.user = user;
  online_[user] = conn;
  sendConn(conn, Writer(Msg::AuthResult).u8(1).u64(user).text(stored->name).frame());
  return true;
}

// Type 2 is listed for everyone, type 1 only for friends of the lobby's owner, and type 0 for
// nobody. A lobby that is not joinable is not listed at all.
bool Hub::listable(const Lobby &l, uint64_t viewer, bool allowFull) {
  if (!l.joinable || (!allowFull && l.members.size() >= l.maxMembers)) return false;
  if (l.type == 2) return true;
  if (l.type == 1) {
    const auto f = storage_.friends(l.owner);
    return std::find(f.begin(), f.end(), viewer) != f.end();
  }
  return false;
}

// Lets users who shared a lobby go on exchanging packets for kRecentPeerMs after one of them
// leaves. Expired pairs are swept only once more than 20000 are held, and at 40000 nothing more is
// recorded.
void Hub::rememberPeers(uint64_t a, const Lobby &l, int64_t now) {
  if (recent_.size() > 20000) {
    for (auto it = recent_.begin(); it != recent_.end();) it = it->second <= now ? recent_.erase(it) : std::next(it);
  }
  for (uint64_t m : l.members)
    if (m != a && recent_.size() < 40000) recent_[pairKey(a, m)] = now + kRecentPeerMs;
}

// True when both share a lobby now, or when their remembered pair has not yet expired. Expiry is
// tested here because old pairs can remain in recent_ until a sweep.
bool Hub::mayReach(uint64_t from, uint64_t to, int64_t now) const {
  auto ul = userLobbies_.find(from);
  if (ul != userLobbies_.end()) {
    for (uint64_t id : ul->second) {
      auto l = lobbies_.find(id);
      if (l != lobbies_.end() && std::find(l->second.members.begin(), l->second.members.end(), to) != l->second.members.end())
        return true;
    }
  }
  auto r = recent_.find(pairKey(from, to));
  return r != recent_.end() && r->second > now;
}

// Does nothing if the lobby is gone or the user is not in it, so repeated leaves do no harm. The
// reference l is valid only until the lobby is erased at the end.
void Hub::leave(uint64_t user, uint64_t lobbyId, int64_t now, bool dropped) {
  auto it = lobbies_.find(lobbyId);
  if (it == lobbies_.end()) return;
  Lobby &l = it->second;
  auto pos = std::find(l.members.begin(), l.members.end(), user);
  if (pos == l.members.end()) return;
  // The user is removed before anyone is told, so the loops below reach only those who remain.
  l.members.erase(pos);
  userLobbies_[user].erase(lobbyId);
  rememberPeers(user, l, now);
  for (uint64_t m : l.members) {
    sendTo(m, Writer(Msg::Member).u64(lobbyId).u64(user).u8(dropped ? kMemberDropped : kMemberLeft).text(nameOf(user)).frame());
  }
  if (user == l.owner || l.members.empty()) {
    // The owner leaving closes the lobby for everybody else.
    for (uint64_t m : l.members) {
      userLobbies_[m].erase(lobbyId);
      // Members of a closing lobby are also paired with each other, not just with the owner, so
      // their packets still pass for a while.
      rememberPeers(m, l, now);
      sendTo(m, Writer(Msg::LobbyLeft).u64(lobbyId).u8(kLeftClosed).frame());
    }
    lobbies_.erase(it);
  }
}

bool Hub::relay(uint64_t from, uint64_t to, bool reliable, uint8_t channel, const uint8_t *data, uint32_t size,
                int64_t now) {
  // Loss hits unreliable packets only: a loss of 0.05 discards about one in twenty. A lost packet
  // returns true, since the sender did nothing wrong.
  if (!reliable && knobs_.loss > 0.0 && std::uniform_real_distribution<double>(0.0, 1.0)(random_) < knobs_.loss) return true;
  Writer w(Msg::Packet);
  w.u64(from).u8(reliable ? 1 : 0).u8(channel).blob(data, size);
  // The direct path needs an empty delay line; otherwise a new packet could overtake those still
  // waiting.
  if (knobs_.latencyMs == 0 && knobs_.jitterMs == 0 && delayed_.empty()) {
    sendTo(to, w.frame(), !reliable);
    return true;
  }
  int64_t due = now + knobs_.latencyMs;
  // Adds 0 to jitterMs, both included.
  if (knobs_.jitterMs) due += static_cast<int64_t>(random_() % (knobs_.jitterMs + 1));
  if (reliable) {
    // Reliable packets are never dropped: a sender that floods the delay
    // line loses its link instead.
    if (delayed_.size() >= 2 * kMaxDelayed) return false;
    // Jitter must not reorder reliable packets to one user. With latency 50, a packet at time 0
    // with jitter 18 is due at 68; one at time 5 with jitter 2 would be due at 57 and is moved to
    // 68.
    int64_t &last = lastReliableDue_[to];
    due = std::max(due, last);
    last = due;
  } else if (delayed_.size() >= kMaxDelayed) {
    return true;
  }
  // The sequence number records arrival order, which tells packets with the same due time apart.
  delayed_.push({due, delayedSeq_++, to, w.frame(), !reliable});
  return true;
}

// Packets go out in order of due time. The receiver is looked up only now, so a packet for a user
// who has gone offline meanwhile is discarded.
void Hub::tick(int64_t now) {
  while (!delayed_.empty() && delayed_.top().due <= now) {
    const Delayed &d = delayed_.top();
    sendTo(d.to, d.frame, d.droppable);
    // Popped only after sending, because d refers to the element at the top.
    delayed_.pop();
  }
}

// An absolute time on the same clock as the now arguments, or -1 when nothing waits.
int64_t Hub::nextDueMs() const { return delayed_.empty() ? -1 : delayed_.top().due; }

// Sends at most kMaxEntriesPerAnswer rows, while boardSize still tells the full size of the board.
// Names in the rows also refresh the name cache.
void Hub::entries(uint64_t conn, const std::string &board, uint32_t boardSize, const std::vector<BoardEntry> &list,
                  bool ok, uint8_t reason) {
  Writer w(Msg::Entries);
  w.text(board).u8(ok ? 1 : 0).u8(reason).u32(boardSize);
  const size_t n = std::min<size_t>(list.size(), kMaxEntriesPerAnswer);
  w.u16(static_cast<uint16_t>(n));
  for (size_t i = 0; i < n; ++i) {
    w.u32(list[i].rank).i32(list[i].score).u64(list[i].user).text(list[i].name);
    if (names_.size() < 100000) names_[list[i].user] = list[i].name;
  }
  sendConn(conn, w.frame());
}

// Each case reads all its fields first and returns false if the body is too short or too long,
// before any state changes. A well-formed request that is refused still returns true and keeps the
// link.
bool Hub::handle(uint64_t conn, Conn &c, const uint8_t *body, uint32_t size, int64_t now) {
  Reader r(body, size);
  const auto type = static_cast<Msg>(r.u8());
  if (!r.ok()) return false;
  // A second Hello on a link that has signed in is a protocol error, so a link cannot change its
  // user.
  if (type == Msg::Hello) return c.user == 0 && hello(conn, c, r);
  if (c.user == 0) return false;  // nothing but sign-in before sign-in
  const uint64_t me = c.user;

  switch (type) {
    case Msg::FriendList: {
      if (!r.atEnd()) return false;
      const auto ids = storage_.friends(me);
      Writer w(Msg::Friends);
      w.u16(static_cast<uint16_t>(std::min<size_t>(ids.size(), kMaxFriends)));
      for (size_t i = 0; i < ids.size() && i < kMaxFriends; ++i) w.u64(ids[i]).text(nameOf(ids[i]));
      sendConn(conn, w.frame());
      return true;
    }
    case Msg::CreateLobby: {
      const uint8_t lobbyType = r.u8();
      const uint32_t maxMembers = r.u32();
      const bool joinable = r.u8() != 0;
      if (!r.atEnd()) return false;
      if (lobbyType > 2 || maxMembers == 0 || maxMembers > kMaxLobbyMembers || lobbies_.size() >= kMaxLobbies ||
          userLobbies_[me].size() >= kMaxLobbiesPerUser) {
        sendConn(conn, Writer(Msg::LobbyCreated).u8(1).u64(0).frame());
        return true;
      }
      Lobby l;
      l.id = ++nextLobby_;
      l.owner = me;
      l.type = lobbyType;
      l.maxMembers = maxMembers;
      l.joinable = joinable;
      l.members.push_back(me);
      const uint64_t id = l.id;
      const Lobby &stored = lobbies_.emplace(id, std::move(l)).first->second;
      userLobbies_[me].insert(id);
      // The snapshot goes first, so the client already knows the lobby when LobbyCreated and
      // LobbyEntered arrive.
      sendState(me, stored, LobbyStateWhy::Snapshot);
      sendConn(conn, Writer(Msg::LobbyCreated).u8(0).u64(id).frame());
      sendConn(conn, Writer(Msg::LobbyEntered).u64(id).u8(kEnterOk).frame());
      out_.lobbyOpened(me, id);
      return true;
    }
    case Msg::ListLobbies: {
      const bool allowFull = r.u8() != 0;
      if (!r.atEnd()) return false;
      std::vector<const Lobby *> found;
      for (const auto &[id, l] : lobbies_) {
        if (found.size() >= kMaxListedLobbies) break;
        if (listable(l, me, allowFull)) found.push_back(&l);
      }
      // As many as fit one frame.
      std::vector<std::vector<uint8_t>> snapshots;
      // Starts at 16 to leave room for the frame's own header, flag and count.
      size_t bytes = 16;
      for (const Lobby *l : found) {
        Writer one(Msg::LobbyList);
        writeSnapshot(one, *l);
        const auto &f = one.frame();
        // Each snapshot is written as a frame of its own to learn its size; the 5 bytes taken off
        // are its length field and type byte. The first one that does not fit ends the list.
        if (bytes + f.size() - 5 > kMaxFrame) break;
        bytes += f.size() - 5;
        snapshots.emplace_back(f.begin() + 5, f.end());
      }
      Writer w(Msg::LobbyList);
      w.u8(0).u16(static_cast<uint16_t>(snapshots.size()));
      std::vector<uint8_t> frame = w.frame();
      for (const auto &s : snapshots) frame.insert(frame.end(), s.begin(), s.end());
      // The length field still holds the size without snapshots, so it is rewritten, low byte
      // first and not counting itself: a body of 300 bytes becomes 2C 01 00 00.
      const uint32_t body = static_cast<uint32_t>(frame.size() - 4);
      for (int i = 0; i < 4; ++i) frame[static_cast<size_t>(i)] = static_cast<uint8_t>(body >> (8 * i));
      sendConn(conn, frame);
      return true;
    }
    case Msg::JoinLobby: {
      const uint64_t id = r.u64();
      if (!r.atEnd()) return false;
      auto it = lobbies_.find(id);
      uint8_t result = kEnterOk;
      if (it == lobbies_.end()) {
        result = kEnterNoLobby;
      } else {
        Lobby &l = it->second;
        const bool member = std::find(l.members.begin(), l.members.end(), me) != l.members.end();
        // Joining again as a member succeeds even if the lobby is now full or closed to joins; it
        // sends a fresh snapshot and tells nobody else.
        if (!member) {
          if (!l.joinable || userLobbies_[me].size() >= kMaxLobbiesPerUser)
            result = kEnterRefused;
          else if (l.members.size() >= l.maxMembers)
            result = kEnterFull;
        }
        if (result == kEnterOk) {
          if (!member) {
            // The others are told before the newcomer is added, so the newcomer gets the snapshot
            // instead of a notice about itself.
            for (uint64_t m : l.members)
              sendTo(m, Writer(Msg::Member).u64(id).u64(me).u8(kMemberEntered).text(nameOf(me)).frame());
            l.members.push_back(me);
            userLobbies_[me].insert(id);
          }
          sendState(me, l, LobbyStateWhy::Snapshot);
        }
      }
      sendConn(conn, Writer(Msg::LobbyEntered).u64(id).u8(result).frame());
      return true;
    }
    case Msg::LeaveLobby: {
      const uint64_t id = r.u64();
      if (!r.atEnd()) return false;
      leave(me, id, now, false);
      // The leaver always hears of its own leave, even of a lobby that is gone.
      sendConn(conn, Writer(Msg::LobbyLeft).u64(id).u8(kLeftByUser).frame());
      return true;
    }
    case Msg::SetJoinable: {
      const uint64_t id = r.u64();
      const bool joinable = r.u8() != 0;
      if (!r.atEnd()) return false;
      auto it = lobbies_.find(id);
      if (it == lobbies_.end() || it->second.owner != me) return true;
      it->second.joinable = joinable;
      // Quiet marks a changed state that is not a data update; the owner, being a member, receives
      // it too.
      for (uint64_t m : it->second.members) sendState(m, it->second, LobbyStateWhy::Quiet);
      return true;
    }
    case Msg::SetLobbyData: {
      const uint64_t id = r.u64();
      std::string key = r.text(kMaxLobbyText);
      std::string value = r.text(kMaxLobbyText);
      if (!r.atEnd()) return false;
      auto it = lobbies_.find(id);
      if (it == lobbies_.end() || it->second.owner != me || key.empty() || !validUtf8(key) || !validUtf8(value))
        return true;  // refused: only the owner writes, and only valid texts
      if (!applyLobbyData(it->second.data, std::move(key), std::move(value))) return true;  // too much data
      for (uint64_t m : it->second.members) sendState(m, it->second, LobbyStateWhy::DataUpdated);
      return true;
    }
    case Msg::GetLobbyData: {
      const uint64_t id = r.u64();
      if (!r.atEnd()) return false;
      auto it = lobbies_.find(id);
      // Membership is not needed to ask. An unknown lobby gets no answer.
      if (it != lobbies_.end()) sendState(me, it->second, LobbyStateWhy::DataUpdated);
      return true;
    }
    case Msg::Invite: {
      const std::string text = r.text(kMaxConnectText);
      if (!r.atEnd()) return false;
      if (text.empty() || !validUtf8(text)) return true;
      // Invites reach only friends who are online and accept them; for the others they are not
      // kept for later.
      for (uint64_t f : storage_.friends(me)) {
        if (!online_.count(f)) continue;
        auto u = storage_.user(f);
        if (u && u->acceptsInvites) sendTo(f, Writer(Msg::JoinRequest).u64(me).text(text).frame());
      }
      return true;
    }
    case Msg::SendPacket: {
      const uint64_t to = r.u64();
      const bool reliable = r.u8() != 0;
      const uint8_t channel = r.u8();
      uint32_t n = 0;
      const uint8_t *data = r.blob(kMaxPacket, &n);
      if (!r.atEnd()) return false;
      // A packet to oneself, to an offline user or to one out of reach is discarded without an
      // error. Only relay can end the link here, when the delay line is full for reliable packets.
      if (to != me && online_.count(to) && mayReach(me, to, now)) return relay(me, to, reliable, channel, data, n, now);
      return true;
    }
    case Msg::GetAchievements: {
      const uint64_t user = r.u64();
      if (!r.atEnd()) return false;
      Writer w(Msg::Achievements);
      if (user != 0 && user != me) {
        // Only one's own achievements are readable.
        w.u64(user).u8(0).u16(0);
      } else {
        const auto names = storage_.achievements(me);
        w.u64(me).u8(1).u16(static_cast<uint16_t>(std::min<size_t>(names.size(), kMaxAchievements)));
        for (size_t i = 0; i < names.size() && i < kMaxAchievements; ++i) w.text(names[i]);
      }
      sendConn(conn, w.frame());
      return true;
    }
    case Msg::StoreAchievements: {
      const uint16_t count = r.u16();
      // Checked before the loop, so a false count cannot make it run long.
      if (count > kMaxAchievements) return false;
      std::vector<std::string> names;
      for (uint16_t i = 0; i < count; ++i) names.push_back(r.text(16));
      if (!r.atEnd()) return false;
      bool ok = std::all_of(names.begin(), names.end(), validAchievement);
      std::vector<std::string> newly;
      // One invalid name refuses the whole request, and storage is then not called. The answer
      // lists only the names that storage reports as newly unlocked.
      ok = ok && storage_.unlock(me, names, &newly);
      Writer w(Msg::Stored);
      w.u8(ok ? 1 : 0).u16(static_cast<uint16_t>(ok ? newly.size() : 0));
      if (ok)
        for (const auto &n : newly) w.text(n);
      sendConn(conn, w.frame());
      return true;
    }
    case Msg::GetLeaderboards:
      if (!r.atEnd()) return false;
      sendConn(conn, Writer(Msg::Leaderboards).u8(1).frame());
      return true;
    case Msg::EntriesGlobal: {
      const std::string board = r.text(kMaxBoardName);
      const uint32_t first = r.u32();
      const uint32_t last = r.u32();
      if (!r.atEnd()) return false;
      if (!validBoard(board) || last < first) {
        entries(conn, board, 0, {}, false, kReasonUndefined);
        return true;
      }
      // Both ends are included and positions count from 0, so 0 to 9 asks for the first ten
      // entries.
      const uint32_t count = std::min<uint32_t>(last - first + 1, kMaxEntriesPerAnswer);
      entries(conn, board, storage_.boardSize(board), storage_.range(board, first, count), true, 0);
      return true;
    }
    case Msg::EntriesAround: {
      const std::string board = r.text(kMaxBoardName);
      const uint32_t before = std::min<uint32_t>(r.u32(), kMaxEntriesPerAnswer);
      const uint32_t after = std::min<uint32_t>(r.u32(), kMaxEntriesPerAnswer);
      uint64_t user = r.u64();
      if (!r.atEnd()) return false;
      if (user == 0) user = me;
      if (!validBoard(board)) {
        entries(conn, board, 0, {}, false, kReasonUndefined);
        return true;
      }
      const uint32_t size = storage_.boardSize(board);
      const uint32_t rank = storage_.rankOf(board, user);
      if (rank == 0) {
        entries(conn, board, size, {}, false, kReasonNoEntry);
        return true;
      }
      // The window keeps its size near either end where the board is big enough.
      const int64_t window = std::min<int64_t>(int64_t{before} + after + 1, kMaxEntriesPerAnswer);
      // Ranks count from 1 and positions from 0. On a board of 100 with 5 before and 5 after, the
      // window is 11: rank 3 starts at -3, raised to 0, and rank 98 starts at 92, lowered to 89. A
      // board of 4 starts at 0 and gives 4 rows.
      int64_t start = int64_t{rank} - 1 - before;
      start = std::min<int64_t>(start, int64_t{size} - window);
      start = std::max<int64_t>(start, 0);
      const int64_t count = std::min<int64_t>(window, int64_t{size} - start);
      entries(conn, board, size, storage_.range(board, static_cast<uint32_t>(start), static_cast<uint32_t>(count)), true,
              0);
      return true;
    }
    case Msg::EntriesForUsers: {
      const std::string board = r.text(kMaxBoardName);
      const uint16_t n = r.u16();
      // The count is limited before any id is read, as with achievements.
      if (n > kMaxUsersPerRequest) return false;
      std::vector<uint64_t> users;
      for (uint16_t i = 0; i < n; ++i) users.push_back(r.u64());
      if (!r.atEnd()) return false;
      if (!validBoard(board)) {
        entries(conn, board, 0, {}, false, kReasonUndefined);
        return true;
      }
      entries(conn, board, storage_.boardSize(board), storage_.forUsers(board, users), true, 0);
      return true;
    }
    case Msg::SetScore: {
      const std::string board = r.text(kMaxBoardName);
      const int32_t score = r.i32();
      const bool force = r.u8() != 0;
      if (!r.atEnd()) return false;
      ScoreChange change;
      // An invalid board never reaches storage; the answer is then not ok with reason 0, as it is
      // when storage fails.
      const bool stored = validBoard(board) && storage_.submitScore(board, me, score, force, &change);
      const bool ok = stored && change.stored;
      // Reason 1: not forced and no better than the entry held.
      const uint8_t reason = stored && !change.stored ? 1 : 0;
      sendConn(conn, Writer(Msg::ScoreUpdated).text(board).i32(score).u8(ok ? 1 : 0).u8(reason).u32(change.oldRank).u32(change.newRank).frame());
      return true;
    }
    // An unknown message type counts as a protocol error, not as something to skip.
    default:
      return false;
  }
}

}  // namespace hubwire
