// The key configuration screen: tabs and device rules, captures by key and by
// pad, the question on leaving, reset and saving.
#include "Cocos2DX/common/Navigation.h"
#include "Cocos2DX/common/SettingsKeys.h"
#include "game/settings/BKVKeyConfiguration.h"
#include "tests/game/settings/SettingsTestSupport.h"

// Drives the key configuration screen through its handlers, simulated keys and a stub list of
// pads, then reads back its rows, cursor and model. Captures, the autofire toggle and reset change
// only the screen's working model; ControlsMapping and the user settings receive them when the
// question on leaving is answered with yes. Stored settings and pads are put in place before a
// test opens the screen, since they decide the player and the tab it starts with. Players count
// from 1 in the settings keys but from 0 in the model and the mapping.
USING_NS_CC;
using namespace settingstest;

namespace {

// Action bits, the keys of a player's mapping. The row constants below are positions on the
// screen, a separate numbering: fire is action 0x100 on row 5.
constexpr int kFire = 0x100, kJump = 0x200, kBomb = 0x400;
constexpr int kRowFire = 5, kRowJump = 6;

class KeyConfigurationTest : public SettingsTest {
 protected:
  // The player number is stored first because the screen is told its player only through this
  // setting.
  BKVKeyConfiguration *open(int player) {
    cocos2d::CCUserDefault::sharedUserDefault()->setIntegerForKey("player_num", player);
    return enter(BKVKeyConfiguration::create());
  }
  // Appends a pad, so a second call adds pad 1 beside pad 0.
  void plugPad() { pads.pads.push_back({"pad", 2, 1, 12}); }
  // Index 0 of the default mapping is the keyboard, which the model and ControlsMapping::code call
  // device 1; the pad is index 1 there and device 2 here. An action without a default makes at()
  // throw.
  static int defaultKey(int playerIndex, int action) {
    return ControlsMapping::defaultMapping()[playerIndex][0].at(action);
  }
  static std::string keyLabel(int code) { return toUpperLabel(ControlsMapping::keyName(code)); }
  // Only queues the press; the director has to step before the screen reacts to it.
  void pressButton(int which, int button) {
    JoystickEvent e;
    e.type = kJoyButtonDown;
    e.which = which;
    e.number = button;
    pads.queue.push_back(e);
  }
};

TEST_F(KeyConfigurationTest, WithoutAPadTheGamepadTabIsOffAndTheKeyboardShows) {
  // The stored choice is the pad, 2, but none is plugged in, so the screen must open on the
  // keyboard, 1.
  cocos2d::CCUserDefault::sharedUserDefault()->setIntegerForKey("p1_currentController", 2);
  BKVKeyConfiguration *k = open(1);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->controller(), 1);
  EXPECT_FALSE(k->gamepadTab()->isEnabled());
  EXPECT_EQ(k->getCursorEntry(0), 0);
  EXPECT_EQ(k->rowText(kRowFire), keyLabel(defaultKey(0, kFire)));
  // Keyboard: the Pause row is off.
  EXPECT_FALSE(k->rowItem(4)->isEnabled());
  EXPECT_EQ(k->rowItem(4)->getOpacity(), 170);
  EXPECT_TRUE(k->rowItem(0)->isEnabled());
}

TEST_F(KeyConfigurationTest, WithAPadTheGamepadTabDisablesTheDirections) {
  plugPad();
  cocos2d::CCUserDefault::sharedUserDefault()->setIntegerForKey("p2_currentController", 2);
  BKVKeyConfiguration *k = open(2);
  EXPECT_EQ(k->controller(), 2);
  EXPECT_TRUE(k->gamepadTab()->isEnabled());
  // Rows 0 to 3 are off on the pad tab, yet the cursor starts on fire, row 5, and not on row 4,
  // the first enabled one.
  EXPECT_EQ(k->getCursorEntry(0), 5);
  for (int row = 0; row < 4; ++row) EXPECT_FALSE(k->rowItem(row)->isEnabled()) << row;
  EXPECT_TRUE(k->rowItem(4)->isEnabled());
  k->onKeyboardTab(nullptr);
  // The chosen tab is stored at once, without going through the question on leaving.
  EXPECT_EQ(getInt("p2_currentController", 0), 1);
  EXPECT_FALSE(k->rowItem(4)->isEnabled());
}

