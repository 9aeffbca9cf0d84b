/*
 * Presents a hub reached over a Unix or TCP socket as the online service. Requests write one frame
 * on the caller's thread, while a thread started by Init reads what the hub sends. handleMessage
 * updates the local copies of lobbies, friends and names and queues events or packets; ProcessData
 * turns events into callbacks on its own caller's thread. State, events, packets, listeners and
 * writes each have a mutex, and none is held during a callback. Init has to connect, and the hub
 * has to accept SignIn, before other requests go out.
 */
#include "platform/galaxy/client/HubClient.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "platform/galaxy/client/Errors.h"
#include "platform/galaxy/hub/Wire.h"

namespace galaxy {
namespace client {

using namespace api;
using hubwire::Msg;
using hubwire::Reader;
using hubwire::Writer;

// Each value stands for one listener method. listenerOf maps it to the listener type and deliver
// makes the call, so a new value needs a case in both.
enum class Kind : uint8_t {
  AuthOk, AuthFail, AuthLost, OpState, FriendsOk, FriendsFail, LobbyList, LobbyCreated, LobbyEntered, LobbyLeft,
  LobbyData, MemberState, JoinRequested, StatsOk, StatsFail, StoreOk, StoreFail, AchievementUnlocked, BoardsOk,
  BoardsFail, EntriesOk, EntriesFail, ScoreOk, ScoreFail,
};

// A notification on its way from the I/O thread or a failed request to ProcessData. The plain
// numbers change meaning with the kind: for ScoreOk x and y are the old and new rank, for
// EntriesOk the entry count and the size of the board, and for failures x is the reason.
struct HubClient::Event {
  // The long long parameters let enums, bytes and 32-bit counts be given in braces without a
  // narrowing error; both are then stored as 32 bits.
  Event(Kind k, uint64_t a_ = 0, uint64_t b_ = 0, long long x_ = 0, long long y_ = 0)
      : kind(k), a(a_), b(b_), x(static_cast<uint32_t>(x_)), y(static_cast<uint32_t>(y_)) {}
  Kind kind;
  uint64_t a = 0, b = 0;
  uint32_t x = 0, y = 0;
  int32_t score = 0;
  std::string text;
  // The lists travel with their event, so the indexed getters change only when the callback that
  // announces them is about to run.
  std::shared_ptr<const std::vector<uint64_t>> ids;
  std::shared_ptr<const std::vector<Entry>> entries;
};

namespace {

// How long a peer can still be sent packets after the shared lobby is gone.
constexpr auto kRecentPeer = std::chrono::minutes(5);
// A packet frame's bytes before the payload: length, type, to, reliable,
// channel, payload length.
constexpr uint32_t kPacketHeaderSize = 4 + 1 + 8 + 1 + 1 + 4;

// Success and failure of one request share a listener type. The switch has no default, so a
// compiler can warn about a Kind without a case.
ListenerType listenerOf(Kind k) {
  switch (k) {
    case Kind::AuthOk: case Kind::AuthFail: case Kind::AuthLost: return AUTH;
    case Kind::OpState: return OPERATIONAL_STATE_CHANGE;
    case Kind::FriendsOk: case Kind::FriendsFail: return FRIEND_LIST;
    case Kind::LobbyList: return LOBBY_LIST;
    case Kind::LobbyCreated: return LOBBY_CREATED;
    case Kind::LobbyEntered: return LOBBY_ENTERED;
    case Kind::LobbyLeft: return LOBBY_LEFT;
    case Kind::LobbyData: return LOBBY_DATA;
    case Kind::MemberState: return LOBBY_MEMBER_STATE;
    case Kind::JoinRequested: return GAME_JOIN_REQUESTED;
    case Kind::StatsOk: case Kind::StatsFail: return USER_STATS_AND_ACHIEVEMENTS_RETRIEVE;
    case Kind::StoreOk: case Kind::StoreFail: return STATS_AND_ACHIEVEMENTS_STORE;
    case Kind::AchievementUnlocked: return ACHIEVEMENT_CHANGE;
    case Kind::BoardsOk: case Kind::BoardsFail: return LEADERBOARDS_RETRIEVE;
    case Kind::EntriesOk: case Kind::EntriesFail: return LEADERBOARD_ENTRIES_RETRIEVE;
    case Kind::ScoreOk: case Kind::ScoreFail: return LEADERBOARD_SCORE_UPDATE;
  }
  return AUTH;
}

// Texts handed out by pointer live in a small ring per thread, so that two
// reads in one expression do not overwrite each other.
const char *keep(std::string s) {
  thread_local std::array<std::string, 8> ring;
  thread_local unsigned next = 0;
  // With eight slots, a returned pointer holds until the eighth further call on the same thread,
  // which overwrites it.
  std::string &slot = ring[next++ % ring.size()];
  slot = std::move(s);
  return slot.c_str();
}

// Copies a text into a caller's buffer: the whole text and its terminator, or
// an empty text when it does not fit.
bool copyOut(const std::string &s, char *buffer, uint32_t length) {
  if (!buffer || length == 0) return false;
  // The terminator counts: "abc" needs a length of 4, and with 3 the buffer becomes an empty text.
  if (s.size() + 1 > length) {
    buffer[0] = '\0';
    return false;
  }
  std::memcpy(buffer, s.c_str(), s.size() + 1);
  return true;
}

std::string boundedText(const char *s, size_t max) {
  if (!s) return {};
  // Reads at most max + 1 bytes, so an unterminated text is not followed far. With max 16, a text
  // of 16 bytes is returned whole and one of 17 gives an empty string; it is never cut short.
  const size_t n = strnlen(s, max + 1);
  return n > max ? std::string() : std::string(s, n);
}

}  // namespace

// The profile may be absent; Init then looks for one.
HubClient::HubClient(std::optional<Profile> profile) : profile_(std::move(profile)) {}

// The I/O thread uses this object, so it has to be joined before the members go away.
HubClient::~HubClient() { Shutdown(); }

// --- link ---------------------------------------------------------------------

bool HubClient::connect(std::string *why) {
  // Init calls this only once a profile is present, so the optional can be read directly.
  std::string address = profile_->hub;
  if (address.empty()) address = "unix:" + hubwire::defaultSocketPath();
  int fd = -1;
  if (address.rfind("unix:", 0) == 0) {
    const std::string path = address.substr(5);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path and its terminator must fit sun_path, so a path exactly as long as the array is
    // refused.
    if (path.empty() || path.size() >= sizeof addr.sun_path) {
      *why = "bad hub address";
      return false;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Here connect blocks; only the TCP branch sets a time limit of its own.
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
      *why = std::string("no hub at ") + path + ": " + std::strerror(errno);
      if (fd >= 0) ::close(fd);
      return false;
    }
  } else if (address.rfind("tcp:", 0) == 0) {
    const std::string spec = address.substr(4);
    // The last colon separates the port, so a host that itself contains colons stays whole. From
    // "tcp:box:7000" come the host "box" and the port "7000".
    const size_t colon = spec.rfind(':');
    if (colon == std::string::npos) {
      *why = "bad hub address";
      return false;
    }
    const std::string host = spec.substr(0, colon), port = spec.substr(colon + 1);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *res = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &res) != 0 || !res) {
      *why = "cannot resolve the hub's address";
      return false;
    }
    // Non-blocking for the connect only, so that a silent host costs three seconds at most. The
    // first resolved address is the one tried.
    fd = socket(res->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    bool ok = fd >= 0;
    if (ok && ::connect(fd, res->ai_addr, res->ai_addrlen) != 0) {
      // EINPROGRESS means that the connect is still under way; any other error is final.
      ok = errno == EINPROGRESS;
      pollfd p{fd, POLLOUT, 0};
      int err = 0;
      socklen_t len = sizeof err;
      // Becoming writable only tells that the attempt has ended. SO_ERROR says how, and 0 is
      // success.
      ok = ok && poll(&p, 1, 3000) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
    }
    freeaddrinfo(res);
    if (!ok) {
      *why = "no hub at " + spec;
      if (fd >= 0) ::close(fd);
      return false;
    }
    // Back to blocking mode, because sendParts relies on blocking writes to finish a frame it has
    // begun.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const int one = 1;
    // Small frames go out at once instead of waiting to be joined with later ones.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  } else {
    *why = "bad hub address";
    return false;
  }
  // A hub that stops reading must not hold a caller for ever.
  timeval timeout{5, 0};
  // A blocked send then fails with EAGAIN after five seconds, and sendParts treats that as a lost
  // link.
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  // Senders read fd_ under this mutex, so the descriptor is published under it as well.
  std::lock_guard<std::mutex> lock(writeMutex_);
  fd_ = fd;
  return true;
}

void HubClient::Init(const char *, const char *, bool) {
  clearError();
  std::lock_guard<std::mutex> life(lifeMutex_);
  // A second Init on a live link does nothing and leaves no error.
  if (connected_) return;
  // After a lost link the thread has finished or is finishing but is still joinable, and assigning
  // to a joinable std::thread would end the program. The join also ensures that nothing polls the
  // old descriptor when it is closed below.
  if (io_.joinable()) io_.join();  // a link that was lost
  {
    std::lock_guard<std::mutex> lock(writeMutex_);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  if (!profile_) profile_ = findProfile();
  if (!profile_) {
    setError("NoProfile", "no online profile: the program stays offline");
    return;
  }
  std::string why;
  if (!connect(&why)) {
    setError("ConnectionFailure", why.c_str());
    return;
  }
  // Kept over a lost link and reused; only Shutdown closes it.
  if (wakeFd_ < 0) wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // Both flags are set before the thread starts. If the link dropped at once, linkLost would clear
  // connected_, and a later assignment here would wrongly raise it again.
  connected_ = true;
  helloSent_ = false;
  io_ = std::thread([this] { ioLoop(); });
}

// Stops the I/O thread first and then closes the descriptors and empties the queues, so nothing
// can refill them. No AuthLost or LobbyLeft is queued, since ioLoop returns without linkLost when
// it is woken. Listener registrations stay. It can be called again, or without a successful Init.
void HubClient::Shutdown() {
  clearError();
  std::lock_guard<std::mutex> life(lifeMutex_);
  if (io_.joinable()) {
    const uint64_t one = 1;
    // Wakes the poll in ioLoop, which has no timeout and might otherwise never return.
    [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
    io_.join();
  }
  signedIn_ = false;
  {
    // No send is halfway through the descriptor when it closes.
    std::lock_guard<std::mutex> lock(writeMutex_);
    // Cleared under the write lock: a sender that waited for the lock then sees no connection and
    // does not touch the closed descriptor.
    connected_ = false;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  if (wakeFd_ >= 0) {
    ::close(wakeFd_);
    wakeFd_ = -1;
  }
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    self_ = 0;
    persona_.clear();
    friends_.clear();
    lobbies_.clear();
    listedLobbies_.clear();
    requestedEntries_.clear();
    pendingUnlocks_.clear();
  }
  {
    std::lock_guard<std::mutex> lock(eventMutex_);
    // Undelivered events are dropped, so no callback from the old session comes after this.
    events_.clear();
  }
  std::lock_guard<std::mutex> lock(packetMutex_);
  packets_.clear();
  packetCount_ = 0;
  packetBytes_ = 0;
}

// Runs on the I/O thread until Shutdown wakes it or the link ends. Each pass reads what has
// arrived, lets the assembler cut it into frames and handles each complete frame, because one read
// may bring several frames or only part of one.
void HubClient::ioLoop() {
  hubwire::FrameAssembler frames;
  uint8_t buf[64 * 1024];
  while (true) {
    pollfd p[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    if (poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Tested before the socket, so a shutdown wins over data that arrived at the same moment.
    if (p[1].revents & POLLIN) return;  // shut down: no notification
    // MSG_DONTWAIT because the descriptor itself blocks: without it, a wake-up with nothing to
    // read would hang here and miss the shutdown signal.
    const ssize_t n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    // 0 means that the hub closed the connection; a refusal by the assembler is treated in the
    // same way.
    if (n <= 0 || !frames.add(buf, static_cast<size_t>(n))) break;
    const uint8_t *body = nullptr;
    uint32_t size = 0;
    bool good = true;
    while (good && frames.next(&body, &size)) good = handleMessage(body, size);
    if (!good) break;
  }
  linkLost();
}

// Ends a session that broke and queues what the listeners must hear. The descriptor is shut down
// but not closed, since another thread may be inside a send on it; the next Init or Shutdown
// closes it.
void HubClient::linkLost() {
  ::shutdown(fd_, SHUT_RDWR);
  connected_ = false;
  // The exchange gives the old value and clears it in one step, so the choice below rests on the
  // state at the time of the loss.
  const bool wasSignedIn = signedIn_.exchange(false);
  std::vector<uint64_t> left;
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    for (auto &[id, l] : lobbies_)
      if (l.member) left.push_back(id);
    // The ids to report were collected above, so the local copies can go before the events are
    // delivered.
    lobbies_.clear();
  }
  if (wasSignedIn) {
    // A user who was signed in hears of a loss. One still waiting for an answer to SignIn gets a
    // failure instead, and with no sign-in under way neither is sent.
    push({Kind::AuthLost});
    push({Kind::OpState});
  } else if (helloSent_) {
    push({Kind::AuthFail, 0, 0, FAILURE_REASON_UNDEFINED});
  }
  // Each lobby the user was in gets its own leave event; lobbies known only from a list do not.
  for (uint64_t id : left) push({Kind::LobbyLeft, id, 0, LOBBY_LEAVE_REASON_CONNECTION_LOST});
}

bool HubClient::sendFrame(const std::vector<uint8_t> &frame) {
  // iovec has no const form; sendmsg only reads from the buffer.
  iovec part{const_cast<uint8_t *>(frame.data()), frame.size()};
  return sendParts(&part, 1, false);
}

// Writes one frame made of several pieces, holding the write lock throughout so that frames from
// different threads do not mix. It changes the given array as pieces go out. With mayDrop, true
// can also mean that the frame was dropped; false means that there is no link or that it has just
// failed.
bool HubClient::sendParts(iovec *parts, int count, bool mayDrop) {
  std::lock_guard<std::mutex> lock(writeMutex_);
  if (!connected_ || fd_ < 0) return false;
  msghdr m{};
  m.msg_iov = parts;
  m.msg_iovlen = static_cast<size_t>(count);
  bool untouched = true;  // nothing of the frame written yet
  while (m.msg_iovlen > 0) {
    // MSG_NOSIGNAL turns a write to a closed link into an error instead of a SIGPIPE. Not waiting
    // is allowed only before the first byte, since half a frame would put the hub out of step.
    const int flags = MSG_NOSIGNAL | (mayDrop && untouched ? MSG_DONTWAIT : 0);
    const ssize_t n = ::sendmsg(fd_, &m, flags);
    if (n < 0 && errno == EINTR) continue;
    // A frame the socket cannot take now is dropped whole; the stream stays in step.
    if (n < 0 && mayDrop && untouched && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n <= 0) {
      ::shutdown(fd_, SHUT_RDWR);  // the I/O thread reports the loss
      return false;
    }
    untouched = false;
    // What was written leaves the front; a part begun is finished blocking.
    size_t done = static_cast<size_t>(n);
    // Skips the pieces that are fully written. If 50 bytes went out of a 19-byte header and a
    // 100-byte payload, the header is passed, done falls to 31, and the payload continues at byte
    // 31 with 69 left.
    while (m.msg_iovlen > 0 && m.msg_iov->iov_len <= done) {
      done -= m.msg_iov->iov_len;
      ++m.msg_iov;
      --m.msg_iovlen;
    }
    if (m.msg_iovlen > 0) {
      m.msg_iov->iov_base = static_cast<uint8_t *>(m.msg_iov->iov_base) + done;
      m.msg_iov->iov_len -= done;
    }
  }
  return true;
}

// Both are needed: requests make sense only on a live link whose sign-in the hub has accepted.
bool HubClient::online() { return connected_ && signedIn_; }

void HubClient::push(Event e) {
  std::lock_guard<std::mutex> lock(eventMutex_);
  // At the limit the new event is dropped and the older ones keep their places, so a program that
  // stops calling ProcessData cannot grow the queue without end.
  if (events_.size() < kMaxQueuedEvents) events_.push_back(std::move(e));
}

size_t HubClient::pendingEvents() {
  std::lock_guard<std::mutex> lock(eventMutex_);
  return events_.size();
}

// The caller holds stateMutex_. The members of a lobby being left stay reachable for kRecentPeer,
// and at 4096 entries nothing more is added.
void HubClient::rememberPeersOf(const Lobby &l) {
  const auto until = std::chrono::steady_clock::now() + kRecentPeer;
  for (uint64_t m : l.members)
    if (m != self_ && recentPeers_.size() < 4096) recentPeers_[m] = until;
}

// Decodes one frame on the I/O thread and applies it. False means that the message broke the
// protocol, and ioLoop then ends the link. The fields have to be read in wire order, even those
// not used, and r.atEnd() confirms that the body was read exactly to its end.
bool HubClient::handleMessage(const uint8_t *body, uint32_t size) {
  Reader r(body, size);
  const auto type = static_cast<Msg>(r.u8());
  // Reads one lobby as both lobby messages carry it. The caller must hold stateMutex_, because
  // this reads self_ and writes names_.
  auto readSnapshot = [&](uint64_t *id) {
    *id = r.u64();
    Lobby l;
    l.owner = r.u64();
    // These three values are not kept, but they must be read so that the following fields line up.
    r.u8();   // type
    r.u32();  // most members
    r.u8();   // joinable
    const uint16_t members = r.u16();
    // A count over the limit fails the reader, which keeps the loop from running and makes the
    // caller's check fail.
    if (members > hubwire::kMaxLobbyMembers) r.fail();
    for (uint16_t i = 0; i < members && r.ok(); ++i) {
      const uint64_t m = r.u64();
      std::string name = r.text(hubwire::kMaxName);
      l.members.push_back(m);
      if (r.ok()) names_[m] = std::move(name);
      // The user is in the lobby when its own id is among the members; the flag is derived and not
      // sent.
      l.member |= m == self_;
    }
    const uint16_t entries = r.u16();
    if (entries > hubwire::kMaxLobbyEntries) r.fail();
    for (uint16_t i = 0; i < entries && r.ok(); ++i) {
      std::string k = r.text(hubwire::kMaxLobbyText);
      std::string v = r.text(hubwire::kMaxLobbyText);
      l.data.emplace_back(std::move(k), std::move(v));
    }
    return l;
  };

  switch (type) {
    case Msg::AuthResult: {
      const bool ok = r.u8() != 0;
      const uint64_t user = r.u64();
      std::string name = r.text(hubwire::kMaxName);
      if (!r.atEnd()) return false;
      if (!ok) {
        // Lets SignIn try again after a refusal, and keeps linkLost from reporting a second
        // failure.
        helloSent_ = false;
        push({Kind::AuthFail, 0, 0, FAILURE_REASON_UNDEFINED});
        return true;
      }
      {
        std::lock_guard<std::mutex> lock(stateMutex_);
        self_ = user;
        persona_ = name;
        names_[user] = std::move(name);
      }
      // Set after the id and name are stored, so a thread that sees the user signed in can read
      // the right id.
      signedIn_ = true;
      push({Kind::AuthOk});
      push({Kind::OpState, 0, 0, OPERATIONAL_STATE_SIGNED_IN | OPERATIONAL_STATE_LOGGED_ON});
      return true;
    }
    case Msg::Friends: {
      const uint16_t n = r.u16();
      if (n > hubwire::kMaxFriends) return false;
      // Collected aside first, so that a malformed message leaves the current friend list
      // untouched.
      std::vector<std::pair<uint64_t, std::string>> got;
      for (uint16_t i = 0; i < n && r.ok(); ++i) {
        // Read in a statement of its own, because the order in which function arguments are
        // evaluated is not fixed.
        const uint64_t id = r.u64();
        got.emplace_back(id, r.text(hubwire::kMaxName));
      }
      if (!r.atEnd()) return false;
      {
        std::lock_guard<std::mutex> lock(stateMutex_);
        friends_.clear();
        for (auto &[id, name] : got) {
          friends_.push_back(id);
          names_[id] = std::move(name);
        }
      }
      push({Kind::FriendsOk});
      return true;
    }
    case Msg::LobbyState: {
      const auto why = static_cast<hubwire::LobbyStateWhy>(r.u8());
      uint64_t id = 0;
      // Held to the end of the case, push included. push takes eventMutex_ inside it, and nothing
      // in this file takes the two in the opposite order.
      std::lock_guard<std::mutex> lock(stateMutex_);
      Lobby l = readSnapshot(&id);
      if (!r.atEnd()) return false;
      auto it = lobbies_.find(id);
      // The owner's own copy of the data is the newest: an answer to an
      // earlier write must not take back a later one.
      if (it != lobbies_.end() && it->second.member && l.owner == self_ && it->second.owner == self_)
        l.data = std::move(it->second.data);
      // The snapshot replaces the whole entry, members included. Only the data of a lobby that the
      // user already owned is carried over; when ownership has just passed to the user, the hub's
      // data is taken.
      lobbies_[id] = std::move(l);
      // Other reasons for a snapshot refresh the copy silently.
      if (why == hubwire::LobbyStateWhy::DataUpdated) push({Kind::LobbyData, id, 0});
      return true;
    }
    case Msg::LobbyList: {
      const uint8_t result = r.u8();
      const uint16_t n = r.u16();
      if (n > hubwire::kMaxListedLobbies) return false;
      auto ids = std::make_shared<std::vector<uint64_t>>();
      {
        std::lock_guard<std::mutex> lock(stateMutex_);
        // Lobbies seen only through a list are forgotten at the next list.
        for (auto it = lobbies_.begin(); it != lobbies_.end();) it = it->second.member ? std::next(it) : lobbies_.erase(it);
        for (uint16_t i = 0; i < n && r.ok(); ++i) {
          uint64_t id = 0;
          Lobby l = readSnapshot(&id);
          if (!r.ok()) break;
          ids->push_back(id);
          // A lobby still held at this point is one the user is in, or one repeated in the same
          // list, and its copy is kept instead of the listed one.
          if (!lobbies_.count(id)) lobbies_[id] = std::move(l);
        }
      }
      if (!r.atEnd()) return false;
      // x carries the number of lobbies and y the result code. The ids reach listedLobbies_ only
      // in dispatch.
      Event e{Kind::LobbyList, 0, 0, static_cast<uint32_t>(ids->size()), result};
      e.ids = std::move(ids);
      push(std::move(e));
      return true;
    }
    case Msg::LobbyCreated: {
      const uint8_t result = r.u8();
      const uint64_t id = r.u64();
      if (!r.atEnd()) return false;
      push({Kind::LobbyCreated, id, 0, result == 0 ? LOBBY_CREATE_RESULT_SUCCESS : LOBBY_CREATE_RESULT_ERROR});
      return true;
    }
    case Msg::LobbyEntered: {
      const uint64_t id = r.u64();
      const uint8_t result = r.u8();
      // The byte is cast to the enum in deliver, so values past the last result are rejected here.
      if (!r.atEnd() || result > LOBBY_ENTER_RESULT_CONNECTION_FAILURE) return false;
      push({Kind::LobbyEntered, id, 0, result});
      return true;
    }
    case Msg::Member: {
      const uint64_t id = r.u64();
      const uint64_t member = r.u64();
      const uint8_t change = r.u8();
      std::string name = r.text(hubwire::kMaxName);
      if (!r.atEnd() || (change != LOBBY_MEMBER_STATE_CHANGED_ENTERED && change != LOBBY_MEMBER_STATE_CHANGED_LEFT &&
                         change != LOBBY_MEMBER_STATE_CHANGED_DISCONNECTED))
        return false;
      {
        std::lock_guard<std::mutex> lock(stateMutex_);
        names_[member] = std::move(name);
        auto it = lobbies_.find(id);
        if (it != lobbies_.end()) {
          auto &ms = it->second.members;
          // Removing first covers both directions: a leaver is gone, and a member announced twice
          // is not listed twice. Someone who enters again moves to the end of the order.
          ms.erase(std::remove(ms.begin(), ms.end(), member), ms.end());
          if (change == LOBBY_MEMBER_STATE_CHANGED_ENTERED && ms.size() < hubwire::kMaxLobbyMembers) ms.push_back(member);
        }
        if (change == LOBBY_MEMBER_STATE_CHANGED_ENTERED) {
          // Entering makes the user reachable again, leaving keeps them reachable for a while, and
          // a disconnect blocks packets to them until they enter a lobby again.
          offlinePeers_.erase(member);
        } else if (change == LOBBY_MEMBER_STATE_CHANGED_LEFT) {
          if (recentPeers_.size() < 4096) recentPeers_[member] = std::chrono::steady_clock::now() + kRecentPeer;
        } else if (offlinePeers_.size() < 4096) {
          offlinePeers_.insert(member);
        }
      }
      // Sent even when the lobby is not held here; the listener gets the ids in any case.
      push({Kind::MemberState, id, member, change});
      return true;
    }
    case Msg::LobbyLeft: {
      const uint64_t id = r.u64();
      const uint8_t reason = r.u8();
      if (!r.atEnd() || reason > LOBBY_LEAVE_REASON_CONNECTION_LOST) return false;
      {
        std::lock_guard<std::mutex> lock(stateMutex_);
        auto it = lobbies_.find(id);
        if (it != lobbies_.end()) {
          // Must come before the erase, which destroys the member list it reads.
          rememberPeersOf(it->second);
          lobbies_.erase(it);
        }
      }
      push({Kind::LobbyLeft, id, 0, reason});
      return true;
    }
    case Msg::JoinRequest: {
      const uint64_t from = r.u64();
      std::string text = r.text(hubwire::kMaxConnectText);
      if (!r.atEnd()) return false;
      Event e{Kind::JoinRequested, from};
      e.text = std::move(text);
      push(std::move(e));
      return true;
    }
    case Msg::Packet: {
      const uint64_t from = r.u64();
      const bool reliable = r.u8() != 0;
      const uint8_t channel = r.u8();
      uint32_t n = 0;
      // The limit is passed to the reader, so the length stated in the frame is bounded before it
      // is used.
      const uint8_t *data = r.blob(hubwire::kMaxPacket, &n);
      if (!r.atEnd()) return false;
      std::lock_guard<std::mutex> lock(packetMutex_);
      // A reader that falls behind loses unreliable packets; reliable ones
      // are never dropped, so too many of them end the link instead.
      if (!reliable && (packetCount_ >= kMaxQueuedPackets || packetBytes_ + n > kMaxQueuedBytes)) return true;
      // Reliable packets are limited by bytes alone, not by count. Returning false makes ioLoop
      // end the link.
      if (reliable && packetBytes_ + n > kMaxQueuedReliableBytes) return false;
      // The queues are kept per channel, but the two totals below cover all channels together.
      packets_[channel].push_back({from, std::vector<uint8_t>(data, data + n)});
      ++packetCount_;
      packetBytes_ += n;
      return true;
    }
    case Msg::Achievements: {
      const uint64_t user = r.u64();
      const bool ok = r.u8() != 0;
      const uint16_t n = r.u16();
      if (n > hubwire::kMaxAchievements) return false;
      std::set<std::string> names;
      for (uint16_t i = 0; i < n && r.ok(); ++i) names.insert(r.text(16));
      if (!r.atEnd()) return false;
      if (ok) {
        std::lock_guard<std::mutex> lock(stateMutex_);
        // Replaces the known set rather than adding to it; a failed answer leaves the old set in
        // place.
        unlocked_ = std::move(names);
      }
      push({ok ? Kind::StatsOk : Kind::StatsFail, user, 0, FAILURE_REASON_UNDEFINED});
      return true;
    }
    case Msg::Stored: {
      const bool ok = r.u8() != 0;
      const uint16_t n = r.u16();
      if (n > hubwire::kMaxAchievements) return false;
      std::vector<std::string> newly;
      for (uint16_t i = 0; i < n && r.ok(); ++i) newly.push_back(r.text(16));
      if (!r.atEnd()) return false;
      {
        std::lock_guard<std::mutex> lock(stateMutex_);
        unlocked_.insert(newly.begin(), newly.end());
      }
      // The result of the store is queued before the unlocks, so listeners hear of them in that
      // order.
      push({ok ? Kind::StoreOk : Kind::StoreFail, 0, 0, FAILURE_REASON_UNDEFINED});
      for (auto &name : newly) {
        Event e{Kind::AchievementUnlocked};
        e.text = std::move(name);
        push(std::move(e));
      }
      return true;
    }
    case Msg::Leaderboards: {
      const bool ok = r.u8() != 0;
      if (!r.atEnd()) return false;
      push({ok ? Kind::BoardsOk : Kind::BoardsFail, 0, 0, FAILURE_REASON_UNDEFINED});
      return true;
    }
    case Msg::Entries: {
      Event e{Kind::EntriesOk};
      e.text = r.text(hubwire::kMaxBoardName);
      const bool ok = r.u8() != 0;
      const uint8_t reason = r.u8();
      const uint32_t boardSize = r.u32();
      const uint16_t n = r.u16();
      if (n > hubwire::kMaxEntriesPerAnswer) return false;
      auto list = std::make_shared<std::vector<Entry>>();
      {
        std::lock_guard<std::mutex> lock(stateMutex_);
        for (uint16_t i = 0; i < n && r.ok(); ++i) {
          // Braces guarantee evaluation from left to right, so rank, score and user are read in
          // wire order; in a call with parentheses the order would be open.
          Entry en{r.u32(), r.i32(), r.u64()};
          std::string name = r.text(hubwire::kMaxName);
          if (r.ok()) names_[en.user] = std::move(name);
          list->push_back(en);
        }
      }
      if (!r.atEnd()) return false;
      e.kind = ok ? Kind::EntriesOk : Kind::EntriesFail;
      // x is the entry count on success and the reason on failure. Reason 1 says that there is no
      // such entry, and any other value becomes undefined.
      e.x = ok ? static_cast<uint32_t>(list->size()) : static_cast<uint32_t>(reason == 1 ? FAILURE_REASON_NOT_FOUND : FAILURE_REASON_UNDEFINED);
      e.y = boardSize;
      e.entries = std::move(list);
      push(std::move(e));
      return true;
    }
    case Msg::ScoreUpdated: {
      Event e{Kind::ScoreOk};
      e.text = r.text(hubwire::kMaxBoardName);
      e.score = r.i32();
      const bool ok = r.u8() != 0;
      const uint8_t reason = r.u8();
      // Old and new rank. They are read before the result is examined because the message carries
      // them in both cases; on failure the reason then replaces x.
      e.x = r.u32();
      e.y = r.u32();
      if (!r.atEnd()) return false;
      if (!ok) {
        e.kind = Kind::ScoreFail;
        e.x = reason == 1 ? FAILURE_REASON_NO_IMPROVEMENT : FAILURE_REASON_UNDEFINED;
      }
      push(std::move(e));
      return true;
    }
    default:
      return false;  // a hub that speaks nonsense is a lost link
  }
}

// --- dispatch -----------------------------------------------------------------

void HubClient::ProcessData() {
  clearError();
  size_t n;
  {
    std::lock_guard<std::mutex> lock(eventMutex_);
    // The count is fixed at the start: with three events waiting and a callback that queues two
    // more, three are delivered and two remain.
    n = events_.size();
  }
  // Only what waited at the start: a callback's own requests come later. A
  // callback may call ProcessData again; it then takes the next events in order.
  while (n-- > 0) {
    std::optional<Event> e;
    {
      std::lock_guard<std::mutex> lock(eventMutex_);
      // A nested ProcessData or another thread may have taken events since they were counted.
      if (events_.empty()) break;
      e.emplace(std::move(events_.front()));
      // The event leaves the queue before it is dispatched, so the lock is free during callbacks
      // and a nested call does not deliver the same event again.
      events_.pop_front();
    }
    dispatch(*e);
  }
}

// Runs one event through each listener of its type, on the thread that called ProcessData. The
// busy list records which callbacks are running, and Unregister waits on it.
void HubClient::dispatch(Event &e) {
  // What a listener reads inside the callback is set just before it runs.
  if (e.kind == Kind::LobbyList && e.ids) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    // A failed request carries no list, so the previous one stays readable.
    listedLobbies_ = *e.ids;
  } else if ((e.kind == Kind::EntriesOk || e.kind == Kind::EntriesFail) && e.entries) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    requestedEntries_ = *e.entries;
    // The map holds at most 64 names. Boards already known are still updated, while a 65th new
    // name is not recorded.
    if (boardSizes_.size() < 64 || boardSizes_.count(e.text)) boardSizes_[e.text] = e.y;
  }
  const int type = listenerOf(e.kind);
  // A copy, because callbacks may change the registrations while the loop runs.
  std::vector<IGalaxyListener *> targets;
  {
    std::lock_guard<std::mutex> lock(registryMutex_);
    for (auto &[t, l] : listeners_)
      if (t == type) targets.push_back(l);
  }
  const auto me = std::this_thread::get_id();
  for (IGalaxyListener *l : targets) {
    {
      std::lock_guard<std::mutex> lock(registryMutex_);
      // The check and the entry in busy_ share one lock. Unregister therefore either removes the
      // listener before the check, and it is skipped, or sees it as busy and waits.
      const bool registered =
          std::find(listeners_.begin(), listeners_.end(), std::pair<int, IGalaxyListener *>(type, l)) != listeners_.end();
      if (!registered) continue;
      busy_.push_back({type, l, me});
    }
    deliver(e, l);
    {
      std::lock_guard<std::mutex> lock(registryMutex_);
      for (auto it = busy_.begin(); it != busy_.end(); ++it) {
        if (it->type == type && it->listener == l && it->thread == me) {
          // Removes one entry only: a callback that calls ProcessData can put the same listener on
          // the list twice, and the outer call is still running.
          busy_.erase(it);
          break;
        }
      }
    }
    // Wakes threads waiting in Unregister, which then look again for their own listener.
    registryIdle_.notify_all();
  }
}

// Turns the numbers of an event back into the arguments of its callback. The static casts rely on
// the listener having been registered under the type of its class. Text pointers stay good only
// until the callback returns.
void HubClient::deliver(const Event &e, IGalaxyListener *l) {
  const GalaxyID a(e.a), b(e.b);
  switch (e.kind) {
    case Kind::AuthOk: static_cast<IAuthListener *>(l)->OnAuthSuccess(); break;
    case Kind::AuthFail: static_cast<IAuthListener *>(l)->OnAuthFailure(static_cast<FailureReason>(e.x)); break;
    case Kind::AuthLost: static_cast<IAuthListener *>(l)->OnAuthLost(); break;
    case Kind::OpState: static_cast<IOperationalStateChangeListener *>(l)->OnOperationalStateChanged(e.x); break;
    case Kind::FriendsOk: static_cast<IFriendListListener *>(l)->OnFriendListRetrieveSuccess(); break;
    case Kind::FriendsFail:
      static_cast<IFriendListListener *>(l)->OnFriendListRetrieveFailure(static_cast<FailureReason>(e.x));
      break;
    case Kind::LobbyList: static_cast<ILobbyListListener *>(l)->OnLobbyList(e.x, static_cast<LobbyListResult>(e.y)); break;
    case Kind::LobbyCreated:
      static_cast<ILobbyCreatedListener *>(l)->OnLobbyCreated(a, static_cast<LobbyCreateResult>(e.x));
      break;
    case Kind::LobbyEntered:
      static_cast<ILobbyEnteredListener *>(l)->OnLobbyEntered(a, static_cast<LobbyEnterResult>(e.x));
      break;
    case Kind::LobbyLeft: static_cast<ILobbyLeftListener *>(l)->OnLobbyLeft(a, static_cast<LobbyLeaveReason>(e.x)); break;
    case Kind::LobbyData: static_cast<ILobbyDataListener *>(l)->OnLobbyDataUpdated(a, b); break;
    case Kind::MemberState:
      static_cast<ILobbyMemberStateListener *>(l)->OnLobbyMemberStateChanged(a, b,
                                                                             static_cast<LobbyMemberStateChange>(e.x));
      break;
    case Kind::JoinRequested:
      static_cast<IGameJoinRequestedListener *>(l)->OnGameJoinRequested(a, e.text.c_str());
      break;
    case Kind::StatsOk:
      static_cast<IUserStatsAndAchievementsRetrieveListener *>(l)->OnUserStatsAndAchievementsRetrieveSuccess(a);
      break;
    case Kind::StatsFail:
      static_cast<IUserStatsAndAchievementsRetrieveListener *>(l)->OnUserStatsAndAchievementsRetrieveFailure(
          a, static_cast<FailureReason>(e.x));
      break;
    case Kind::StoreOk: static_cast<IStatsAndAchievementsStoreListener *>(l)->OnUserStatsAndAchievementsStoreSuccess(); break;
    case Kind::StoreFail:
      static_cast<IStatsAndAchievementsStoreListener *>(l)->OnUserStatsAndAchievementsStoreFailure(
          static_cast<FailureReason>(e.x));
      break;
    case Kind::AchievementUnlocked: static_cast<IAchievementChangeListener *>(l)->OnAchievementUnlocked(e.text.c_str()); break;
    case Kind::BoardsOk: static_cast<ILeaderboardsRetrieveListener *>(l)->OnLeaderboardsRetrieveSuccess(); break;
    case Kind::BoardsFail:
      static_cast<ILeaderboardsRetrieveListener *>(l)->OnLeaderboardsRetrieveFailure(static_cast<FailureReason>(e.x));
      break;
    case Kind::EntriesOk:
      static_cast<ILeaderboardEntriesRetrieveListener *>(l)->OnLeaderboardEntriesRetrieveSuccess(e.text.c_str(), e.x);
      break;
    case Kind::EntriesFail:
      static_cast<ILeaderboardEntriesRetrieveListener *>(l)->OnLeaderboardEntriesRetrieveFailure(
          e.text.c_str(), static_cast<FailureReason>(e.x));
      break;
    case Kind::ScoreOk:
      static_cast<ILeaderboardScoreUpdateListener *>(l)->OnLeaderboardScoreUpdateSuccess(e.text.c_str(), e.score, e.x,
                                                                                         e.y);
      break;
    case Kind::ScoreFail:
      static_cast<ILeaderboardScoreUpdateListener *>(l)->OnLeaderboardScoreUpdateFailure(
          e.text.c_str(), e.score, static_cast<FailureReason>(e.x));
      break;
  }
}

void HubClient::Register(ListenerType type, IGalaxyListener *listener) {
  clearError();
  if (!listener) return;
  std::lock_guard<std::mutex> lock(registryMutex_);
  const std::pair<int, IGalaxyListener *> entry(type, listener);
  // A pair already present is not added again, so each event reaches a listener once per type.
  if (std::find(listeners_.begin(), listeners_.end(), entry) == listeners_.end()) listeners_.push_back(entry);
}

// On return, no other thread is inside a callback of this listener for this type, so if that was
// its last registration it may be destroyed. The caller must not hold a lock that such a callback
// needs, or the two would wait for each other. Callbacks under another type are not waited for.
void HubClient::Unregister(ListenerType type, IGalaxyListener *listener) {
  clearError();
  std::unique_lock<std::mutex> lock(registryMutex_);
  const std::pair<int, IGalaxyListener *> entry(type, listener);
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), entry), listeners_.end());
  // A callback of this listener running on another thread is waited for; one
  // on this thread (unregistering from inside a callback) is not.
  const auto me = std::this_thread::get_id();
  // wait gives up registryMutex_ while it sleeps, which dispatch needs to take the listener off
  // the busy list.
  registryIdle_.wait(lock, [&] {
    return std::none_of(busy_.begin(), busy_.end(), [&](const Busy &b) {
      return b.type == type && b.listener == listener && b.thread != me;
    });
  });
}

