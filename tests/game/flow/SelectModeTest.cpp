// The select mode screen and the online-aware scene base.
#include "Cocos2DX/common/Navigation.h"
#include "Emulator/EmuEvent.h"
#include "game/flow/BKVSelectMode.h"
#include "game/flow/FlowParts.h"
#include "tests/game/flow/FlowTestSupport.h"

// Drives the select mode screen in a test director and checks its cursor moves, its difficulty and
// credits choices, and where each way out leads. screen() makes the scene the running one, then
// wipes the scene changes and sounds of the entry, so a test sees what its own calls cause. The
// tests call the layer's handlers directly and read the outcome from the stored settings, the
// services log, the sound counts and the recorded scene changes. Flags that the screen reads on
// entry have to be stored before screen() is called. The last test checks the upper-casing of
// labels without a screen.
USING_NS_CC;
using namespace flowtest;

namespace {

class SelectModeTest : public FlowTest {
 protected:
  BKVSelectMode *screen() {
    CCScene *scene = BKVSelectMode::scene();
    EXPECT_NE(scene, nullptr);
    if (!scene) return nullptr;
    auto *layer = static_cast<BKVSelectMode *>(scene->getChildren()->objectAtIndex(0));
    // runWithScene is meant for a director's first scene, so a second call in the same test has to
    // replace the running one. The back and menu music tests rely on this.
    if (director.director()->getRunningScene())
      director.director()->replaceScene(scene);
    else
      director.director()->runWithScene(scene);
    // The director swaps scenes inside a frame, so these steps come before the clearing. Otherwise
    // the entry's own scene change and sounds would count against the test.
    director.step();
    director.step();
    director.clearSceneChanges();
    sounds().clear();
    return layer;
  }
};

TEST_F(SelectModeTest, EntryAlwaysShowsMediumAndFreePlayWithArcadeFocused) {
  // The stored 4 and 5 differ from the 2 and 0 expected below, so the test fails if the entry
  // choice is taken from the settings.
  setInt("difficulty", 4);
  setInt("credits", 5);
  BKVSelectMode *s = screen();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->difficulty(), 2);
  EXPECT_EQ(s->creditsChoice(), 0);
  // The chosen difficulty is the disabled item, which is also why the cursor skips it in the
  // navigation test.
  EXPECT_FALSE(s->entryItem(BKVSelectMode::kMedium)->isEnabled());
  EXPECT_EQ(s->getCursorEntry(0), BKVSelectMode::kArcade);
  EXPECT_TRUE(s->isRegistered());
}

TEST_F(SelectModeTest, TheNavigationTable) {
  BKVSelectMode *s = screen();
  ASSERT_NE(s, nullptr);
  // From arcade: right to mission and back (wrap), up to credits, down to back.
  const struct {
    int from;
    int direction;
    int to;
  } cases[] = {{BKVSelectMode::kArcade, nav::kRight, BKVSelectMode::kMission},
               {BKVSelectMode::kMission, nav::kRight, BKVSelectMode::kArcade},
               {BKVSelectMode::kArcade, nav::kLeft, BKVSelectMode::kMission},
               {BKVSelectMode::kMission, nav::kUp, BKVSelectMode::kCredits},
               {BKVSelectMode::kCredits, nav::kUp, BKVSelectMode::kEasy},
               {BKVSelectMode::kEasy, nav::kLeft, BKVSelectMode::kVeryHard},
               {BKVSelectMode::kVeryHard, nav::kRight, BKVSelectMode::kEasy},
               {BKVSelectMode::kEasy, nav::kUp, BKVSelectMode::kBack},
               // Into the mode row at the column it was last left on.
               {BKVSelectMode::kBack, nav::kUp, BKVSelectMode::kMission},
               {BKVSelectMode::kArcade, nav::kDown, BKVSelectMode::kBack},
               {BKVSelectMode::kBack, nav::kDown, BKVSelectMode::kEasy},
               {BKVSelectMode::kEasy, nav::kDown, BKVSelectMode::kCredits},
               {BKVSelectMode::kCredits, nav::kDown, BKVSelectMode::kArcade}};
  // The rows share one screen, so their order matters. The fourth row leaves the mode row from
  // mission, and that is the column that back followed by up returns to later.
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " dir " << c.direction);
    // Placing the cursor first keeps a wrong landing in one row from shifting the start of the
    // next.
    s->selectEntry(c.from, 0, false);
    s->moveCursor(c.direction, 0);
    EXPECT_EQ(s->getCursorEntry(0), c.to);
  }
  // Medium (chosen, so disabled) is skipped.
  s->selectEntry(BKVSelectMode::kEasy, 0, false);
  s->moveCursor(nav::kRight, 0);
  EXPECT_EQ(s->getCursorEntry(0), BKVSelectMode::kHard);
}

