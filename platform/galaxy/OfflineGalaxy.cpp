/*
 * Answers the service interfaces without any connection by turning each request that has a
 * listener into a queued failure. The request methods wrap the callback in a small function and
 * queue it, and ProcessData later runs it for each listener registered under its type. Queries
 * return at once with empty results and cleared output values. One mutex guards both the queue and
 * the listener table, and it is released before a callback runs, so a callback may make requests
 * or change registrations.
 */
#include "platform/galaxy/OfflineGalaxy.h"

#include <memory>

namespace galaxy {
namespace api {

namespace {

// A link failure, never "no entry".
constexpr FailureReason kNoService = FAILURE_REASON_UNDEFINED;

// Leaves a caller's buffer as a valid empty text; a null or zero-length buffer is left alone.
void clearText(char *buffer, uint32_t length) {
  if (buffer && length) buffer[0] = '\0';
}

}  // namespace

void OfflineGalaxy::queue(ListenerType type, Notification notify) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The type is stored as int to match the key of the listener table.
  pending_.emplace_back(static_cast<int>(type), std::move(notify));
}

size_t OfflineGalaxy::pendingNotifications() {
  std::lock_guard<std::mutex> lock(mutex_);
  return pending_.size();
}

void OfflineGalaxy::Init(const char *, const char *, bool) {}

void OfflineGalaxy::Shutdown() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Failures not yet delivered are dropped, while registrations stay for a later Init.
  pending_.clear();
}

void OfflineGalaxy::ProcessData() {
  // Notifications queued by a callback wait for the next call.
  std::vector<std::pair<int, Notification>> batch;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The swap empties the queue in one step under the lock. With two failures waiting and a
    // callback that queues a third, this call delivers two and the third stays.
    batch.swap(pending_);
  }
  for (auto &[type, notify] : batch) {
    // The targets are copied because a callback may register or unregister, which would disturb
    // iteration over the live table.
    std::vector<IGalaxyListener *> targets;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto range = listeners_.equal_range(type);
      for (auto it = range.first; it != range.second; ++it) targets.push_back(it->second);
    }
    for (IGalaxyListener *listener : targets) {
      // A listener unregistered by an earlier callback of this batch is skipped.
      bool stillRegistered = false;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        auto range = listeners_.equal_range(type);
        for (auto it = range.first; it != range.second; ++it) stillRegistered |= it->second == listener;
      }
      // Called without the lock: a callback that makes a new request would otherwise block on the
      // mutex in queue.
      if (stillRegistered) notify(listener);
    }
  }
}

void OfflineGalaxy::SignIn() {
  // Two notifications, in this order: the sign-in failure first, then a state with no bits set.
  queue(AUTH, [](IGalaxyListener *l) { static_cast<IAuthListener *>(l)->OnAuthFailure(kNoService); });
  queue(OPERATIONAL_STATE_CHANGE,
        [](IGalaxyListener *l) { static_cast<IOperationalStateChangeListener *>(l)->OnOperationalStateChanged(0); });
}

void OfflineGalaxy::RequestFriendList() {
  queue(FRIEND_LIST, [](IGalaxyListener *l) { static_cast<IFriendListListener *>(l)->OnFriendListRetrieveFailure(kNoService); });
}

void OfflineGalaxy::CreateLobby(LobbyType, uint32_t, bool, LobbyTopologyType) {
  queue(LOBBY_CREATED, [](IGalaxyListener *l) {
    static_cast<ILobbyCreatedListener *>(l)->OnLobbyCreated(GalaxyID(), LOBBY_CREATE_RESULT_CONNECTION_FAILURE);
  });
}

void OfflineGalaxy::RequestLobbyList(bool) {
  queue(LOBBY_LIST, [](IGalaxyListener *l) {
    static_cast<ILobbyListListener *>(l)->OnLobbyList(0, LOBBY_LIST_RESULT_CONNECTION_FAILURE);
  });
}

void OfflineGalaxy::JoinLobby(const GalaxyID &lobby) {
  // The id is captured by value because the caller's reference may be gone when ProcessData runs.
  queue(LOBBY_ENTERED, [lobby](IGalaxyListener *l) {
    static_cast<ILobbyEnteredListener *>(l)->OnLobbyEntered(lobby, LOBBY_ENTER_RESULT_CONNECTION_FAILURE);
  });
}

void OfflineGalaxy::LeaveLobby(const GalaxyID &lobby) {
  // Nobody is ever in a lobby here; the leave is confirmed so that a
  // leave-and-wait loop ends.
  queue(LOBBY_LEFT, [lobby](IGalaxyListener *l) {
    static_cast<ILobbyLeftListener *>(l)->OnLobbyLeft(lobby, LOBBY_LEAVE_REASON_CONNECTION_LOST);
  });
}

void OfflineGalaxy::GetLobbyDataCopy(const GalaxyID &, const char *, char *buffer, uint32_t bufferLength) {
  clearText(buffer, bufferLength);
}

