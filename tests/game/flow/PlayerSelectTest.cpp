// Player select offline: one and two local players, the doors, the counters
// and what reaches the runtime before the game.
#include "Cocos2DX/common/Navigation.h"
#include "Emulator/NetSession.h"
#include "game/StandInScreen.h"
#include "game/flow/BKVPlayerSelect.h"
#include "tests/game/flow/FlowTestSupport.h"

// Takes BKVPlayerSelect from entering to leaving, with one or two local cursors and with an online
// partner. Offline, a confirmed face posts its character at once and starts a door; when the door
// of every player has closed, the screen posts the display and autofire settings and changes
// scene. Online, the choice waits for the exchange with the partner, which the tests imitate by
// setting shared atomics and stepping one frame. Much depends on time, so step runs a single frame
// and advance lets the doors and transitions move.
USING_NS_CC;
using namespace flowtest;

namespace {

constexpr const char *kCursorSound = "resources/sounds/cursor.wav";

class PlayerSelectTest : public FlowTest {
 protected:
  // The setting has to be written before the screen is created, as it decides whether one or two
  // cursors take part.
  BKVPlayerSelect *screen(bool twoPlayers) {
    setBool("multiLocal", twoPlayers);
    return enter(BKVPlayerSelect::create());
  }
};

TEST_F(PlayerSelectTest, OnePlayerConfirmsAndTheGameStartsWhenTheDoorArrives) {
  setBool("p1_EnableAutofire", true);
  setInt("scanlinesID", 1);
  setInt("aspectRatioState", 2);
  setInt("filteringState", 1);
  // The service starts with filtering on, so that the stored state 1 has something to switch: the
  // last request in the log below must be "filtering off".
  services.filteringOn = true;
  setInt("ruskUsed", 4);
  BKVPlayerSelect *s = screen(false);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(getInt("nb_simultaneous_players", 0), 1);
  EXPECT_EQ(s->cursorCount(), 1);
  EXPECT_EQ(s->characterOf(0), 0);
  // The side in use is uncovered, and the side without a player keeps its cover.
  EXPECT_FALSE(s->cover(0)->isVisible());
  EXPECT_TRUE(s->cover(1)->isVisible());
  EXPECT_EQ(audio.log.back(), "play resources/sounds/brkvey_character_select.wav");
  s->moveCursor(nav::kRight, 0);
  EXPECT_EQ(s->characterOf(0), 1);
  // Counted before the move back to the left, so exactly one sound belongs to the one move made so
  // far.
  EXPECT_EQ(count(kCursorSound), 1) << "later moves play the cursor sound";
  s->moveCursor(nav::kLeft, 0);
  EXPECT_EQ(s->characterOf(0), 0);
  s->onValidate();
  EXPECT_TRUE(s->hasChosen(0));
  EXPECT_EQ(count("resources/sounds/brkvey_rusk.wav"), 1);
  // The line reads character 0, flag 0, single, player 1. Players count from 1 in this request,
  // but from 0 in the autofire one further down.
  EXPECT_EQ(services.log, std::vector<std::string>{"character 0 0 single p1"});
  // The two waits enclose the door's arrival: not there after 1.2 seconds, closed by 1.5. A change
  // to the door's duration has to keep to this window or move both numbers.
  director.advance(1.2f);
  EXPECT_TRUE(director.sceneChanges().empty()) << "the door is still sliding";
  director.advance(0.3f);
  ASSERT_EQ(director.sceneChanges().size(), 1u);
  EXPECT_EQ(nextScreen(), "StandInScreen") << "the in-game scene's place";
  EXPECT_EQ(transitionOf(), "none");
  // The counter was 4 before, and it is raised by one when the game starts.
  EXPECT_EQ(getInt("ruskUsed", 0), 5);
  // Comparing the whole log fixes the order: the character goes out on confirming, the other four
  // only once the door has closed.
  EXPECT_EQ(services.log, (std::vector<std::string>{"character 0 0 single p1", "autofire 0 on", "scanlines 1",
                                                    "aspect 2", "filtering off"}));
  EXPECT_EQ(audio.log.back(), "stop");
}

TEST_F(PlayerSelectTest, EnteringPlacesTheCursorsWithoutTheCursorSound) {
  for (bool two : {false, true}) {
    SCOPED_TRACE(two);
    BKVPlayerSelect *s = screen(two);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(count(kCursorSound), 0);
    EXPECT_EQ(s->characterOf(0), 0);
    if (two) {
      EXPECT_EQ(s->characterOf(1), 1);
    }
  }
}

TEST_F(PlayerSelectTest, TwoLocalCursorsNeverShareAFace) {
  BKVPlayerSelect *s = screen(true);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(getInt("nb_simultaneous_players", 0), 2);
  // Each pair holds the cursor first and the direction second, while moveCursor takes them the
  // other way round, hence m[1] before m[0] below.
  const int moves[][2] = {{1, nav::kLeft},  {1, nav::kLeft},  {0, nav::kRight}, {0, nav::kRight}, {1, nav::kRight},
                          {0, nav::kLeft},  {1, nav::kRight}, {1, nav::kRight}, {0, nav::kRight}, {0, nav::kLeft}};
  for (const auto &m : moves) {
    s->moveCursor(m[1], m[0]);
    EXPECT_NE(s->characterOf(0), s->characterOf(1));
    // The screen's own character and the focus kept by the layer are two records of the same thing
    // and must agree after each move, also when a face taken by the other cursor was skipped.
    EXPECT_EQ(s->getCursorEntry(0), s->characterOf(0));
    EXPECT_EQ(s->getCursorEntry(1), s->characterOf(1));
  }
}

TEST_F(PlayerSelectTest, AConfirmedCursorStaysAndTheGameWaitsForEveryDoor) {
  BKVPlayerSelect *s = screen(true);
  ASSERT_NE(s, nullptr);
  const int first = s->characterOf(0);
  // The handler is given a face and not a player. It finds the player by the cursor resting on
  // that face, which is clear only because two cursors never share one.
  s->onCharacterChosen(s->face(first));
  ASSERT_TRUE(s->hasChosen(0));
  s->moveCursor(nav::kRight, 0);
  s->moveCursor(nav::kLeft, 0);
  EXPECT_EQ(s->characterOf(0), first);
  EXPECT_EQ(s->getCursorEntry(0), first);
  s->onCharacterChosen(s->face(first));  // again: nothing more
  EXPECT_EQ(services.log.size(), 1u);
  // Longer than a door needs, so if nothing starts now it is because player 2 has not chosen, not
  // because of the time.
  director.advance(2.0f);
  EXPECT_TRUE(s->doorClosed(0));
  EXPECT_TRUE(director.sceneChanges().empty()) << "player 2 has not chosen";
  s->moveCursor(nav::kRight, 1);
  const int second = s->characterOf(1);
  EXPECT_NE(second, first);
  s->onCharacterChosen(s->face(second));
  director.advance(1.2f);
  EXPECT_TRUE(director.sceneChanges().empty()) << "the second door is still sliding";
  director.advance(0.3f);
  ASSERT_EQ(director.sceneChanges().size(), 1u);
  EXPECT_EQ(services.log[0], "character " + std::to_string(first) + " 0 local p1");
  EXPECT_EQ(services.log[1], "character " + std::to_string(second) + " 0 local p2");
  EXPECT_TRUE(services.has("autofire 0 off"));
  EXPECT_TRUE(services.has("autofire 1 off"));
  // Neither counter existed before, so each chosen character goes from 0 to 1.
  EXPECT_EQ(getInt(BKVPlayerSelect::statisticKey(first), 0), 1);
  EXPECT_EQ(getInt(BKVPlayerSelect::statisticKey(second), 0), 1);
}

TEST_F(PlayerSelectTest, BothConfirmingTogetherStartsOnce) {
  BKVPlayerSelect *s = screen(true);
  ASSERT_NE(s, nullptr);
  s->onCharacterChosen(s->face(0));
  // Both doors start in the same moment and so arrive together; the start must still happen once,
  // and three seconds leave time for a second one to show.
  s->onCharacterChosen(s->face(1));
  director.advance(3.0f);
  EXPECT_EQ(director.sceneChanges().size(), 1u);
}

TEST_F(PlayerSelectTest, ACharacterFaceWithoutACursorIsNoChoice) {
  BKVPlayerSelect *s = screen(false);
  ASSERT_NE(s, nullptr);
  // The only cursor rests on face 0, so face 3 belongs to nobody and the press is ignored.
  s->onCharacterChosen(s->face(3));
  EXPECT_FALSE(s->hasChosen(0));
  EXPECT_TRUE(services.log.empty());
}

TEST_F(PlayerSelectTest, BackOfflineReturnsToTheNumberOfPlayers) {
  BKVPlayerSelect *s = screen(false);
  ASSERT_NE(s, nullptr);
  // Removes the music started on entering, so that the comparison below sees only what going back
  // does.
  audio.log.clear();
  s->onBack();
  EXPECT_EQ(count(kPreselect), 1);
  EXPECT_EQ(nextScreen(), "BKVSelectNbPlayers");
  EXPECT_EQ(transitionOf(), "CCTransitionMoveInB");
  // The music stops, and the number-of-players screen, told by
  // "isComingFromPlayerSelect", starts the menu music again and clears it.
  EXPECT_EQ(audio.log, (std::vector<std::string>{"stop", kMenuMusic}));
  EXPECT_FALSE(getBool("isComingFromPlayerSelect", true));
  EXPECT_TRUE(services.log.empty()) << "offline: no disconnect, no lobby";
}

// Online, as the host, without a peer link: the partner's messages are
// played by setting what their handling would set.
class OnlinePlayerSelectTest : public PlayerSelectTest {
 protected:
  // These atomics are shared by the whole process and not owned by the screen, so each test sets
  // them again. Local player 1 is the host; slots 1 and 2 hold the two players' state.
  void SetUp() override {
    PlayerSelectTest::SetUp();
    services.online = true;
    NetSession::getInstance().localPlayer.store(1);
    for (int i = 0; i < 3; ++i) playerConfirmed[i].store(false);
  }
  // Takes back a message not yet read and the confirmations, so that an offline test running
  // afterwards does not start with them.
  void TearDown() override {
    NetSession::getInstance().remoteCharacterReceived.store(false);
    for (int i = 0; i < 3; ++i) playerConfirmed[i].store(false);
    PlayerSelectTest::TearDown();
  }
  // The partner's answer arrives, then one frame runs the exchange.
  void partnerSends(int character, bool confirmed) {
    // The flag is set last, after the character and the confirmation, so whoever sees the flag
    // also finds the values that belong to it.
    playerCharacters[2].store(character);
    playerConfirmed[2].store(confirmed);
    NetSession::getInstance().remoteCharacterReceived.store(true);
    director.step();
  }
};

TEST_F(OnlinePlayerSelectTest, HighlightingThePartnersCharacterReturnsToTheLastSent) {
  BKVPlayerSelect *s = enter(BKVPlayerSelect::create());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->characterOf(0), 0);
  EXPECT_EQ(s->characterOf(1), 1);
  EXPECT_TRUE(services.has("processNetworkEvents"));
  s->moveCursor(nav::kRight, 0);  // 1 is the partner's: on to 2
  EXPECT_EQ(s->characterOf(0), 2);
  partnerSends(1, false);
  // The exchange has sent 2, which from now on is the character to fall back to.
  EXPECT_EQ(playerCharacters[1].load(), 2) << "sent";
  // The partner moves to 3 while this player highlights 3 too.
  s->moveCursor(nav::kRight, 0);
  EXPECT_EQ(s->characterOf(0), 3);
  // Both now want 3. The partner's message wins, and this player goes back from 3 to 2, the last
  // character the partner was told about.
  partnerSends(3, false);
  EXPECT_EQ(s->characterOf(0), 2) << "back to the last character sent";
  EXPECT_EQ(s->getCursorEntry(0), 2);
  EXPECT_EQ(s->characterOf(1), 3) << "the partner's cursor follows its message";
  EXPECT_FALSE(playerConfirmed[1].load());
}

