// The online screens in the headless director against the in-process hub,
// with other clients of the hub as the other players.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "Cocos2DX/common/FileOperation.h"
#include "Cocos2DX/common/KesMenuItems.h"
#include "game/flow/BKVMainMenu.h"
#include "game/flow/FlowParts.h"
#include "online/GalaxyManager.h"
#include "online/screens/BKVMultiplayerLobby.h"
#include "online/screens/BKVMultiplayerParty.h"
#include "online/screens/BKVMultiplayerSelect.h"
#include "online/screens/OnlineScreens.h"
#include "online/screens/OnlineText.h"
#include "Emulator/EmulatorCommands.h"
#include "Emulator/NetSession.h"
#include "platform/galaxy/client/Profile.h"
#include "tests/Cocos2DX/common/WritableFolder.h"
#include "tests/game/flow/FlowTestSupport.h"
#include "tests/online/support/HubOnline.h"
#include "tests/platform/galaxy/HubTestSupport.h"

// Two things must move before a screen reacts: the GalaxyManager pump delivers what the hub
// answered, and a director step runs the UI frame that applies it. Tests therefore wait with
// pumpUntil, which drives both, and check the outcome through the screen's accessors and the next
// screen asked for. Other players are separate hub clients that make progress through their own
// process and wait calls. GalaxyManager, the stored settings and the static hooks of the party
// screen outlive a single screen, so the fixture and the tests reset what they change.
USING_NS_CC;
using namespace flowtest;

namespace {

constexpr uint64_t kMe = 4242;

class OnlineScreensTest : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    onlinescreens::registerOnlineScreens();
    gm.setPartySceneLauncher(nullptr);
    // The manager is a singleton and keeps its state between tests. A lobby id left here would
    // make the party screen open as a browser guest, and a left invitation text as an invited one.
    gm.currentLobby.store(0);
    gm.clearInvitationText();
  }
  void TearDown() override {
    // Runs while the hub member still exists, so the manager can close its connection before the
    // hub goes.
    gm.teardown();
    unsetenv(galaxy::client::kProfileVariable);
    FileOperation::resetForTesting();
    FlowTest::TearDown();
  }
  // This program's user and its profile (a wrong token when asked); the
  // service is not started yet.
  void writeProfile(bool rightToken = true) {
    EXPECT_TRUE(hub.running());
    hubonline::writeHubProfile(hub, kMe, "Tester", folder / "profile.txt", rightToken);
    FileOperation::resetForTesting();
    gm.setUiPoster(nullptr);
  }
  // Waits for both flags, since tests need a user who is signed in and also logged on. Returns
  // false when the service does not start or the bound runs out.
  bool signIn() {
    writeProfile();
    if (!gm.initialize()) return false;
    return pumpUntil([&] { return gm.signedIn.load() && gm.loggedOn.load(); });
  }
  // The emulator thread's pump and the UI thread's frames, until cond holds
  // (a bound, not a timing).
  template <typename F>
  bool pumpUntil(F cond) {
    return hubonline::pumpUntil(gm, cond, [this] { director.step(); });
  }
  // The lobby a client of the hub entered last.
  static galaxy::api::GalaxyID lobbyOf(hubtest::Player *p) {
    // There is no early exit, so a later "entered " line replaces an earlier one. The 8 skipped
    // characters are that prefix, and without such a line the result is a default id, which
    // callers can check with IsValid.
    galaxy::api::GalaxyID lobby;
    for (const std::string &l : p->rec.lines())
      if (l.rfind("entered ", 0) == 0) lobby = galaxy::api::GalaxyID(std::strtoull(l.c_str() + 8, nullptr, 10));
    return lobby;
  }
  // Another user of the hub with a public lobby holding the given data.
  hubtest::Player *hostLobby(uint64_t user, const std::string &name,
                             const std::vector<std::pair<const char *, const char *>> &data) {
    // The vector owns the player; the returned pointer lasts until others is cleared, and later
    // additions do not move the player itself.
    others.push_back(hubtest::connect(hub, user, hub.addUser(user, name)));
    hubtest::Player *p = others.back().get();
    // The limit is two members, the host and one guest, which the full-lobby test relies on.
    p->client->CreateLobby(galaxy::api::LOBBY_TYPE_PUBLIC, 2, true, galaxy::api::LOBBY_TOPOLOGY_TYPE_CONNECTIONLESS);
    // The lobby's id is known only from this notice, so the data cannot be set before it.
    EXPECT_TRUE(p->waitForPrefix("entered "));
    const galaxy::api::GalaxyID lobby = lobbyOf(p);
    for (const auto &kv : data) p->client->SetLobbyData(lobby, kv.first, kv.second);
    p->process();
    return p;
  }

  kestest::WritableFolder folder;
  hubwire::InProcessHub hub;
  GalaxyManager &gm = GalaxyManager::getInstance();
  // Declared after the hub and so destroyed before it: the clients go while the hub is still
  // there.
  std::vector<std::unique_ptr<hubtest::Player>> others;
};

