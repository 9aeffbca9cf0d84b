/*
 * Runs a whole hub inside the calling process, on its own thread and in a fresh temporary folder,
 * so that clients can connect through a real Unix socket. The constructor gives up quietly at the
 * first failing step, leaving running_ unset, and the destructor copes with whatever was built.
 */
#include "platform/galaxy/hub/InProcessHub.h"

#include <unistd.h>

#include <cstdlib>

namespace hubwire {

InProcessHub::InProcessHub(Knobs knobs, const std::string &databasePath) {
  const char *tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/brkvey-hub-test-XXXXXX";
  if (!mkdtemp(pattern.data())) return;
  folder_ = pattern;
  socketPath_ = folder_ + "/hub.sock";
  storage_ = openSqliteStorage(databasePath, nullptr);
  if (!storage_) return;
  ServerOptions options;
  options.unixPath = socketPath_;
  options.knobs = knobs;
  server_ = std::make_unique<HubServer>(*storage_, options);
  if (!server_->start(nullptr)) return;
  running_ = true;
  // start has already put the socket in the listening state, so clients can connect before this
  // thread first runs.
  thread_ = std::thread([this] { server_->run(); });
}

InProcessHub::~InProcessHub() {
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
  // The thread is joined before the server goes, and the server goes before the storage it refers
  // to.
  server_.reset();
  storage_.reset();
  if (!socketPath_.empty()) unlink(socketPath_.c_str());
  if (!folder_.empty()) rmdir(folder_.c_str());
}

std::string InProcessHub::addUser(uint64_t id, const std::string &name, bool acceptsInvites) {
  StoredUser u;
  u.id = id;
  u.name = name;
  const std::string token = newToken();
  // Only the digest is stored, so the returned token is the caller's one copy.
  u.tokenHash = sha256(token);
  u.acceptsInvites = acceptsInvites;
  storage_->putUser(u);
  return token;
}

std::string InProcessHub::profileText(uint64_t id, const std::string &token) const {
  return "hub=" + address() + "\nuser=" + std::to_string(id) + "\ntoken=" + token + "\n";
}

void InProcessHub::dropUser(uint64_t user) {
  if (server_) server_->post([user](HubServer &s) { s.dropUser(user); });
}

}  // namespace hubwire
