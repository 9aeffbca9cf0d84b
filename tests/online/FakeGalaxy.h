/*
 * Plays the whole Galaxy service with a single object that implements each interface and returns
 * itself from the getters. The manager gets to it through static functions that read the shared
 * current pointer, so a test sets current before the manager initialises and clears it after
 * teardown. Flags and queued functions decide what later calls do, and public vectors and counters
 * keep what happened for the test to read. Registered listeners are stored but not called from
 * here: a test plays the service by calling the manager's handlers, directly or from a function
 * queued for ProcessData.
 */
#pragma once

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/galaxy/GalaxyApi.h"

// A scripted service for the manager's tests: every call is logged, listener
// registrations are kept in order, and ProcessData runs whatever the test
// queued for the next pass.
class FakeGalaxy final : public galaxy::api::IGalaxy,
                         galaxy::api::IUser,
                         galaxy::api::IFriends,
                         galaxy::api::IMatchmaking,
                         galaxy::api::IStats,
                         galaxy::api::INetworking,
                         galaxy::api::IListenerRegistrar,
                         galaxy::api::IErrorManager {
 public:
  using GalaxyID = galaxy::api::GalaxyID;

  // The manager reaches this object through the factory-shaped backend.
  static FakeGalaxy *current;
  // Does not look at exists or set it again, so after a reset get() stays null even when create()
  // is called, until a test sets exists itself.
  static galaxy::api::IGalaxy *create() { return current; }
  static galaxy::api::IGalaxy *get() { return current && current->exists ? current : nullptr; }
  // Only marks the instance as gone. The test owns the object, so its logs can still be read after
  // the manager has shut down.
  static void reset() {
    if (current) current->exists = false;
  }
  static galaxy::api::IErrorManager *errors() { return current; }

  // Held by value, so the pointer that GetLastError returns stays valid as long as the fake does.
  struct Error final : galaxy::api::IError {
    const char *GetName() const override { return "error"; }
    const char *GetMsg() const override { return "scripted"; }
  } error;

  bool exists = true;
  bool failInit = false;
  // One-shot: the next GetLastError reports an error and clears it.
  bool failNext = false;
  std::vector<std::string> calls;
  std::vector<std::pair<int, galaxy::api::IGalaxyListener *>> registered;
  std::vector<std::pair<int, galaxy::api::IGalaxyListener *>> unregistered;
  std::vector<std::function<void()>> nextPass;
  int processCount = 0;
  GalaxyID self{76561};
  std::vector<GalaxyID> friends;
  // Zero makes a lobby look empty, which is how the tests reach the path where no LeaveLobby call
  // is made.
  uint32_t lobbyMembers = 2;
  uint32_t lastMessageLength = 0;
  std::vector<std::pair<std::string, int32_t>> scores;
  std::vector<std::string> achievements;
  int stores = 0;

  // IGalaxy
  void Init(const char *, const char *, bool) override {
    calls.push_back("Init");
    // Init returns nothing, so a failure can only be seen through the error manager: failInit is
    // copied to failNext, which the following GetLastError call consumes.
    failNext = failInit;
  }
  void Shutdown() override { calls.push_back("Shutdown"); }
  void ProcessData() override {
    // Counts passes with nothing queued too, so a test can tell how often a wait loop pumped.
    ++processCount;
    std::vector<std::function<void()>> batch;
    // The queue is emptied before anything runs, because a function may queue itself again. Its
    // new entry then waits for the next pass, and the vector being looped over does not change.
    batch.swap(nextPass);
    for (auto &f : batch) f();
  }
  galaxy::api::IUser *GetUser() override { return this; }
  galaxy::api::IFriends *GetFriends() override { return this; }
  galaxy::api::IMatchmaking *GetMatchmaking() override { return this; }
  galaxy::api::IStats *GetStats() override { return this; }
  galaxy::api::INetworking *GetNetworking() override { return this; }
  galaxy::api::IListenerRegistrar *GetListenerRegistrar() override { return this; }

  // IErrorManager
  const galaxy::api::IError *GetLastError() override {
    const bool f = failNext;
    failNext = false;
    return f ? &error : nullptr;
  }

  // IUser
  GalaxyID GetGalaxyID() override { return self; }
  void SignIn() override { calls.push_back("SignIn"); }

  // IFriends
  const char *GetPersonaName() override { return "Tester"; }
  const char *GetFriendPersonaName(const GalaxyID &) override { return "Friend"; }
  void RequestFriendList() override { calls.push_back("RequestFriendList"); }
  uint32_t GetFriendCount() override { return static_cast<uint32_t>(friends.size()); }
  // An index past the end gives a default id instead of reading outside the vector.
  GalaxyID GetFriendByIndex(uint32_t i) override { return i < friends.size() ? friends[i] : GalaxyID(); }
  void ShowOverlayInviteDialog(const char *) override {}

  // IMatchmaking
  void CreateLobby(galaxy::api::LobbyType, uint32_t, bool, galaxy::api::LobbyTopologyType) override {}
  void RequestLobbyList(bool) override {}
  GalaxyID GetLobbyByIndex(uint32_t) override { return GalaxyID(); }
  void JoinLobby(const GalaxyID &) override {}
  // The id is part of the log text, as in "LeaveLobby 77". No answer follows by itself; the test
  // has to deliver OnLobbyLeft.
  void LeaveLobby(const GalaxyID &lobby) override { calls.push_back("LeaveLobby " + std::to_string(lobby.ToUint64())); }
  uint32_t GetNumLobbyMembers(const GalaxyID &) override { return lobbyMembers; }
  GalaxyID GetLobbyMemberByIndex(const GalaxyID &, uint32_t) override { return GalaxyID(); }
  void SetLobbyJoinable(const GalaxyID &, bool) override {}
  bool RequestLobbyData(const GalaxyID &) override { return true; }
  const char *GetLobbyData(const GalaxyID &, const char *) override { return ""; }
  void GetLobbyDataCopy(const GalaxyID &, const char *, char *buffer, uint32_t length) override {
    // With a length of 0 there is no byte to write, not even the terminator.
    if (length) buffer[0] = '\0';
  }
  bool SetLobbyData(const GalaxyID &, const char *, const char *) override { return true; }
  uint32_t GetLobbyDataCount(const GalaxyID &) override { return 2; }
  bool GetLobbyDataByIndex(const GalaxyID &, uint32_t, char *key, uint32_t keyLength, char *value,
                           uint32_t valueLength) override {
    std::memset(key, 'k', keyLength);  // fills exactly the capacity it was given
    std::memset(value, 'v', valueLength);
    // The terminator takes the last byte, so a keyLength of 4 gives "kkk". Both lengths must be at
    // least 1, since 0 - 1 wraps around for an unsigned value.
    key[keyLength - 1] = value[valueLength - 1] = '\0';
    return true;
  }
  uint32_t GetLobbyMemberDataCount(const GalaxyID &, const GalaxyID &) override { return 1; }
  bool GetLobbyMemberDataByIndex(const GalaxyID &l, const GalaxyID &, uint32_t i, char *key, uint32_t kl,
                                 char *value, uint32_t vl) override {
    return GetLobbyDataByIndex(l, i, key, kl, value, vl);
  }
  GalaxyID GetLobbyOwner(const GalaxyID &) override { return self; }
  uint32_t GetLobbyMessage(const GalaxyID &, uint32_t, GalaxyID &sender, char *buffer, uint32_t length) override {
    // Kept so that a test can check the length the manager asked for, not the one the notification
    // announced.
    lastMessageLength = length;
    sender = GalaxyID(5);
    // No terminator is written, so the caller cannot treat the buffer as a string without ending
    // it itself.
    std::memset(buffer, 'm', length);  // as much as the caller said it holds
    return length;
  }

  // IStats
  void RequestUserStatsAndAchievements(const GalaxyID &) override { calls.push_back("RequestUserStats"); }
  void SetAchievement(const char *key) override { achievements.push_back(key); }
  void StoreStatsAndAchievements() override { ++stores; }
  void RequestLeaderboards() override { calls.push_back("RequestLeaderboards"); }
  void RequestLeaderboardEntriesGlobal(const char *, uint32_t, uint32_t) override {}
  void RequestLeaderboardEntriesAroundUser(const char *, uint32_t, uint32_t, const GalaxyID &) override {}
  void RequestLeaderboardEntriesForUsers(const char *, const GalaxyID *, uint32_t) override {}
  bool GetRequestedLeaderboardEntry(uint32_t, uint32_t &, int32_t &, GalaxyID &) override { return false; }
  uint32_t GetLeaderboardEntryCount(const char *) override { return 0; }
  void SetLeaderboardScore(const char *name, int32_t score, bool force) override {
    // An unforced score leaves no trace, so a test that finds its score here has also shown that
    // the force flag was set.
    if (force) scores.emplace_back(name, score);
  }

  // INetworking
  bool IsP2PPacketAvailable(uint32_t *, uint8_t) override { return false; }
  bool ReadP2PPacket(void *, uint32_t, uint32_t *, GalaxyID &, uint8_t) override { return false; }
  bool SendP2PPacket(const GalaxyID &, const void *, uint32_t, galaxy::api::P2PSendType, uint8_t) override {
    return false;
  }

  // IListenerRegistrar
  void Register(galaxy::api::ListenerType type, galaxy::api::IGalaxyListener *l) override {
    registered.emplace_back(type, l);
  }
  void Unregister(galaxy::api::ListenerType type, galaxy::api::IGalaxyListener *l) override {
    // The entry is added here and not removed from registered, so a test can compare both lists
    // for the same pairs in the same order.
    unregistered.emplace_back(type, l);
  }
};