// --- user and friends -----------------------------------------------------------

GalaxyID HubClient::GetGalaxyID() {
  clearError();
  std::lock_guard<std::mutex> lock(stateMutex_);
  // self_ keeps its value after a lost link, so the flag decides whether it counts.
  return GalaxyID(signedIn_ ? self_ : 0);
}

// Starts the sign-in, whose answer comes through the event queue. Without a link a failure is
// queued, and when already signed in a success is queued again, so a caller that waits for an
// answer gets one in both cases.
void HubClient::SignIn() {
  clearError();
  if (!connected_) {
    setError("NotInitialized", "the service is not connected");
    push({Kind::AuthFail, 0, 0, FAILURE_REASON_UNDEFINED});
    push({Kind::OpState});
    return;
  }
  if (signedIn_) {
    push({Kind::AuthOk});
    push({Kind::OpState, 0, 0, OPERATIONAL_STATE_SIGNED_IN | OPERATIONAL_STATE_LOGGED_ON});
    return;
  }
  // The exchange lets just one of several callers send the greeting.
  if (helloSent_.exchange(true)) return;  // the answer is on its way
  // A failed send queues nothing here: the I/O thread notices the loss and, since helloSent_ is
  // set, reports the failure.
  if (!sendFrame(Writer(Msg::Hello).u16(hubwire::kProtocolVersion).u64(profile_->user).text(profile_->token).frame()))
    setError("ConnectionFailure", "the link to the hub failed");
}

