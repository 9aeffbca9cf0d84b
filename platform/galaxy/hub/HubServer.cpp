/*
 * Carries the hub's traffic over Unix and TCP sockets from one poll loop. Bytes read from a
 * connection go to hub_.received; what the hub sends back through send is only queued, and the
 * loop writes the queues later in the turn. A failing connection is marked dead and a refused one
 * closing, and the sweep at the end of the turn closes them, so conns_ does not lose entries while
 * it is being walked. start has to succeed before run, while stop and post reach the loop through
 * the eventfd.
 */
#include "platform/galaxy/hub/HubServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace hubwire {

int64_t monotonicMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool preparePrivateFolder(const std::string &socketPath, std::string *error) {
  const char *runtime = std::getenv("XDG_RUNTIME_DIR");
  // The added slash makes this a whole-component match: with /run/user/100, the path
  // /run/user/1000/hub.sock does not pass.
  if (runtime && runtime[0] == '/' && socketPath.rfind(std::string(runtime) + "/", 0) == 0) return true;
  const size_t slash = socketPath.rfind('/');
  if (slash == std::string::npos || slash == 0) return true;
  const std::string folder = socketPath.substr(0, slash);
  if (folder.find("/brkvey-hub-") == std::string::npos) return true;  // a folder the caller chose
  // An existing folder is accepted here because the check below judges it the same way as a new
  // one.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    if (error) *error = "cannot create " + folder + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  // lstat does not follow a symbolic link, so a link to a directory fails S_ISDIR. Any group or
  // other permission bit is refused: 0750 & 077 leaves 050.
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0) {
    if (error) *error = folder + " is not a private folder of this user";
    return false;
  }
  return true;
}

// Tells a live listener from a leftover file by connecting: a socket file nobody listens on
// refuses the connection. The path must leave room for its terminating zero, hence >= in the
// length test.
bool socketAccepts(const std::string &path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool up = fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
  if (fd >= 0) ::close(fd);
  return up;
}

namespace {

void setNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Splits at the last colon, so "::1:7777" gives host "::1" and port "7777", while a bare "7777"
// means loopback. The digit and length tests do not bound the value.
bool parseHostPort(const std::string &spec, std::string *host, std::string *port) {
  const size_t colon = spec.rfind(':');
  if (colon == std::string::npos) {
    *host = "127.0.0.1";
    *port = spec;
  } else {
    *host = spec.substr(0, colon);
    *port = spec.substr(colon + 1);
  }
  return !port->empty() && port->find_first_not_of("0123456789") == std::string::npos && port->size() <= 5;
}

}  // namespace

// The knobs are read from options_, not from the moved-from parameter; this relies on options_
// being declared before hub_.
HubServer::HubServer(HubStorage &storage, ServerOptions options)
    : storage_(storage), options_(std::move(options)), hub_(storage_, *this, options_.knobs) {}

