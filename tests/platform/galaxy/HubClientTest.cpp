/*
 * Runs hub clients against a hub in the same process and checks what their listeners hear, in
 * which order, and what the getters return afterwards. A request only leads to a queued answer.
 * Processing a client delivers it, and the player's Recorder notes it as a line of text made of an
 * event word, ids and result numbers. Tests therefore send a request, wait for a line and then
 * read the state. Where two clients are involved, one waits for the hub's answer before the other
 * acts, because their links are independent.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/galaxy/client/Errors.h"
#include "tests/platform/galaxy/HubTestSupport.h"

namespace {

using namespace hubtest;

constexpr uint64_t kAda = 1001, kBob = 1002, kCyd = 1003;

// The hub belongs to the fixture and the players are locals of the tests, so the players are gone
// before the hub is.
struct HubClientTest : ::testing::Test {
  hubwire::InProcessHub hub;
  std::string adaToken, bobToken, cydToken;
  void SetUp() override {
    ASSERT_TRUE(hub.running());
    adaToken = hub.addUser(kAda, "Ada");
    bobToken = hub.addUser(kBob, "Bob");
    // The name ends in a two-byte UTF-8 character, so a test can see that such names arrive
    // unchanged. This user gets no friends, which lets tests tell a friend from a stranger.
    cydToken = hub.addUser(kCyd, "Cyd \xC3\xA9");
    hub.addFriends(kAda, kBob);
  }
  // Tests read this directly after the call they check. It is null when that call succeeded.
  const IError *lastError() { return GalaxyFactory::GetErrorManager()->GetLastError(); }

  // Ada's public lobby for two, with Bob as the guest when asked.
  uint64_t openLobby(Player &owner, Player *guest = nullptr) {
    // The lobby has two seats, so with a guest it is full. Tests of full lobbies rely on that.
    owner.client->CreateLobby(LOBBY_TYPE_PUBLIC, 2, true, LOBBY_TOPOLOGY_TYPE_CONNECTIONLESS);
    EXPECT_TRUE(owner.waitForPrefix("entered "));
    uint64_t lobby = 0;
    // The id starts after the 8 characters of "entered " and the number ends at the next space.
    // Without such a line the result stays 0, which the EXPECT above has then already reported.
    for (auto &l : owner.rec.lines())
      if (l.rfind("entered ", 0) == 0) lobby = std::strtoull(l.c_str() + 8, nullptr, 10);
    if (guest) {
      guest->client->JoinLobby(GalaxyID(lobby));
      EXPECT_TRUE(guest->waitFor("entered " + std::to_string(lobby) + " 0"));
      EXPECT_TRUE(owner.waitFor("member " + std::to_string(lobby) + " " + std::to_string(guest->user) + " 1"));
    }
    // The lines from opening the lobby are dropped, so that later waits cannot match them by
    // mistake.
    owner.rec.clear();
    if (guest) guest->rec.clear();
    return lobby;
  }
};

TEST_F(HubClientTest, SignInDeliversAuthThenBothStateBitsOnlyInsideProcessData) {
  // The last argument leaves the sign-in to the test, which needs to see what happens around it.
  auto ada = connect(hub, kAda, adaToken, false);
  EXPECT_EQ(lastError(), nullptr);
  ada->client->GetUser()->SignIn();
  // The hub answers at once, but nothing runs before the next ProcessData.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(ada->rec.lines().empty());
  ASSERT_TRUE(ada->waitFor("state 3"));
  // State 3 is both bits at once, 1 + 2. Comparing the whole list also rules out a separate line
  // for either bit.
  EXPECT_EQ(ada->rec.lines(), (std::vector<std::string>{"auth ok", "state 3"}));
  EXPECT_EQ(ada->client->GetUser()->GetGalaxyID(), GalaxyID(kAda));
  EXPECT_STREQ(ada->client->GetFriends()->GetPersonaName(), "Ada");
}

TEST_F(HubClientTest, EveryRequestAnswersInALaterProcessDataNeverInsideTheCall) {
  auto ada = connect(hub, kAda, adaToken);
  // Valid requests are mixed with ones that must fail, such as joining an unknown lobby, since
  // failures also have to come through a listener and not during the call.
  const std::vector<std::function<void()>> requests = {
      [&] { ada->client->GetFriends()->RequestFriendList(); },
      [&] { ada->client->GetMatchmaking()->CreateLobby(LOBBY_TYPE_PUBLIC, 2, true, LOBBY_TOPOLOGY_TYPE_CONNECTIONLESS); },
      [&] { ada->client->GetMatchmaking()->RequestLobbyList(false); },
      [&] { ada->client->GetMatchmaking()->JoinLobby(GalaxyID(12345)); },
      [&] { ada->client->GetMatchmaking()->LeaveLobby(GalaxyID(12345)); },
      [&] { ada->client->GetStats()->RequestUserStatsAndAchievements(GalaxyID()); },
      [&] { ada->client->GetStats()->StoreStatsAndAchievements(); },
      [&] { ada->client->GetStats()->RequestLeaderboards(); },
      [&] { ada->client->GetStats()->RequestLeaderboardEntriesGlobal("leaderboard_1", 0, 6); },
      [&] { ada->client->GetStats()->SetLeaderboardScore("leaderboard_1", 10, true); },
  };
  for (size_t i = 0; i < requests.size(); ++i) {
    ada->rec.clear();
    requests[i]();
    EXPECT_TRUE(ada->rec.lines().empty()) << "request " << i;
    // Waits at most 5000 rounds of a millisecond each, and stops at the first line, whichever it
    // is.
    for (int k = 0; k < 5000 && ada->rec.lines().empty(); ++k) {
      ada->process();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(ada->rec.lines().empty()) << "request " << i << " was never answered";
  }
}

TEST_F(HubClientTest, WrongTokenFailsSignIn) {
  // The tokens are a wrong one, one that is valid for another user, the right one with a character
  // added, and an empty one. The second shows that a token counts only for its own user.
  for (const std::string &token : {std::string("0000"), bobToken, adaToken + "x", std::string()}) {
    auto ada = std::make_unique<Player>();
    // An empty token is written as a dash, so that the profile text still has a value in its
    // place.
    ada->client = std::make_unique<HubClient>(galaxy::client::parseProfile(hub.profileText(kAda, token.empty() ? "-" : token)));
    ada->rec.registerAll(ada->client->GetListenerRegistrar());
    ada->client->Init("", "", false);
    ada->client->GetUser()->SignIn();
    EXPECT_TRUE(ada->waitForPrefix("auth failed")) << token;
    EXPECT_FALSE(ada->rec.has("auth ok"));
    EXPECT_FALSE(ada->client->GetUser()->GetGalaxyID().IsValid());
  }
}

TEST_F(HubClientTest, WithoutProfileOrHubInitFailsAndNothingIsOnline) {
  // Points to a file that does not exist, so the case without a profile cannot pick up one from
  // the machine running the test.
  setenv(galaxy::client::kProfileVariable, "/nonexistent/brkvey-profile", 1);
  struct Case {
    const char *what;
    std::optional<galaxy::client::Profile> profile;
  };
  const Case cases[] = {
      {"no profile", std::nullopt},
      {"no hub", galaxy::client::parseProfile("hub=unix:/nonexistent/hub.sock\nuser=1001\ntoken=ab\n")},
      {"bad address", galaxy::client::parseProfile("hub=carrier-pigeon\nuser=1001\ntoken=ab\n")},
  };
  for (const Case &c : cases) {
    HubClient client(c.profile);
    Recorder rec;
    rec.registerAll(&client);
    client.Init("", "", false);
    EXPECT_NE(lastError(), nullptr) << c.what;
    client.SignIn();
    // A single call is enough, because without a link the failure is queued by the client itself
    // and there is no hub to wait for.
    client.ProcessData();
    EXPECT_EQ(rec.lines(), (std::vector<std::string>{"auth failed 0", "state 0"})) << c.what;
    EXPECT_FALSE(client.SendP2PPacket(GalaxyID(kBob), "x", 1, P2P_SEND_RELIABLE, 0));
    // The recorder is declared after the client and so destroyed before it. It has to be taken off
    // the client's lists while both still exist.
    rec.unregisterAll(&client);
  }
  unsetenv(galaxy::client::kProfileVariable);
}

TEST_F(HubClientTest, TheFactorysInstanceSignsInWithAProfileGivenForTesting) {
  // The factory takes no profile, so it is handed over beforehand, before Init needs it.
  galaxy::client::setProfileForTesting(galaxy::client::parseProfile(hub.profileText(kAda, adaToken)));
  IGalaxy *galaxy = GalaxyFactory::CreateInstance();
  galaxy->Init("00000000000000000", "secret", false);
  EXPECT_EQ(lastError(), nullptr);
  Recorder rec;
  rec.registerAll(galaxy->GetListenerRegistrar());
  galaxy->GetUser()->SignIn();
  // There is no Player around this client, so the test runs the processing loop itself.
  for (int i = 0; i < 5000 && !rec.has("state 3"); ++i) {
    galaxy->ProcessData();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(rec.lines(), (std::vector<std::string>{"auth ok", "state 3"}));
  EXPECT_EQ(galaxy->GetUser()->GetGalaxyID(), GalaxyID(kAda));
  rec.unregisterAll(galaxy->GetListenerRegistrar());
  // The instance and the test profile outlive the test, so both are cleared. The recorder is
  // unregistered first, while the instance still exists.
  GalaxyFactory::ResetInstance();
  galaxy::client::setProfileForTesting(std::nullopt);
}

TEST_F(HubClientTest, FriendsAndPersonaNamesOfEveryKnownUser) {
  auto ada = connect(hub, kAda, adaToken);
  auto cyd = connect(hub, kCyd, cydToken);
  ada->client->RequestFriendList();
  ASSERT_TRUE(ada->waitFor("friends ok"));
  ASSERT_EQ(ada->client->GetFriendCount(), 1u);
  EXPECT_EQ(ada->client->GetFriendByIndex(0), GalaxyID(kBob));
  EXPECT_STREQ(ada->client->GetFriendPersonaName(GalaxyID(kBob)), "Bob");
  // A user who is no friend is known by name through a leaderboard row.
  cyd->client->SetLeaderboardScore("leaderboard_2", 50, true);
  // The score has to be confirmed before the other client asks for the table, since the hub could
  // otherwise handle that request first and return no row.
  ASSERT_TRUE(cyd->waitForPrefix("score leaderboard_2"));
  ada->client->RequestLeaderboardEntriesGlobal("leaderboard_2", 0, 6);
  ASSERT_TRUE(ada->waitFor("entries leaderboard_2 1"));
  EXPECT_STREQ(ada->client->GetFriendPersonaName(GalaxyID(kCyd)), "Cyd \xC3\xA9");
}

TEST_F(HubClientTest, CreateGivesCreatedThenEnteredAndListedDataIsReadableInOnLobbyList) {
  auto ada = connect(hub, kAda, adaToken);
  auto bob = connect(hub, kBob, bobToken);
  ada->client->CreateLobby(LOBBY_TYPE_PUBLIC, 2, true, LOBBY_TOPOLOGY_TYPE_CONNECTIONLESS);
  ASSERT_TRUE(ada->waitForPrefix("entered"));
  const auto lines = ada->rec.lines();
  ASSERT_EQ(lines.size(), 2u);
  // The recorder writes the word "id" here instead of the number, so the lobby's number is taken
  // from the second line.
  EXPECT_EQ(lines[0], "created 0 id");
  const uint64_t lobby = std::strtoull(lines[1].c_str() + 8, nullptr, 10);
  EXPECT_EQ(lines[1], "entered " + std::to_string(lobby) + " 0");
  EXPECT_EQ(ada->client->GetLobbyOwner(GalaxyID(lobby)), GalaxyID(kAda));
  EXPECT_EQ(ada->client->GetNumLobbyMembers(GalaxyID(lobby)), 1u);
  EXPECT_TRUE(ada->client->SetLobbyData(GalaxyID(lobby), "name", "Ada's game"));
  // Once the owner hears of the change the hub has it, so the list requested over another link
  // will include it.
  ASSERT_TRUE(ada->waitFor("data " + std::to_string(lobby) + " 0"));

  std::string seen;
  // The data is read inside the notification, because a game does so there too. Reading it after
  // the wait would not show that it was already in place at that moment.
  bob->rec.onEvent = [&](const std::string &line) {
    if (line.rfind("list ", 0) == 0 && bob->client->GetLobbyByIndex(0).IsValid())
      seen = bob->client->GetLobbyData(bob->client->GetLobbyByIndex(0), "name");
  };
  bob->client->RequestLobbyList(false);
  ASSERT_TRUE(bob->waitFor("list 1 0"));
  EXPECT_EQ(seen, "Ada's game");
  // The member count comes with the list, as this client has not joined.
  EXPECT_EQ(bob->client->GetNumLobbyMembers(GalaxyID(lobby)), 1u);
}

TEST_F(HubClientTest, OwnerDataReachesEveryMemberInsideItsNotificationAndNonOwnerWritesAreRefused) {
  auto ada = connect(hub, kAda, adaToken);
  auto bob = connect(hub, kBob, bobToken);
  const uint64_t lobby = openLobby(*ada, bob.get());
  std::string adaSaw, bobSaw;
  // Both handlers read the value while the notification is running, so the new value must be
  // stored before listeners are told.
  ada->rec.onEvent = [&](const std::string &l) {
    if (l.rfind("data ", 0) == 0) adaSaw = ada->client->GetLobbyData(GalaxyID(lobby), "stage");
  };
  bob->rec.onEvent = [&](const std::string &l) {
    if (l.rfind("data ", 0) == 0) bobSaw = bob->client->GetLobbyData(GalaxyID(lobby), "stage");
  };
  EXPECT_TRUE(ada->client->SetLobbyData(GalaxyID(lobby), "stage", "3"));
  ASSERT_TRUE(bob->waitFor("data " + std::to_string(lobby) + " 0"));
  ASSERT_TRUE(ada->waitFor("data " + std::to_string(lobby) + " 0"));
  EXPECT_EQ(adaSaw, "3");
  EXPECT_EQ(bobSaw, "3");

  // The refusal is known at once from the return value and the last error, without waiting for the
  // hub.
  EXPECT_FALSE(bob->client->SetLobbyData(GalaxyID(lobby), "stage", "5"));
  EXPECT_NE(lastError(), nullptr);
  // Refused are an empty key, a value of 2048 bytes, a UTF-8 sequence that is cut short, and an
  // encoded surrogate, which UTF-8 does not allow. The next check sets the border: 2047 bytes are
  // still accepted.
  const struct {
    const char *key;
    std::string value;
  } refused[] = {{"", "x"}, {"k", std::string(2048, 'v')}, {"k", "\xC3"}, {"k", "\xED\xA0\x80"}};
  for (const auto &c : refused) EXPECT_FALSE(ada->client->SetLobbyData(GalaxyID(lobby), c.key, c.value.c_str()));
  EXPECT_TRUE(ada->client->SetLobbyData(GalaxyID(lobby), "k", std::string(2047, 'v').c_str()));
  ASSERT_TRUE(bob->client->RequestLobbyData(GalaxyID(lobby)));
  // Clearing after the request loses nothing of its answer, because lines are only noted while the
  // client is processed.
  bob->rec.clear();
  ASSERT_TRUE(bob->waitFor("data " + std::to_string(lobby) + " 0"));
  // The value is still the owner's, so the refused write of 5 left no trace.
  EXPECT_STREQ(bob->client->GetLobbyData(GalaxyID(lobby), "stage"), "3");
  EXPECT_EQ(std::strlen(bob->client->GetLobbyData(GalaxyID(lobby), "k")), 2047u);
}

TEST_F(HubClientTest, JoinResultsForUnknownFullAndNotJoinableLobbies) {
  auto ada = connect(hub, kAda, adaToken);
  auto bob = connect(hub, kBob, bobToken);
  auto cyd = connect(hub, kCyd, cydToken);
  const uint64_t full = openLobby(*ada, bob.get());
  const uint64_t closedDoor = openLobby(*cyd);
  cyd->client->SetLobbyJoinable(GalaxyID(closedDoor), false);
  EXPECT_EQ(lastError(), nullptr);
  EXPECT_EQ(cyd->client->GetNumLobbyMembers(GalaxyID(closedDoor)), 1u);

  // Result 2 stands for a full lobby, 3 for one that is not joinable and 1 for one that does not
  // exist. The last id is far beyond those the test has opened.
  struct Case {
    uint64_t lobby;
    int result;
  } cases[] = {{full, 2}, {closedDoor, 3}, {full + 1000000, 1}};
  auto joiner = connect(hub, 2001, hub.addUser(2001, "Jo"));
  for (const Case &c : cases) {
    joiner->rec.clear();
    joiner->client->JoinLobby(GalaxyID(c.lobby));
    EXPECT_TRUE(joiner->waitFor("entered " + std::to_string(c.lobby) + " " + std::to_string(c.result)));
    // A failed join must not leave the lobby behind as one the client belongs to.
    EXPECT_EQ(joiner->client->GetNumLobbyMembers(GalaxyID(c.lobby)), 0u);
  }
  // Neither the full nor the not joinable lobby is listed.
  joiner->client->RequestLobbyList(false);
  EXPECT_TRUE(joiner->waitFor("list 0 0"));
  EXPECT_EQ(ada->client->GetNumLobbyMembers(GalaxyID(full)), 2u);
}

TEST_F(HubClientTest, MembersHearJoinsAndLeavesAndTheOwnerLeavingClosesTheLobby) {
  auto ada = connect(hub, kAda, adaToken);
  auto bob = connect(hub, kBob, bobToken);
  const uint64_t lobby = openLobby(*ada, bob.get());
  const std::string l = std::to_string(lobby);
  EXPECT_EQ(bob->client->GetNumLobbyMembers(GalaxyID(lobby)), 2u);
  bob->client->LeaveLobby(GalaxyID(lobby));
  EXPECT_TRUE(bob->waitFor("left " + l + " 1"));
  // The last number is the kind of change: 1 for a member who came in, as further down, and 2 for
  // one who left.
  EXPECT_TRUE(ada->waitFor("member " + l + " 1002 2"));
  EXPECT_EQ(ada->client->GetNumLobbyMembers(GalaxyID(lobby)), 1u);

  bob->client->JoinLobby(GalaxyID(lobby));
  ASSERT_TRUE(bob->waitFor("entered " + l + " 0"));
  ASSERT_TRUE(ada->waitFor("member " + l + " 1002 1"));
  ada->client->LeaveLobby(GalaxyID(lobby));
  EXPECT_TRUE(ada->waitFor("left " + l + " 1"));
  // The same event carries a different reason for each side: 1 for the member who asked to leave
  // and 2 for the one whose lobby was closed by its owner.
  EXPECT_TRUE(bob->waitFor("left " + l + " 2"));
  EXPECT_EQ(bob->client->GetNumLobbyMembers(GalaxyID(lobby)), 0u);
  EXPECT_EQ(ada->client->GetNumLobbyMembers(GalaxyID(lobby)), 0u);
  // Leaving a lobby that closed meanwhile still brings the leaver its notification.
  bob->rec.clear();
  bob->client->LeaveLobby(GalaxyID(lobby));
  EXPECT_TRUE(bob->waitFor("left " + l + " 1"));
}

TEST_F(HubClientTest, ALostLinkIsStateFourToOthersAndAuthLostWithStateZeroToItsClient) {
  auto ada = connect(hub, kAda, adaToken);
  auto bob = connect(hub, kBob, bobToken);
  const uint64_t lobby = openLobby(*ada, bob.get());
  hub.dropUser(kBob);
  EXPECT_TRUE(ada->waitFor("member " + std::to_string(lobby) + " 1002 4"));
  // This is the last of the three lines, so the two before it are already recorded when the wait
  // ends and the whole list can be compared.
  ASSERT_TRUE(bob->waitFor("left " + std::to_string(lobby) + " 3"));
  const auto lines = bob->rec.lines();
  EXPECT_EQ(lines, (std::vector<std::string>{"auth lost", "state 0", "left " + std::to_string(lobby) + " 3"}));
  EXPECT_FALSE(ada->client->SendP2PPacket(GalaxyID(kBob), "x", 1, P2P_SEND_RELIABLE, 0));
  // Requests after the loss fail through their listeners, and a leave still ends.
  bob->rec.clear();
  bob->client->LeaveLobby(GalaxyID(lobby));
  bob->client->JoinLobby(GalaxyID(lobby));
  // With the link gone the client answers both requests itself, so one round is enough. The
  // answers keep the order of the calls, and both end in 3.
  bob->process();
  EXPECT_EQ(bob->rec.lines(),
            (std::vector<std::string>{"left " + std::to_string(lobby) + " 3", "entered " + std::to_string(lobby) + " 3"}));
}

// An invitation needs both friendship and consent. Bob has both, user 1004 is only a friend and
// Cyd has only opted in, so each condition is tested by itself.
TEST_F(HubClientTest, InvitationsReachOnlyFriendsWhoOptedIn) {
  hub.storage().setAcceptsInvites(kBob, true);
  const std::string dan = hub.addUser(1004, "Dan");
  hub.addFriends(kAda, 1004);  // a friend who did not opt in
  auto ada = connect(hub, kAda, adaToken);
  auto bob = connect(hub, kBob, bobToken);
  auto dee = connect(hub, 1004, dan);
  auto cyd = connect(hub, kCyd, cydToken);
  hub.storage().setAcceptsInvites(kCyd, true);  // opted in, but no friend
  ada->client->ShowOverlayInviteDialog("+connect_42");
  EXPECT_TRUE(bob->waitFor("join request 1001 +connect_42"));
  // An order check: what was sent after the invitation arrives after it.
  for (Player *p : {dee.get(), cyd.get()}) {
    p->client->RequestFriendList();
    EXPECT_TRUE(p->waitFor("friends ok"));
    EXPECT_FALSE(p->rec.hasPrefix("join request"));
  }
}

TEST_F(HubClientTest, NestedProcessDataDeliversTheRestInOrder) {
  auto ada = connect(hub, kAda, adaToken);
  ada->client->RequestFriendList();
  ada->client->RequestLeaderboards();
  ada->client->RequestUserStatsAndAchievements(GalaxyID());
  ada->client->StoreStatsAndAchievements();
  // Wait until all four answers wait in the queue.
  for (int i = 0; i < 5000 && ada->client->pendingEvents() < 4; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The nested call can only show the order if all answers are already queued, so the test stops
  // here otherwise.
  ASSERT_EQ(ada->client->pendingEvents(), 4u);
  bool nested = false;
  ada->rec.onEvent = [&](const std::string &line) {
    // The flag lets only the first matching line start a nested call, so the handler cannot
    // recurse.
    if (line == "friends ok" && !nested) {
      nested = true;
      ada->client->ProcessData();  // as a leave-and-wait inside a callback does
      ada->rec.note("nested done");
    }
  };
  ada->process();
  // The inner call delivers the three remaining answers before its own note is written. The outer
  // call then finds an empty queue, so nothing arrives twice.
  EXPECT_EQ(ada->rec.lines(), (std::vector<std::string>{"friends ok", "boards ok", "stats ok 1001", "store ok",
                                                        "nested done"}));
}

TEST_F(HubClientTest, UnregisterFromInsideACallbackStopsThatListener) {
  auto ada = connect(hub, kAda, adaToken);
  Recorder second;
  // The recorder implements several listener interfaces. The cast picks the base that belongs to
  // this event, and Unregister has to be given the same pointer.
  ada->client->Register(FRIEND_LIST, static_cast<IFriendListListener *>(&second));
  // Runs in the first recorder's callback and removes both listeners. The second recorder must
  // miss even the event being delivered, and the other queued answer finds nobody.
  ada->rec.onEvent = [&](const std::string &) {
    ada->client->Unregister(FRIEND_LIST, static_cast<IFriendListListener *>(&second));
    ada->client->Unregister(FRIEND_LIST, static_cast<IFriendListListener *>(&ada->rec));
  };
  ada->client->RequestFriendList();
  ada->client->RequestFriendList();
  // Both answers are queued before processing, so the second is waiting when the listeners are
  // removed.
  for (int i = 0; i < 5000 && ada->client->pendingEvents() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ada->process();
  EXPECT_EQ(ada->rec.lines(), (std::vector<std::string>{"friends ok"}));
  EXPECT_TRUE(second.lines().empty());
}

TEST_F(HubClientTest, CallerBuffersNeverOverflowAndTooSmallGivesEmpty) {
  auto ada = connect(hub, kAda, adaToken);
  const uint64_t lobby = openLobby(*ada);
  const std::string big(300, 'x');
  ASSERT_TRUE(ada->client->SetLobbyData(GalaxyID(lobby), "big", big.c_str()));
  ASSERT_TRUE(ada->client->SetLobbyData(GalaxyID(lobby), "small", "hi"));
  ASSERT_TRUE(ada->waitFor("data " + std::to_string(lobby) + " 0"));
  // The capacity includes the ending zero: "hi" needs 3, and 300 characters need 301. One byte
  // less gives an empty string, not a shortened one.
  struct Case {
    const char *key;
    uint32_t capacity;
    std::string expect;
  } cases[] = {{"small", 200, "hi"}, {"small", 3, "hi"}, {"small", 2, ""}, {"big", 200, ""}, {"big", 301, big},
               {"absent", 200, ""}};
  for (const Case &c : cases) {
    // The eight extra bytes lie past the stated capacity and must keep their filling, which shows
    // any write beyond it.
    std::vector<char> buf(c.capacity + 8, '#');
    ada->client->GetLobbyDataCopy(GalaxyID(lobby), c.key, buf.data(), c.capacity);
    EXPECT_EQ(std::string(buf.data()), c.expect) << c.key << " " << c.capacity;
    for (size_t i = c.capacity; i < buf.size(); ++i) ASSERT_EQ(buf[i], '#') << "written past the capacity";
  }
  // Four bytes hold "hi" but not the big value. When one part does not fit the call fails and
  // empties both buffers, even though the key would have fitted.
  char key[2048], value[4];
  // The entries keep their order of first writing: "big" is entry 0.
  EXPECT_FALSE(ada->client->GetLobbyDataByIndex(GalaxyID(lobby), 0, key, sizeof key, value, sizeof value));
  EXPECT_STREQ(key, "");
  EXPECT_STREQ(value, "");
  EXPECT_TRUE(ada->client->GetLobbyDataByIndex(GalaxyID(lobby), 1, key, sizeof key, value, sizeof value));
  EXPECT_STREQ(key, "small");
  EXPECT_STREQ(value, "hi");
  EXPECT_FALSE(ada->client->GetLobbyDataByIndex(GalaxyID(lobby), 9, key, sizeof key, value, sizeof value));
  GalaxyID sender(5);
  // Filled beforehand, so the empty string expected below must have been written by the call,
  // although there is no message to copy.
  char msg[8] = "xxxxxxx";
  EXPECT_EQ(ada->client->GetLobbyMessage(GalaxyID(lobby), 0, sender, msg, sizeof msg), 0u);
  EXPECT_STREQ(msg, "");
}

TEST_F(HubClientTest, LobbyDataIsBoundedAndBigLobbiesStillListWithoutBreakingTheLink) {
  std::vector<std::unique_ptr<Player>> owners;
  const std::string value(2047, 'v');
  for (uint64_t u = 3001; u <= 3003; ++u) {
    owners.push_back(connect(hub, u, hub.addUser(u, "Owner")));
    Player &o = *owners.back();
    const uint64_t lobby = openLobby(o);
    // Fifteen values of 2047 bytes make 30705 bytes. One more would make 32752 without the keys,
    // and that is refused.
    for (int k = 0; k < 15; ++k) {
      std::string key = "k";
      key += std::to_string(k);
      EXPECT_TRUE(o.client->SetLobbyData(GalaxyID(lobby), key.c_str(), value.c_str())) << k;
    }
    EXPECT_FALSE(o.client->SetLobbyData(GalaxyID(lobby), "k15", value.c_str()));  // over the lobby's budget
    EXPECT_TRUE(o.client->SetLobbyData(GalaxyID(lobby), "k0", "short"));          // replacing stays inside it
    ASSERT_TRUE(o.waitFor("data " + std::to_string(lobby) + " 0"));
  }
  auto ada = connect(hub, kAda, adaToken);
  ada->client->RequestLobbyList(false);
  ASSERT_TRUE(ada->waitForPrefix("list "));
  const std::string line = ada->rec.lines().front();
  // Skips the 5 characters of "list " and reads the count. Fewer than three lobbies are accepted
  // here, but at least one has to arrive.
  const int listed = std::atoi(line.c_str() + 5);
  EXPECT_GE(listed, 1);
  EXPECT_LE(listed, 3);
  // Reads k1 because k0 was replaced by a short value above. The long value must come through the
  // list whole.
  EXPECT_EQ(std::strlen(ada->client->GetLobbyData(ada->client->GetLobbyByIndex(0), "k1")), 2047u);
  // A further request over the same link shows that it survived the large answer.
  ada->client->RequestFriendList();
  EXPECT_TRUE(ada->waitFor("friends ok"));
  EXPECT_FALSE(ada->rec.has("auth lost"));
}

TEST_F(HubClientTest, GetNumLobbyMembersOfUnknownLobbyIsZero) {
  auto ada = connect(hub, kAda, adaToken);
  // Tries both ends of the id range and a small id. The client has joined and listed nothing, so
  // it must answer 0 for each.
  for (uint64_t l : {uint64_t{0}, uint64_t{1}, ~uint64_t{0}}) EXPECT_EQ(ada->client->GetNumLobbyMembers(GalaxyID(l)), 0u);
}

}  // namespace