const char *HubClient::GetPersonaName() {
  clearError();
  std::lock_guard<std::mutex> lock(stateMutex_);
  // keep copies the name while the lock is held, so a later change by the I/O thread does not
  // affect the returned text.
  return keep(persona_);
}

const char *HubClient::GetFriendPersonaName(const GalaxyID &user) {
  clearError();
  std::lock_guard<std::mutex> lock(stateMutex_);
  auto it = names_.find(user.ToUint64());
  if (it == names_.end()) {
    setError("UnknownUser", "no persona name known for this user");
    // An unknown user gives an empty text with an error set, never null.
    return keep("");
  }
  return keep(it->second);
}

void HubClient::RequestFriendList() {
  clearError();
  // A missing sign-in and a failed send end in the same way. The failure is queued, so the
  // listener runs in a later ProcessData and never inside the request.
  if (!online() || !sendFrame(Writer(Msg::FriendList).frame())) {
    setError("NotLoggedOn", "not signed in to the hub");
    push({Kind::FriendsFail, 0, 0, FAILURE_REASON_UNDEFINED});
  }
}

uint32_t HubClient::GetFriendCount() {
  clearError();
  std::lock_guard<std::mutex> lock(stateMutex_);
  return static_cast<uint32_t>(friends_.size());
}

