// The settings hub, the language choice and the player choice for keys.
#include "Cocos2DX/common/ImagesAndFonts.h"
#include "Cocos2DX/common/Navigation.h"
#include "game/settings/BKVKeyPlayerSettings.h"
#include "game/settings/BKVLanguageSettings.h"
#include "game/settings/BKVSettings.h"
#include "tests/game/settings/SettingsTestSupport.h"

// The tests enter one screen at a time through the shared fixture, call its button handlers or
// cursor moves directly, and read back stored keys, the recorded mixer values, labels and the
// cursor. Stored keys are also the input: a test writes them before create(), because a screen
// takes its starting state from them. A handler that leaves a screen only asks for the change, so
// settle() has to run before lastScene() can name the next screen. Tables of cases make a new
// screen for each round where a press leaves the old one.
USING_NS_CC;
using namespace settingstest;

namespace {

// Gives an empty string when the item is null, is no label item or holds another kind of label, so
// a wrong item fails the comparison instead of crashing the test.
std::string labelOf(CCMenuItem *item) {
  auto *label = item ? dynamic_cast<CCMenuItemLabel *>(item) : nullptr;
  auto *ttf = label ? dynamic_cast<CCLabelTTF *>(label->getLabel()) : nullptr;
  return ttf ? ttf->getString() : "";
}

using SettingsHubTest = SettingsTest;

// The volume runs from 0 to 10 and wraps to 0. The mixer gets volume * 128 / 10 rounded down: 5
// gives 64, 1 gives 12 (from 12.8) and 10 gives 128.
TEST_F(SettingsHubTest, TheVolumeCycleStoresAndSetsTheMixer) {
  const struct {
    int start;
    int next;
    int mixer;
    std::string shown;
  } cases[] = {
      {4, 5, 64, ": 5/10"}, {0, 1, 12, ": 1/10"}, {9, 10, 128, ": 10/10"}, {10, 0, 0, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.start);
    // Has to be stored before create(), since the new screen starts its cycle from this key.
    cocos2d::CCUserDefault::sharedUserDefault()->setIntegerForKey("volume", c.start);
    BKVSettings *s = enter(BKVSettings::create());
    ASSERT_NE(s, nullptr);
    s->onVolumeButton(nullptr);
    EXPECT_EQ(s->volume(), c.next);
    EXPECT_EQ(getInt("volume", -1), c.next);
    EXPECT_EQ(audio.musicVolume, c.mixer);
    EXPECT_EQ(audio.channelVolume, c.mixer);
    // An empty text in the table marks volume 0, which is shown as the translated word for off
    // instead of a number out of ten.
    EXPECT_EQ(labelOf(s->volumeButton()), text("sound_volume") + (c.shown.empty() ? ": " + text("off") : c.shown));
  }
}

// With the device closed the press still moves the stored volume from 0 to 1, but the recorder
// keeps its initial -1, which shows that no volume reached the mixer.
TEST_F(SettingsHubTest, WithoutAnAudioDeviceTheMixerIsLeftAlone) {
  audio.open = false;
  BKVSettings *s = enter(BKVSettings::create());
  s->onVolumeButton(nullptr);
  EXPECT_EQ(getInt("volume", -1), 1);
  EXPECT_EQ(audio.musicVolume, -1);
}

// The first screen shows the notice and clears the flag, so the second one, built from the cleared
// flag, stays without it.
TEST_F(SettingsHubTest, TheNoticeShowsOnceAfterAStoredChange) {
  setBool("settingsUpdated", true);
  BKVSettings *first = enter(BKVSettings::create());
  EXPECT_TRUE(first->notice()->isVisible());
  EXPECT_FALSE(getBool("settingsUpdated", true));
  BKVSettings *second = enter(BKVSettings::create());
  EXPECT_FALSE(second->notice()->isVisible());
}

TEST_F(SettingsHubTest, TheColumnWrapsAndTheButtonsLeave) {
  BKVSettings *s = enter(BKVSettings::create());
  EXPECT_EQ(s->getCursorEntry(0), 0);
  // The column has entries 0 to 4: up from 0 wraps to 4, and down from 4 wraps to 0.
  s->moveCursor(nav::kUp, 0);
  EXPECT_EQ(s->getCursorEntry(0), 4);
  s->moveCursor(nav::kDown, 0);
  EXPECT_EQ(s->getCursorEntry(0), 0);

  const struct {
    void (BKVSettings::*press)(CCObject *);
    const char *next;
  } cases[] = {
      {&BKVSettings::onKeyConfigButton, "BKVKeyPlayerSettings"},
      {&BKVSettings::onLanguageButton, "BKVLanguageSettings"},
      {&BKVSettings::onVideoOptionsButton, "BKVVideoOptions"},
      {&BKVSettings::onBackButton, "BKVMainMenu"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.next);
    // Set again in every round, so that a false value afterwards can only come from this round's
    // press.
    setBool("isFirstLaunch", true);
    BKVSettings *screen = enter(BKVSettings::create());
    (screen->*c.press)(nullptr);
    settle();
    EXPECT_EQ(lastScene(), c.next);
    // Only the way back to the main menu ends the first launch; the three sub-screens leave the
    // flag set.
    EXPECT_EQ(getBool("isFirstLaunch", true), std::string(c.next) != "BKVMainMenu");
  }
}

using LanguageTest = SettingsTest;

TEST_F(LanguageTest, ALanguageWithoutAButtonOpensOnEnglishInRed) {
  // No button stands for language 5, so the screen falls back to entry 0 without storing anything
  // for it yet.
  cocos2d::CCUserDefault::sharedUserDefault()->setIntegerForKey("language", 5);
  BKVLanguageSettings *l = enter(BKVLanguageSettings::create());
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->getCursorEntry(0), 0);
  EXPECT_EQ(l->currentButton(), l->button(0));
  const ccColor3B red = {255, 0, 0};
  EXPECT_EQ(l->button(0)->getNormalColor().r, red.r);
  EXPECT_EQ(l->button(0)->getNormalColor().g, red.g);
  // Choosing English then switches to English.
  l->onLanguageButton(l->button(0));
  // The stored language was 5, so the press on English counts as a real change and writes 1.
  EXPECT_EQ(getInt("language", 0), 1);
}

