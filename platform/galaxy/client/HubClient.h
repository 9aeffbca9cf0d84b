#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/uio.h>

#include "platform/galaxy/GalaxyApi.h"
#include "platform/galaxy/client/Profile.h"
#include "platform/galaxy/hub/Wire.h"

namespace galaxy {
namespace client {

// The online service over our hub. One I/O thread reads the link: what
// arrives updates the client's picture of its lobbies and friends at once,
// notifications wait in an event queue that only ProcessData delivers, and
// peer-to-peer packets wait in a packet queue that may be read at any time.
// Every call may be made from any thread; no callback runs inside a request.
class HubClient final : public api::IGalaxy,
                        public api::IUser,
                        public api::IFriends,
                        public api::IMatchmaking,
                        public api::IStats,
                        public api::INetworking,
                        public api::IListenerRegistrar {
 public:
  // Without a profile, Init looks for this program's own (findProfile).
  explicit HubClient(std::optional<Profile> profile = std::nullopt);
  ~HubClient() override;

  // IGalaxy
  void Init(const char *clientId, const char *clientSecret, bool throwExceptions) override;
  void Shutdown() override;
  void ProcessData() override;
  api::IUser *GetUser() override { return this; }
  api::IFriends *GetFriends() override { return this; }
  api::IMatchmaking *GetMatchmaking() override { return this; }
  api::IStats *GetStats() override { return this; }
  api::INetworking *GetNetworking() override { return this; }
  api::IListenerRegistrar *GetListenerRegistrar() override { return this; }

  // IUser
  api::GalaxyID GetGalaxyID() override;
  void SignIn() override;

  // IFriends
  const char *GetPersonaName() override;
  const char *GetFriendPersonaName(const api::GalaxyID &user) override;
  void RequestFriendList() override;
  uint32_t GetFriendCount() override;
  api::GalaxyID GetFriendByIndex(uint32_t index) override;
  void ShowOverlayInviteDialog(const char *connectionString) override;

  // IMatchmaking
  void CreateLobby(api::LobbyType type, uint32_t maxMembers, bool joinable, api::LobbyTopologyType topology) override;
  void RequestLobbyList(bool allowFullLobbies) override;
  api::GalaxyID GetLobbyByIndex(uint32_t index) override;
  void JoinLobby(const api::GalaxyID &lobby) override;
  void LeaveLobby(const api::GalaxyID &lobby) override;
  uint32_t GetNumLobbyMembers(const api::GalaxyID &lobby) override;
  api::GalaxyID GetLobbyMemberByIndex(const api::GalaxyID &lobby, uint32_t index) override;
  void SetLobbyJoinable(const api::GalaxyID &lobby, bool joinable) override;
  bool RequestLobbyData(const api::GalaxyID &lobby) override;
  const char *GetLobbyData(const api::GalaxyID &lobby, const char *key) override;
  void GetLobbyDataCopy(const api::GalaxyID &lobby, const char *key, char *buffer, uint32_t bufferLength) override;
  bool SetLobbyData(const api::GalaxyID &lobby, const char *key, const char *value) override;
  uint32_t GetLobbyDataCount(const api::GalaxyID &lobby) override;
  bool GetLobbyDataByIndex(const api::GalaxyID &lobby, uint32_t index, char *key, uint32_t keyLength, char *value,
                           uint32_t valueLength) override;
  uint32_t GetLobbyMemberDataCount(const api::GalaxyID &lobby, const api::GalaxyID &member) override;
  bool GetLobbyMemberDataByIndex(const api::GalaxyID &lobby, const api::GalaxyID &member, uint32_t index, char *key,
                                 uint32_t keyLength, char *value, uint32_t valueLength) override;
  api::GalaxyID GetLobbyOwner(const api::GalaxyID &lobby) override;
  uint32_t GetLobbyMessage(const api::GalaxyID &lobby, uint32_t messageId, api::GalaxyID &sender, char *buffer,
                           uint32_t length) override;

  // IStats
  void RequestUserStatsAndAchievements(const api::GalaxyID &user) override;
  void SetAchievement(const char *key) override;
  void StoreStatsAndAchievements() override;
  void RequestLeaderboards() override;
  void RequestLeaderboardEntriesGlobal(const char *name, uint32_t rangeStart, uint32_t rangeEnd) override;
  void RequestLeaderboardEntriesAroundUser(const char *name, uint32_t countBefore, uint32_t countAfter,
                                           const api::GalaxyID &user) override;
  void RequestLeaderboardEntriesForUsers(const char *name, const api::GalaxyID *users, uint32_t userCount) override;
  bool GetRequestedLeaderboardEntry(uint32_t index, uint32_t &rank, int32_t &score, api::GalaxyID &user) override;
  uint32_t GetLeaderboardEntryCount(const char *name) override;
  void SetLeaderboardScore(const char *name, int32_t score, bool forceUpdate) override;

  // INetworking
  bool IsP2PPacketAvailable(uint32_t *outSize, uint8_t channel) override;
  bool ReadP2PPacket(void *destination, uint32_t destinationSize, uint32_t *outSize, api::GalaxyID &sender,
                     uint8_t channel) override;
  bool SendP2PPacket(const api::GalaxyID &user, const void *data, uint32_t dataSize, api::P2PSendType sendType,
                     uint8_t channel) override;

  // IListenerRegistrar
  void Register(api::ListenerType type, api::IGalaxyListener *listener) override;
  void Unregister(api::ListenerType type, api::IGalaxyListener *listener) override;

  // Whether the achievement is unlocked as far as this client knows.
  bool IsAchievementUnlocked(const char *key);
  // Notifications waiting for ProcessData.
  size_t pendingEvents();

  // Unreliable packets beyond these are dropped; reliable ones beyond
  // kMaxQueuedReliableBytes end the link (they may not be lost silently).
  static constexpr size_t kMaxQueuedPackets = 8192;
  static constexpr size_t kMaxQueuedBytes = 4u << 20;
  static constexpr size_t kMaxQueuedReliableBytes = 32u << 20;
  static constexpr size_t kMaxQueuedEvents = 65536;

  struct Entry {
    uint32_t rank;
    int32_t score;
    uint64_t user;
  };
  struct Event;

 private:
  struct Lobby {
    uint64_t owner = 0;
    bool member = false;
    std::vector<uint64_t> members;
    hubwire::LobbyData data;
  };
  struct Packet {
    uint64_t sender;
    std::vector<uint8_t> bytes;
  };
  struct Busy {
    int type;
    api::IGalaxyListener *listener;
    std::thread::id thread;
  };

  bool connect(std::string *why);
  void ioLoop();
  bool handleMessage(const uint8_t *body, uint32_t size);
  void linkLost();
  bool sendFrame(const std::vector<uint8_t> &frame);
  // Writes one frame given in parts, whole or not at all. With mayDrop a
  // frame the socket cannot take at once is dropped (true, nothing sent);
  // a frame begun is finished blocking. False when the link failed.
  bool sendParts(iovec *parts, int count, bool mayDrop);
  bool online();
  void push(Event e);
  void dispatch(Event &e);
  void deliver(const Event &e, api::IGalaxyListener *l);
  void rememberPeersOf(const Lobby &l);

  std::optional<Profile> profile_;
  std::mutex lifeMutex_;  // Init and Shutdown
  int fd_ = -1;
  int wakeFd_ = -1;
  std::thread io_;
  std::atomic<bool> connected_{false};
  std::atomic<bool> signedIn_{false};
  std::atomic<bool> helloSent_{false};

  std::mutex writeMutex_;

  std::mutex stateMutex_;
  uint64_t self_ = 0;
  std::string persona_;
  std::vector<uint64_t> friends_;
  std::map<uint64_t, std::string> names_;
  std::map<uint64_t, Lobby> lobbies_;
  std::map<uint64_t, std::chrono::steady_clock::time_point> recentPeers_;
  std::set<uint64_t> offlinePeers_;
  std::set<std::string> unlocked_;
  std::set<std::string> pendingUnlocks_;
  std::vector<uint64_t> listedLobbies_;
  std::vector<Entry> requestedEntries_;
  std::map<std::string, uint32_t> boardSizes_;

  std::mutex eventMutex_;
  std::deque<Event> events_;

  std::mutex packetMutex_;
  std::map<uint8_t, std::deque<Packet>> packets_;
  size_t packetCount_ = 0;
  size_t packetBytes_ = 0;

  std::mutex registryMutex_;
  std::condition_variable registryIdle_;
  std::vector<std::pair<int, api::IGalaxyListener *>> listeners_;
  std::vector<Busy> busy_;
};

}  // namespace client
}  // namespace galaxy