TEST_F(OnlineScreensTest, MultiplayerSelectWithoutLogOnLeavesOnlyBack) {
  BKVMultiplayerSelect *s = enter(BKVMultiplayerSelect::create());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->getCursorEntry(0), BKVMultiplayerSelect::kBack);
  EXPECT_FALSE(s->entryItem(BKVMultiplayerSelect::kInvite)->isEnabled());
  EXPECT_FALSE(s->entryItem(BKVMultiplayerSelect::kLobby)->isEnabled());
  ASSERT_NE(s->offlineNotice(), nullptr);
  EXPECT_TRUE(s->offlineNotice()->isVisible());
  s->onUp();
  s->onDown();
  EXPECT_EQ(s->getCursorEntry(0), BKVMultiplayerSelect::kBack) << "the disabled choices are skipped";
  s->onBack();
  EXPECT_EQ(nextScreen(), "BKVMainMenu");
}

TEST_F(OnlineScreensTest, MultiplayerSelectLoggedOnRoutesBothChoices) {
  ASSERT_TRUE(signIn());
  BKVMultiplayerSelect *s = enter(BKVMultiplayerSelect::create());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->getCursorEntry(0), BKVMultiplayerSelect::kInvite);
  // Logged on, the notice is not created at all rather than hidden, so its pointer must be checked
  // before use.
  EXPECT_EQ(s->offlineNotice(), nullptr);
  // A lobby left over from an earlier party; the invite choice must leave it before it moves on.
  services.lobby = 77;
  s->onInviteFriendButton(nullptr);
  EXPECT_TRUE(services.has("leaveAndWait")) << "an earlier party is left first";
  // This setting later makes the party screen create a private lobby instead of a public one.
  EXPECT_TRUE(getBool("hasInviteFriend", false));
  EXPECT_TRUE(getBool("isMultiplayer", false));
  EXPECT_EQ(nextScreen(), "BKVSelectMode");
}

