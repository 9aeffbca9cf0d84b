/*
 * Drives GalaxyManager with a scripted service and a clock that moves only when the manager
 * sleeps, so a wait of many seconds runs at once and its length can be measured. The fixture
 * installs the backend, the clock and a queue for UI work before each test. The tests then act as
 * the service, calling the manager's listener methods directly or queuing them for a processing
 * pass, and check the manager's public state and the fake's logs. Tests without the fixture cover
 * the parsing of connect arguments and lobby ids, and a join request handed from a second thread
 * to the engine's own UI queue.
 */
#include "online/GalaxyManager.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "tests/online/FakeGalaxy.h"

using galaxy::api::GalaxyID;

FakeGalaxy *FakeGalaxy::current = nullptr;

namespace {

// Time stands still between sleeps, so the time that passes in a test is exactly what the manager
// asked to sleep.
class FakeClock final : public WaitClock {
 public:
  double t = 1000.0;
  int sleeps = 0;
  int lastSleep = 0;
  double now() override { return t; }
  void sleepMilliseconds(int ms) override {
    ++sleeps;
    lastSleep = ms;
    // Moving the time on is what lets a wait with a time limit end: 10 ms adds 0.01 seconds, so
    // 1500 such sleeps make 15 seconds.
    t += ms / 1000.0;
  }
};

// The manager is declared last and so destroyed first, while the fake, the clock and the queue it
// was given still exist.
struct ManagerFixture : ::testing::Test {
  FakeGalaxy fake;
  FakeClock clock;
  std::deque<std::function<void()>> uiQueue;
  int partyScenes = 0;
  int disconnects = 0;
  GalaxyManager manager;

  void SetUp() override {
    // The backend functions answer from this pointer, so it must be set before a test initialises
    // the manager.
    FakeGalaxy::current = &fake;
    GalaxyBackend b;
    b.create = &FakeGalaxy::create;
    b.get = &FakeGalaxy::get;
    b.reset = &FakeGalaxy::reset;
    b.errors = &FakeGalaxy::errors;
    manager.setBackend(b);
    manager.setClock(&clock);
    // Work is stored, not run, so a test decides when the UI frame happens and can check that
    // nothing ran inside the callback.
    manager.setUiPoster([this](std::function<void()> w) { uiQueue.push_back(std::move(w)); });
    manager.setPartySceneLauncher([this] { ++partyScenes; });
    manager.setCleanDisconnect([this] { ++disconnects; });
  }
  void TearDown() override {
    // The pointer is cleared only after teardown, because shutting down still goes through the
    // backend functions that read it.
    manager.teardown();
    FakeGalaxy::current = nullptr;
  }
  void drainUi() {
    while (!uiQueue.empty()) {
      // Moved out and removed before it runs, so work that posts more work finds a consistent
      // queue. The loop runs the added work too.
      auto w = std::move(uiQueue.front());
      uiQueue.pop_front();
      w();
    }
  }
};

TEST_F(ManagerFixture, InitialiseRegistersTheEighteenListenersInOrder) {
  ASSERT_TRUE(manager.initialize());
  // The listener types in the order of registration. A listener that is added, removed or moved in
  // the manager has to be changed here as well.
  const int expectedTypes[GalaxyManager::kListenerCount] = {7, 23, 12, 14, 13, 15, 16, 17, 0,
                                                            1, 2,  3,  5,  8,  4,  6,  21, 20};
  // An assertion that stops the test, because the loop below indexes 18 entries.
  ASSERT_EQ(fake.registered.size(), 18u);
  for (int i = 0; i < 18; ++i) {
    EXPECT_EQ(fake.registered[i].first, expectedTypes[i]) << i;
    EXPECT_NE(fake.registered[i].second, nullptr);
  }
  // Sign-in is requested by initialize itself, right after Init.
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"Init", "SignIn"}));
  EXPECT_EQ(onlineService(), &manager);

  // A second call returns at once.
  EXPECT_TRUE(manager.initialize());
  EXPECT_EQ(fake.registered.size(), 18u);

  manager.shutdown();
  EXPECT_FALSE(manager.initialised.load());
  // Each listener is given back with the type and pointer it was registered with, in the same
  // order.
  EXPECT_EQ(fake.unregistered, fake.registered);
  EXPECT_FALSE(fake.exists) << "the factory's instance is reset";
}