GalaxyID HubClient::GetFriendByIndex(uint32_t index) {
  clearError();
  std::lock_guard<std::mutex> lock(stateMutex_);
  // Checked even after GetFriendCount, because the I/O thread can replace the list between the two
  // calls.
  if (index >= friends_.size()) {
    setError("InvalidArgument", "friend index out of range");
    return GalaxyID();
  }
  return GalaxyID(friends_[index]);
}

// Opens no window here: the text goes to the hub as an invitation.
void HubClient::ShowOverlayInviteDialog(const char *connectionString) {
  clearError();
  const std::string text = boundedText(connectionString, hubwire::kMaxConnectText);
  // boundedText returns an empty text for one that is null or too long, so this test covers those
  // cases as well.
  if (text.empty() || !hubwire::validUtf8(text)) {
    setError("InvalidArgument", "bad connection text");
    return;
  }
  if (!online() || !sendFrame(Writer(Msg::Invite).text(text).frame())) setError("NotLoggedOn", "not signed in to the hub");
}

// --- matchmaking ----------------------------------------------------------------

void HubClient::CreateLobby(LobbyType type, uint32_t maxMembers, bool joinable, LobbyTopologyType) {
  clearError();
  // The topology is ignored. The lobby's id arrives later with the LobbyCreated event.
  if (!online() || !sendFrame(Writer(Msg::CreateLobby).u8(static_cast<uint8_t>(type)).u32(maxMembers).u8(joinable).frame())) {
    setError("NotLoggedOn", "not signed in to the hub");
    push({Kind::LobbyCreated, 0, 0, LOBBY_CREATE_RESULT_CONNECTION_FAILURE});
  }
}