// Ids are copied first because close erases from conns_. The socket file is removed only if this
// server bound it, so a start that found another hub listening leaves that hub's file alone.
HubServer::~HubServer() {
  std::vector<uint64_t> open;
  for (auto &[id, c] : conns_) open.push_back(id);
  for (uint64_t id : open) close(id, "hub stopped");
  if (unixFd_ >= 0) {
    ::close(unixFd_);
    unlink(options_.unixPath.c_str());
  }
  if (tcpFd_ >= 0) ::close(tcpFd_);
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

bool HubServer::start(std::string *error) {
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd_ < 0) {
    if (error) *error = "eventfd failed";
    return false;
  }
  if (!options_.unixPath.empty()) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (options_.unixPath.size() >= sizeof addr.sun_path) {
      if (error) *error = "socket path too long: " + options_.unixPath;
      return false;
    }
    if (!preparePrivateFolder(options_.unixPath, error)) return false;
    std::memcpy(addr.sun_path, options_.unixPath.c_str(), options_.unixPath.size() + 1);
    // A socket file left by a hub that was killed is replaced; anything else stays.
    struct stat st {};
    if (lstat(options_.unixPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
      if (socketAccepts(options_.unixPath)) {
        if (error) *error = "another hub already listens on " + options_.unixPath;
        return false;
      }
      // bind fails when the path already exists, even if nobody listens there.
      unlink(options_.unixPath.c_str());
    }
    unixFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The mask gives the socket file mode 0600 from its creation (0777 & ~0177). umask belongs to
    // the whole process, so the old value is put back right after bind.
    const mode_t old = umask(0177);
    const bool bound = bind(unixFd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    umask(old);
    if (!bound || chmod(options_.unixPath.c_str(), 0600) != 0 || listen(unixFd_, 128) != 0) {
      if (error) *error = "cannot listen on " + options_.unixPath + ": " + std::strerror(errno);
      ::close(unixFd_);
      unixFd_ = -1;
      return false;
    }
    setNonBlocking(unixFd_);
  }
  if (!options_.tcp.empty()) {
    std::string host, port;
    if (!parseHostPort(options_.tcp, &host, &port)) {
      if (error) *error = "bad TCP address " + options_.tcp;
      return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // Only numeric addresses are taken, so no name lookup happens here and "localhost" is refused.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST;
    addrinfo *res = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &res) != 0 || !res) {
      if (error) *error = "bad TCP address " + options_.tcp;
      return false;
    }
    tcpFd_ = socket(res->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(tcpFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const bool ok = bind(tcpFd_, res->ai_addr, res->ai_addrlen) == 0 && listen(tcpFd_, 128) == 0;
    freeaddrinfo(res);
    if (!ok) {
      if (error) *error = "cannot listen on " + options_.tcp + ": " + std::strerror(errno);
      ::close(tcpFd_);
      tcpFd_ = -1;
      return false;
    }
    // With port 0 the kernel picks the port, so the real number is read back for tcpPort().
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    getsockname(tcpFd_, reinterpret_cast<sockaddr *>(&bound), &len);
    tcpPort_ = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6 *>(&bound)->sin6_port)
                                           : ntohs(reinterpret_cast<sockaddr_in *>(&bound)->sin_port);
    setNonBlocking(tcpFd_);
  }
  return true;
}

void HubServer::stop() {
  // The flag is set before the wake-up, so the loop sees it when poll returns. Nothing clears it:
  // a later run() returns at once.
  stopping_ = true;
  if (wakeFd_ >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
  }
}

// The job is queued before the eventfd is written, so the wake-up cannot come ahead of the job it
// announces.
void HubServer::post(std::function<void(HubServer &)> fn) {
  {
    std::lock_guard<std::mutex> lock(postMutex_);
    posted_.push_back(std::move(fn));
  }
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
}

// Only marks the connections; the sweep in run closes them in the same turn when this runs as a
// posted job.
void HubServer::dropUser(uint64_t user) {
  for (auto &[id, c] : conns_)
    if (!c.dead && hub_.userOf(id) == user) c.dead = true;
}

void HubServer::send(uint64_t conn, const std::vector<uint8_t> &frame, bool droppable) {
  auto it = conns_.find(conn);
  if (it == conns_.end() || it->second.dead || it->second.closing) return;
  Connection &c = it->second;
  // outBytes counts the front frame in full until its last byte is written, so a partly sent frame
  // still weighs on the limit.
  if (c.outBytes + frame.size() > kMaxQueuedBytes) {
    // A reader that does not keep up loses unreliable packets, then its link.
    if (!droppable) c.dead = true;
    return;
  }
  c.out.push_back(frame);
  c.outBytes += frame.size();
}

void HubServer::closeAfterFlush(uint64_t conn) {
  auto it = conns_.find(conn);
  if (it != conns_.end()) it->second.closing = true;
}

void HubServer::lobbyOpened(uint64_t user, uint64_t lobby) {
  if (!options_.log) return;
  std::fprintf(stderr, "brkvey-hub: user %llu opened lobby %llu\n", static_cast<unsigned long long>(user),
               static_cast<unsigned long long>(lobby));
}

void HubServer::accept(int listenFd, bool tcp) {
  while (true) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    const int fd = accept4(listenFd, reinterpret_cast<sockaddr *>(&addr), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    // Connections over the limit are accepted and closed at once; left in the backlog they would
    // keep the listener readable and poll would return without pause.
    if (conns_.size() >= kMaxConnections) {
      ::close(fd);
      continue;
    }
    // Ids are not reused, unlike descriptors, so a late send to a closed connection finds no entry
    // instead of reaching a newcomer.
    const uint64_t id = nextConn_++;
    Connection &c = conns_[id];
    c.fd = fd;
    c.openedMs = monotonicMs();
    if (tcp) {
      const int one = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      char host[NI_MAXHOST] = "?", port[NI_MAXSERV] = "?";
      getnameinfo(reinterpret_cast<sockaddr *>(&addr), len, host, sizeof host, port, sizeof port,
                  NI_NUMERICHOST | NI_NUMERICSERV);
      c.from = std::string("tcp ") + host + ":" + port;
    } else {
      c.from = "unix";
    }
    hub_.connected(id);
  }
}

void HubServer::readFrom(uint64_t id, Connection &c) {
  uint8_t buf[64 * 1024];
  // At most 4 x 64 KiB are read per turn, so one busy peer cannot hold up the others; poll reports
  // the remainder again next turn.
  for (int rounds = 0; rounds < 4; ++rounds) {
    const ssize_t n = recv(c.fd, buf, sizeof buf, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      c.dead = true;
      return;
    }
    if (n < 0) return;
    if (!hub_.received(id, buf, static_cast<size_t>(n), monotonicMs())) {
      c.closeWhy = "malformed input";
      c.dead = true;
      return;
    }
    if (static_cast<size_t>(n) < sizeof buf) return;
  }
}

void HubServer::writeTo(Connection &c) {
  while (!c.out.empty()) {
    const std::vector<uint8_t> &f = c.out.front();
    const ssize_t n = ::send(c.fd, f.data() + c.outOffset, f.size() - c.outOffset, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) c.dead = true;
      return;
    }
    c.outOffset += static_cast<size_t>(n);
    // A partial write keeps the frame in front: if 600 of 1000 bytes went out, the next call
    // resumes at byte 600.
    if (c.outOffset < f.size()) return;
    c.outBytes -= f.size();
    c.outOffset = 0;
    c.out.pop_front();
  }
}

