/*
 * Lets tests drive a real HubClient and check what it reports as plain text. connect builds a
 * Player from the hub's profile text, registers its Recorder and signs it in. Each pump of the
 * client runs the callbacks, which turn their arguments into one line each; waitFor and
 * waitForPrefix pump until a wanted line is there. The exact wording of the lines is thus an
 * interface: tests compare them whole, so changing a format here means changing the expectations.
 */
#pragma once

// Listeners that write what they hear as text lines, and a client fixture
// against the in-process hub.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/galaxy/GalaxyApi.h"
#include "platform/galaxy/client/HubClient.h"
#include "platform/galaxy/hub/InProcessHub.h"

namespace hubtest {

using namespace galaxy::api;
using galaxy::client::HubClient;

inline std::string id(const GalaxyID &g) { return std::to_string(g.ToUint64()); }

// One object listens for all the types listed in forEachType. The log is guarded by the mutex, so
// use the methods below rather than touching log directly.
struct Recorder : ILobbyListListener,
                  ILobbyCreatedListener,
                  ILobbyEnteredListener,
                  ILobbyLeftListener,
                  ILobbyDataListener,
                  ILobbyMemberStateListener,
                  ILobbyOwnerChangeListener,
                  IAuthListener,
                  ILobbyMessageListener,
                  IUserStatsAndAchievementsRetrieveListener,
                  IStatsAndAchievementsStoreListener,
                  IAchievementChangeListener,
                  ILeaderboardsRetrieveListener,
                  ILeaderboardEntriesRetrieveListener,
                  ILeaderboardScoreUpdateListener,
                  IGameJoinRequestedListener,
                  IOperationalStateChangeListener,
                  IFriendListListener {
  std::mutex mutex;
  std::vector<std::string> log;
  // Runs inside each callback after the line is written (the line is its argument).
  std::function<void(const std::string &)> onEvent;

  // The lock is released before onEvent runs, because std::mutex can't be locked twice by one
  // thread and the callback may well call has, lines or clear. The callback gets this function's
  // own copy of the line, which stays valid even if the log is cleared.
  void note(std::string s) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      log.push_back(s);
    }
    if (onEvent) onEvent(s);
  }
  // Returns a copy, so the caller can loop over it while further lines are written.
  std::vector<std::string> lines() {
    std::lock_guard<std::mutex> lock(mutex);
    return log;
  }
  // Compares whole lines: "entries leaderboard_1 2" is not found in "entries leaderboard_1 20".
  bool has(const std::string &s) {
    std::lock_guard<std::mutex> lock(mutex);
    for (auto &l : log)
      if (l == s) return true;
    return false;
  }
  bool hasPrefix(const std::string &s) {
    std::lock_guard<std::mutex> lock(mutex);
    for (auto &l : log)
      if (l.rfind(s, 0) == 0) return true;
    return false;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex);
    log.clear();
  }

  void OnLobbyList(uint32_t n, LobbyListResult r) override { note("list " + std::to_string(n) + " " + std::to_string(r)); }
  // Writes only whether there is an id. Tests that need the number take it from the "entered"
  // line.
  void OnLobbyCreated(const GalaxyID &l, LobbyCreateResult r) override { note("created " + std::to_string(r) + (l.IsValid() ? " id" : " none")); }
  void OnLobbyEntered(const GalaxyID &l, LobbyEnterResult r) override { note("entered " + id(l) + " " + std::to_string(r)); }
  void OnLobbyLeft(const GalaxyID &l, LobbyLeaveReason r) override { note("left " + id(l) + " " + std::to_string(r)); }
  void OnLobbyDataUpdated(const GalaxyID &l, const GalaxyID &m) override { note("data " + id(l) + " " + id(m)); }
  void OnLobbyMemberStateChanged(const GalaxyID &l, const GalaxyID &m, LobbyMemberStateChange c) override {
    note("member " + id(l) + " " + id(m) + " " + std::to_string(c));
  }
  void OnLobbyOwnerChanged(const GalaxyID &l, const GalaxyID &o) override { note("owner " + id(l) + " " + id(o)); }
  void OnAuthSuccess() override { note("auth ok"); }
  void OnAuthFailure(FailureReason r) override { note("auth failed " + std::to_string(r)); }
  void OnAuthLost() override { note("auth lost"); }
  void OnLobbyMessageReceived(const GalaxyID &, const GalaxyID &, uint32_t, uint32_t) override { note("message"); }
  void OnUserStatsAndAchievementsRetrieveSuccess(const GalaxyID &u) override { note("stats ok " + id(u)); }
  void OnUserStatsAndAchievementsRetrieveFailure(const GalaxyID &u, FailureReason r) override {
    note("stats failed " + id(u) + " " + std::to_string(r));
  }
  void OnUserStatsAndAchievementsStoreSuccess() override { note("store ok"); }
  void OnUserStatsAndAchievementsStoreFailure(FailureReason r) override { note("store failed " + std::to_string(r)); }
  void OnAchievementUnlocked(const char *name) override { note(std::string("unlocked ") + name); }
  void OnLeaderboardsRetrieveSuccess() override { note("boards ok"); }
  void OnLeaderboardsRetrieveFailure(FailureReason r) override { note("boards failed " + std::to_string(r)); }
  void OnLeaderboardEntriesRetrieveSuccess(const char *name, uint32_t n) override {
    note(std::string("entries ") + name + " " + std::to_string(n));
  }
  void OnLeaderboardEntriesRetrieveFailure(const char *name, FailureReason r) override {
    note(std::string("entries failed ") + name + " " + std::to_string(r));
  }
  // Gives lines such as "score leaderboard_1 195 5->1", old rank first. A failure starts with
  // "score failed", so the prefix "score" matches either outcome, while "score leaderboard_1"
  // matches success only.
  void OnLeaderboardScoreUpdateSuccess(const char *name, int32_t score, uint32_t oldRank, uint32_t newRank) override {
    note(std::string("score ") + name + " " + std::to_string(score) + " " + std::to_string(oldRank) + "->" +
         std::to_string(newRank));
  }
  void OnLeaderboardScoreUpdateFailure(const char *name, int32_t score, FailureReason r) override {
    note(std::string("score failed ") + name + " " + std::to_string(score) + " " + std::to_string(r));
  }
  void OnGameJoinRequested(const GalaxyID &u, const char *text) override { note("join request " + id(u) + " " + text); }
  void OnOperationalStateChanged(uint32_t s) override { note("state " + std::to_string(s)); }
  void OnFriendListRetrieveSuccess() override { note("friends ok"); }
  void OnFriendListRetrieveFailure(FailureReason r) override { note("friends failed " + std::to_string(r)); }

  // The one list of type numbers and listeners, shared by registering and unregistering so that
  // both pass the same pointers. Each cast selects the base class whose callbacks belong to that
  // number. A listener added to Recorder's bases must be added here too, or it is never
  // registered.
  template <class F>
  void forEachType(F f) {
    f(LOBBY_LIST, static_cast<ILobbyListListener *>(this));
    f(LOBBY_CREATED, static_cast<ILobbyCreatedListener *>(this));
    f(LOBBY_ENTERED, static_cast<ILobbyEnteredListener *>(this));
    f(LOBBY_LEFT, static_cast<ILobbyLeftListener *>(this));
    f(LOBBY_DATA, static_cast<ILobbyDataListener *>(this));
    f(LOBBY_MEMBER_STATE, static_cast<ILobbyMemberStateListener *>(this));
    f(LOBBY_OWNER_CHANGE, static_cast<ILobbyOwnerChangeListener *>(this));
    f(AUTH, static_cast<IAuthListener *>(this));
    f(LOBBY_MESSAGE, static_cast<ILobbyMessageListener *>(this));
    f(USER_STATS_AND_ACHIEVEMENTS_RETRIEVE, static_cast<IUserStatsAndAchievementsRetrieveListener *>(this));
    f(STATS_AND_ACHIEVEMENTS_STORE, static_cast<IStatsAndAchievementsStoreListener *>(this));
    f(ACHIEVEMENT_CHANGE, static_cast<IAchievementChangeListener *>(this));
    f(LEADERBOARDS_RETRIEVE, static_cast<ILeaderboardsRetrieveListener *>(this));
    f(LEADERBOARD_ENTRIES_RETRIEVE, static_cast<ILeaderboardEntriesRetrieveListener *>(this));
    f(LEADERBOARD_SCORE_UPDATE, static_cast<ILeaderboardScoreUpdateListener *>(this));
    f(GAME_JOIN_REQUESTED, static_cast<IGameJoinRequestedListener *>(this));
    f(OPERATIONAL_STATE_CHANGE, static_cast<IOperationalStateChangeListener *>(this));
    f(FRIEND_LIST, static_cast<IFriendListListener *>(this));
  }
  void registerAll(IListenerRegistrar *r) {
    forEachType([r](ListenerType t, IGalaxyListener *l) { r->Register(t, l); });
  }
  void unregisterAll(IListenerRegistrar *r) {
    forEachType([r](ListenerType t, IGalaxyListener *l) { r->Unregister(t, l); });
  }
};