void HubClient::RequestLobbyList(bool allowFullLobbies) {
  clearError();
  if (!online() || !sendFrame(Writer(Msg::ListLobbies).u8(allowFullLobbies).frame())) {
    setError("NotLoggedOn", "not signed in to the hub");
    // This event has no id list, so the indexes of the last delivered list stay valid.
    push({Kind::LobbyList, 0, 0, 0, LOBBY_LIST_RESULT_CONNECTION_FAILURE});
  }
}

GalaxyID HubClient::GetLobbyByIndex(uint32_t index) {
  clearError();
  std::lock_guard<std::mutex> lock(stateMutex_);
  // The list is the one from the last delivered LobbyList event, not one that still waits in the
  // queue.
  if (index >= listedLobbies_.size()) {
    setError("InvalidArgument", "lobby index out of range");
    return GalaxyID();
  }
  return GalaxyID(listedLobbies_[index]);
}

void HubClient::JoinLobby(const GalaxyID &lobby) {
  clearError();
  if (!online() || !sendFrame(Writer(Msg::JoinLobby).u64(lobby.ToUint64()).frame())) {
    setError("NotLoggedOn", "not signed in to the hub");
    // The id asked for is returned with a plain error as the result, which does not tell a missing
    // sign-in from a failed send.
    push({Kind::LobbyEntered, lobby.ToUint64(), 0, LOBBY_ENTER_RESULT_ERROR});
  }
}

