// The main menu: focus and column, the quit popup, the buttons' settings,
// commands and next screens, the version text and the music rule.
#include "Cocos2DX/common/Navigation.h"
#include "game/flow/BKVMainMenu.h"
#include "tests/game/flow/FlowTestSupport.h"

// Drives BKVMainMenu by calling its handlers in the headless director, then checks the focus, the
// sounds, the settings, the service requests and the recorded scene change. Each test gets its
// menu from menu(), which shows it, steps one frame and clears the sounds and scene changes, so
// those counts start at zero. Service requests and music are not cleared there, so a test that
// compares them clears the log itself or counts on from the earlier entries.
USING_NS_CC;
using namespace flowtest;

namespace {

class MainMenuTest : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    // This state is reached without a menu object and so outlives each menu; a test that ended
    // with the key down would otherwise change how the next one starts.
    BKVMainMenu::lastVersionKeyDown() = false;
  }
  BKVMainMenu *menu() { return enter(BKVMainMenu::create()); }
};

TEST_F(MainMenuTest, TheColumnWrapsAndStartsOnMission) {
  BKVMainMenu *m = menu();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->getCursorEntry(0), BKVMainMenu::kMission);
  EXPECT_TRUE(sounds().empty()) << "the first highlight is silent";
  // Six downs go once round the column: from 0 through 1 to 5, then back to 0. The single up that
  // follows must wrap the other way, to the quit entry.
  const int downs[] = {1, 2, 3, 4, 5, 0};
  for (int expected : downs) {
    m->onDown();
    EXPECT_EQ(m->getCursorEntry(0), expected);
  }
  m->onUp();
  EXPECT_EQ(m->getCursorEntry(0), BKVMainMenu::kQuit);
  m->onLeft();
  m->onRight();
  EXPECT_EQ(m->getCursorEntry(0), BKVMainMenu::kQuit) << "no side neighbours";
  // Six downs and one up make seven sounds; left and right move nothing and must stay silent.
  EXPECT_EQ(count(kPreselect), 7);
}

TEST_F(MainMenuTest, BackOpensAndClosesThePopupWithTheFocusKept) {
  BKVMainMenu *m = menu();
  ASSERT_NE(m, nullptr);
  m->onDown();
  m->onDown();  // gallery
  sounds().clear();
  m->keyBackClicked();
  EXPECT_TRUE(m->popupShown());
  EXPECT_TRUE(m->popupContainer()->isVisible());
  EXPECT_EQ(m->getCursorEntry(0), BKVMainMenu::kNo);
  // The six column buttons are switched off while the popup is open, so that only its own two can
  // be used.
  for (int e = 0; e < 6; ++e) EXPECT_FALSE(m->button(e)->isEnabled()) << e;
  EXPECT_TRUE(m->button(BKVMainMenu::kYes)->isEnabled());
  m->onLeft();
  EXPECT_EQ(m->getCursorEntry(0), BKVMainMenu::kYes);
  m->onRight();
  EXPECT_EQ(m->getCursorEntry(0), BKVMainMenu::kNo);
  m->onUp();
  m->onDown();
  EXPECT_EQ(m->getCursorEntry(0), BKVMainMenu::kNo) << "only yes and no while open";
  // Cleared so that the count below covers the closing key press alone: one sound, with the focus
  // returning silently to the gallery.
  sounds().clear();
  m->keyBackClicked();
  EXPECT_FALSE(m->popupShown());
  EXPECT_FALSE(m->popupContainer()->isVisible());
  EXPECT_EQ(m->getCursorEntry(0), BKVMainMenu::kGallery);
  EXPECT_EQ(count(kPreselect), 1);
  // The quit button opens the same popup as the back key, and answering no closes it without a
  // scene change.
  m->onQuitButton(nullptr);
  EXPECT_TRUE(m->popupShown());
  m->onQuitNo(nullptr);
  EXPECT_FALSE(m->popupShown());
  EXPECT_TRUE(director.sceneChanges().empty());
}