// A signed-in client with its recorder.
struct Player {
  uint64_t user = 0;
  std::unique_ptr<HubClient> client;
  Recorder rec;

  void process() { client->ProcessData(); }
  // Pumps until the recorder holds the line (a bound, not a timing: a hub
  // that never answers fails the test instead of hanging it).
  bool waitFor(const std::string &line) {
    // At most 10000 rounds with at least a millisecond of sleep each, so giving up takes ten
    // seconds or more.
    for (int i = 0; i < 10000; ++i) {
      process();
      // A line from before the call counts as well. Clear the recorder first when waiting for the
      // same line a second time.
      if (rec.has(line)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  bool waitForPrefix(const std::string &prefix) {
    for (int i = 0; i < 10000; ++i) {
      process();
      // Returns on the first match and leaves the line in the log, where the caller can read the
      // rest of it.
      if (rec.hasPrefix(prefix)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  // rec is declared after client and so is destroyed first. Without this the client would still
  // hold pointers to a dead recorder during its own destruction. The test for null covers a player
  // whose client was never made.
  ~Player() {
    if (client) rec.unregisterAll(client->GetListenerRegistrar());
  }
};

// Returns a player ready for use. With signIn false it stops after Init, with the recorder
// uncleared, so the test can watch the sign-in itself.
inline std::unique_ptr<Player> connect(hubwire::InProcessHub &hub, uint64_t user, const std::string &token,
                                       bool signIn = true) {
  auto p = std::make_unique<Player>();
  p->user = user;
  p->client = std::make_unique<HubClient>(galaxy::client::parseProfile(hub.profileText(user, token)));
  // Registered before Init and SignIn, so no callback of either can be missed.
  p->rec.registerAll(p->client->GetListenerRegistrar());
  p->client->Init("", "", false);
  if (signIn) {
    p->client->GetUser()->SignIn();
    // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a value.
    // After a failed sign-in the player is still returned.
    EXPECT_TRUE(p->waitFor("state 3")) << "user " << user << " did not sign in";
    // Tests start with an empty log, so the lines of the sign-in don't get into their comparisons.
    p->rec.clear();
  }
  return p;
}

}  // namespace hubtest
