/*
 * Declares a service object that plays all the roles of the platform itself and needs no
 * connection. Each getter of IGalaxy returns the same object seen through another interface, so
 * all roles share one queue and one listener table. Calls with a listener answer are queued for
 * ProcessData, and the rest are answered inline with zero, false or empty text. A caller must
 * therefore keep calling ProcessData to hear of its failures.
 */
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/galaxy/GalaxyApi.h"

namespace galaxy {
namespace api {

// The service with nothing to reach: initialisation succeeds, sign-in reports
// failure, every request fails through its listeners during ProcessData,
// queries answer empty, sends fail and packets never arrive.
class OfflineGalaxy final : public IGalaxy,
                            IUser,
                            IFriends,
                            IMatchmaking,
                            IStats,
                            INetworking,
                            IListenerRegistrar {
 public:
  OfflineGalaxy() = default;

  // IGalaxy
  void Init(const char *clientId, const char *clientSecret, bool throwExceptions) override;
  // Discards undelivered notifications, so no listener hears of requests made before it.
  void Shutdown() override;
  // Callbacks run on the calling thread, with the mutex released.
  void ProcessData() override;
  // The role interfaces are private bases, so outside code reaches them only through these
  // getters. The pointers live as long as this object and must not be deleted.
  IUser *GetUser() override { return this; }
  IFriends *GetFriends() override { return this; }
  IMatchmaking *GetMatchmaking() override { return this; }
  IStats *GetStats() override { return this; }
  INetworking *GetNetworking() override { return this; }
  IListenerRegistrar *GetListenerRegistrar() override { return this; }

  // IUser
  GalaxyID GetGalaxyID() override { return GalaxyID(); }
  void SignIn() override;

  // IFriends
  const char *GetPersonaName() override { return ""; }
  const char *GetFriendPersonaName(const GalaxyID &) override { return ""; }
  void RequestFriendList() override;
  uint32_t GetFriendCount() override { return 0; }
  GalaxyID GetFriendByIndex(uint32_t) override { return GalaxyID(); }
  void ShowOverlayInviteDialog(const char *) override {}

  // IMatchmaking
  void CreateLobby(LobbyType, uint32_t, bool, LobbyTopologyType) override;
  void RequestLobbyList(bool) override;
  GalaxyID GetLobbyByIndex(uint32_t) override { return GalaxyID(); }
  void JoinLobby(const GalaxyID &lobby) override;
  void LeaveLobby(const GalaxyID &lobby) override;
  uint32_t GetNumLobbyMembers(const GalaxyID &) override { return 0; }
  GalaxyID GetLobbyMemberByIndex(const GalaxyID &, uint32_t) override { return GalaxyID(); }
  void SetLobbyJoinable(const GalaxyID &, bool) override {}
  // False tells the caller at once that no data notification will follow; nothing is queued.
  bool RequestLobbyData(const GalaxyID &) override { return false; }
  const char *GetLobbyData(const GalaxyID &, const char *) override { return ""; }
  void GetLobbyDataCopy(const GalaxyID &, const char *, char *buffer, uint32_t bufferLength) override;
  bool SetLobbyData(const GalaxyID &, const char *, const char *) override { return false; }
  uint32_t GetLobbyDataCount(const GalaxyID &) override { return 0; }
  bool GetLobbyDataByIndex(const GalaxyID &, uint32_t, char *key, uint32_t keyLength, char *value,
                           uint32_t valueLength) override;
  uint32_t GetLobbyMemberDataCount(const GalaxyID &, const GalaxyID &) override { return 0; }
  bool GetLobbyMemberDataByIndex(const GalaxyID &, const GalaxyID &, uint32_t, char *key, uint32_t keyLength,
                                 char *value, uint32_t valueLength) override;
  GalaxyID GetLobbyOwner(const GalaxyID &) override { return GalaxyID(); }
  uint32_t GetLobbyMessage(const GalaxyID &, uint32_t, GalaxyID &sender, char *, uint32_t) override {
    // The sender is reset so that an old id is not taken for the author of a message.
    sender = GalaxyID();
    return 0;
  }

  // IStats
  void RequestUserStatsAndAchievements(const GalaxyID &user) override;
  // Nothing is remembered, so a later store reports failure whatever was set before.
  void SetAchievement(const char *) override {}
  void StoreStatsAndAchievements() override;
  void RequestLeaderboards() override;
  void RequestLeaderboardEntriesGlobal(const char *name, uint32_t, uint32_t) override;
  void RequestLeaderboardEntriesAroundUser(const char *name, uint32_t, uint32_t, const GalaxyID &) override;
  void RequestLeaderboardEntriesForUsers(const char *name, const GalaxyID *, uint32_t) override;
  bool GetRequestedLeaderboardEntry(uint32_t, uint32_t &rank, int32_t &score, GalaxyID &user) override;
  uint32_t GetLeaderboardEntryCount(const char *) override { return 0; }
  void SetLeaderboardScore(const char *name, int32_t score, bool) override;

  // INetworking
  bool IsP2PPacketAvailable(uint32_t *outSize, uint8_t) override;
  bool ReadP2PPacket(void *, uint32_t, uint32_t *outSize, GalaxyID &sender, uint8_t) override;
  // Refused for reliable and unreliable packets alike, and no listener is told.
  bool SendP2PPacket(const GalaxyID &, const void *, uint32_t, P2PSendType, uint8_t) override { return false; }

  // IListenerRegistrar
  void Register(ListenerType type, IGalaxyListener *listener) override;
  void Unregister(ListenerType type, IGalaxyListener *listener) override;

  // Notifications waiting for the next ProcessData.
  size_t pendingNotifications();

  using Notification = std::function<void(IGalaxyListener *)>;

 private:
  // The function must cast to the class that belongs to the type, since nothing checks the pair at
  // run time.
  void queue(ListenerType type, Notification notify);

  // Guards the two containers below and is never held during a callback, because it is not
  // recursive.
  std::mutex mutex_;
  // Keyed by listener type, with one entry per listener; the pointers are not owned.
  std::multimap<int, IGalaxyListener *> listeners_;
  // Kept in request order, which is also the order of delivery.
  std::vector<std::pair<int, Notification>> pending_;
};

}  // namespace api
}  // namespace galaxy