TEST_F(KeyConfigurationTest, EscapeCancelsACaptureAndActsAsBackOtherwise) {
  BKVKeyConfiguration *k = open(1);
  const std::string before = k->rowText(kRowFire);
  k->onRowButton(k->rowItem(kRowFire));
  EXPECT_EQ(k->captureRow(), kRowFire);
  EXPECT_EQ(k->rowText(kRowFire), text("?"));
  director.keyDown(27);  // key-downs do not count, and back waits
  EXPECT_EQ(k->captureRow(), kRowFire);
  director.step();
  EXPECT_TRUE(director.sceneChanges().empty());
  // The key-up ends the capture, and the same Escape must not count as back as well, hence the
  // check that no scene change follows.
  director.keyUp(27);
  EXPECT_EQ(k->captureRow(), -1);
  EXPECT_EQ(k->rowText(kRowFire), before);
  EXPECT_EQ(k->model().code(0, 1, kFire), defaultKey(0, kFire));
  EXPECT_TRUE(director.sceneChanges().empty());
  // Browsing, Escape is back: nothing differs, so it leaves.
  director.keyDown(27);
  director.keyUp(27);
  settle();
  EXPECT_EQ(lastScene(), "BKVKeyPlayerSettings");
  // With true as the default, a false result has to come from a stored value.
  EXPECT_FALSE(getBool("settingsUpdated", true));
}

TEST_F(KeyConfigurationTest, RefusedKeysKeepTheCaptureWaiting) {
  BKVKeyConfiguration *k = open(1);
  k->onRowButton(k->rowItem(kRowFire));
  director.keyUp(0xFF);  // a key without a name
  EXPECT_EQ(k->captureRow(), kRowFire);
  // Letter keys use their uppercase character as the code, so 'G' is 71.
  director.keyUp('G');
  EXPECT_EQ(k->captureRow(), -1);
  EXPECT_EQ(k->model().code(0, 1, kFire), 'G');
  EXPECT_EQ(k->rowText(kRowFire), keyLabel('G'));
}

TEST_F(KeyConfigurationTest, TheFireKeyOnJumpMovesFireToItsDefaultOrNone) {
  BKVKeyConfiguration *k = open(1);
  const int fire = defaultKey(0, kFire);
  // Jump takes fire's key; fire's default is that same key, now jump's: none.
  k->onRowButton(k->rowItem(kRowJump));
  director.keyUp(fire);
  EXPECT_EQ(k->model().code(0, 1, kJump), fire);
  // Falling back to the default fails here because the holder's default is the very key just
  // taken.
  EXPECT_EQ(k->model().code(0, 1, kFire), KeyConfigModel::kNoKey);
  EXPECT_EQ(k->rowText(kRowFire), toUpperLabel(ControlsMapping::keyName(KeyConfigModel::kNoKey)));
  // Fire takes G; bomb takes G from fire, whose default key is free again.
  k->onRowButton(k->rowItem(kRowFire));
  director.keyUp('G');
  k->onRowButton(k->rowItem(7));
  director.keyUp('G');
  EXPECT_EQ(k->model().code(0, 1, kBomb), 'G');
  EXPECT_EQ(k->model().code(0, 1, kFire), KeyConfigModel::kNoKey);  // fire's default is still jump's
  EXPECT_TRUE(k->changed());
}

TEST_F(KeyConfigurationTest, AnotherPlayersSameActionKeyChangesNothing) {
  BKVKeyConfiguration *k = open(1);
  k->onRowButton(k->rowItem(kRowFire));
  director.keyUp(defaultKey(1, kFire));
  // An unchanged result still ends the capture, whereas a refused key leaves it waiting.
  EXPECT_EQ(k->captureRow(), -1);
  EXPECT_EQ(k->model().code(0, 1, kFire), defaultKey(0, kFire));
  EXPECT_FALSE(k->model().differs());
}

