/*
 * Declares the contract between the program and the online service, with requests going out
 * through interfaces and results coming back through listeners. The caller takes the instance from
 * GalaxyFactory, calls Init, registers listeners by type number, signs in and then makes requests.
 * A request returns before its outcome is known; the outcome is queued and reaches the matching
 * listener during a later ProcessData. Lists are read by index after the callback that announced
 * them, and the error manager tells whether the call just made was refused at once.
 */
#pragma once

#include <cstdint>

// The online platform as the program uses it: an instance with per-frame
// processing (inside which every listener callback runs), the user, friends,
// matchmaking and lobbies, statistics and leaderboards, peer-to-peer
// networking, listener registration and the last error.
namespace galaxy {
namespace api {

// A user or a lobby; 0 is none.
class GalaxyID {
 public:
  // The default is the 0 id, which lookups return when they find nothing.
  constexpr GalaxyID() = default;
  // Explicit, so a plain number is never taken for an id by accident.
  constexpr explicit GalaxyID(uint64_t value) : value_(value) {}
  constexpr uint64_t ToUint64() const { return value_; }
  // Tests only for a nonzero value; it does not tell whether such a user or lobby exists.
  constexpr bool IsValid() const { return value_ != 0; }
  friend constexpr bool operator==(GalaxyID a, GalaxyID b) { return a.value_ == b.value_; }
  friend constexpr bool operator!=(GalaxyID a, GalaxyID b) { return a.value_ != b.value_; }
  // Orders by the raw number, which lets ids serve as keys in ordered containers.
  friend constexpr bool operator<(GalaxyID a, GalaxyID b) { return a.value_ < b.value_; }