TEST_F(OnlinePlayerSelectTest, BothConfirmedThroughTheExchangeStartTheGame) {
  BKVPlayerSelect *s = enter(BKVPlayerSelect::create());
  ASSERT_NE(s, nullptr);
  s->onCharacterChosen(s->face(0));
  EXPECT_FALSE(s->hasChosen(0)) << "the exchange confirms, not the button";
  // The partner has not confirmed yet, but its message completes an exchange, and that is enough
  // to confirm this player's own choice.
  partnerSends(1, false);
  EXPECT_TRUE(s->hasChosen(0));
  EXPECT_TRUE(playerConfirmed[1].load());
  partnerSends(1, true);
  EXPECT_TRUE(s->hasChosen(1));
  // Both doors need up to 1.5 seconds, so 1.6 is enough for the second one to arrive as well.
  director.advance(1.6f);
  ASSERT_EQ(director.sceneChanges().size(), 1u);
  EXPECT_EQ(nextScreen(), "StandInScreen");
  // rfind from position 0 finds the word only at the start of a line, so npos means that the line
  // is no character request; online the choice does not go through that service call.
  for (const auto &line : services.log) EXPECT_EQ(line.rfind("character", 0), std::string::npos) << line;
}

TEST_F(OnlinePlayerSelectTest, BackAsGuestLeavesTheLobbyForTheMainMenu) {
  // Set before the screen is created, so that it enters as the guest.
  NetSession::getInstance().localPlayer.store(2);
  BKVPlayerSelect *s = enter(BKVPlayerSelect::create());
  ASSERT_NE(s, nullptr);
  // Cursors count from 0 and players from 1, so player 2 is held to cursor 1.
  EXPECT_EQ(s->forcedCursor(), 1);
  services.lobby = 77;
  services.log.clear();
  s->onBack();
  // The peer link is closed before the lobby is left, and the comparison keeps that order.
  EXPECT_EQ(services.log, (std::vector<std::string>{"cleanDisconnect", "leaveAndWait"}));
  EXPECT_TRUE(getBool("isFirstLaunch", false));
  EXPECT_EQ(nextScreen(), "BKVMainMenu");
  EXPECT_EQ(transitionOf(), "CCTransitionMoveInB");
}

