// The base layer in the headless director: keys, pads and mouse buttons
// reach the actions, the input switches and what the layer leaves behind.

#include <gtest/gtest.h>

#include "Cocos2DX/common/FrontEndSeams.h"
#include "Cocos2DX/common/KeepAwake.h"
#include "tests/Cocos2DX/common/support/LayerTestSupport.h"

USING_NS_CC;
using kestest::RecordingLayer;

namespace {

// There is a single listener for the whole program, not one per layer, so tests can ask who holds
// it.
KestroMouseDelegate *mouseListener() { return KesCCLayer::mouseListener(); }

// Adds fake pads to the common layer fixture. The recording layer writes one letter per action
// into its log, and the tests compare that log.
class KesCCLayerTest : public kestest::LayerTest {
 protected:
  // One pad with 2 axes, 1 hat and 8 buttons.
  void plugPad(int count = 1) {
    for (int i = 0; i < count; ++i) pads.pads.push_back(JoystickInfo{"pad", 2, 1, 8});
  }
  // Shows the layer and lets its pad pump start (a timer's first frame only
  // starts it).
  RecordingLayer *showWithPads() {
    RecordingLayer *layer = show(RecordingLayer::create());
    director.step();
    return layer;
  }
  void padEvent(int type, int which, int number, int value = 0) {
    pads.queue.push_back(JoystickEvent{type, which, number, value});
    // One frame per event, so the layer's pump reads each event in a poll of its own and a press
    // is seen before its release.
    director.step();
  }
};

TEST_F(KesCCLayerTest, KeysActOnReleaseThroughTheMenuMapping) {
  struct Case {
    const char *what;
    int players;
    int key;
    const char *log;
    int player;
  };
  // The keys are Windows virtual key codes, and the last column is the player the input is
  // credited to. Enter confirms but belongs to nobody, hence -1. Player 2's keys work only with
  // more than one player, and a stored 9 behaves like two.
  const Case cases[] = {
      {"arrow up", 1, 38, "U", 0},        {"arrow down", 1, 40, "D", 0},
      {"arrow left", 1, 37, "L", 0},      {"arrow right", 1, 39, "R", 0},
      {"left Ctrl", 1, 162, "V", 0},      {"left Alt", 1, 164, "V", 0},
      {"Enter", 1, 13, "V", -1},          {"player 2's E alone", 1, 69, "", -1},
      {"player 2's E", 2, 69, "U", 1},    {"player 2's B", 2, 66, "V", 1},
      {"a stored 9 players", 9, 70, "R", 1}, {"an unmapped key", 2, 81, "", -1},
  };
  for (const Case &c : cases) {
    // Stored before the layer is created, so the layer sees the right number of players from its
    // start.
    setInt("nb_simultaneous_players", c.players);
    RecordingLayer *layer = show(RecordingLayer::create());
    director.keyDown(c.key);
    EXPECT_EQ(layer->log, "") << c.what << ": a key-down acts";
    director.keyUp(c.key);
    EXPECT_EQ(layer->log, c.log) << c.what;
    EXPECT_EQ(layer->lastInputPlayer(), c.player) << c.what;
  }
}

TEST_F(KesCCLayerTest, HeldEscapeGoesBackOncePerPress) {
  RecordingLayer *layer = show(RecordingLayer::create());
  director.keyDown(27);
  // The second argument marks the repeats that a held key produces. They must not add further back
  // actions.
  for (int i = 0; i < 5; ++i) director.keyDown(27, true);
  director.keyUp(27);
  EXPECT_EQ(layer->log, "K");
  director.keyDown(27);
  director.keyUp(27);
  EXPECT_EQ(layer->log, "KK");
}

TEST_F(KesCCLayerTest, PadPressesActOnceAndReleasesNever) {
  plugPad();
  RecordingLayer *layer = showWithPads();
  ASSERT_TRUE(layer->isJoystickEnabled());
  struct Step {
    const char *what;
    int type, number, value;
    const char *log;
  };
  // The log is cumulative, so each row shows everything so far and an unchanged log means the step
  // did nothing. An axis has to pass 10000: that value is still ignored and 10001 counts, with
  // -10001 on axis 1 giving up. A hat value of 3 combines up and right and is ignored, while 1
  // alone gives up.
  const Step steps[] = {
      {"A down", kJoyButtonDown, 0, 0, "V"},
      {"B down while A is held", kJoyButtonDown, 1, 0, "VK"},
      {"B up", kJoyButtonUp, 1, 0, "VK"},
      {"A up", kJoyButtonUp, 0, 0, "VK"},
      {"button 7 is start and pause: start", kJoyButtonDown, 7, 0, "VKS"},
      {"button 7 up", kJoyButtonUp, 7, 0, "VKS"},
      {"LB", kJoyButtonDown, 4, 0, "VKSl"},
      {"LB up", kJoyButtonUp, 4, 0, "VKSl"},
      {"hat diagonal", kJoyHatMotion, 0, 3, "VKSl"},
      {"hat up", kJoyHatMotion, 0, 1, "VKSlU"},
      {"hat centred", kJoyHatMotion, 0, 0, "VKSlU"},
      {"axis 0 at 10000", kJoyAxisMotion, 0, 10000, "VKSlU"},
      {"axis 0 at 10001", kJoyAxisMotion, 0, 10001, "VKSlUR"},
      {"axis 0 back", kJoyAxisMotion, 0, 0, "VKSlUR"},
      {"axis 1 at -10001", kJoyAxisMotion, 1, -10001, "VKSlURU"},
  };
  for (const Step &s : steps) {
    padEvent(s.type, 0, s.number, s.value);
    EXPECT_EQ(layer->log, s.log) << s.what;
  }
  EXPECT_EQ(layer->lastInputPlayer(), 0);
}

TEST_F(KesCCLayerTest, PadOwnershipFollowsTheJoystickIds) {
  struct Case {
    const char *what;
    int players, p1, p2, pad;
    const char *log;
    int player;
  };
  // With one player the stored ids are ignored, so pad 1 acts although player 1's id is 5. With
  // two players the ids decide, and a pad that matches neither is silent and leaves the last
  // player at -1.
  const Case cases[] = {
      {"one player: every pad is player 1's", 1, 5, -1, 1, "V", 0},
      {"two players: pad 1 is player 1's", 2, 1, 0, 1, "V", 0},
      {"two players: pad 0 is player 2's", 2, 1, 0, 0, "V", 1},
      {"two players: nobody owns pad 1", 2, 0, 0, 1, "", -1},
  };
  // Plugged once for all rows; each row then shows a new layer that opens both pads.
  plugPad(2);
  for (const Case &c : cases) {
    setInt("nb_simultaneous_players", c.players);
    setInt("p1_joystickID", c.p1);
    setInt("p2_joystickID", c.p2);
    RecordingLayer *layer = showWithPads();
    padEvent(kJoyButtonDown, c.pad, 0);
    padEvent(kJoyButtonUp, c.pad, 0);
    EXPECT_EQ(layer->log, c.log) << c.what;
    EXPECT_EQ(layer->lastInputPlayer(), c.player) << c.what;
  }
}

TEST_F(KesCCLayerTest, MouseExtraButtonIsBack) {
  RecordingLayer *layer = show(RecordingLayer::create());
  ASSERT_EQ(mouseListener(), layer);
  // Only the bit 0x20 means back, and it is tested as a bit: 0x21 still counts with the left
  // button held. The layer is shared by the rows, so the second hit makes the log "KK".
  const struct {
    int mask;
    const char *log;
  } cases[] = {{0x1, ""}, {0x2, ""}, {0x10, ""}, {0x40, ""}, {0x20, "K"}, {0x21, "KK"}};
  for (const auto &c : cases) {
    mouseListener()->mouseButtonsPressed(c.mask);
    EXPECT_EQ(layer->log, c.log) << c.mask;
  }
}

TEST_F(KesCCLayerTest, NoInputUntilTheSlideHasEnded) {
  show(RecordingLayer::create());
  RecordingLayer *next = RecordingLayer::create();
  CCScene *scene = CCScene::create();
  scene->addChild(next);
  // The new layer is already on stage while the transition moves it in, so being shown is not
  // enough to accept input.
  director.director()->replaceScene(CCTransitionMoveInT::create(0.3f, scene));
  director.step();
  // Still inside the 0.3 second slide. The further 0.1 below brings the total to 0.35 and past its
  // end.
  director.advance(0.25f);
  EXPECT_FALSE(next->isEnabled());
  director.keyUp(38);
  EXPECT_EQ(next->log, "");
  director.advance(0.1f);
  EXPECT_TRUE(next->isEnabled());
  director.keyUp(38);
  EXPECT_EQ(next->log, "U");
}

// The sources differ before the layer runs. Mouse and joystick requests are lost and have to be
// made again later, while the keyboard request is kept as a flag and carried out on entering.
TEST_F(KesCCLayerTest, SwitchesBeforeTheLayerRuns) {
  RecordingLayer *layer = RecordingLayer::create();
  layer->setMouseEnabled(true);
  EXPECT_FALSE(layer->isMouseEnabled());  // ignored, not recorded
  layer->setJoystickEnabled(true);
  EXPECT_FALSE(layer->isJoystickEnabled());
  layer->setKeyboardEnabled(true);
  EXPECT_TRUE(layer->isKeyboardEnabled());  // recorded
  EXPECT_FALSE(director.director()->getKeyboardDispatcher()->isRegistered(layer));
  // The recorded keyboard is registered when the layer enters.
  CCScene *scene = CCScene::create();
  scene->addChild(layer);
  director.director()->runWithScene(scene);
  director.step();
  EXPECT_TRUE(director.director()->getKeyboardDispatcher()->isRegistered(layer));
}

TEST_F(KesCCLayerTest, EnablingSwitchesEverySourceAndLockedLayersOnlyTheKeyboard) {
  plugPad();
  RecordingLayer *layer = show(RecordingLayer::create());
  EXPECT_TRUE(layer->isEnabled());
  EXPECT_TRUE(layer->isKeyboardEnabled());
  EXPECT_TRUE(layer->isMouseEnabled());
  EXPECT_TRUE(layer->isJoystickEnabled());
  EXPECT_TRUE(layer->isTouchEnabled());
  EXPECT_TRUE(layer->isKeypadEnabled());
  // Unlocked, so every source goes off, and the layer also gives up the shared mouse listener.
  layer->setEnabled(false);
  EXPECT_FALSE(layer->isKeyboardEnabled());
  EXPECT_FALSE(layer->isMouseEnabled());
  EXPECT_FALSE(layer->isJoystickEnabled());
  EXPECT_EQ(mouseListener(), nullptr);

  layer->setEnabled(true);
  // While locked, setEnabled reaches only the keyboard. Mouse, pads and keypad keep the state they
  // had, and the layer stays the mouse listener.
  layer->setInputsLocked(true);
  layer->setEnabled(false);
  EXPECT_FALSE(layer->isKeyboardEnabled());
  EXPECT_TRUE(layer->isMouseEnabled());  // a locked layer leaves the rest as it was
  EXPECT_TRUE(layer->isJoystickEnabled());
  EXPECT_TRUE(layer->isKeypadEnabled());
  EXPECT_EQ(mouseListener(), layer);
  // Unlocked and switched on and off once more, so that the sources kept by the lock are switched
  // off before the test ends.
  layer->setInputsLocked(false);
  layer->setEnabled(true);
  layer->setEnabled(false);
}

TEST_F(KesCCLayerTest, ALayerDestroyedWithItsMouseAndKeyboardOnLeavesNothingBehind) {
  RecordingLayer *layer = show(RecordingLayer::create());
  layer->setEnabled(false);
  // Disabled, with keyboard and mouse switched on directly: leaving the stage
  // turns nothing off through setEnabled.
  layer->setKeyboardEnabled(true);
  layer->setMouseEnabled(true);
  ASSERT_EQ(mouseListener(), layer);
  // Kept as a bare address for comparison and not dereferenced, because the layer is about to be
  // destroyed.
  const void *gone = layer;
  // The new layer is created while the old one is still alive, so it cannot get the same address
  // and confuse the checks. It is disabled so that it does not act on the key below.
  show(RecordingLayer::create())->setEnabled(false);  // the old scene is released
  director.step();
  EXPECT_NE(static_cast<const void *>(mouseListener()), gone);
  // The cast is there only to look the old address up in the dispatcher's list; the object behind
  // it is gone.
  EXPECT_FALSE(director.director()->getKeyboardDispatcher()->isRegistered(
      reinterpret_cast<CCKeyboardDelegate *>(const_cast<void *>(gone))));
  director.keyUp(38);  // nothing reaches a freed layer
}

TEST_F(KesCCLayerTest, BaseActionsWithoutFocusOrMenuDoNothing) {
  RecordingLayer *layer = show(RecordingLayer::create());
  // The qualified calls bypass the recording overrides and run the base versions, which have to
  // cope with no focused node and no attached menu.
  layer->KesCCLayer::onDown();
  layer->KesCCLayer::onUp();
  layer->KesCCLayer::onValidate();
  EXPECT_EQ(layer->focusedNode(), nullptr);
}

TEST_F(KesCCLayerTest, FocusMapMovesAndActivatesMenuItems) {
  RecordingLayer *layer = show(RecordingLayer::create());
  kestest::ActivationCounter counter;
  const int &activated = counter.count;
  CCMenuItem *a = counter.item();
  CCMenuItem *b = counter.item();
  layer->addChild(a);
  layer->addChild(b);
  // The fourth link is the one followed for down, so a leads to b. The item added first receives
  // the focus and is shown as selected, with no setFocus call needed.
  layer->addFocusEntry(a, FocusEntry{nullptr, nullptr, nullptr, b}, false);
  layer->addFocusEntry(b, FocusEntry{nullptr, nullptr, a, nullptr}, false);
  EXPECT_TRUE(a->isSelected());
  EXPECT_EQ(layer->focusedNode(), a);
  director.keyUp(40);  // down
  EXPECT_FALSE(a->isSelected());
  EXPECT_TRUE(b->isSelected());
  director.keyUp(13);
  EXPECT_EQ(activated, 1);
  // Removing the focused entry must not leave the focus on an item outside the map, so it moves to
  // the remaining one.
  layer->removeFocusEntry(b);
  EXPECT_EQ(layer->focusedNode(), a);
  // An item that is no longer in the map is refused.
  EXPECT_FALSE(layer->setFocus(b));
}

// Globals, because the lambdas given to KeepAwake capture nothing and can reach only variables
// like these.
int64_t gNow = 0;
int gNudges = 0;

TEST_F(KesCCLayerTest, VisitsNudgeTheScreenSaverAfterFiftySeconds) {
  gNow = 100;
  gNudges = 0;
  KeepAwake::setClock([] { return gNow; });
  KeepAwake::setHook([] { ++gNudges; });
  show(RecordingLayer::create());
  // Exactly 50 after the start at 100, which is not yet enough; 151 is the first value that
  // triggers the nudge.
  gNow = 150;
  director.step();
  EXPECT_EQ(gNudges, 0);
  gNow = 151;
  director.step();
  EXPECT_EQ(gNudges, 1);
  // The clock still says 151. A nudge starts a new waiting period, so a further frame does not
  // repeat it.
  director.step();
  EXPECT_EQ(gNudges, 1);
  // Clock and hook are shared by the whole program, so they are reset before other layers are
  // drawn.
  KeepAwake::setClock(nullptr);
  KeepAwake::setHook(nullptr);
}

}  // namespace