void HubClient::LeaveLobby(const GalaxyID &lobby) {
  clearError();
  // When the request goes out, the lobby stays in the local copy until the hub's LobbyLeft message
  // removes it.
  if (!online() || !sendFrame(Writer(Msg::LeaveLobby).u64(lobby.ToUint64()).frame())) {
    // The leaver hears of its leave in any case: a leave-and-wait ends on it.
    {
      std::lock_guard<std::mutex> lock(stateMutex_);
      lobbies_.erase(lobby.ToUint64());
    }
    push({Kind::LobbyLeft, lobby.ToUint64(), 0, LOBBY_LEAVE_REASON_CONNECTION_LOST});
  }
}

uint32_t HubClient::GetNumLobbyMembers(const GalaxyID &lobby) {
  clearError();
  std::lock_guard<std::mutex> lock(stateMutex_);
  auto it = lobbies_.find(lobby.ToUint64());
  // An unknown lobby counts as empty and sets no error.
  return it == lobbies_.end() ? 0 : static_cast<uint32_t>(it->second.members.size());
}

GalaxyID HubClient::GetLobbyMemberByIndex(const GalaxyID &lobby, uint32_t index) {
  clearError();
  std::lock_guard<std::mutex> lock(stateMutex_);
  auto it = lobbies_.find(lobby.ToUint64());
  if (it == lobbies_.end() || index >= it->second.members.size()) {
    setError("InvalidArgument", "no such lobby member");
    return GalaxyID();
  }
  return GalaxyID(it->second.members[index]);
}

void HubClient::SetLobbyJoinable(const GalaxyID &lobby, bool joinable) {
  clearError();
  {
    // The lock ends before the send. A send may block for seconds, and the I/O thread needs this
    // mutex to handle incoming messages.
    std::lock_guard<std::mutex> lock(stateMutex_);
    auto it = lobbies_.find(lobby.ToUint64());
    // Ownership is judged by the local copy, so a lobby that is not known here is refused as well.
    if (it == lobbies_.end() || it->second.owner != self_) {
      setError("InvalidState", "only the lobby's owner changes it");
      return;
    }
  }
  if (!online() || !sendFrame(Writer(Msg::SetJoinable).u64(lobby.ToUint64()).u8(joinable).frame()))
    setError("NotLoggedOn", "not signed in to the hub");
}

bool HubClient::RequestLobbyData(const GalaxyID &lobby) {
  clearError();
  // All three failures share one error text. On success the answer comes as a lobby snapshot,
  // which handleMessage announces to the data listeners.
  if (!lobby.IsValid() || !online() || !sendFrame(Writer(Msg::GetLobbyData).u64(lobby.ToUint64()).frame())) {
    setError("NotLoggedOn", "not signed in to the hub");
    return false;
  }
  return true;
}