TEST_F(ManagerFixture, AnInitialisationErrorLeavesItOffline) {
  // Makes the fake report an error after Init. The manager must then stop before it registers a
  // listener or signs in.
  fake.failInit = true;
  EXPECT_FALSE(manager.initialize());
  EXPECT_FALSE(manager.initialised.load());
  EXPECT_TRUE(fake.registered.empty());
  manager.leaveAndWait();  // nothing to pump, nothing hangs
  EXPECT_EQ(fake.processCount, 0);
}

TEST_F(ManagerFixture, SignInAndOperationalState) {
  ASSERT_TRUE(manager.initialize());
  fake.friends = {GalaxyID(11), GalaxyID(12)};
  manager.OnAuthSuccess();
  EXPECT_TRUE(manager.signedIn.load());
  EXPECT_EQ(manager.ownUserId.load(), fake.self.ToUint64());
  EXPECT_EQ(manager.personaName(), "Tester");
  manager.OnFriendListRetrieveSuccess();
  // The own id comes first and the friends follow in the service's order, so two friends give a
  // count of 3.
  EXPECT_EQ(manager.friendIds(), (std::vector<GalaxyID>{fake.self, GalaxyID(11), GalaxyID(12)}));
  EXPECT_EQ(manager.friendIdCount(), 3);

  manager.OnOperationalStateChanged(galaxy::api::OPERATIONAL_STATE_SIGNED_IN | galaxy::api::OPERATIONAL_STATE_LOGGED_ON);
  EXPECT_TRUE(manager.loggedOn.load());
  // The state is a set of bits, and loggedOn follows its bit in each notification: a state without
  // the bit clears the flag.
  manager.OnOperationalStateChanged(galaxy::api::OPERATIONAL_STATE_SIGNED_IN);
  EXPECT_FALSE(manager.loggedOn.load());

  manager.OnAuthLost();
  EXPECT_FALSE(manager.signedIn.load());
  // Signed in once more, so that the failure is seen to clear a flag that was set.
  manager.OnAuthSuccess();
  manager.OnAuthFailure(galaxy::api::FAILURE_REASON_UNDEFINED);
  EXPECT_FALSE(manager.signedIn.load());
}

TEST_F(ManagerFixture, ScoresGoToTheBoardOfTheirDifficultyOnlyWhenSignedIn) {
  ASSERT_TRUE(manager.initialize());
  manager.submitLeaderboardScore(0, 500);
  EXPECT_TRUE(fake.scores.empty());
  manager.OnAuthSuccess();
  manager.submitLeaderboardScore(0, 500);
  manager.submitLeaderboardScore(3, 900);
  // Difficulty counts from 0 and the board names from 1: 0 goes to "leaderboard_1" and 3 to
  // "leaderboard_4". The score sent while signed out is missing, so it was dropped and not kept
  // for later.
  EXPECT_EQ(fake.scores, (std::vector<std::pair<std::string, int32_t>>{{"leaderboard_1", 500}, {"leaderboard_4", 900}}));
}