TEST_F(KeyConfigurationTest, TheQuestionNoRestoresAndASecondBackLeaves) {
  BKVKeyConfiguration *k = open(1);
  const std::string before = k->rowText(kRowFire);
  k->onRowButton(k->rowItem(kRowFire));
  director.keyUp('G');
  // With the key, this makes two kinds of change, so answering no has to restore both.
  k->onAutofireToggle(nullptr);
  k->onBack();
  EXPECT_TRUE(k->popupShown());
  EXPECT_EQ(k->getCursorEntry(0), BKVKeyConfiguration::kNo);
  // The rows are switched off while the question is up and come back once it is answered.
  EXPECT_FALSE(k->rowItem(kRowFire)->isEnabled());
  // Back in the question is "no".
  k->onBack();
  EXPECT_FALSE(k->popupShown());
  EXPECT_EQ(k->rowText(kRowFire), before);
  EXPECT_EQ(k->rowText(BKVKeyConfiguration::kAutofire), text("off"));
  EXPECT_TRUE(k->rowItem(kRowFire)->isEnabled());
  EXPECT_TRUE(director.sceneChanges().empty());
  // The model matches the stored state again, so this back leaves without asking.
  k->onBack();
  settle();
  EXPECT_EQ(lastScene(), "BKVKeyPlayerSettings");
  // The shared mapping still has the old key, since a capture touches only the screen's own copy.
  EXPECT_EQ(ControlsMapping::getInstance().code(0, 1, kFire), defaultKey(0, kFire));
  EXPECT_FALSE(getBool("settingsUpdated", true));
}

TEST_F(KeyConfigurationTest, YesSavesThePlayerAndTheOtherPlayersDisplacedKey) {
  BKVKeyConfiguration *k = open(1);
  const int p2Jump = defaultKey(1, kJump);
  k->onRowButton(k->rowItem(kRowFire));
  director.keyUp(p2Jump);
  k->onAutofireToggle(nullptr);
  k->onBack();
  ASSERT_TRUE(k->popupShown());
  // This is the handler for yes.
  k->saveKeys(nullptr);
  settle();
  EXPECT_EQ(lastScene(), "BKVKeyPlayerSettings");
  ControlsMapping &m = ControlsMapping::getInstance();
  EXPECT_EQ(m.code(0, 1, kFire), p2Jump);
  // Player 2 no longer shares the key, in memory and in the settings.
  EXPECT_EQ(m.code(1, 1, kJump), KeyConfigModel::kNoKey);
  EXPECT_EQ(getInt(ControlsMapping::settingsKey(1, 1, kJump).c_str(), 0), KeyConfigModel::kNoKey);
  EXPECT_EQ(getInt(ControlsMapping::settingsKey(0, 1, kFire).c_str(), 0), p2Jump);
  EXPECT_TRUE(getBool("p1_EnableAutofire", false));
  EXPECT_TRUE(getBool("settingsUpdated", false));
  ASSERT_EQ(services.log.size(), 1u);
  // The service is called with the player index, so player 1 appears as 0.
  EXPECT_EQ(services.log[0], "autofire 0 on");
}