const char *HubClient::GetLobbyData(const GalaxyID &lobby, const char *key) {
  clearError();
  // A null or over-long key becomes empty.
  const std::string k = boundedText(key, hubwire::kMaxLobbyText);
  std::lock_guard<std::mutex> lock(stateMutex_);
  auto it = lobbies_.find(lobby.ToUint64());
  if (it != lobbies_.end())
    for (const auto &[dk, dv] : it->second.data)
      if (dk == k) return keep(dv);
  return keep("");
}

void HubClient::GetLobbyDataCopy(const GalaxyID &lobby, const char *key, char *buffer, uint32_t bufferLength) {
  const char *value = GetLobbyData(lobby, key);
  // An empty value raises no error even without a usable buffer, so an absent key is not reported
  // as a buffer problem.
  if (!copyOut(value, buffer, bufferLength) && value[0]) setError("BufferTooSmall", "the value does not fit");
}

bool HubClient::SetLobbyData(const GalaxyID &lobby, const char *key, const char *value) {
  clearError();
  const std::string k = boundedText(key, hubwire::kMaxLobbyText);
  const std::string v = boundedText(value, hubwire::kMaxLobbyText);
  // An empty value is accepted, but a value that became empty in boundedText was too long. Testing
  // value[0] against v tells the two apart.
  if (k.empty() || !value || (value[0] && v.empty()) || !hubwire::validUtf8(k) || !hubwire::validUtf8(v)) {
    setError("InvalidArgument", "lobby keys and values are valid UTF-8 under 2048 bytes");
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    auto it = lobbies_.find(lobby.ToUint64());
    if (!online() || it == lobbies_.end() || !it->second.member || it->second.owner != self_) {
      setError("InvalidState", "only the lobby's owner writes its data");
      return false;
    }
    // The owner is the only writer: its own copy takes the value at once, by
    // the hub's rule, and the hub's answer brings the same.
    if (!hubwire::applyLobbyData(it->second.data, k, v)) {
      setError("InvalidArgument", "too much lobby data");
      return false;
    }
  }
  // Sent after the state lock is released, with the same bounded texts that went into the local
  // copy.
  if (!sendFrame(Writer(Msg::SetLobbyData).u64(lobby.ToUint64()).text(k).text(v).frame())) {
    setError("ConnectionFailure", "the link to the hub failed");
    return false;
  }
  return true;
}

uint32_t HubClient::GetLobbyDataCount(const GalaxyID &lobby) {
  clearError();
  std::lock_guard<std::mutex> lock(stateMutex_);
  auto it = lobbies_.find(lobby.ToUint64());
  return it == lobbies_.end() ? 0 : static_cast<uint32_t>(it->second.data.size());
}

bool HubClient::GetLobbyDataByIndex(const GalaxyID &lobby, uint32_t index, char *key, uint32_t keyLength, char *value,
                                    uint32_t valueLength) {
  clearError();
  // The pair is copied out under the lock, and an empty key afterwards means that no entry was
  // found.
  std::pair<std::string, std::string> kv;
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    auto it = lobbies_.find(lobby.ToUint64());
    if (it != lobbies_.end() && index < it->second.data.size()) kv = it->second.data[index];
  }
  if (kv.first.empty() || !copyOut(kv.first, key, keyLength) || !copyOut(kv.second, value, valueLength)) {
    // Both buffers are emptied when either text does not fit, so the caller never sees a key
    // without its value.
    copyOut("", key, keyLength);
    copyOut("", value, valueLength);
    setError("InvalidArgument", "no such entry, or it does not fit");
    return false;
  }
  return true;
}

uint32_t HubClient::GetLobbyMemberDataCount(const GalaxyID &, const GalaxyID &) {
  clearError();
  return 0;  // members keep no data of their own here
}

bool HubClient::GetLobbyMemberDataByIndex(const GalaxyID &, const GalaxyID &, uint32_t, char *key, uint32_t keyLength,
                                          char *value, uint32_t valueLength) {
  clearError();
  copyOut("", key, keyLength);
  copyOut("", value, valueLength);
  setError("InvalidArgument", "no such entry");
  return false;
}

GalaxyID HubClient::GetLobbyOwner(const GalaxyID &lobby) {
  clearError();
  std::lock_guard<std::mutex> lock(stateMutex_);
  auto it = lobbies_.find(lobby.ToUint64());
  // An unknown lobby gives the 0 id without an error.
  return GalaxyID(it == lobbies_.end() ? 0 : it->second.owner);
}

uint32_t HubClient::GetLobbyMessage(const GalaxyID &, uint32_t, GalaxyID &sender, char *buffer, uint32_t length) {
  clearError();
  sender = GalaxyID();
  // The outputs are cleared so that a caller ignoring the 0 sees no old sender or text.
  copyOut("", buffer, length);
  return 0;  // lobby messages are not carried
}

// --- statistics and leaderboards -------------------------------------------------

void HubClient::RequestUserStatsAndAchievements(const GalaxyID &user) {
  clearError();
  if (!online() || !sendFrame(Writer(Msg::GetAchievements).u64(user.ToUint64()).frame())) {
    setError("NotLoggedOn", "not signed in to the hub");
    push({Kind::StatsFail, user.ToUint64(), 0, FAILURE_REASON_UNDEFINED});
  }
}

void HubClient::SetAchievement(const char *key) {
  clearError();
  const std::string k = boundedText(key, 16);
  // The hub's own rule: a name it would refuse would fail the whole store.
  if (!hubwire::validAchievement(k)) {
    setError("InvalidArgument", "no such achievement");
    return;
  }
  std::lock_guard<std::mutex> lock(stateMutex_);
  // Only collected here until the next store; marking the same name twice keeps one entry.
  pendingUnlocks_.insert(k);
}

bool HubClient::IsAchievementUnlocked(const char *key) {
  clearError();
  const std::string k = boundedText(key, 16);
  std::lock_guard<std::mutex> lock(stateMutex_);
  // A name that was set but not yet stored already counts as unlocked.
  return unlocked_.count(k) || pendingUnlocks_.count(k);
}

void HubClient::StoreStatsAndAchievements() {
  clearError();
  std::vector<std::string> names;
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    // Works on a copy, so the lock is not held during the send.
    names.assign(pendingUnlocks_.begin(), pendingUnlocks_.end());
  }
  Writer w(Msg::StoreAchievements);
  w.u16(static_cast<uint16_t>(names.size()));
  for (const auto &n : names) w.text(n);
  if (!online() || !sendFrame(w.frame())) {
    setError("NotLoggedOn", "not signed in to the hub");
    push({Kind::StoreFail, 0, 0, FAILURE_REASON_UNDEFINED});
    // The names stay pending, so a later store sends them again.
    return;
  }
  std::lock_guard<std::mutex> lock(stateMutex_);
  // Removes just the names that were sent. One set by another thread during the send stays for the
  // next store.
  for (const auto &n : names) pendingUnlocks_.erase(n);
}

void HubClient::RequestLeaderboards() {
  clearError();
  if (!online() || !sendFrame(Writer(Msg::GetLeaderboards).frame())) {
    setError("NotLoggedOn", "not signed in to the hub");
    push({Kind::BoardsFail, 0, 0, FAILURE_REASON_UNDEFINED});
  }
}

namespace {
// Builds the failure event for a request that could not be sent. It carries no entry list, so
// dispatch leaves the earlier entries and the board size alone.
HubClient::Event entriesFailure(const std::string &board) {
  HubClient::Event e{Kind::EntriesFail, 0, 0, FAILURE_REASON_UNDEFINED};
  e.text = board;
  return e;
}
}  // namespace

void HubClient::RequestLeaderboardEntriesGlobal(const char *name, uint32_t rangeStart, uint32_t rangeEnd) {
  clearError();
  // The same bounded name is used in the request and in the failure event; a null or over-long one
  // becomes empty.
  const std::string board = boundedText(name, hubwire::kMaxBoardName);
  if (!online() || !sendFrame(Writer(Msg::EntriesGlobal).text(board).u32(rangeStart).u32(rangeEnd).frame())) {
    setError("NotLoggedOn", "not signed in to the hub");
    push(entriesFailure(board));
  }
}