TEST_F(OnlinePlayerSelectTest, APartnerCharacterOutsideTheFourMovesNothing) {
  BKVPlayerSelect *s = enter(BKVPlayerSelect::create());
  ASSERT_NE(s, nullptr);
  // The characters are 0 to 3, so -1 and 4 lie just outside either end. The message also says
  // confirmed, so without the range check a door would start.
  for (int theirs : {-1, 4}) {
    SCOPED_TRACE(theirs);
    audio.log.clear();
    // Cleared for each value, so that a voice found below can only come from this message.
    sounds().clear();
    partnerSends(theirs, true);
    EXPECT_FALSE(s->hasChosen(1)) << "no door for a character that does not exist";
    EXPECT_EQ(s->characterOf(1), 1) << "the partner's cursor stays";
    for (int c = 0; c < BKVPlayerSelect::kCharacters; ++c) EXPECT_EQ(count(BKVPlayerSelect::voice(c)), 0);
  }
}

// The screen running now, by its name (a stand-in says which screen it stands for).
std::string shownScreenName() {
  CCScene *scene = CCDirector::sharedDirector()->getRunningScene();
  if (!scene) return "";
  // A scene without children may give a null array, which is why the loop tests the pointer before
  // it asks for the count.
  CCArray *children = scene->getChildren();
  for (unsigned i = 0; children && i < children->count(); ++i)
    if (auto *standIn = dynamic_cast<StandInScreen *>(children->objectAtIndex(i))) return standIn->screenName();
  return scene->sceneClassName();
}