TEST_F(SelectModeTest, DifficultyAndCreditsReachTheSettingsOnlyThroughAMode) {
  BKVSelectMode *s = screen();
  ASSERT_NE(s, nullptr);
  s->onDifficultyTab(s->entryItem(BKVSelectMode::kMedium));
  EXPECT_EQ(count("resources/sounds/brkvey_difficulty.wav"), 0) << "the chosen one again changes nothing";
  s->onDifficultyTab(s->entryItem(BKVSelectMode::kVeryHard));
  EXPECT_EQ(count("resources/sounds/brkvey_difficulty.wav"), 1);
  EXPECT_EQ(s->difficulty(), 4);
  EXPECT_TRUE(s->entryItem(BKVSelectMode::kMedium)->isEnabled());
  EXPECT_FALSE(s->entryItem(BKVSelectMode::kVeryHard)->isEnabled());
  for (int i = 0; i < 4; ++i) s->onCreditsButton(nullptr);
  EXPECT_EQ(s->creditsChoice(), 0) << "four presses return to free play";
  // Up to here the choices live in the screen alone. Pressing a mode button is what sends them to
  // the services and the settings.
  EXPECT_TRUE(services.log.empty());
  s->onArcadeButton(nullptr);
  // The service counts difficulty from zero while the setting counts from one: choice 4 is logged
  // as "difficulty 3" but stored as 4. The comparison also fixes the order, credits before
  // difficulty.
  EXPECT_EQ(services.log, (std::vector<std::string>{"credits 99", "difficulty 3"}));
  EXPECT_EQ(getInt("credits", 0), 99);
  EXPECT_EQ(getInt("difficulty", 0), 4);
  EXPECT_TRUE(getBool("isHighScoreEnabled", false));
  EXPECT_TRUE(getBool("isArcadeMode", false));
  EXPECT_EQ(nextScreen(), "BKVSelectNbPlayers");
  EXPECT_EQ(transitionOf(), "none");
  EXPECT_EQ(count(kSelect), 1);
}

TEST_F(SelectModeTest, TheCreditsCycleAndTheirText) {
  BKVSelectMode *s = screen();
  ASSERT_NE(s, nullptr);
  // The screen starts on free play, whose value is 99, so the first press gives 20 and the fourth
  // wraps round to 99.
  const int values[] = {20, 10, 5, 99};
  for (int v : values) {
    s->onCreditsButton(nullptr);
    EXPECT_EQ(BKVSelectMode::creditsValue(s->creditsChoice()), v);
    // The cursor starts on arcade, so this shows that a press on credits also moves the cursor
    // there.
    EXPECT_EQ(s->getCursorEntry(0), BKVSelectMode::kCredits);
  }
  // After four presses the choice is free play again, which is shown as words. One more press
  // gives 20, which is shown as a number.
  EXPECT_EQ(s->creditsText(), toUpperLabel(flow::text("desc_credits") + ": " + flow::text("freeplay_credits")));
  s->onCreditsButton(nullptr);
  EXPECT_EQ(s->creditsText(), toUpperLabel(flow::text("desc_credits")) + ": 20");
}

TEST_F(SelectModeTest, TheCreditsTextKeepsWideCharactersWhole) {
  StringsLoader::getInstance()->setLanguage(3);
  BKVSelectMode *s = screen();
  ASSERT_NE(s, nullptr);
  const std::string text = s->creditsText();
  // The text has to begin with all three bytes of one UTF-8 character. Upper-casing that altered
  // bytes outside ASCII would break it.
  EXPECT_EQ(text.rfind("\xE6\x97\xA5", 0), 0u) << text;
  EXPECT_NE(text.find("CREDITS"), std::string::npos) << text;
  EXPECT_EQ(text, toUpperLabel(flow::text("desc_credits") + ": " + flow::text("freeplay_credits")));
  // The loader is a singleton that outlives the test, so the language is put back to 1 for the
  // tests that follow.
  StringsLoader::getInstance()->setLanguage(1);
}

TEST_F(SelectModeTest, MissionModeTurnsHighScoresOffAndSlidesToMissionSelect) {
  BKVSelectMode *s = screen();
  ASSERT_NE(s, nullptr);
  s->onCreditsButton(nullptr);
  s->onMissionButton(nullptr);
  EXPECT_EQ(services.log, (std::vector<std::string>{"credits 20", "difficulty 1"}));
  // The fallback is the opposite of the expected value, so a key that was never written fails the
  // check too.
  EXPECT_FALSE(getBool("isHighScoreEnabled", true));
  EXPECT_FALSE(getBool("isArcadeMode", true));
  EXPECT_EQ(nextScreen(), "BKVMissionSelect");
  EXPECT_EQ(transitionOf(), "CCTransitionMoveInT");
}