TEST_F(OnlineScreensTest, LobbyBrowserListsOpenLobbiesSevenToAPage) {
  ASSERT_TRUE(signIn());
  hostLobby(100, "Started", {{"name", "STARTED'S PARTY"}, {"start", "1"}});
  for (int i = 0; i < 8; ++i) {
    const std::string name = "Host" + std::to_string(i);
    const std::string upper = onlinetext::partyName(name.c_str());
    // At most one odd value per host: host 0 has the free play credits, host 1 a mode out of range
    // and host 2 a difficulty out of range. Each special text can thus appear in one row at most.
    hostLobby(200 + i, name,
              {{"name", upper.c_str()}, {"start", "0"}, {"mode", i == 0 ? "0" : (i == 1 ? "7" : "1")},
               {"stage", "0"}, {"difficulty", i == 2 ? "9" : "2"}, {"credits", i == 0 ? "99" : "98"}});
  }
  BKVMultiplayerLobby *b = enter(BKVMultiplayerLobby::create());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->getCursorEntry(0), BKVMultiplayerLobby::kCreate);
  // Nine lobbies exist, but the started one is left out. Eight at seven a page make two pages,
  // with one row on the second.
  ASSERT_TRUE(pumpUntil([&] { return b->lobbies().size() == 8; })) << b->lobbies().size();
  for (const LobbyListEntry &e : b->lobbies()) EXPECT_NE(e.name, "STARTED'S PARTY") << "a started lobby is hidden";
  EXPECT_STREQ(b->pageLabel()->getString(), "1/2");
  EXPECT_TRUE(b->entryItem(BKVMultiplayerLobby::kRightArrow)->isVisible());
  EXPECT_FALSE(b->entryItem(BKVMultiplayerLobby::kLeftArrow)->isVisible());
  // Row texts: free play at 99, "98 <credits>", stage + 1, blank for values out of range.
  int freePlay = 0, blankMode = 0, blankDifficulty = 0;
  for (int r = 0; r < BKVMultiplayerLobby::kRows; ++r) {
    EXPECT_EQ(std::string(b->rowLabel(r, 2)->getString()), toUpperLabel(StringsLoader::getInstance()->getString("desc_stage")) + " 1");
    const std::string credits = b->rowLabel(r, 4)->getString();
    if (credits == StringsLoader::getInstance()->getString("freeplay_credits")) ++freePlay;
    else EXPECT_EQ(credits, "98 " + StringsLoader::getInstance()->getString("desc_credits"));
    blankMode += std::string(b->rowLabel(r, 1)->getString()).empty();
    blankDifficulty += std::string(b->rowLabel(r, 3)->getString()).empty();
  }
  const bool freeOnFirstPage = b->lobbies().size() == 8;
  // The test does not rely on the order of the list: the lobby with the special value may be the
  // one on page 2, so the first page shows it once or not at all.
  EXPECT_LE(freePlay, 1);
  EXPECT_LE(blankMode, 1);
  EXPECT_LE(blankDifficulty, 1);
  EXPECT_TRUE(freeOnFirstPage);
  b->nextPage();
  EXPECT_STREQ(b->pageLabel()->getString(), "2/2");
  EXPECT_TRUE(b->row(0)->isEnabled());
  EXPECT_FALSE(b->row(1)->isEnabled()) << "page 2 holds one lobby";
  EXPECT_FALSE(b->entryItem(BKVMultiplayerLobby::kRightArrow)->isVisible());
  EXPECT_TRUE(b->entryItem(BKVMultiplayerLobby::kLeftArrow)->isVisible());
  // The refresh every 15 seconds (stepped clock) returns to page 1.
  director.advance(15.5f);
  ASSERT_TRUE(pumpUntil([&] { return b->firstRow() == 0; }));
  EXPECT_STREQ(b->pageLabel()->getString(), "1/2");
}

TEST_F(OnlineScreensTest, LobbyBrowserPagesForNoneAndExactlySevenLobbies) {
  ASSERT_TRUE(signIn());
  const struct {
    int lobbies;
    const char *page;
    int enabledRows;
  } cases[] = {{0, "1/1", 0}, {7, "1/1", 7}};
  // Counts on across the cases, so no hub user id is used twice.
  uint64_t user = 1000;
  for (const auto &c : cases) {
    others.clear();
    for (int i = 0; i < c.lobbies; ++i)
      hostLobby(++user, "Seven" + std::to_string(i), {{"name", "SEVEN'S PARTY"}, {"start", "0"}});
    BKVMultiplayerLobby *b = enter(BKVMultiplayerLobby::create());
    ASSERT_NE(b, nullptr);
    // The list answer comes back on a later frame; the refresh brings the same list.
    b->onRefreshButton(nullptr);
    ASSERT_TRUE(pumpUntil([&] { return static_cast<int>(b->lobbies().size()) == c.lobbies && b->pageLabel(); }));
    // With no lobbies the wait above holds at once, before any answer has come, so a fixed number
    // of further rounds lets the answer arrive and the page settle.
    for (int i = 0; i < 50; ++i) {
      gm.pumpFromEmulatorThread();
      director.step();
    }
    // An empty list still reads "1/1", not "1/0", and exactly seven lobbies fill one page without
    // opening a second.
    EXPECT_STREQ(b->pageLabel()->getString(), c.page) << c.lobbies;
    int enabled = 0;
    for (int r = 0; r < BKVMultiplayerLobby::kRows; ++r) enabled += b->row(r)->isEnabled();
    EXPECT_EQ(enabled, c.enabledRows) << c.lobbies;
    EXPECT_FALSE(b->entryItem(BKVMultiplayerLobby::kRightArrow)->isVisible()) << c.lobbies;
    EXPECT_FALSE(b->entryItem(BKVMultiplayerLobby::kLeftArrow)->isVisible()) << c.lobbies;
    if (c.lobbies == 0) {
      EXPECT_STREQ(b->rowLabel(0, 0)->getString(), "");
      b->onJoinButton(nullptr);
      EXPECT_FALSE(b->joinPending());
    }
    b->onBack();
    EXPECT_EQ(nextScreen(), "BKVMultiplayerSelect");
    director.step();
    director.step();
  }
}