TEST_F(ManagerFixture, LeaveLobbyKeepsOrClearsTheCurrentLobby) {
  ASSERT_TRUE(manager.initialize());
  // Here current is the lobby set before the call, lobby is the argument, and leavingAfter tells
  // whether an answer is still awaited. The rows with lobby 0 have two members, so it is the zero
  // id and not an empty lobby that prevents the leave.
  const struct {
    const char *name;
    uint64_t current, lobby;
    uint32_t members;
    bool leaves;
    uint64_t currentAfter;
    int leavingAfter;
  } cases[] = {
      {"another lobby: left, current kept", 5, 7, 2, true, 5, 1},
      {"the current lobby: left and cleared", 5, 5, 2, true, 0, 1},
      {"an empty lobby is not left but cleared", 5, 5, 0, false, 0, 0},
      {"zero with no current lobby", 0, 0, 2, false, 0, 0},
      {"zero keeps a current lobby", 5, 0, 2, false, 5, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // One manager serves all rows, so the log, the leaving state and the current lobby are set
    // afresh. The log still holds Init and SignIn at the first row.
    fake.calls.clear();
    manager.leaving.store(0);
    manager.currentLobby.store(c.current);
    fake.lobbyMembers = c.members;
    manager.leaveLobby(GalaxyID(c.lobby));
    EXPECT_EQ(!fake.calls.empty(), c.leaves);
    EXPECT_EQ(manager.currentLobby.load(), c.currentAfter);
    EXPECT_EQ(manager.leaving.load(), c.leavingAfter);
  }
}

TEST_F(ManagerFixture, LeaveAndWaitEndsOnTheNotification) {
  ASSERT_TRUE(manager.initialize());
  manager.currentLobby.store(42);
  int passes = 0;
  std::function<void()> later;
  // Passes 1 and 2 only queue the function again, and pass 3 delivers the notification. The fake
  // empties its queue before running it, so this is one step per pass.
  later = [&] {
    if (++passes == 3)
      manager.OnLobbyLeft(GalaxyID(42), galaxy::api::LOBBY_LEAVE_REASON_USER_LEFT);
    else
      fake.nextPass.push_back(later);
  };
  fake.nextPass.push_back(later);
  EXPECT_TRUE(manager.leaveAndWait());
  EXPECT_EQ(fake.processCount, 3);
  // The manager sleeps between passes and not after the one that ends the wait: three passes, two
  // sleeps.
  EXPECT_EQ(clock.sleeps, 2);
  EXPECT_EQ(manager.leaving.load(), 0);
  EXPECT_EQ(manager.currentLobby.load(), 0u);
}

TEST_F(ManagerFixture, LeaveAndWaitGivesUpAfterFifteenSecondsWhenTheServiceNeverAnswers) {
  ASSERT_TRUE(manager.initialize());
  manager.currentLobby.store(42);
  const double start = clock.t;
  EXPECT_FALSE(manager.leaveAndWait());
  // Giving up still clears the state, so a silent service does not leave the manager waiting or in
  // the old lobby.
  EXPECT_EQ(manager.leaving.load(), 0);
  EXPECT_EQ(manager.currentLobby.load(), 0u);
  EXPECT_EQ(clock.lastSleep, 10);
  EXPECT_GE(clock.t - start, 15.0);
  EXPECT_LT(clock.t - start, 15.05);
  // 15 seconds in steps of 10 ms make 1500 sleeps. The margin allows for rounding, since 0.01 has
  // no exact binary form and is added many times.
  EXPECT_NEAR(clock.sleeps, 1500, 2);
  // There is one pass before the first sleep and one after each sleep.
  EXPECT_EQ(fake.processCount, clock.sleeps + 1);
}

TEST_F(ManagerFixture, ShutdownRequestedDuringAWaitShutsDownAndStops) {
  ASSERT_TRUE(manager.initialize());
  manager.currentLobby.store(42);
  // Set before the wait starts, so the first pass is also the last: the manager shuts down, clears
  // the request and does not run into the time limit.
  manager.shutdownRequested.store(true);
  manager.leaveAndWait();
  EXPECT_FALSE(manager.initialised.load());
  EXPECT_FALSE(manager.shutdownRequested.load());
  EXPECT_EQ(fake.processCount, 1);
}

TEST_F(ManagerFixture, AGameJoinRequestGoesToThePartySceneOnTheNextUiFrame) {
  ASSERT_TRUE(manager.initialize());
  // The marker is "+connect_" with the plus sign, so this text does not match. A null text must be
  // accepted as well.
  manager.OnGameJoinRequested(GalaxyID(9), "connect_123");
  manager.OnGameJoinRequested(GalaxyID(9), nullptr);
  EXPECT_TRUE(uiQueue.empty()) << "texts without the marker are ignored";
  EXPECT_EQ(disconnects, 0);

  manager.currentLobby.store(77);
  fake.nextPass.push_back([&] { manager.OnLobbyLeft(GalaxyID(77), galaxy::api::LOBBY_LEAVE_REASON_USER_LEFT); });
  manager.OnGameJoinRequested(GalaxyID(9), "+connect_123456 -extra");
  // Everything after the marker is kept, other arguments included. parseLobbyId takes only the
  // leading digits of such a text.
  EXPECT_EQ(manager.invitationText(), "123456 -extra");
  // The disconnect happens inside the callback, while the scene change is left to the UI queue.
  EXPECT_EQ(disconnects, 1);
  EXPECT_EQ(manager.currentLobby.load(), 0u);
  EXPECT_EQ(partyScenes, 0) << "never inside the callback";
  manager.OnGameJoinRequested(GalaxyID(9), "+connect_99");
  EXPECT_EQ(uiQueue.size(), 1u) << "a second request before the frame keeps one run";
  drainUi();
  EXPECT_EQ(partyScenes, 1);
  // Once the queued run is done, a new request must post again; a pending mark that was never
  // cleared would lose it.
  manager.OnGameJoinRequested(GalaxyID(9), "+connect_5");
  drainUi();
  EXPECT_EQ(partyScenes, 2);
}

TEST_F(ManagerFixture, AGameJoinRequestLeavesTheLobbyWithoutWaitingForTheService) {
  ASSERT_TRUE(manager.initialize());
  manager.currentLobby.store(77);
  fake.calls.clear();
  const double start = clock.t;
  manager.OnGameJoinRequested(GalaxyID(9), "+connect_5");  // the service never answers
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"LeaveLobby 77"}));
  // Cleared at once, although no OnLobbyLeft arrives in this test.
  EXPECT_EQ(manager.currentLobby.load(), 0u);
  EXPECT_EQ(fake.processCount, 0) << "no processing pass from inside one";
  EXPECT_EQ(clock.sleeps, 0);
  EXPECT_EQ(clock.t, start);
  EXPECT_EQ(uiQueue.size(), 1u);
}