#include "Cocos2DX/common/KesCCMenu.h"
#include "Cocos2DX/common/MenuSound.h"

namespace {

TEST_F(KesCCLayerTest, AnAttachedMenuStepsWithTheDirectionsAndConfirmsWithTheSelectSound) {
  RecordingLayer *layer = show(RecordingLayer::create());
  // Comes first because the menu is attached to the background, and addChildToBackground fails
  // without one.
  ASSERT_TRUE(layer->loadTapToStartBackground());
  EXPECT_GT(layer->backgroundContentWidth(), 0.0f);
  EXPECT_GT(layer->backgroundContentHeight(), 0.0f);
  kestest::ActivationCounter counter;
  const int &activated = counter.count;
  CCMenuItem *a = counter.item();
  CCMenuItem *b = counter.item();
  // The trailing nullptr ends the variable argument list and must stay last.
  KesCCMenu *menu = KesCCMenu::create(false, a, b, nullptr);
  ASSERT_TRUE(layer->addChildToBackground(menu));
  EXPECT_EQ(layer->attachedMenu(), menu);
  // Nothing is selected in a new menu, so the first step lands on the first item instead of
  // skipping it.
  director.keyUp(40);  // down: the first item
  EXPECT_TRUE(a->isSelected());
  director.keyUp(40);
  EXPECT_TRUE(b->isSelected());
  director.keyUp(37);  // left: a vertical menu does not step sideways
  EXPECT_TRUE(b->isSelected());
  // Drops sounds from the steps above, so the single entry checked below can come only from the
  // confirmation.
  sounds().clear();
  director.keyUp(13);
  EXPECT_EQ(activated, 1);
  ASSERT_EQ(sounds().size(), 1u);
  EXPECT_EQ(sounds()[0], menusound::kSelect);
}

TEST_F(KesCCLayerTest, HelpersSkipWhatIsMissing) {
  RecordingLayer *layer = show(RecordingLayer::create());
  EXPECT_FALSE(layer->addChildToBackground(CCNode::create()));  // no background yet
  // The missing picture gives null and adds no child, as the count of zero on the next line
  // confirms.
  EXPECT_EQ(layer->createImageSprite(1, 2, "no_such_image"), nullptr);
  EXPECT_EQ(layer->getChildrenCount(), 0u);
  ASSERT_TRUE(layer->loadTapToStartBackground());
  // With the background now loaded, the refusal can come only from the null node.
  EXPECT_FALSE(layer->addChildToBackground(nullptr));
}

TEST_F(KesCCLayerTest, TheFirstLabelIsMadeSmallThenResized) {
  RecordingLayer *layer = show(RecordingLayer::create());
  layer->setFontName("fonts/OldSansBlack.ttf");
  layer->setFontSize(30);
  // The flag is shared by all layers and an earlier label may have cleared it, so it is set by
  // hand to reach the first-label path.
  KesCCLayer::firstLabelFlag() = true;
  CCLabelTTF *first = layer->createLabel("settings_title");
  ASSERT_NE(first, nullptr);
  // The small size used on creation must not remain: the first label ends at the requested 30 like
  // the second, which takes the ordinary path once the flag is cleared.
  EXPECT_FLOAT_EQ(first->getFontSize(), 30.0f);
  EXPECT_FALSE(KesCCLayer::firstLabelFlag());
  CCLabelTTF *second = layer->createLabel("settings_title");
  ASSERT_NE(second, nullptr);
  EXPECT_FLOAT_EQ(second->getFontSize(), 30.0f);
}

}  // namespace