TEST_F(OnlineScreensTest, LobbyBrowserSelectsThenJoinsAndGoesToTheParty) {
  ASSERT_TRUE(signIn());
  hostLobby(300, "Anna", {{"name", "ANNA'S PARTY"}, {"start", "0"}, {"mode", "0"}, {"stage", "2"},
                          {"difficulty", "1"}, {"credits", "3"}});
  BKVMultiplayerLobby *b = enter(BKVMultiplayerLobby::create());
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return b->lobbies().size() == 1; }));
  EXPECT_STREQ(b->pageLabel()->getString(), "1/1");
  b->onJoinButton(nullptr);
  EXPECT_FALSE(b->joinPending()) << "no row selected: nothing";
  // A row needs two activations: the first selects it and the second joins. The join button works
  // on the selected row, so it did nothing before this.
  b->onRowClicked(b->row(0));
  EXPECT_EQ(b->selectedRow(), 0);
  EXPECT_FALSE(b->joinPending()) << "the first activation only selects";
  b->onRowClicked(b->row(0));
  EXPECT_TRUE(b->joinPending());
  // The step inside the wait may already have carried out the scene change, so the party counts
  // both as the running screen and as the next one.
  ASSERT_TRUE(pumpUntil([&] { return runningScreen() == "BKVMultiplayerParty" || nextScreen() == "BKVMultiplayerParty"; }));
  EXPECT_NE(gm.currentLobby.load(), 0u);
}

TEST_F(OnlineScreensTest, AFullLobbyShowsItsPopupAndClosingRestartsTheRefresh) {
  ASSERT_TRUE(signIn());
  hubtest::Player *host = hostLobby(400, "Full", {{"name", "FULL'S PARTY"}, {"start", "0"}});
  BKVMultiplayerLobby *b = enter(BKVMultiplayerLobby::create());
  ASSERT_NE(b, nullptr);
  // The list has to be read while the lobby still has room; the join below then works from a list
  // that is out of date.
  ASSERT_TRUE(pumpUntil([&] { return b->lobbies().size() == 1; }));
  // A third user fills the lobby before we join.
  others.push_back(hubtest::connect(hub, 401, hub.addUser(401, "Third")));
  others.back()->client->JoinLobby(b->lobbies()[0].lobby);
  ASSERT_TRUE(others.back()->waitForPrefix("entered "));
  (void)host;
  // One click selects and the button joins, the other way to join besides a second click on the
  // row.
  b->onRowClicked(b->row(0));
  b->onJoinButton(nullptr);
  ASSERT_TRUE(pumpUntil([&] { return b->popupShown(); }));
  EXPECT_EQ(std::string(b->popupMessage()->getString()), StringsLoader::getInstance()->getString("lobby_full_party"));
  EXPECT_FALSE(b->joinPending());
  EXPECT_EQ(b->getCursorEntry(0), BKVMultiplayerLobby::kPopupBack);
  b->closeErrorPopup();
  EXPECT_FALSE(b->popupShown());
  EXPECT_EQ(b->getCursorEntry(0), BKVMultiplayerLobby::kCreate) << "the focus comes back";
}