// The partner leaves the lobby or drops: the popup, whose back button leaves
// the lobby and goes where this player came from.
TEST_F(OnlinePlayerSelectTest, ThePartnerGoingShowsThePopupWhoseBackRoutesByTheWayIn) {
  using galaxy::api::GalaxyID;
  // The first player goes to the party whatever else is set; a guest goes back to the lobby if
  // that was the way in, and otherwise to the main menu. The text in how also picks which listener
  // call reports the loss.
  const struct {
    const char *how;
    bool firstPlayer, cameFromLobby;
    const char *next;
  } cases[] = {
      {"left the lobby", true, false, "BKVMultiplayerParty"},
      {"member left", false, true, "BKVMultiplayerLobby"},
      {"member dropped", false, false, "BKVMainMenu"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.how);
    NetSession::getInstance().localPlayer.store(c.firstPlayer ? 1 : 2);
    setBool("isFirstPlayer", c.firstPlayer);
    setBool("isCameFromLobby", c.cameFromLobby);
    setBool("isFirstLaunch", false);
    BKVPlayerSelect *s = enter(BKVPlayerSelect::create());
    ASSERT_NE(s, nullptr);
    s->OnLobbyMemberStateChanged(GalaxyID(77), GalaxyID(5), galaxy::api::LOBBY_MEMBER_STATE_CHANGED_ENTERED);
    // A frame has to pass before the check, since a popup asked for by the listener would not show
    // until then.
    director.step();
    EXPECT_FALSE(s->disconnectPopupShown()) << "a member arriving is no loss";
    if (std::string(c.how) == "left the lobby")
      s->OnLobbyLeft(GalaxyID(77), galaxy::api::LobbyLeaveReason{});
    else
      s->OnLobbyMemberStateChanged(GalaxyID(77), GalaxyID(5),
                                   std::string(c.how) == "member left" ? galaxy::api::LOBBY_MEMBER_STATE_CHANGED_LEFT
                                                                       : galaxy::api::LOBBY_MEMBER_STATE_CHANGED_DISCONNECTED);
    EXPECT_FALSE(s->disconnectPopupShown()) << "the listener hands the popup to the UI thread";
    // Stepping gives the UI thread its turn to take the request and open the popup.
    director.step();
    director.step();
    EXPECT_TRUE(s->disconnectPopupShown());
    services.lobby = 77;
    services.log.clear();
    s->onBackButton(nullptr);
    EXPECT_EQ(services.log, (std::vector<std::string>{"cleanDisconnect", "leaveAndWait"}));
    // The flag was false before. The first player keeps it so, while a guest gets true, both for
    // the lobby and for the main menu.
    EXPECT_EQ(getBool("isFirstLaunch", false), !c.firstPlayer);
    EXPECT_EQ(transitionOf(), "CCTransitionMoveInB");
    // Lets the slide finish; until then the running scene is the transition and not the screen it
    // leads to.
    director.advance(0.6f);
    EXPECT_EQ(shownScreenName(), c.next);
  }
}

}  // namespace