// Entry and language number are not the same: entry 2 is language 3, entry 4 is 11 and entry 5 is
// 6. All cases run on one screen, so each is a switch away from the case before, and the bold
// setting must follow the font in both directions.
TEST_F(LanguageTest, AChoiceSwitchesFontsBoldAndLabelsAtOnce) {
  const struct {
    int entry;
    int language;
    const char *font;
    bool bold;
  } cases[] = {
      {2, 3, "fonts/SourceHanSans-Regular.ttf", true},
      {1, 2, "fonts/OldSansBlack.ttf", false},
      {4, 11, "fonts/SourceHanSans-Regular.ttf", true},
      {5, 6, "fonts/OldSansBlack.ttf", false},
  };
  BKVLanguageSettings *l = enter(BKVLanguageSettings::create());
  for (const auto &c : cases) {
    SCOPED_TRACE(c.language);
    // Emptied before each press, so the size of 1 below counts this choice alone.
    sounds().clear();
    l->onLanguageButton(l->button(c.entry));
    EXPECT_EQ(l->currentLanguage(), c.language);
    EXPECT_EQ(getInt("language", 0), c.language);
    EXPECT_EQ(CCImage::isBoldEnabled(), c.bold);
    EXPECT_STREQ(l->title()->getFontName(), c.font);
    EXPECT_STREQ(l->backLabel()->getFontName(), c.font);
    // text() asks the string loader after the switch, so this compares the label with the new
    // language's string.
    EXPECT_EQ(l->backLabel()->getString(), text("back_label"));
    EXPECT_EQ(l->title()->getString(), text("language_setting"));
    EXPECT_EQ(l->currentButton(), l->button(c.entry));
    EXPECT_EQ(l->button(c.entry)->getNormalColor().r, 255);
    EXPECT_EQ(l->button(c.entry)->getNormalColor().g, 0);
    EXPECT_EQ(sounds().size(), 1u);
  }
  // The previous button went back to the normal colour.
  EXPECT_NE(l->button(2)->getNormalColor().g, 0);
}