TEST_F(ManagerFixture, LobbyMessagesAreReadWithinTheServiceLimit) {
  ASSERT_TRUE(manager.initialize());
  // The values lie on both sides of the 2048 limit, with the largest unsigned value as the
  // extreme. The fake writes as many bytes as it is told, so asking for more than the buffer holds
  // would write past its end.
  for (uint32_t length : {0u, 16u, 2048u, 2049u, 0xFFFFFFFFu}) {
    manager.OnLobbyMessageReceived(GalaxyID(1), GalaxyID(2), 3, length);
    EXPECT_EQ(fake.lastMessageLength, length < 2048u ? length : 2048u);
  }
  // Run once with an empty member id and once with a real one. The fake fills each key and value
  // to the length it is given, so a wrong length would damage memory.
  manager.OnLobbyDataUpdated(GalaxyID(1), GalaxyID());
  manager.OnLobbyDataUpdated(GalaxyID(1), GalaxyID(2));
}

TEST_F(ManagerFixture, TheEmulatorThreadPumpsOnlyWhileInitialised) {
  manager.pumpFromEmulatorThread();
  EXPECT_EQ(fake.processCount, 0);
  ASSERT_TRUE(manager.initialize());
  manager.pumpFromEmulatorThread();
  EXPECT_EQ(fake.processCount, 1);
  manager.teardown();
  EXPECT_EQ(onlineService(), nullptr);
  manager.pumpFromEmulatorThread();
  EXPECT_EQ(fake.processCount, 1);
  manager.teardown();  // twice is fine
}

TEST_F(ManagerFixture, AchievementsReachTheServiceOnlyWhenSignedIn) {
  ASSERT_TRUE(manager.initialize());
  // Taken before sign-in and used after it: the service object looks up the manager's state on
  // each call.
  AchievementService &svc = manager.achievementService();
  EXPECT_FALSE(svc.signedIn());
  manager.OnAuthSuccess();
  EXPECT_TRUE(svc.signedIn());
  svc.setAchievement("BKV_005");
  svc.storeStatsAndAchievements();
  EXPECT_EQ(fake.achievements, (std::vector<std::string>{"BKV_005"}));
  EXPECT_EQ(fake.stores, 1);
}

