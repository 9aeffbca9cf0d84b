#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/galaxy/hub/Token.h"

// What the hub keeps beyond a connection: users with their token digests,
// friendships, the invitation opt-in, achievements and leaderboards. Every
// write is one transaction: once a call returns true its data survives the
// hub being killed. The hub speaks to storage only through this interface.
namespace hubwire {

struct StoredUser {
  uint64_t id = 0;
  std::string name;
  Digest tokenHash{};
  bool acceptsInvites = false;
};

struct BoardEntry {
  uint32_t rank = 0;  // 1-based
  int32_t score = 0;
  uint64_t user = 0;
  std::string name;
};

struct ScoreChange {
  bool stored = false;   // false: not forced and not better than the entry
  uint32_t oldRank = 0;  // 0 when the user had no entry
  uint32_t newRank = 0;
};

class HubStorage {
 public:
  virtual ~HubStorage() = default;
  // Adds the user or replaces its name, token digest and opt-in.
  virtual bool putUser(const StoredUser &user) = 0;
  virtual std::optional<StoredUser> user(uint64_t id) = 0;
  virtual bool addFriends(uint64_t a, uint64_t b) = 0;
  virtual std::vector<uint64_t> friends(uint64_t id) = 0;
  virtual bool setAcceptsInvites(uint64_t id, bool accepts) = 0;

  virtual std::vector<std::string> achievements(uint64_t user) = 0;
  // Unlocks the names; newly gets those that were not unlocked before.
  virtual bool unlock(uint64_t user, const std::vector<std::string> &names, std::vector<std::string> *newly) = 0;

  // Ranks: descending score, ties to the earlier submission.
  virtual bool submitScore(const std::string &board, uint64_t user, int32_t score, bool force, ScoreChange *out) = 0;
  virtual uint32_t boardSize(const std::string &board) = 0;
  // Entries at 0-based positions first .. first + count - 1.
  virtual std::vector<BoardEntry> range(const std::string &board, uint32_t first, uint32_t count) = 0;
  virtual uint32_t rankOf(const std::string &board, uint64_t user) = 0;  // 0: no entry
  virtual std::vector<BoardEntry> forUsers(const std::string &board, const std::vector<uint64_t> &users) = 0;
};

// The SQLite storage: a database file, or ":memory:" for a hub that keeps
// nothing. Null with a message when the file cannot be opened.
std::unique_ptr<HubStorage> openSqliteStorage(const std::string &path, std::string *error);

}  // namespace hubwire