TEST_F(LanguageTest, TheCurrentLanguageAgainOnlyPlaysTheSound) {
  cocos2d::CCUserDefault::sharedUserDefault()->setIntegerForKey("language", 2);
  BKVLanguageSettings *l = enter(BKVLanguageSettings::create());
  EXPECT_EQ(l->getCursorEntry(0), 1);
  sounds().clear();
  // Read after the screen is built, so the comparison covers only what the press does.
  const int before = StringsLoader::getInstance()->currentLanguage();
  l->onLanguageButton(l->button(1));
  EXPECT_EQ(sounds().size(), 1u);
  EXPECT_EQ(StringsLoader::getInstance()->currentLanguage(), before);
}

TEST_F(LanguageTest, TheColumnAndBack) {
  BKVLanguageSettings *l = enter(BKVLanguageSettings::create());
  // Entry 6 is the last one above the back button: down leads to back, and down again wraps to
  // entry 0.
  l->selectEntry(6, 0, false);
  l->moveCursor(nav::kDown, 0);
  EXPECT_EQ(l->getCursorEntry(0), BKVLanguageSettings::kBack);
  l->moveCursor(nav::kDown, 0);
  EXPECT_EQ(l->getCursorEntry(0), 0);
  l->onBack();
  settle();
  EXPECT_EQ(lastScene(), "BKVSettings");
  EXPECT_TRUE(getBool("back_button", false));
}

using KeyPlayerTest = SettingsTest;

TEST_F(KeyPlayerTest, NavigationBetweenThePlayersAndBack) {
  const struct {
    int from;
    int dir;
    int to;
  } cases[] = {
      {0, nav::kRight, 1}, {1, nav::kLeft, 0}, {0, nav::kUp, 2}, {1, nav::kDown, 2}, {2, nav::kUp, 1}, {2, nav::kDown, 0},
  };
  for (const auto &c : cases) {
    BKVKeyPlayerSettings *k = enter(BKVKeyPlayerSettings::create());
    ASSERT_NE(k, nullptr);
    // Back is reached from the player the move returns to: the row keeps
    // the column last used.
    if (c.from == 2) {
      // For the case from 2 up to 1, entry 1 is selected first and down moves to back, so that up
      // has a column to return to.
      k->selectEntry(c.to, 0, false);
      k->moveCursor(nav::kDown, 0);
      ASSERT_EQ(k->getCursorEntry(0), 2);
    } else {
      k->selectEntry(c.from, 0, false);
    }
    k->moveCursor(c.dir, 0);
    EXPECT_EQ(k->getCursorEntry(0), c.to) << c.from << " " << c.dir;
  }
}

// The key comeFromEmuScene decides where back leads and is cleared either way, so a later visit
// does not inherit it. Only the way to the game sets pauseGame, which makes the game come back
// paused.
TEST_F(KeyPlayerTest, BackLeadsToSettingsOrToThePausedGame) {
  const struct {
    bool fromGame;
    const char *next;
  } cases[] = {{false, "BKVSettings"}, {true, "BKVEmuScene"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.next);
    setBool("comeFromEmuScene", c.fromGame);
    // Starts false, so a true value afterwards must have been written by onBack().
    setBool("pauseGame", false);
    BKVKeyPlayerSettings *k = enter(BKVKeyPlayerSettings::create());
    k->onBack();
    settle();
    EXPECT_EQ(lastScene(), c.next);
    EXPECT_FALSE(getBool("comeFromEmuScene", true));
    EXPECT_EQ(getBool("pauseGame", false), c.fromGame);
  }
}

TEST_F(KeyPlayerTest, APlayerButtonOpensTheKeyConfigurationForThatPlayer) {
  for (int player : {1, 2}) {
    BKVKeyPlayerSettings *k = enter(BKVKeyPlayerSettings::create());
    // Players count from 1 and entries from 0. The handler is given only the button, so it has to
    // find the player from that.
    CCMenuItem *button = k->entries()[player - 1].item;
    ASSERT_NE(button, nullptr);
    k->onPlayerButton(button);
    settle();
    EXPECT_EQ(lastScene(), "BKVKeyConfiguration");
    EXPECT_EQ(getInt("player_num", 0), player);
  }
}

}  // namespace
