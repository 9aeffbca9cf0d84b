#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/galaxy/hub/Hub.h"

// The hub's sockets: a Unix socket (mode 0600) and, when asked, a TCP
// address, served by one thread in a poll loop. Each connection has a
// bounded outgoing queue and an input of at most one frame beyond what has
// been read.
namespace hubwire {

struct ServerOptions {
  std::string unixPath;  // empty: no Unix socket
  std::string tcp;       // "host:port" or "port" (loopback); empty: none
  Knobs knobs;
  bool log = false;      // a line per connection and per lobby opened, on standard error
};

// Creates the private fallback folder of a socket path when it is under the
// temporary folder, and checks that it is ours and closed to others.
bool preparePrivateFolder(const std::string &socketPath, std::string *error);

// True when something accepts connections on the Unix socket.
bool socketAccepts(const std::string &path);

class HubServer final : HubOutput {
 public:
  HubServer(HubStorage &storage, ServerOptions options);
  ~HubServer() override;
  HubServer(const HubServer &) = delete;
  HubServer &operator=(const HubServer &) = delete;

  // Binds and listens; false with a message when it cannot.
  bool start(std::string *error);
  // Serves until stop() is called.
  void run();
  // From any thread or a signal handler.
  void stop();
  // Runs fn on the server's thread at its next turn (thread-safe).
  void post(std::function<void(HubServer &)> fn);
  // Closes every connection of the user (on the server's thread).
  void dropUser(uint64_t user);

  int tcpPort() const { return tcpPort_; }
  const std::string &unixPath() const { return options_.unixPath; }

  static constexpr size_t kMaxConnections = 1024;
  static constexpr size_t kMaxQueuedBytes = 4u << 20;

 private:
  struct Connection {
    int fd = -1;
    std::deque<std::vector<uint8_t>> out;
    size_t outBytes = 0;
    size_t outOffset = 0;  // of the front frame
    bool closing = false;  // close once out is empty
    bool dead = false;
    const char *closeWhy = "link closed";  // for the log once dead
    std::string from;
    int64_t openedMs = 0;
  };

  void send(uint64_t conn, const std::vector<uint8_t> &frame, bool droppable) override;
  void closeAfterFlush(uint64_t conn) override;
  void lobbyOpened(uint64_t user, uint64_t lobby) override;
  void accept(int listenFd, bool tcp);
  void readFrom(uint64_t id, Connection &c);
  void writeTo(Connection &c);
  void close(uint64_t id, const char *why);

  HubStorage &storage_;
  ServerOptions options_;
  Hub hub_;
  int unixFd_ = -1;
  int tcpFd_ = -1;
  int tcpPort_ = 0;
  int wakeFd_ = -1;
  std::atomic<bool> stopping_{false};
  std::unordered_map<uint64_t, Connection> conns_;
  uint64_t nextConn_ = 1;
  std::mutex postMutex_;
  std::vector<std::function<void(HubServer &)>> posted_;
};

int64_t monotonicMs();

}  // namespace hubwire