void HubServer::close(uint64_t id, const char *why) {
  auto it = conns_.find(id);
  if (it == conns_.end()) return;
  // The user is looked up before hub_.disconnected. The entry is erased before that call too, so
  // anything the hub then sends to this id is dropped, while frames for other connections are
  // queued as usual.
  const uint64_t user = hub_.userOf(id);
  if (options_.log) {
    std::fprintf(stderr, "brkvey-hub: connection %llu (%s, user %llu) closed after %.1f s: %s\n",
                 static_cast<unsigned long long>(id), it->second.from.c_str(), static_cast<unsigned long long>(user),
                 (monotonicMs() - it->second.openedMs) / 1000.0, why);
  }
  ::close(it->second.fd);
  conns_.erase(it);
  hub_.disconnected(id, monotonicMs());
}

void HubServer::run() {
  std::vector<pollfd> fds;
  std::vector<uint64_t> ids;
  while (!stopping_) {
    fds.clear();
    ids.clear();
    fds.push_back({wakeFd_, POLLIN, 0});
    if (unixFd_ >= 0) fds.push_back({unixFd_, POLLIN, 0});
    if (tcpFd_ >= 0) fds.push_back({tcpFd_, POLLIN, 0});
    const size_t firstConn = fds.size();
    for (auto &[id, c] : conns_) {
      short events = c.closing ? 0 : POLLIN;
      if (!c.out.empty()) events |= POLLOUT;
      fds.push_back({c.fd, events, 0});
      ids.push_back(id);
    }
    int timeout = -1;
    const int64_t due = hub_.nextDueMs();
    // A packet due at 1500 when it is 1480 gives a 20 ms wait, an overdue one gives 0, and with
    // none waiting -1 blocks until a descriptor is ready.
    if (due >= 0) timeout = static_cast<int>(std::max<int64_t>(0, due - monotonicMs()));
    if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
    if (fds[0].revents & POLLIN) {
      uint64_t v;
      [[maybe_unused]] ssize_t n = read(wakeFd_, &v, sizeof v);
      std::vector<std::function<void(HubServer &)>> jobs;
      {
        std::lock_guard<std::mutex> lock(postMutex_);
        // Swapping lets the jobs run without the lock, so a job may itself call post; that new job
        // runs next turn.
        jobs.swap(posted_);
      }
      for (auto &job : jobs) job(*this);
    }
    for (size_t i = 1; i < firstConn; ++i)
      if (fds[i].revents & POLLIN) accept(fds[i].fd, fds[i].fd == tcpFd_);
    for (size_t i = firstConn; i < fds.size(); ++i) {
      // Connections accepted just above are not in fds, and ids are looked up afresh because a job
      // may have changed conns_.
      auto it = conns_.find(ids[i - firstConn]);
      if (it == conns_.end()) continue;
      Connection &c = it->second;
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) readFrom(it->first, c);
    }
    // Ticking before the write pass lets packets that have come due leave in this turn.
    hub_.tick(monotonicMs());
    // Writes after reads, so that answers leave in the same turn.
    std::vector<std::pair<uint64_t, const char *>> closing;
    for (auto &[id, c] : conns_) {
      if (!c.dead && !c.out.empty()) writeTo(c);
      if (c.dead)
        closing.push_back({id, c.closeWhy});
      else if (c.closing && c.out.empty())
        closing.push_back({id, "sign-in refused or replaced"});
    }
    for (auto &[id, why] : closing) close(id, why);
  }
}

}  // namespace hubwire
