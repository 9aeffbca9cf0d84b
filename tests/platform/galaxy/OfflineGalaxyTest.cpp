/*
 * Checks the galaxy that works without a hub, along with the factory and the listener type
 * numbers. Requests return at once and only queue their failure; ProcessData then calls the
 * registered listeners, whose lines the tests compare in order. Queries and packet calls answer
 * directly, with empty results. Most tests use an OfflineGalaxy of their own, while the factory
 * tests work on the one shared instance and must reset it at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/galaxy/GalaxyApi.h"
#include "platform/galaxy/OfflineGalaxy.h"

namespace {

using namespace galaxy::api;

// Pins the numbers, including the gaps at 9 to 11, 18, 19 and 22. A type inserted without its own
// number would shift those after it and fail here.
TEST(GalaxyApi, ListenerTypeNumbers) {
  const std::pair<ListenerType, int> numbers[] = {
      {LOBBY_LIST, 0},
      {LOBBY_CREATED, 1},
      {LOBBY_ENTERED, 2},
      {LOBBY_LEFT, 3},
      {LOBBY_DATA, 4},
      {LOBBY_MEMBER_STATE, 5},
      {LOBBY_OWNER_CHANGE, 6},
      {AUTH, 7},
      {LOBBY_MESSAGE, 8},
      {USER_STATS_AND_ACHIEVEMENTS_RETRIEVE, 12},
      {STATS_AND_ACHIEVEMENTS_STORE, 13},
      {ACHIEVEMENT_CHANGE, 14},
      {LEADERBOARDS_RETRIEVE, 15},
      {LEADERBOARD_ENTRIES_RETRIEVE, 16},
      {LEADERBOARD_SCORE_UPDATE, 17},
      {GAME_JOIN_REQUESTED, 20},
      {OPERATIONAL_STATE_CHANGE, 21},
      {FRIEND_LIST, 23},
  };
  for (const auto &[type, number] : numbers) EXPECT_EQ(static_cast<int>(type), number);
}

// Writes each callback as a line of text. The log has no lock, as the callbacks run inside
// ProcessData, on the test's own thread. Several lines leave out arguments, such as the failure
// reason, so these tests don't check them.
struct Listener : IAuthListener,
                  IOperationalStateChangeListener,
                  IFriendListListener,
                  ILobbyListListener,
                  ILobbyCreatedListener,
                  ILobbyEnteredListener,
                  ILobbyLeftListener,
                  ILeaderboardEntriesRetrieveListener,
                  ILeaderboardScoreUpdateListener,
                  IUserStatsAndAchievementsRetrieveListener,
                  IStatsAndAchievementsStoreListener,
                  ILeaderboardsRetrieveListener {
  std::vector<std::string> log;
  void OnAuthSuccess() override { log.push_back("auth ok"); }
  void OnAuthFailure(FailureReason) override { log.push_back("auth failed"); }
  void OnAuthLost() override { log.push_back("auth lost"); }
  void OnOperationalStateChanged(uint32_t s) override { log.push_back("state " + std::to_string(s)); }
  void OnFriendListRetrieveSuccess() override { log.push_back("friends ok"); }
  void OnFriendListRetrieveFailure(FailureReason) override { log.push_back("friends failed"); }
  void OnLobbyList(uint32_t n, LobbyListResult r) override {
    log.push_back("lobby list " + std::to_string(n) + " " + std::to_string(r));
  }
  void OnLobbyCreated(const GalaxyID &l, LobbyCreateResult r) override {
    log.push_back("created " + std::to_string(l.ToUint64()) + " " + std::to_string(r));
  }
  // The id is written even for a failed entry, so a test can see that the answer belongs to its
  // request.
  void OnLobbyEntered(const GalaxyID &l, LobbyEnterResult r) override {
    log.push_back("entered " + std::to_string(l.ToUint64()) + " " + std::to_string(r));
  }
  void OnLobbyLeft(const GalaxyID &l, LobbyLeaveReason) override { log.push_back("left " + std::to_string(l.ToUint64())); }
  void OnLeaderboardEntriesRetrieveSuccess(const char *, uint32_t) override { log.push_back("entries ok"); }
  void OnLeaderboardEntriesRetrieveFailure(const char *name, FailureReason) override {
    log.push_back(std::string("entries failed ") + name);
  }
  void OnLeaderboardScoreUpdateSuccess(const char *, int32_t, uint32_t, uint32_t) override { log.push_back("score ok"); }
  void OnLeaderboardScoreUpdateFailure(const char *name, int32_t score, FailureReason) override {
    log.push_back(std::string("score failed ") + name + " " + std::to_string(score));
  }
  void OnUserStatsAndAchievementsRetrieveSuccess(const GalaxyID &) override { log.push_back("stats ok"); }
  void OnUserStatsAndAchievementsRetrieveFailure(const GalaxyID &, FailureReason) override {
    log.push_back("stats failed");
  }
  void OnUserStatsAndAchievementsStoreSuccess() override { log.push_back("store ok"); }
  void OnUserStatsAndAchievementsStoreFailure(FailureReason) override { log.push_back("store failed"); }
  void OnLeaderboardsRetrieveSuccess() override { log.push_back("boards ok"); }
  void OnLeaderboardsRetrieveFailure(FailureReason) override { log.push_back("boards failed"); }

  // Each cast picks the base class that fits the type number. Unregistering needs the same pair of
  // number and pointer. A listener must outlive its registration, or the galaxy must do no more
  // processing once it is gone.
  void registerAll(IListenerRegistrar *r) {
    r->Register(AUTH, static_cast<IAuthListener *>(this));
    r->Register(OPERATIONAL_STATE_CHANGE, static_cast<IOperationalStateChangeListener *>(this));
    r->Register(FRIEND_LIST, static_cast<IFriendListListener *>(this));
    r->Register(LOBBY_LIST, static_cast<ILobbyListListener *>(this));
    r->Register(LOBBY_CREATED, static_cast<ILobbyCreatedListener *>(this));
    r->Register(LOBBY_ENTERED, static_cast<ILobbyEnteredListener *>(this));
    r->Register(LOBBY_LEFT, static_cast<ILobbyLeftListener *>(this));
    r->Register(LEADERBOARD_ENTRIES_RETRIEVE, static_cast<ILeaderboardEntriesRetrieveListener *>(this));
    r->Register(LEADERBOARD_SCORE_UPDATE, static_cast<ILeaderboardScoreUpdateListener *>(this));
    r->Register(USER_STATS_AND_ACHIEVEMENTS_RETRIEVE, static_cast<IUserStatsAndAchievementsRetrieveListener *>(this));
    r->Register(STATS_AND_ACHIEVEMENTS_STORE, static_cast<IStatsAndAchievementsStoreListener *>(this));
    r->Register(LEADERBOARDS_RETRIEVE, static_cast<ILeaderboardsRetrieveListener *>(this));
  }
};

// A separate offline galaxy for each test, made without the factory, so no state is shared. The
// tests reach it through the IGalaxy pointer, as a caller of the interface would. The texts given
// to Init are placeholders; sign-in fails whatever they are.
struct OfflineGalaxyTest : ::testing::Test {
  OfflineGalaxy offline;
  IGalaxy *galaxy = &offline;
  void SetUp() override { galaxy->Init("00000000000000000", "secret", false); }
};

TEST(GalaxyFactoryTest, FactoryGivesOneInstanceUntilReset) {
  IGalaxy *galaxy = GalaxyFactory::CreateInstance();
  ASSERT_NE(galaxy, nullptr);
  EXPECT_EQ(GalaxyFactory::GetInstance(), galaxy);
  // A second create returns the existing instance and doesn't replace it, so pointers taken
  // earlier stay valid until the reset.
  EXPECT_EQ(GalaxyFactory::CreateInstance(), galaxy);
  EXPECT_EQ(GalaxyFactory::GetErrorManager()->GetLastError(), nullptr);  // creating it succeeded
  // The instance belongs to the whole process. Left in place, it would be found by the next test
  // that uses the factory.
  GalaxyFactory::ResetInstance();
  EXPECT_EQ(GalaxyFactory::GetInstance(), nullptr);
}

TEST(GalaxyFactoryTest, WithoutAProfileInitReportsAnErrorAndSignInFails) {
  // Names a file that doesn't exist, so the outcome doesn't depend on a profile on the machine
  // running the test. It is set before the instance is created and initialised.
  setenv("BRKVEY_PROFILE", "/nonexistent/online_profile.txt", 1);
  IGalaxy *galaxy = GalaxyFactory::CreateInstance();
  galaxy->Init("00000000000000000", "secret", false);
  const IError *error = GalaxyFactory::GetErrorManager()->GetLastError();
  // ASSERT, since the next check reads through the pointer.
  ASSERT_NE(error, nullptr);
  EXPECT_STREQ(error->GetName(), "NoProfile");
  Listener l;
  l.registerAll(galaxy->GetListenerRegistrar());
  galaxy->GetUser()->SignIn();
  galaxy->ProcessData();
  // Without a profile a sign-in ends just as it does with the offline galaxy: a failure, then
  // state 0, both during processing.
  EXPECT_EQ(l.log, (std::vector<std::string>{"auth failed", "state 0"}));
  // Done before l goes out of scope, so the instance doesn't outlive a listener it still has
  // registered. The variable is removed as well, because the environment is shared by all tests in
  // the process.
  GalaxyFactory::ResetInstance();
  unsetenv("BRKVEY_PROFILE");
}

TEST_F(OfflineGalaxyTest, SignInFailsThroughTheListenerDuringProcessing) {
  Listener l;
  l.registerAll(galaxy->GetListenerRegistrar());
  galaxy->GetUser()->SignIn();
  EXPECT_TRUE(l.log.empty());  // nothing before the per-frame processing
  galaxy->ProcessData();
  EXPECT_EQ(l.log, (std::vector<std::string>{"auth failed", "state 0"}));
  // The failed sign-in leaves the user without a valid id.
  EXPECT_FALSE(galaxy->GetUser()->GetGalaxyID().IsValid());
}

TEST_F(OfflineGalaxyTest, EveryRequestFailsThroughItsListenerInRequestOrder) {
  Listener l;
  l.registerAll(galaxy->GetListenerRegistrar());
  galaxy->GetFriends()->RequestFriendList();
  galaxy->GetMatchmaking()->RequestLobbyList(false);
  galaxy->GetMatchmaking()->CreateLobby(LOBBY_TYPE_PUBLIC, 2, true, LOBBY_TOPOLOGY_TYPE_CONNECTIONLESS);
  // 42 is an arbitrary id. Join and leave report it back although there is no such lobby.
  galaxy->GetMatchmaking()->JoinLobby(GalaxyID(42));
  galaxy->GetMatchmaking()->LeaveLobby(GalaxyID(42));
  galaxy->GetStats()->RequestUserStatsAndAchievements();
  galaxy->GetStats()->StoreStatsAndAchievements();
  galaxy->GetStats()->RequestLeaderboards();
  galaxy->GetStats()->RequestLeaderboardEntriesGlobal("leaderboard_1", 0, 9);
  galaxy->GetStats()->SetLeaderboardScore("leaderboard_4", 1234, true);
  galaxy->ProcessData();
  // The lines follow the order of the calls above, across different listener types, so there has
  // to be one queue for them all. A failed list reports 0 lobbies and a failed creation the id 0,
  // each with result 2; the failed entry has result 4.
  EXPECT_EQ(l.log, (std::vector<std::string>{"friends failed", "lobby list 0 2", "created 0 2", "entered 42 4",
                                             "left 42", "stats failed", "store failed", "boards failed",
                                             "entries failed leaderboard_1", "score failed leaderboard_4 1234"}));
  l.log.clear();
  galaxy->ProcessData();  // each notification is delivered once
  EXPECT_TRUE(l.log.empty());
}

TEST_F(OfflineGalaxyTest, UnregisteredListenersHearNothing) {
  Listener l;
  l.registerAll(galaxy->GetListenerRegistrar());
  // Only the AUTH registration ends. The same object stays registered for the state change, so
  // that line must still arrive, which shows that registrations are kept by type and not by object
  // alone.
  galaxy->GetListenerRegistrar()->Unregister(AUTH, static_cast<IAuthListener *>(&l));
  galaxy->GetUser()->SignIn();
  galaxy->ProcessData();
  EXPECT_EQ(l.log, (std::vector<std::string>{"state 0"}));
}

TEST_F(OfflineGalaxyTest, QueriesAnswerEmptyAndStayInsideTheCallersBuffers) {
  IMatchmaking *mm = galaxy->GetMatchmaking();
  const GalaxyID lobby(7);
  EXPECT_STREQ(mm->GetLobbyData(lobby, "name"), "");
  char key[8], value[8];
  // Filled with letters so that each byte written shows. A failed lookup may write the end of
  // string at the front and must leave the rest as it was.
  std::memset(key, 'k', sizeof key);
  std::memset(value, 'v', sizeof value);
  // Returns false but still leaves both buffers as empty strings, so a caller that ignores the
  // result doesn't print old content.
  EXPECT_FALSE(mm->GetLobbyDataByIndex(lobby, 0, key, sizeof key, value, sizeof value));
  EXPECT_EQ(key[0], '\0');
  EXPECT_EQ(value[0], '\0');
  EXPECT_EQ(key[1], 'k');
  // The buffer really has eight bytes, but the call is told 0. value[0] already holds the zero
  // from the lookup above, and value[1] must keep its letter.
  mm->GetLobbyDataCopy(lobby, "stage", value, 0);  // no room: nothing written
  EXPECT_EQ(value[0], '\0');
  EXPECT_EQ(value[1], 'v');
  EXPECT_EQ(mm->GetNumLobbyMembers(lobby), 0u);
  EXPECT_EQ(galaxy->GetFriends()->GetFriendCount(), 0u);
  EXPECT_STREQ(galaxy->GetFriends()->GetPersonaName(), "");
}

TEST_F(OfflineGalaxyTest, PacketsNeverArriveAndSendsFail) {
  INetworking *net = galaxy->GetNetworking();
  // Starts at 99 so that the 0 checked below can only come from the call.
  uint32_t size = 99;
  EXPECT_FALSE(net->IsP2PPacketAvailable(&size, 0));
  EXPECT_EQ(size, 0u);
  uint8_t buffer[4] = {1, 2, 3, 4};
  // Starts valid, so the check below shows that a failed read resets the sender, while the
  // caller's buffer keeps its bytes.
  GalaxyID sender(5);
  EXPECT_FALSE(net->ReadP2PPacket(buffer, sizeof buffer, &size, sender, 0));
  EXPECT_EQ(buffer[0], 1);
  EXPECT_FALSE(sender.IsValid());
  // Even a reliable send to a valid id is refused at once through the return value; no listener is
  // involved.
  EXPECT_FALSE(net->SendP2PPacket(GalaxyID(9), "quit", 4, P2P_SEND_RELIABLE, 0));
}

TEST_F(OfflineGalaxyTest, ACallbackMayUnregisterAnotherListenerOfTheSameBatch) {
  // On failure it counts the call and unregisters the other listener, while the galaxy is in the
  // middle of delivering the same event.
  struct Auth : IAuthListener {
    IListenerRegistrar *r = nullptr;
    IAuthListener *other = nullptr;
    int calls = 0;
    void OnAuthSuccess() override {}
    void OnAuthFailure(FailureReason) override {
      ++calls;
      if (other) r->Unregister(AUTH, other);
    }
    void OnAuthLost() override {}
  };
  Auth a, b;
  a.r = b.r = galaxy->GetListenerRegistrar();
  // Each points at the other, so the test holds whichever is called first.
  a.other = &b;
  b.other = &a;
  a.r->Register(AUTH, &a);
  a.r->Register(AUTH, &b);
  galaxy->GetUser()->SignIn();
  galaxy->ProcessData();
  // The first one called removes the second, which must then not be called. If delivery worked
  // from a list copied beforehand, without looking again, the sum would be 2; with real listeners
  // the second might already be destroyed by then.
  EXPECT_EQ(a.calls + b.calls, 1);
}

}  // namespace