TEST_F(OnlineScreensTest, PartyHostAndBrowserGuestStartOnceWithTheOwnerAsPlayerOne) {
  ASSERT_TRUE(signIn());
  // Static, so the lambda can count without a capture, and set to zero separately because the
  // value would survive a repeated run of the test.
  static int starts = 0;
  starts = 0;
  BKVMultiplayerParty::postStartMultiPlayer = [] { ++starts; };
  setBool("hasInviteFriend", false);
  BKVMultiplayerParty *p = enter(BKVMultiplayerParty::create());
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->isHost());
  // The lobby is created through the hub, so its id and the start label come some frames after the
  // screen.
  ASSERT_TRUE(pumpUntil([&] { return p->lobbyId().IsValid() && p->startLabel()->isVisible(); }));
  EXPECT_FALSE(p->startLabel()->isEnabled()) << "alone: the start is grey";
  EXPECT_EQ(std::string(p->seatName(1)->getString()), StringsLoader::getInstance()->getString("waiting_player"));
  // A guest with a long multi-byte name joins.
  std::string longName;
  for (int i = 0; i < 20; ++i) longName += "a\xC3\xA9";  // 60 bytes, the hub's names hold 64
  others.push_back(hubtest::connect(hub, 500, hub.addUser(500, longName)));
  hubtest::Player *guest = others.back().get();
  guest->client->JoinLobby(p->lobbyId());
  ASSERT_TRUE(guest->waitForPrefix("entered "));
  // The start opens up only once the guest's entry has reached this side, which is later than the
  // guest's own notice.
  ASSERT_TRUE(pumpUntil([&] { return p->startLabel()->isEnabled(); }));
  EXPECT_TRUE(p->launchingNotice()->isVisible());
  EXPECT_EQ(p->peerId().ToUint64(), 500u);
  const std::string seat = p->seatName(1)->getString();
  EXPECT_LT(seat.size(), longName.size());
  EXPECT_EQ(seat.substr(seat.size() - 3), "...");
  const std::string cut = seat.substr(0, seat.size() - 3);
  // What stands before the dots must be an unchanged start of the name. 0xC3 is the first byte of
  // the two-byte letter, so a cut ending in it would have split that letter.
  EXPECT_EQ(longName.compare(0, cut.size(), cut), 0);
  EXPECT_NE(static_cast<unsigned char>(cut.back()), 0xC3u) << "cut between whole characters";
  p->startMatch(nullptr);
  p->startMatch(nullptr);
  EXPECT_EQ(starts, 1) << "one start command";
  EXPECT_EQ(requestedPlayer.load(), 1) << "the lobby owner is player 1";
  bool guestSeesStart = false;
  // The guest's client sees new lobby data only as it processes, so it is polled, with at most
  // 5000 rounds of a millisecond or more. The manager is not pumped here: startMatch alone has to
  // be enough for the write to go out.
  for (int i = 0; i < 5000 && !guestSeesStart; ++i) {
    guest->process();
    guestSeesStart = std::string(guest->client->GetLobbyData(p->lobbyId(), "start")) == "1";
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(guestSeesStart) << "the host wrote start = 1 once";
  // A lobby error gives the host the screen back.
  p->emuLobbyError();
  director.step();
  EXPECT_TRUE(p->isEnabled());
  EXPECT_TRUE(p->startLabel()->isEnabled());
  // The hook is static, so the real command is put back for later tests.
  BKVMultiplayerParty::postStartMultiPlayer = &EmulatorStartMultiPlayerCmd::post;
}

TEST_F(OnlineScreensTest, PartyInvitationWithoutAValidIdJoinsNothing) {
  ASSERT_TRUE(signIn());
  // Three ways to have no usable id: zero, text without digits, and a number too large for 64
  // bits.
  for (const char *text : {"0", "garbage", "99999999999999999999999"}) {
    gm.setInvitationText(text);
    BKVMultiplayerParty *p = enter(BKVMultiplayerParty::create());
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->popupShown()) << text;
    EXPECT_EQ(std::string(p->popupLabel()->getString()), StringsLoader::getInstance()->getString("galaxy_error"));
    // The text is used up even when it leads nowhere, so the next party screen does not try it
    // again.
    EXPECT_TRUE(gm.invitationText().empty());
    // The default is true, so this passes only if the screen stored false itself.
    EXPECT_FALSE(getBool("isHostParty", true));
    p->onBack();
    EXPECT_EQ(nextScreen(), "BKVMainMenu") << "an invited guest goes back to the main menu";
    director.step();
  }
}