TEST(ConnectArgument, TheTextAfterTheMarker) {
  const std::string longTail(400, '7');
  const struct {
    const char *name;
    std::string commandLine;
    std::string invitation;
  } cases[] = {
      {"at the end", "brkvey +connect_123", "123"},
      {"absent", "brkvey --windowed", ""},
      {"followed by other arguments", "brkvey +connect_42 --fullscreen", "42 --fullscreen"},
      {"first marker wins", "x +connect_1 +connect_2", "1 +connect_2"},
      {"marker alone", "brkvey +connect_", ""},
      {"long tail is cut to 255", "b +connect_" + longTail, std::string(255, '7')},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // A new manager for each row, so a command line without the marker cannot pass or fail because
    // of text left by the row before.
    GalaxyManager m;
    m.parseConnectArgument(c.commandLine.c_str());
    EXPECT_EQ(m.invitationText(), c.invitation);
  }
  GalaxyManager m;
  m.parseConnectArgument(nullptr);
  EXPECT_EQ(m.invitationText(), "");
}

TEST(ConnectArgument, LobbyIdsAreALeadingRunOfAtMostTwentyDigits) {
  // Twenty digits are as long as the largest 64-bit value. 18446744073709551615 just fits, while
  // one more overflows and gives 0. The length of the run counts and not its value: nineteen zeros
  // and a 1 give 1, but twenty zeros and a 1 give 0. A leading space or sign also gives 0.
  const struct {
    const char *text;
    uint64_t id;
  } cases[] = {
      {"123", 123},
      {"123 --fullscreen", 123},
      {"42abc", 42},
      {"", 0},
      {"abc", 0},
      {" 123", 0},
      {"-5", 0},
      {"18446744073709551615", 18446744073709551615ull},
      {"18446744073709551616", 0},
      {"99999999999999999999", 0},
      {"00000000000000000001", 1},
      {"000000000000000000001", 0},
      {"123456789012345678901234567890", 0},
  };
  for (const auto &c : cases) EXPECT_EQ(parseLobbyId(c.text).ToUint64(), c.id) << c.text;
  EXPECT_EQ(parseLobbyId(nullptr).ToUint64(), 0u);
}

}  // namespace

#include <thread>

#include "platform/cocos/core/CCHeadlessDirector.h"

namespace {

TEST(GalaxyManagerHandOver, APartySceneAskedForOnAnotherThreadRunsOnTheNextUiFrame) {
  // Declared first, so it is destroyed last and is there for as long as the manager may post to
  // it.
  cocos2d::CCHeadlessDirector headless;
  FakeGalaxy fake;
  FakeGalaxy::current = &fake;
  GalaxyManager manager;  // the engine's hand-over queue by default
  GalaxyBackend b;
  b.create = &FakeGalaxy::create;
  b.get = &FakeGalaxy::get;
  b.reset = &FakeGalaxy::reset;
  b.errors = &FakeGalaxy::errors;
  manager.setBackend(b);
  manager.setCleanDisconnect([] {});
  std::thread::id ranOn;
  int runs = 0;
  manager.setPartySceneLauncher([&] {
    ranOn = std::this_thread::get_id();
    ++runs;
  });
  ASSERT_TRUE(manager.initialize());
  std::thread emulatorThread([&] { manager.OnGameJoinRequested(GalaxyID(3), "+connect_77"); });
  // Joining makes sure the request has been posted before the frame is stepped, and that this
  // thread sees what the other one wrote.
  emulatorThread.join();
  EXPECT_EQ(runs, 0);
  headless.step();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  // A second frame shows that the work was taken off the queue when it ran.
  headless.step();
  EXPECT_EQ(runs, 1);
  manager.teardown();
  FakeGalaxy::current = nullptr;
}

}  // namespace