 private:
  uint64_t value_ = 0;
};

// Type numbers of the listeners, as given to the registrar.
enum ListenerType : int {
  // A listener is registered as a plain IGalaxyListener and later cast to the class its number
  // stands for, so number and class must match. LOBBY_LIST, for example, goes only with
  // ILobbyListListener.
  LOBBY_LIST = 0,
  LOBBY_CREATED = 1,
  LOBBY_ENTERED = 2,
  LOBBY_LEFT = 3,
  LOBBY_DATA = 4,
  LOBBY_MEMBER_STATE = 5,
  LOBBY_OWNER_CHANGE = 6,
  AUTH = 7,
  LOBBY_MESSAGE = 8,
  // The numbers have gaps, so they suit lookups by value but not a dense array index.
  USER_STATS_AND_ACHIEVEMENTS_RETRIEVE = 12,
  STATS_AND_ACHIEVEMENTS_STORE = 13,
  ACHIEVEMENT_CHANGE = 14,
  LEADERBOARDS_RETRIEVE = 15,
  LEADERBOARD_ENTRIES_RETRIEVE = 16,
  LEADERBOARD_SCORE_UPDATE = 17,
  GAME_JOIN_REQUESTED = 20,
  OPERATIONAL_STATE_CHANGE = 21,
  FRIEND_LIST = 23,
};

// Why a request failed. 0 is any failure, the link's included; 1 has the
// meaning its listener gives it: no entry of the user on the board (entries),
// or a score not forced and no better than the one held (score update).
enum FailureReason : int {
  FAILURE_REASON_UNDEFINED = 0,
  FAILURE_REASON_NOT_FOUND = 1,
  // Shares the value 1 with FAILURE_REASON_NOT_FOUND, so one switch cannot hold a case for both;
  // the callback decides which meaning applies.
  FAILURE_REASON_NO_IMPROVEMENT = 1,
};

enum LobbyType : int { LOBBY_TYPE_PRIVATE = 0, LOBBY_TYPE_FRIENDS_ONLY = 1, LOBBY_TYPE_PUBLIC = 2 };
enum LobbyTopologyType : int { LOBBY_TOPOLOGY_TYPE_FCM = 0, LOBBY_TOPOLOGY_TYPE_STAR = 1, LOBBY_TOPOLOGY_TYPE_CONNECTIONLESS = 2 };
enum LobbyCreateResult : int { LOBBY_CREATE_RESULT_SUCCESS = 0, LOBBY_CREATE_RESULT_ERROR = 1, LOBBY_CREATE_RESULT_CONNECTION_FAILURE = 2 };
// The results run from 0 to 4 without gaps, and the hub client uses the last one as the upper
// bound when it checks a received byte. A new value must keep that check in step.
enum LobbyEnterResult : int { LOBBY_ENTER_RESULT_SUCCESS = 0, LOBBY_ENTER_RESULT_LOBBY_DOES_NOT_EXIST = 1, LOBBY_ENTER_RESULT_LOBBY_IS_FULL = 2, LOBBY_ENTER_RESULT_ERROR = 3, LOBBY_ENTER_RESULT_CONNECTION_FAILURE = 4 };
enum LobbyListResult : int { LOBBY_LIST_RESULT_SUCCESS = 0, LOBBY_LIST_RESULT_ERROR = 1, LOBBY_LIST_RESULT_CONNECTION_FAILURE = 2 };
// The last reason is likewise the upper bound for a received byte.
enum LobbyLeaveReason : int { LOBBY_LEAVE_REASON_UNDEFINED = 0, LOBBY_LEAVE_REASON_USER_LEFT = 1, LOBBY_LEAVE_REASON_LOBBY_CLOSED = 2, LOBBY_LEAVE_REASON_CONNECTION_LOST = 3 };
// There is no 0 and no 3: the valid values are exactly 1, 2 and 4, so a range check is not enough.
enum LobbyMemberStateChange : int { LOBBY_MEMBER_STATE_CHANGED_ENTERED = 1, LOBBY_MEMBER_STATE_CHANGED_LEFT = 2, LOBBY_MEMBER_STATE_CHANGED_DISCONNECTED = 4 };
enum P2PSendType : int { P2P_SEND_UNRELIABLE = 0, P2P_SEND_RELIABLE = 1 };

// Bits of the operational state.
enum OperationalState : uint32_t { OPERATIONAL_STATE_SIGNED_IN = 1, OPERATIONAL_STATE_LOGGED_ON = 2 };

// The common base lets one registrar hold listeners of every kind through a single pointer type.
class IGalaxyListener {
 public:
  virtual ~IGalaxyListener() = default;
};

class ILobbyListListener : public IGalaxyListener {
 public:
  // While the callback runs, GetLobbyByIndex answers for indexes 0 to lobbyCount - 1 of this list.
  virtual void OnLobbyList(uint32_t lobbyCount, LobbyListResult result) = 0;
};
class ILobbyCreatedListener : public IGalaxyListener {
 public:
  // When the request could not be sent, the lobby id is 0.
  virtual void OnLobbyCreated(const GalaxyID &lobby, LobbyCreateResult result) = 0;
};
class ILobbyEnteredListener : public IGalaxyListener {
 public:
  // A join that could not be sent reports the id that was asked for, so the caller can match it to
  // its request.
  virtual void OnLobbyEntered(const GalaxyID &lobby, LobbyEnterResult result) = 0;
};
class ILobbyLeftListener : public IGalaxyListener {
 public:
  // Arrives for a requested leave and also unasked, as when the link to the service drops.
  virtual void OnLobbyLeft(const GalaxyID &lobby, LobbyLeaveReason reason) = 0;
};
class ILobbyDataListener : public IGalaxyListener {
 public:
  // A member id of 0 means that the lobby's own data changed.
  virtual void OnLobbyDataUpdated(const GalaxyID &lobby, const GalaxyID &member) = 0;
};
class ILobbyMemberStateListener : public IGalaxyListener {
 public:
  virtual void OnLobbyMemberStateChanged(const GalaxyID &lobby, const GalaxyID &member,
                                         LobbyMemberStateChange change) = 0;
};
class ILobbyOwnerChangeListener : public IGalaxyListener {
 public:
  virtual void OnLobbyOwnerChanged(const GalaxyID &lobby, const GalaxyID &newOwner) = 0;
};
class IAuthListener : public IGalaxyListener {
 public:
  virtual void OnAuthSuccess() = 0;
  // Comes when a sign-in is refused or cannot be made, while OnAuthLost ends a sign-in that had
  // succeeded.
  virtual void OnAuthFailure(FailureReason reason) = 0;
  virtual void OnAuthLost() = 0;
};
class ILobbyMessageListener : public IGalaxyListener {
 public:
  // The text itself is not passed; messageId is what GetLobbyMessage takes to fetch it.
  virtual void OnLobbyMessageReceived(const GalaxyID &lobby, const GalaxyID &sender, uint32_t messageId,
                                      uint32_t messageLength) = 0;
};
class IUserStatsAndAchievementsRetrieveListener : public IGalaxyListener {
 public:
  virtual void OnUserStatsAndAchievementsRetrieveSuccess(const GalaxyID &user) = 0;
  virtual void OnUserStatsAndAchievementsRetrieveFailure(const GalaxyID &user, FailureReason reason) = 0;
};
class IStatsAndAchievementsStoreListener : public IGalaxyListener {
 public:
  virtual void OnUserStatsAndAchievementsStoreSuccess() = 0;
  virtual void OnUserStatsAndAchievementsStoreFailure(FailureReason reason) = 0;
};
class IAchievementChangeListener : public IGalaxyListener {
 public:
  // Called once for each name; the pointer is good only during the call.
  virtual void OnAchievementUnlocked(const char *name) = 0;
};
class ILeaderboardsRetrieveListener : public IGalaxyListener {
 public:
  virtual void OnLeaderboardsRetrieveSuccess() = 0;
  virtual void OnLeaderboardsRetrieveFailure(FailureReason reason) = 0;
};
class ILeaderboardEntriesRetrieveListener : public IGalaxyListener {
 public:
  // Entries 0 to entryCount - 1 can then be read with GetRequestedLeaderboardEntry.
  virtual void OnLeaderboardEntriesRetrieveSuccess(const char *name, uint32_t entryCount) = 0;
  virtual void OnLeaderboardEntriesRetrieveFailure(const char *name, FailureReason reason) = 0;
};
class ILeaderboardScoreUpdateListener : public IGalaxyListener {
 public:
  virtual void OnLeaderboardScoreUpdateSuccess(const char *name, int32_t score, uint32_t oldRank,
                                               uint32_t newRank) = 0;
  // Name and score repeat the refused submission, so that several outstanding ones can be told
  // apart.
  virtual void OnLeaderboardScoreUpdateFailure(const char *name, int32_t score, FailureReason reason) = 0;
};
class IGameJoinRequestedListener : public IGalaxyListener {
 public:
  // The text belongs to the notification, so a listener that needs it later must copy it.
  virtual void OnGameJoinRequested(const GalaxyID &user, const char *connectionString) = 0;
};
class IOperationalStateChangeListener : public IGalaxyListener {
 public:
  // The argument combines OperationalState bits: 3 is signed in and logged on, 0 is neither.
  virtual void OnOperationalStateChanged(uint32_t operationalState) = 0;
};
class IFriendListListener : public IGalaxyListener {
 public:
  virtual void OnFriendListRetrieveSuccess() = 0;
  virtual void OnFriendListRetrieveFailure(FailureReason reason) = 0;
};

class IUser {
 public:
  virtual ~IUser() = default;
  // Gives the 0 id while nobody is signed in.
  virtual GalaxyID GetGalaxyID() = 0;
  // The result arrives through IAuthListener.
  virtual void SignIn() = 0;
};

class IFriends {
 public:
  virtual ~IFriends() = default;
  // Text returned by pointer is short-lived: the hub client reuses its storage after a few more
  // reads on the same thread. Copy what has to last.
  virtual const char *GetPersonaName() = 0;
  virtual const char *GetFriendPersonaName(const GalaxyID &user) = 0;
  virtual void RequestFriendList() = 0;
  virtual uint32_t GetFriendCount() = 0;
  // The list can be replaced between GetFriendCount and this call, so an index that was good may
  // give the 0 id.
  virtual GalaxyID GetFriendByIndex(uint32_t index) = 0;
  virtual void ShowOverlayInviteDialog(const char *connectionString) = 0;
};

class IMatchmaking {
 public:
  virtual ~IMatchmaking() = default;
  virtual void CreateLobby(LobbyType type, uint32_t maxMembers, bool joinable, LobbyTopologyType topology) = 0;
  virtual void RequestLobbyList(bool allowFullLobbies) = 0;
  virtual GalaxyID GetLobbyByIndex(uint32_t index) = 0;
  virtual void JoinLobby(const GalaxyID &lobby) = 0;
  virtual void LeaveLobby(const GalaxyID &lobby) = 0;
  virtual uint32_t GetNumLobbyMembers(const GalaxyID &lobby) = 0;
  virtual GalaxyID GetLobbyMemberByIndex(const GalaxyID &lobby, uint32_t index) = 0;
  virtual void SetLobbyJoinable(const GalaxyID &lobby, bool joinable) = 0;
  // True means only that the request went out; the data is announced through ILobbyDataListener.
  virtual bool RequestLobbyData(const GalaxyID &lobby) = 0;
  // Empty text when the key is absent.
  virtual const char *GetLobbyData(const GalaxyID &lobby, const char *key) = 0;
  // Copies at most bufferLength - 1 bytes and terminates the copy.
  virtual void GetLobbyDataCopy(const GalaxyID &lobby, const char *key, char *buffer, uint32_t bufferLength) = 0;
  virtual bool SetLobbyData(const GalaxyID &lobby, const char *key, const char *value) = 0;
  virtual uint32_t GetLobbyDataCount(const GalaxyID &lobby) = 0;
  // The two lengths count the terminator, so a three-letter key needs keyLength of at least 4.
  virtual bool GetLobbyDataByIndex(const GalaxyID &lobby, uint32_t index, char *key, uint32_t keyLength,
                                   char *value, uint32_t valueLength) = 0;
  virtual uint32_t GetLobbyMemberDataCount(const GalaxyID &lobby, const GalaxyID &member) = 0;
  virtual bool GetLobbyMemberDataByIndex(const GalaxyID &lobby, const GalaxyID &member, uint32_t index,
                                         char *key, uint32_t keyLength, char *value, uint32_t valueLength) = 0;
  virtual GalaxyID GetLobbyOwner(const GalaxyID &lobby) = 0;
  // Bytes copied (at most length); 0 when there is no such message.
  virtual uint32_t GetLobbyMessage(const GalaxyID &lobby, uint32_t messageId, GalaxyID &sender, char *buffer,
                                   uint32_t length) = 0;
};

class IStats {
 public:
  virtual ~IStats() = default;
  // Default arguments follow the static type of the call, so the user can be left out through an
  // IStats pointer even where an override declares no default.
  virtual void RequestUserStatsAndAchievements(const GalaxyID &user = GalaxyID()) = 0;
  // Only marks the achievement; StoreStatsAndAchievements sends what has been marked.
  virtual void SetAchievement(const char *key) = 0;
  virtual void StoreStatsAndAchievements() = 0;
  virtual void RequestLeaderboards() = 0;
  virtual void RequestLeaderboardEntriesGlobal(const char *name, uint32_t rangeStart, uint32_t rangeEnd) = 0;
  virtual void RequestLeaderboardEntriesAroundUser(const char *name, uint32_t countBefore, uint32_t countAfter,
                                                   const GalaxyID &user) = 0;
  virtual void RequestLeaderboardEntriesForUsers(const char *name, const GalaxyID *users, uint32_t userCount) = 0;
  virtual bool GetRequestedLeaderboardEntry(uint32_t index, uint32_t &rank, int32_t &score, GalaxyID &user) = 0;
  // The size of the whole board as last reported, not the number of entries fetched.
  virtual uint32_t GetLeaderboardEntryCount(const char *name) = 0;
  // Without forceUpdate, a score no better than the held one ends in the failure callback.
  virtual void SetLeaderboardScore(const char *name, int32_t score, bool forceUpdate) = 0;
};

class INetworking {
 public:
  virtual ~INetworking() = default;
  // outSize may be null; otherwise it receives the size of the first waiting packet, or 0 when
  // none waits.
  virtual bool IsP2PPacketAvailable(uint32_t *outSize, uint8_t channel = 0) = 0;
  // Never writes more than destinationSize bytes.
  virtual bool ReadP2PPacket(void *destination, uint32_t destinationSize, uint32_t *outSize, GalaxyID &sender,
                             uint8_t channel = 0) = 0;
  // True does not promise delivery: an unreliable packet may have been dropped.
  virtual bool SendP2PPacket(const GalaxyID &user, const void *data, uint32_t dataSize, P2PSendType sendType,
                             uint8_t channel = 0) = 0;
};

class IListenerRegistrar {
 public:
  virtual ~IListenerRegistrar() = default;
  // The registrar keeps the bare pointer and does not own the listener, so unregister it before it
  // is destroyed.
  virtual void Register(ListenerType type, IGalaxyListener *listener) = 0;
  virtual void Unregister(ListenerType type, IGalaxyListener *listener) = 0;
};

class IError {
 public:
  virtual ~IError() = default;
  virtual const char *GetName() const = 0;
  virtual const char *GetMsg() const = 0;
};

class IErrorManager {
 public:
  virtual ~IErrorManager() = default;
  // The error of the last call on this thread, or null when it succeeded.
  virtual const IError *GetLastError() = 0;
};

// The service instance.
class IGalaxy {
 public:
  virtual ~IGalaxy() = default;
  // Returns nothing, so success is read from the error manager right after the call.
  virtual void Init(const char *clientId, const char *clientSecret, bool throwExceptions) = 0;
  virtual void Shutdown() = 0;
  // Runs every pending notification on the calling thread.
  virtual void ProcessData() = 0;
  virtual IUser *GetUser() = 0;
  virtual IFriends *GetFriends() = 0;
  virtual IMatchmaking *GetMatchmaking() = 0;
  virtual IStats *GetStats() = 0;
  virtual INetworking *GetNetworking() = 0;
  virtual IListenerRegistrar *GetListenerRegistrar() = 0;
};

// Access to the instance: a client of our hub (platform/galaxy/client/), which
// finds its profile at Init; without one Init reports an error.
class GalaxyFactory {
 public:
  // Returns the existing instance when there is one, so repeated calls do not start a second
  // client.
  static IGalaxy *CreateInstance();
  static IGalaxy *GetInstance();  // null before CreateInstance and after ResetInstance
  // Destroys the instance; the interface pointers taken from it must not be used afterwards.
  static void ResetInstance();
  static IErrorManager *GetErrorManager();
};

}  // namespace api
}  // namespace galaxy