TEST_F(KeyConfigurationTest, ResetRestoresBothDevicesAndAutofire) {
  plugPad();
  cocos2d::CCUserDefault::sharedUserDefault()->setIntegerForKey(ControlsMapping::settingsKey(0, 1, kFire).c_str(), 'G');
  cocos2d::CCUserDefault::sharedUserDefault()->setIntegerForKey(ControlsMapping::settingsKey(0, 2, kFire).c_str(), 9);
  setBool("p1_EnableAutofire", true);
  // The shared mapping is held in memory, so it must read the settings just written before the
  // screen copies it.
  ControlsMapping::getInstance().reload();
  BKVKeyConfiguration *k = open(1);
  EXPECT_EQ(k->rowText(BKVKeyConfiguration::kAutofire), text("on"));
  k->onResetDefaults(nullptr);
  EXPECT_EQ(k->model().code(0, 1, kFire), defaultKey(0, kFire));
  EXPECT_EQ(k->model().code(0, 2, kFire), ControlsMapping::defaultMapping()[0][1].at(kFire));
  EXPECT_FALSE(k->model().autofire());
  EXPECT_EQ(k->rowText(BKVKeyConfiguration::kAutofire), text("off"));
  EXPECT_EQ(k->getCursorEntry(0), BKVKeyConfiguration::kReset);
  // Reset does not save: the stored keys are still 'G' and 9 and autofire is still on, so the
  // model now differs from them.
  EXPECT_TRUE(k->model().differs());
}

TEST_F(KeyConfigurationTest, APadButtonBindsTheRowOnlyFromThePlayersPad) {
  plugPad();
  plugPad();
  // Joystick ids count from 0, so 1 assigns the second pad to player 1.
  cocos2d::CCUserDefault::sharedUserDefault()->setIntegerForKey("p1_joystickID", 1);
  BKVKeyConfiguration *k = open(1);
  k->onGamepadTab(nullptr);
  ASSERT_EQ(k->controller(), 2);
  k->onRowButton(k->rowItem(kRowFire));
  ASSERT_EQ(k->captureRow(), kRowFire);
  director.keyUp('G');  // keys other than Escape do nothing on the pad tab
  EXPECT_EQ(k->captureRow(), kRowFire);
  pressButton(0, 5);  // another player's pad
  // The steps let the queued press be read; without them the capture would still be waiting
  // whichever pad it came from.
  director.step();
  director.step();
  EXPECT_EQ(k->captureRow(), kRowFire);
  pressButton(1, 5);
  director.step();
  director.step();
  EXPECT_EQ(k->captureRow(), -1);
  EXPECT_EQ(k->model().code(0, 2, kFire), 5);
}

TEST_F(KeyConfigurationTest, APadUnpluggedDuringACaptureFallsBackToTheKeyboard) {
  plugPad();
  BKVKeyConfiguration *k = open(1);
  k->onGamepadTab(nullptr);
  const std::string before = k->rowText(kRowFire);
  k->onRowButton(k->rowItem(kRowFire));
  ASSERT_EQ(k->captureRow(), kRowFire);
  pads.pads.clear();
  // Nothing announces the missing pad; the screen notices it as time passes, and 1.2 seconds is
  // enough for that.
  director.advance(1.2f);
  EXPECT_EQ(k->captureRow(), -1);
  EXPECT_EQ(k->controller(), 1);
  EXPECT_FALSE(k->gamepadTab()->isEnabled());
  // The row now shows the keyboard binding, as the abandoned capture bound nothing and the tab has
  // changed.
  EXPECT_EQ(k->rowText(kRowFire), keyLabel(defaultKey(0, kFire)));
  (void)before;
  // Plugged in again, the tab comes back.
  plugPad();
  director.advance(1.2f);
  EXPECT_TRUE(k->gamepadTab()->isEnabled());
}

TEST_F(KeyConfigurationTest, TheTabsAndRowsLinkAsAGrid) {
  plugPad();
  BKVKeyConfiguration *k = open(1);
  const struct {
    int from;
    int dir;
    int to;
  } cases[] = {
      {0, nav::kRight, 5}, {8, nav::kDown, 9}, {9, nav::kDown, 10}, {10, nav::kDown, 11}, {11, nav::kDown, 12},
      {12, nav::kRight, 13}, {3, nav::kDown, 10},  // Pause (row 4) is off on the keyboard: passed over
  };
  for (const auto &c : cases) {
    // Each case places the cursor itself, so no case depends on where the one before it ended.
    k->selectEntry(c.from, 0, false);
    k->moveCursor(c.dir, 0);
    EXPECT_EQ(k->getCursorEntry(0), c.to) << c.from << " " << c.dir;
  }
}

}  // namespace