void HubClient::RequestLeaderboardEntriesAroundUser(const char *name, uint32_t countBefore, uint32_t countAfter,
                                                    const GalaxyID &user) {
  clearError();
  const std::string board = boundedText(name, hubwire::kMaxBoardName);
  if (!online() ||
      !sendFrame(Writer(Msg::EntriesAround).text(board).u32(countBefore).u32(countAfter).u64(user.ToUint64()).frame())) {
    setError("NotLoggedOn", "not signed in to the hub");
    push(entriesFailure(board));
  }
}

void HubClient::RequestLeaderboardEntriesForUsers(const char *name, const GalaxyID *users, uint32_t userCount) {
  clearError();
  const std::string board = boundedText(name, hubwire::kMaxBoardName);
  // Checked before the count is narrowed to 16 bits for the wire. A null array is accepted only
  // with a count of 0.
  if (userCount > hubwire::kMaxUsersPerRequest || (userCount && !users)) {
    setError("InvalidArgument", "too many users");
    push(entriesFailure(board));
    return;
  }
  Writer w(Msg::EntriesForUsers);
  w.text(board).u16(static_cast<uint16_t>(userCount));
  for (uint32_t i = 0; i < userCount; ++i) w.u64(users[i].ToUint64());
  if (!online() || !sendFrame(w.frame())) {
    setError("NotLoggedOn", "not signed in to the hub");
    push(entriesFailure(board));
  }
}

bool HubClient::GetRequestedLeaderboardEntry(uint32_t index, uint32_t &rank, int32_t &score, GalaxyID &user) {
  clearError();
  std::lock_guard<std::mutex> lock(stateMutex_);
  // The entries are those of the last delivered answer, set just before its callback, so a later
  // answer replaces them.
  if (index >= requestedEntries_.size()) {
    rank = 0;
    score = 0;
    user = GalaxyID();
    setError("InvalidArgument", "entry index out of range");
    return false;
  }
  const Entry &e = requestedEntries_[index];
  rank = e.rank;
  score = e.score;
  user = GalaxyID(e.user);
  return true;
}

uint32_t HubClient::GetLeaderboardEntryCount(const char *name) {
  clearError();
  const std::string board = boundedText(name, hubwire::kMaxBoardName);
  std::lock_guard<std::mutex> lock(stateMutex_);
  auto it = boardSizes_.find(board);
  // The size came with an earlier entries answer; before the first one for this board the result
  // is 0.
  return it == boardSizes_.end() ? 0 : it->second;
}

void HubClient::SetLeaderboardScore(const char *name, int32_t score, bool forceUpdate) {
  clearError();
  const std::string board = boundedText(name, hubwire::kMaxBoardName);
  if (!online() || !sendFrame(Writer(Msg::SetScore).text(board).i32(score).u8(forceUpdate).frame())) {
    setError("NotLoggedOn", "not signed in to the hub");
    Event e{Kind::ScoreFail, 0, 0, FAILURE_REASON_UNDEFINED};
    e.text = board;
    // Board and score are repeated so that the listener can tell which submission failed.
    e.score = score;
    push(std::move(e));
  }
}

// --- peer-to-peer -----------------------------------------------------------------

bool HubClient::IsP2PPacketAvailable(uint32_t *outSize, uint8_t channel) {
  clearError();
  std::lock_guard<std::mutex> lock(packetMutex_);
  auto it = packets_.find(channel);
  if (it == packets_.end() || it->second.empty()) {
    if (outSize) *outSize = 0;
    return false;
  }
  // Leaves the packet in the queue; only ReadP2PPacket removes it. An empty packet counts as
  // available with size 0.
  if (outSize) *outSize = static_cast<uint32_t>(it->second.front().bytes.size());
  return true;
}

bool HubClient::ReadP2PPacket(void *destination, uint32_t destinationSize, uint32_t *outSize, GalaxyID &sender,
                              uint8_t channel) {
  clearError();
  Packet p;
  {
    std::lock_guard<std::mutex> lock(packetMutex_);
    auto it = packets_.find(channel);
    if (it == packets_.end() || it->second.empty()) {
      if (outSize) *outSize = 0;
      sender = GalaxyID();
      setError("InvalidState", "no packet waiting");
      return false;
    }
    // Moved out under the lock and copied to the caller after it, so the I/O thread can go on
    // queueing packets meanwhile.
    p = std::move(it->second.front());
    it->second.pop_front();
    --packetCount_;
    // Uses the size after the move, when p owns the bytes. The totals must fall by what
    // handleMessage added, or its limits would close in over time.
    packetBytes_ -= p.bytes.size();
  }
  sender = GalaxyID(p.sender);
  // A packet that does not fit the buffer is discarded.
  if (!destination || p.bytes.size() > destinationSize) {
    if (outSize) *outSize = 0;
    setError("BufferTooSmall", "the packet did not fit and was discarded");
    return false;
  }
  // The test avoids calling memcpy with the null pointer that an empty vector may give.
  if (!p.bytes.empty()) std::memcpy(destination, p.bytes.data(), p.bytes.size());
  if (outSize) *outSize = static_cast<uint32_t>(p.bytes.size());
  return true;
}

// Sends one packet to a user who shares a lobby with this one or did so recently. True for an
// unreliable packet means that it was sent or dropped, so the caller cannot count on its arrival.
bool HubClient::SendP2PPacket(const GalaxyID &user, const void *data, uint32_t dataSize, P2PSendType sendType,
                              uint8_t channel) {
  clearError();
  if ((!data && dataSize) || dataSize > hubwire::kMaxPacket ||
      (sendType != P2P_SEND_RELIABLE && sendType != P2P_SEND_UNRELIABLE)) {
    setError("InvalidArgument", "packets are at most 65535 bytes");
    return false;
  }
  const uint64_t to = user.ToUint64();
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    bool reachable = false;
    // A user marked as disconnected is refused even while still listed in a lobby.
    if (online() && to != 0 && to != self_ && !offlinePeers_.count(to)) {
      for (const auto &[id, l] : lobbies_)
        if (l.member && std::find(l.members.begin(), l.members.end(), to) != l.members.end()) reachable = true;
      auto r = recentPeers_.find(to);
      // The time is compared at each send, so an expired peer is refused although its entry is
      // still in the map.
      reachable = reachable || (r != recentPeers_.end() && r->second > std::chrono::steady_clock::now());
    }
    if (!reachable) {
      setError("InvalidArgument", "the user is unknown or offline");
      return false;
    }
  }
  // The emulator thread sends here every frame: the header is built in place
  // and goes out with the payload in one call, nothing allocated. An
  // unreliable packet the socket cannot take at once is dropped, not waited for.
  const bool reliable = sendType == P2P_SEND_RELIABLE;
  uint8_t header[kPacketHeaderSize];
  // The length field does not count its own four bytes: with 100 bytes of payload the body is 15 +
  // 100 = 115, and 119 bytes go out in all.
  const uint32_t body = kPacketHeaderSize - 4 + dataSize;
  // Numbers are written with the lowest byte first, whatever the byte order of the machine.
  for (int i = 0; i < 4; ++i) header[i] = static_cast<uint8_t>(body >> (8 * i));
  header[4] = static_cast<uint8_t>(Msg::SendPacket);
  for (int i = 0; i < 8; ++i) header[5 + i] = static_cast<uint8_t>(to >> (8 * i));
  header[13] = reliable;
  header[14] = channel;
  // Bytes 15 to 18 hold the payload length and complete the 19-byte header.
  for (int i = 0; i < 4; ++i) header[15 + i] = static_cast<uint8_t>(dataSize >> (8 * i));
  iovec parts[2] = {{header, sizeof header}, {const_cast<void *>(data), dataSize}};
  // An empty packet is the header alone, so the second piece is left out.
  if (!sendParts(parts, dataSize ? 2 : 1, !reliable)) {
    setError("ConnectionFailure", "the link to the hub failed");
    return false;
  }
  return true;
}

}  // namespace client
}  // namespace galaxy