TEST_F(MainMenuTest, EachButtonWritesItsSettingsThenLeaves) {
  const struct {
    void (BKVMainMenu::*button)(CCObject *);
    const char *screen;
    const char *transition;
    std::vector<std::string> commands;
  } cases[] = {
      {&BKVMainMenu::onMissionButton, "BKVSelectMode", "CCTransitionMoveInT", {"startSinglePlayer"}},
      {&BKVMainMenu::onMultiplayerButton, "StandInScreen", "CCTransitionMoveInT", {}},
      {&BKVMainMenu::onGalleryButton, "StandInScreen", "CCTransitionMoveInT", {}},
      {&BKVMainMenu::onSettingsButton, "StandInScreen", "none", {}},
      {&BKVMainMenu::onLeaderboardButton, "StandInScreen", "CCTransitionMoveInT", {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.screen);
    // Every setting starts with a value the buttons must change, so a write that does not happen
    // shows up; difficulty starts at 4 because the leaderboard button has to leave 2.
    setBool("isMultiplayer", true);
    setBool("isComingFromPlayerSelect", true);
    setBool("settingsUpdated", true);
    setInt("difficulty", 4);
    services.log.clear();
    BKVMainMenu *m = menu();
    ASSERT_NE(m, nullptr);
    (m->*c.button)(nullptr);
    EXPECT_EQ(count(kSelect), 1);
    EXPECT_EQ(services.log, c.commands);
    ASSERT_EQ(director.sceneChanges().size(), 1u);
    EXPECT_EQ(transitionOf(), c.transition);
    // After its handler the menu has no children and is disabled, so a second press has nothing
    // left to act on.
    EXPECT_EQ(m->getChildrenCount(), 0u);
    EXPECT_FALSE(m->isEnabled());
    if (c.button == &BKVMainMenu::onMissionButton) {
      EXPECT_EQ(nextScreen(), "BKVSelectMode");
      EXPECT_FALSE(getBool("isMultiplayer", true));
      EXPECT_FALSE(getBool("isComingFromPlayerSelect", true));
    }
    if (c.button == &BKVMainMenu::onSettingsButton) {
      EXPECT_FALSE(getBool("settingsUpdated", true));
    }
    if (c.button == &BKVMainMenu::onLeaderboardButton) {
      EXPECT_EQ(getInt("difficulty", 0), 2);
    }
    director.step();
    director.step();
  }
}

TEST_F(MainMenuTest, QuitYesLeavesTheLobbyOnlyWhenThereIsOne) {
  const struct {
    uint64_t lobby;
    // Lobby 0 means there is none. With 42 the lobby is left, and waited for, before the online
    // service shuts down; the whole log is compared, so the order counts too.
    std::vector<std::string> log;
  } cases[] = {{0, {"shutdownOnline", "quit"}}, {42, {"leaveAndWait", "shutdownOnline", "quit"}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.lobby);
    BKVMainMenu *m = menu();
    ASSERT_NE(m, nullptr);
    // Cleared after the menu has entered, so the log holds only what quitting asks for.
    services.log.clear();
    services.lobby = c.lobby;
    m->keyBackClicked();
    m->onQuitYes(nullptr);
    EXPECT_EQ(services.log, c.log);
    EXPECT_FALSE(m->isEnabled());
    EXPECT_EQ(m->getChildrenCount(), 0u);
  }
}

TEST_F(MainMenuTest, HoldingVShowsTheVersion) {
  BKVMainMenu *m = menu();
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(m->versionLabel()->isVisible());
  // The menu reads the key during a frame, so a step is needed after each change before the label
  // follows.
  services.keyV = true;
  director.step();
  EXPECT_TRUE(m->versionLabel()->isVisible());
  services.keyV = false;
  director.step();
  EXPECT_FALSE(m->versionLabel()->isVisible());
}

TEST_F(MainMenuTest, TheMenuMusicStartsOnlyOnAFirstLaunch) {
  // Three entries in turn: with the flag false nothing plays, with it true one piece starts, and
  // on the third, where the test leaves the flag alone, the log must still hold that single line.
  setBool("isFirstLaunch", false);
  ASSERT_NE(menu(), nullptr);
  EXPECT_TRUE(audio.log.empty());
  setBool("isFirstLaunch", true);
  ASSERT_NE(menu(), nullptr);
  ASSERT_EQ(audio.log.size(), 1u);
  EXPECT_EQ(audio.log.back(), kMenuMusic);
  ASSERT_NE(menu(), nullptr);
  EXPECT_EQ(audio.log.size(), 1u) << "the piece already playing goes on";
}

}  // namespace