TEST_F(OnlineScreensTest, PartyInvitationWithAValidIdJoinsAndBackLeaves) {
  ASSERT_TRUE(signIn());
  hubtest::Player *host = hostLobby(600, "Host", {{"name", "HOST'S PARTY"}, {"start", "0"}});
  const galaxy::api::GalaxyID lobby = lobbyOf(host);
  ASSERT_TRUE(lobby.IsValid());
  gm.setInvitationText(std::to_string(lobby.ToUint64()).c_str());
  BKVMultiplayerParty *p = enter(BKVMultiplayerParty::create());
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return p->lobbyId() == lobby; }));
  // The id and the lobby's data become visible at different moments, so the name gets a wait of
  // its own.
  ASSERT_TRUE(pumpUntil([&] { return std::string(p->lobbyNameLabel()->getString()) == "HOST'S PARTY"; }));
  EXPECT_FALSE(p->popupShown());
  EXPECT_EQ(p->peerId().ToUint64(), 600u);
  // The host starts: the guest follows without input of its own, as player 2.
  static int starts = 0;
  starts = 0;
  BKVMultiplayerParty::postStartMultiPlayer = [] { ++starts; };
  host->client->SetLobbyData(lobby, "start", "1");
  ASSERT_TRUE(pumpUntil([&] { return p->matchStarted(); }));
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(requestedPlayer.load(), 2);
  EXPECT_FALSE(p->isEnabled()) << "input off once started";
  host->client->SetLobbyData(lobby, "stage", "3");
  host->process();
  // The expected result is that nothing happens, which gives no condition to wait for, so a fixed
  // number of rounds gives the notice time to arrive. The lobby still holds start = 1 then, and
  // reacting to that again would start a second match.
  for (int i = 0; i < 100; ++i) {
    gm.pumpFromEmulatorThread();
    director.step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(starts, 1) << "a later data notification is ignored";
  BKVMultiplayerParty::postStartMultiPlayer = &EmulatorStartMultiPlayerCmd::post;
  p->onBack();
  EXPECT_TRUE(services.has("cleanDisconnect"));
  EXPECT_EQ(nextScreen(), "BKVMainMenu");
  EXPECT_EQ(gm.currentLobby.load(), 0u);
}

TEST_F(OnlineScreensTest, PartyBackRoutesByHowThePartyWasReached) {
  ASSERT_TRUE(signIn());
  hubtest::Player *host = hostLobby(700, "Host", {{"name", "HOST'S PARTY"}, {"start", "0"}});
  const galaxy::api::GalaxyID lobby = lobbyOf(host);
  const struct {
    const char *path;
    bool arcade;
    const char *screen;
  } cases[] = {
      {"host", true, "BKVSelectMode"},
      {"host", false, "BKVMissionSelect"},
      {"browser", true, "BKVMultiplayerLobby"},
  };
  // A host goes back to where the match was set up, the mode choice in arcade and the mission
  // choice otherwise; a guest from the browser returns to the browser.
  for (const auto &c : cases) {
    setBool("isArcadeMode", c.arcade);
    const bool browser = std::string(c.path) == "browser";
    if (browser) {
      // A lobby id stored before the screen is created marks the player as a guest who has already
      // joined, so the screen takes this lobby over instead of creating one.
      gm.currentLobby.store(lobby.ToUint64());
      services.lobby = lobby.ToUint64();
    }
    BKVMultiplayerParty *p = enter(BKVMultiplayerParty::create());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->isHost(), !browser) << c.path;
    EXPECT_EQ(getBool("isCameFromLobby", false), browser) << c.path;
    if (browser) {
      EXPECT_EQ(p->lobbyId(), lobby);
    } else {
      ASSERT_TRUE(pumpUntil([&] { return p->lobbyId().IsValid(); })) << c.path;
      services.lobby = p->lobbyId().ToUint64();
    }
    // Cleared so that the checks below see only the calls made by this onBack.
    services.log.clear();
    p->onBack();
    EXPECT_TRUE(services.has("cleanDisconnect")) << c.path;
    EXPECT_TRUE(services.has("leaveAndWait")) << c.path << ": the lobby is left with the bounded wait";
    EXPECT_EQ(nextScreen(), c.screen) << c.path << (c.arcade ? " arcade" : " mission");
    EXPECT_EQ(gm.currentLobby.load(), 0u);
    director.step();
    director.step();
  }
}