TEST_F(SelectModeTest, ArcadeOnlineGoesToTheParty) {
  setBool("isMultiplayer", true);
  BKVSelectMode *s = screen();
  ASSERT_NE(s, nullptr);
  // Set once the screen is up, so the 0 read below comes from the arcade button and not from the
  // entry.
  setInt("stage", 3);
  s->onArcadeButton(nullptr);
  EXPECT_EQ(getInt("stage", -1), 0);
  EXPECT_EQ(nextScreen(), "StandInScreen");
  EXPECT_EQ(transitionOf(), "CCTransitionMoveInT");
}

TEST_F(SelectModeTest, BackFollowsTheMultiplayerFlags) {
  const struct {
    bool multiplayer;
    bool invite;
    bool online;
    const char *screen;
  } cases[] = {{false, false, false, "BKVMainMenu"},
               {true, true, true, "StandInScreen"},
               {true, false, false, "StandInScreen"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.screen);
    setBool("isMultiplayer", c.multiplayer);
    setBool("hasInviteFriend", c.invite);
    // Stored as true for each case, so the false read below has to be written by onBack().
    setBool("isFirstLaunch", true);
    services.online = c.online;
    BKVSelectMode *s = screen();
    ASSERT_NE(s, nullptr);
    // Drops whatever the entry logged, so cleanDisconnect counts only if going back caused it.
    services.log.clear();
    s->onBack();
    EXPECT_EQ(services.has("cleanDisconnect"), c.online);
    EXPECT_EQ(count(kPreselect), 1);
    EXPECT_FALSE(getBool("isFirstLaunch", true));
    EXPECT_EQ(transitionOf(), "CCTransitionMoveInB");
    // Lets the transition finish. Until then the running scene is the transition and not the
    // screen it leads to.
    director.advance(0.5f);
    EXPECT_EQ(runningScreen(), c.screen);
  }
}

TEST_F(SelectModeTest, AnExitEventBringsTheMainMenuOnTheNextTick) {
  BKVSelectMode *s = screen();
  ASSERT_NE(s, nullptr);
  setBool("isFirstLaunch", false);
  EventHandler *mine = currentEventHandler.load();
  // The cast matters for the comparison: the handler base may sit at another address inside the
  // screen object than the screen pointer itself.
  ASSERT_EQ(mine, static_cast<EventHandler *>(s));
  EmulatorExitEvent exitEvent;
  currentEventHandler.load()->handle(&exitEvent);
  EXPECT_TRUE(director.sceneChanges().empty()) << "nothing inside the dispatch";
  director.step();
  director.step();
  EXPECT_EQ(nextScreen(), "BKVMainMenu");
  EXPECT_EQ(transitionOf(), "none");
  // Going back stores false under this key, while leaving through an exit event stores true.
  EXPECT_TRUE(getBool("isFirstLaunch", false));
  director.advance(0.2f);
  EXPECT_NE(currentEventHandler.load(), mine) << "the screen left, and its registration with it";
}

TEST_F(SelectModeTest, TheMenuMusicRestartsAfterPlayerSelect) {
  setBool("isComingFromPlayerSelect", true);
  ASSERT_NE(screen(), nullptr);
  ASSERT_EQ(audio.log.size(), 1u);
  EXPECT_EQ(audio.log[0], kMenuMusic);
  EXPECT_FALSE(getBool("isComingFromPlayerSelect", true));
  // The first entry used up the flag, so a second entry must leave the audio log at one item.
  ASSERT_NE(screen(), nullptr);
  EXPECT_EQ(audio.log.size(), 1u);
}

TEST(ToUpperLabel, OnlyAsciiLettersChange) {
  const struct {
    const char *in;
    const char *out;
  } cases[] = {{"credits: 20", "CREDITS: 20"}, {"", ""}, {"\xc3\xa9t\xc3\xa9", "\xc3\xa9T\xc3\xa9"},
               {"\xe3\x82\xaf\xe3\x83\xac free", "\xe3\x82\xaf\xe3\x83\xac FREE"}, {"ABC{}", "ABC{}"}};
  // In the accented sample just the ASCII t between the two-byte characters changes.
  for (const auto &c : cases) EXPECT_EQ(toUpperLabel(c.in), c.out);
}

}  // namespace
