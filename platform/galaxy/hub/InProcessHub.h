#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "platform/galaxy/hub/HubServer.h"
#include "platform/galaxy/hub/HubStorage.h"

// A hub inside the calling process for tests: storage in memory (or a given
// database file), its own thread, a Unix socket in a private temporary
// folder, and the relay's knobs.
namespace hubwire {

class InProcessHub {
 public:
  explicit InProcessHub(Knobs knobs = {}, const std::string &databasePath = ":memory:");
  ~InProcessHub();
  InProcessHub(const InProcessHub &) = delete;
  InProcessHub &operator=(const InProcessHub &) = delete;

  bool running() const { return running_; }
  // The address clients give in their profile ("unix:<path>").
  std::string address() const { return "unix:" + socketPath_; }
  // Adds a user and gives its new token.
  std::string addUser(uint64_t id, const std::string &name, bool acceptsInvites = false);
  void addFriends(uint64_t a, uint64_t b) { storage_->addFriends(a, b); }
  // The text of a client profile for the user.
  std::string profileText(uint64_t id, const std::string &token) const;
  // Cuts the user's link as a network failure would.
  void dropUser(uint64_t user);
  HubStorage &storage() { return *storage_; }

 private:
  std::string folder_;
  std::string socketPath_;
  std::unique_ptr<HubStorage> storage_;
  std::unique_ptr<HubServer> server_;
  std::thread thread_;
  bool running_ = false;
};

}  // namespace hubwire