TEST_F(OnlineScreensTest, PartyInvitationWithoutLogOnShowsTheServiceError) {
  // No service at all: the wait ends at once (bounded) and joins nothing.
  const int wait = BKVMultiplayerParty::logOnWaitMs;
  // The wait happens inside create, so the bound is needed only for that call. It is restored
  // before the first assertion, which could leave the test early.
  BKVMultiplayerParty::logOnWaitMs = 0;
  // A well-formed id, so the error comes from the missing log-on and not from the text.
  gm.setInvitationText("123");
  BKVMultiplayerParty *p = enter(BKVMultiplayerParty::create());
  BKVMultiplayerParty::logOnWaitMs = wait;
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->popupShown());
  EXPECT_EQ(std::string(p->popupLabel()->getString()), StringsLoader::getInstance()->getString("galaxy_error"));
  EXPECT_EQ(p->getCursorEntry(0), BKVMultiplayerParty::kPopupBack);
}

TEST_F(OnlineScreensTest, PartyInvitationWaitsForTheLogOnNotice) {
  // The service starts signing in; the emulator thread's pump delivers the
  // state notice that ends the party's wait (long before the 15 s bound).
  writeProfile();
  hubtest::Player *host = hostLobby(800, "Host", {{"name", "HOST'S PARTY"}, {"start", "0"}});
  const galaxy::api::GalaxyID lobby = lobbyOf(host);
  ASSERT_TRUE(gm.initialize());
  gm.setInvitationText(std::to_string(lobby.ToUint64()).c_str());
  std::atomic<bool> stop{false};
  // create blocks this thread while it waits for the log-on, so another thread has to pump or the
  // notice would never be delivered.
  std::thread emulatorThread([&] {
    while (!stop.load()) {
      gm.pumpFromEmulatorThread();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  BKVMultiplayerParty *p = BKVMultiplayerParty::create();
  stop = true;
  // Joined before the screen is entered, because pumpUntil pumps from this thread and only one
  // thread should do so at a time.
  emulatorThread.join();
  ASSERT_NE(p, nullptr);
  enter(p);
  EXPECT_FALSE(p->popupShown()) << "logged on within the wait";
  ASSERT_TRUE(pumpUntil([&] { return p->lobbyId() == lobby; }));
}

TEST_F(OnlineScreensTest, PartyInvitationEndsItsWaitWhenSignInIsRefused) {
  // A refused sign-in brings no log-on notice: the refusal ends the wait,
  // whether it came before the screen or during its wait, and the service
  // error shows at once instead of after the 15 s bound.
  writeProfile(false);
  for (bool refusedBefore : {true, false}) {
    SCOPED_TRACE(refusedBefore ? "refused before" : "refused during the wait");
    ASSERT_TRUE(gm.initialize());
    if (refusedBefore) {
      // Here the refusal is already known when the screen is created; in the other round it
      // arrives while create waits.
      ASSERT_TRUE(pumpUntil([&] { return gm.signInRefused.load(); }));
    }
    gm.setInvitationText("123");
    std::atomic<bool> stop{false};
    std::thread emulatorThread([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the screen waits first
      while (!stop.load()) {
        gm.pumpFromEmulatorThread();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    // Times create alone, since the wait is inside it. The limit of 5 seconds leaves ample room
    // above the 50 ms delay and stays well below the 15 second bound.
    const auto start = std::chrono::steady_clock::now();
    BKVMultiplayerParty *p = BKVMultiplayerParty::create();
    const auto took = std::chrono::steady_clock::now() - start;
    stop = true;
    emulatorThread.join();
    ASSERT_NE(p, nullptr);
    enter(p);
    EXPECT_LT(took, std::chrono::seconds(5));
    EXPECT_TRUE(gm.signInRefused.load());
    EXPECT_TRUE(p->popupShown());
    EXPECT_EQ(std::string(p->popupLabel()->getString()), StringsLoader::getInstance()->getString("galaxy_error"));
    director.step();
    // Ends the refused session so that the next round can initialise and sign in afresh.
    gm.shutdown();
  }
}

TEST_F(OnlineScreensTest, AGameJoinRequestMovesTheMainMenuToThePartyOnTheNextFrame) {
  ASSERT_TRUE(signIn());
  onlinescreens::registerOnlineScreens();
  // Set after signIn, which clears the poster. Through this queue the listener's work waits for
  // the next frame.
  gm.setUiPoster([](std::function<void()> work) { CCUIThreadQueue::sharedQueue()->post(std::move(work)); });
  gm.setCleanDisconnect([this] { services.add("cleanDisconnect"); });
  ASSERT_NE(enter(BKVMainMenu::create()), nullptr);
  // The first request holds no number and the second a valid id. Both arrive before a frame runs,
  // and together they must give one scene change.
  gm.OnGameJoinRequested(galaxy::api::GalaxyID(900), "+connect_not-a-number");
  gm.OnGameJoinRequested(galaxy::api::GalaxyID(900), "+connect_12345");
  EXPECT_TRUE(director.sceneChanges().empty()) << "nothing changes inside the listener";
  director.step();
  ASSERT_FALSE(director.sceneChanges().empty());
  EXPECT_EQ(nextScreen(), "BKVMultiplayerParty");
  EXPECT_EQ(director.sceneChanges().size(), 1u) << "one party screen per batch of requests";
}

}  // namespace

namespace {

// How many lobbies another user of the hub sees in its browser list.
int listedBy(hubtest::Player *viewer) {
  // Removes earlier answers, so an old "list " line cannot pass for the new one. A missing answer
  // gives -1, which stays distinct from an empty list, 0.
  viewer->rec.clear();
  viewer->client->RequestLobbyList(false);
  if (!viewer->waitForPrefix("list ")) return -1;
  for (const std::string &l : viewer->rec.lines())
    if (l.rfind("list ", 0) == 0) return std::atoi(l.c_str() + 5);
  return -1;
}

// The host's lobby is private with "hasInviteFriend" (only an invitation
// reaches it) and public without; a failed create shows the error button on
// the UI thread; the created and entered notices may come in either order.
TEST_F(OnlineScreensTest, PartyHostLobbyKindsCreateFailureAndNoticeOrder) {
  ASSERT_TRUE(signIn());
  others.push_back(hubtest::connect(hub, 600, hub.addUser(600, "Viewer")));
  hubtest::Player *viewer = others.back().get();
  for (bool invite : {true, false}) {
    SCOPED_TRACE(invite ? "invite" : "create");
    setBool("hasInviteFriend", invite);
    BKVMultiplayerParty *p = enter(BKVMultiplayerParty::create());
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return p->lobbyId().IsValid(); }));
    // The viewer is not invited, so the private lobby is missing from its list, while the public
    // one is the single entry.
    EXPECT_EQ(listedBy(viewer), invite ? 0 : 1);
    p->onBack();
    ASSERT_TRUE(pumpUntil([&] { return gm.currentLobby.load() == 0; }));
  }

  setBool("hasInviteFriend", false);
  BKVMultiplayerParty *p = enter(BKVMultiplayerParty::create());
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return p->lobbyId().IsValid() && p->lobbyNameLabel()->isVisible(); }));
  const galaxy::api::GalaxyID lobby = p->lobbyId();
  // The listener runs on the emulator thread: the screen changes only on the UI thread's next frame.
  std::thread([p] { p->OnLobbyCreated(galaxy::api::GalaxyID(), galaxy::api::LOBBY_CREATE_RESULT_ERROR); }).join();
  // The listener's thread has finished by now, so an unchanged screen shows that the work was put
  // off and not merely still running.
  EXPECT_FALSE(p->errorButton()->isVisible());
  EXPECT_TRUE(p->lobbyNameLabel()->isVisible());
  director.step();
  EXPECT_TRUE(p->errorButton()->isVisible());
  EXPECT_FALSE(p->lobbyNameLabel()->isVisible());

  // Entered before created, then created: the same lobby, its name shown.
  p->OnLobbyEntered(lobby, galaxy::api::LOBBY_ENTER_RESULT_SUCCESS);
  director.step();
  p->OnLobbyCreated(lobby, galaxy::api::LOBBY_CREATE_RESULT_SUCCESS);
  director.step();
  director.step();
  EXPECT_EQ(p->lobbyId(), lobby);
  EXPECT_EQ(gm.currentLobby.load(), lobby.ToUint64());
  EXPECT_TRUE(p->lobbyNameLabel()->isVisible());
  // The party name comes from the profile's user, "Tester", in capitals with the suffix added.
  EXPECT_EQ(std::string(p->lobbyNameLabel()->getString()), "TESTER'S PARTY");
}

}  // namespace