bool OfflineGalaxy::GetLobbyDataByIndex(const GalaxyID &, uint32_t, char *key, uint32_t keyLength, char *value,
                                        uint32_t valueLength) {
  // Both buffers are cleared even though the call fails, so a caller that ignores the result reads
  // empty text and not old bytes.
  clearText(key, keyLength);
  clearText(value, valueLength);
  return false;
}

bool OfflineGalaxy::GetLobbyMemberDataByIndex(const GalaxyID &, const GalaxyID &, uint32_t, char *key,
                                              uint32_t keyLength, char *value, uint32_t valueLength) {
  clearText(key, keyLength);
  clearText(value, valueLength);
  return false;
}

void OfflineGalaxy::RequestUserStatsAndAchievements(const GalaxyID &user) {
  queue(USER_STATS_AND_ACHIEVEMENTS_RETRIEVE, [user](IGalaxyListener *l) {
    static_cast<IUserStatsAndAchievementsRetrieveListener *>(l)->OnUserStatsAndAchievementsRetrieveFailure(
        user, kNoService);
  });
}

void OfflineGalaxy::StoreStatsAndAchievements() {
  queue(STATS_AND_ACHIEVEMENTS_STORE, [](IGalaxyListener *l) {
    static_cast<IStatsAndAchievementsStoreListener *>(l)->OnUserStatsAndAchievementsStoreFailure(kNoService);
  });
}

void OfflineGalaxy::RequestLeaderboards() {
  queue(LEADERBOARDS_RETRIEVE, [](IGalaxyListener *l) {
    static_cast<ILeaderboardsRetrieveListener *>(l)->OnLeaderboardsRetrieveFailure(kNoService);
  });
}

namespace {
OfflineGalaxy::Notification entriesFailure(const char *name) {
  // The name is copied because the caller's pointer need not outlive the request. The shared
  // pointer lets copies of the function use one string, and a null name becomes an empty one.
  auto board = std::make_shared<std::string>(name ? name : "");
  return [board](IGalaxyListener *l) {
    static_cast<ILeaderboardEntriesRetrieveListener *>(l)->OnLeaderboardEntriesRetrieveFailure(board->c_str(),
                                                                                               kNoService);
  };
}
}  // namespace

void OfflineGalaxy::RequestLeaderboardEntriesGlobal(const char *name, uint32_t, uint32_t) {
  queue(LEADERBOARD_ENTRIES_RETRIEVE, entriesFailure(name));
}

void OfflineGalaxy::RequestLeaderboardEntriesAroundUser(const char *name, uint32_t, uint32_t, const GalaxyID &) {
  queue(LEADERBOARD_ENTRIES_RETRIEVE, entriesFailure(name));
}

void OfflineGalaxy::RequestLeaderboardEntriesForUsers(const char *name, const GalaxyID *, uint32_t) {
  queue(LEADERBOARD_ENTRIES_RETRIEVE, entriesFailure(name));
}

bool OfflineGalaxy::GetRequestedLeaderboardEntry(uint32_t, uint32_t &rank, int32_t &score, GalaxyID &user) {
  // The outputs are set on failure too, so the caller never reads uninitialised values.
  rank = 0;
  score = 0;
  user = GalaxyID();
  return false;
}

void OfflineGalaxy::SetLeaderboardScore(const char *name, int32_t score, bool) {
  auto board = std::make_shared<std::string>(name ? name : "");
  // The score travels with the name, so the listener sees which submission failed.
  queue(LEADERBOARD_SCORE_UPDATE, [board, score](IGalaxyListener *l) {
    static_cast<ILeaderboardScoreUpdateListener *>(l)->OnLeaderboardScoreUpdateFailure(board->c_str(), score,
                                                                                       kNoService);
  });
}

bool OfflineGalaxy::IsP2PPacketAvailable(uint32_t *outSize, uint8_t) {
  if (outSize) *outSize = 0;
  return false;
}

bool OfflineGalaxy::ReadP2PPacket(void *, uint32_t, uint32_t *outSize, GalaxyID &sender, uint8_t) {
  if (outSize) *outSize = 0;
  sender = GalaxyID();
  return false;
}

void OfflineGalaxy::Register(ListenerType type, IGalaxyListener *listener) {
  if (!listener) return;
  std::lock_guard<std::mutex> lock(mutex_);
  auto range = listeners_.equal_range(type);
  // Registering the same pair twice has no effect; otherwise the listener would be called twice
  // for one event. One listener under two types is kept as two entries.
  for (auto it = range.first; it != range.second; ++it)
    if (it->second == listener) return;
  listeners_.emplace(static_cast<int>(type), listener);
}

void OfflineGalaxy::Unregister(ListenerType type, IGalaxyListener *listener) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto range = listeners_.equal_range(type);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second == listener) {
      // Erasing ends the search at once: Register admits no duplicates, and the erased iterator
      // must not be advanced.
      listeners_.erase(it);
      return;
    }
  }
}

}  // namespace api
}  // namespace galaxy
