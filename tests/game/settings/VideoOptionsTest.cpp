// The video options screen over an injected list of 23 modes: pages, the
// toggles, a resolution pick with its keep-or-revert countdown, reset and back.
#include "Cocos2DX/common/Navigation.h"
#include "game/settings/BKVSettings.h"
#include "game/settings/BKVVideoOptions.h"
#include "tests/game/settings/SettingsTestSupport.h"

// The tests open the screen over the fake display and use its handlers as the buttons would. A
// pick or a reset does not change the window at once: it requests a rebuild, and two frames later
// a new screen replaces the old one. What the new screen must know travels in stored keys, and
// after a pick it shows the question with its countdown. A test therefore has to go on with the
// pointer from rebuilt(), since the earlier one belongs to the replaced scene.
USING_NS_CC;
using namespace settingstest;

namespace {

class VideoOptionsTest : public SettingsTest {
 protected:
  BKVVideoOptions *open() { return enter(BKVVideoOptions::create()); }
  // The running video options after a rebuild (two frames, then the change).
  BKVVideoOptions *rebuilt() {
    // Null when another screen is running by then, so callers assert on the result before using
    // it.
    settle();
    return running<BKVVideoOptions>();
  }
  CCSize winSize() { return CCDirector::sharedDirector()->getWinSize(); }
  // Picks the mode of that index through its row.
  void pick(BKVVideoOptions *v, int index) {
    while (v->pageStart() + BKVVideoOptions::kRowsPerPage <= index) v->nextPage();
    // The handler is given a row of the page shown, not a mode: index 15 turns to the page
    // starting at 10 and presses row 5. Pages are only turned forward, so the index must not lie
    // before the page on which the screen opened.
    v->onResolutionRow(v->item(index - v->pageStart()));
  }
};

TEST_F(VideoOptionsTest, TwentyThreeModesPageByTen) {
  BKVVideoOptions *v = open();
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->modes().size(), 23u);  // the low mode and the other refresh rate are left out
  EXPECT_EQ(v->currentMode(), 1);     // 1024 x 768
  EXPECT_EQ(v->pageStart(), 0);
  EXPECT_EQ(v->getCursorEntry(0), 1);
  EXPECT_EQ(v->itemText(0), "800 x 600");
  EXPECT_FALSE(v->item(BKVVideoOptions::kLeftArrow)->isVisible());
  EXPECT_TRUE(v->item(BKVVideoOptions::kRightArrow)->isVisible());

  // Right from the right-hand column shows the next page with entry 0.
  v->selectEntry(9, 0, false);
  v->onRight();
  EXPECT_EQ(v->pageStart(), 10);
  EXPECT_EQ(v->getCursorEntry(0), 0);
  EXPECT_TRUE(v->item(BKVVideoOptions::kLeftArrow)->isVisible());
  v->selectEntry(9, 0, false);
  v->onRight();
  EXPECT_EQ(v->pageStart(), 20);
  EXPECT_EQ(v->itemText(2), "3840 x 2160");
  // The last page starts at 20 and 23 modes leave three for it, so rows 0 to 2 are shown and the
  // other seven are hidden.
  for (int row = 0; row < 10; ++row) EXPECT_EQ(v->item(row)->isVisible(), row < 3) << row;
  EXPECT_FALSE(v->item(BKVVideoOptions::kRightArrow)->isVisible());
  // The arrow is disabled as well as hidden, so that it cannot be pressed where no page follows.
  EXPECT_FALSE(v->item(BKVVideoOptions::kRightArrow)->isEnabled());
  // Left from the left-hand column shows the previous page with entry 9.
  v->selectEntry(0, 0, false);
  v->onLeft();
  EXPECT_EQ(v->pageStart(), 10);
  EXPECT_EQ(v->getCursorEntry(0), 9);
  EXPECT_TRUE(v->item(BKVVideoOptions::kRightArrow)->isVisible());
}

TEST_F(VideoOptionsTest, AWindowSizeOnALaterPageOpensThatPage) {
  // Applied before the screen opens, because the screen looks up the window's size then. Mode 15
  // lies on the page starting at 10, which puts the cursor on row 5.
  manager->applyResolution(1920, 1080);  // mode 15
  BKVVideoOptions *v = open();
  EXPECT_EQ(v->currentMode(), 15);
  EXPECT_EQ(v->pageStart(), 10);
  EXPECT_EQ(v->getCursorEntry(0), 5);
}

// The starting values are chosen so that each toggle passes its wrap: aspect goes from 2 to 1 and
// back to 2, scanlines from 2 to 0 and then 1, filtering from 1 to 2 and back to 1.
TEST_F(VideoOptionsTest, TheTogglesWrapAndStoreTheirKeys) {
  cocos2d::CCUserDefault::sharedUserDefault()->setIntegerForKey("aspectRatioState", 2);
  cocos2d::CCUserDefault::sharedUserDefault()->setIntegerForKey("scanlinesID", 2);
  cocos2d::CCUserDefault::sharedUserDefault()->setIntegerForKey("filteringState", 1);
  BKVVideoOptions *v = open();
  EXPECT_EQ(v->itemText(BKVVideoOptions::kAspect), text("aspect_ratio_win32") + ": " + text("desc_aspect_ratio_16_9_win32"));
  const struct {
    void (BKVVideoOptions::*toggle)(CCObject *);
    const char *key;
    int stored;
  } cases[] = {
      {&BKVVideoOptions::onAspectToggle, "aspectRatioState", 1},
      {&BKVVideoOptions::onAspectToggle, "aspectRatioState", 2},
      {&BKVVideoOptions::onScanlinesToggle, "scanlinesID", 0},
      {&BKVVideoOptions::onScanlinesToggle, "scanlinesID", 1},
      {&BKVVideoOptions::onFilteringToggle, "filteringState", 2},
      {&BKVVideoOptions::onFilteringToggle, "filteringState", 1},
  };
  for (const auto &c : cases) {
    (v->*c.toggle)(nullptr);
    EXPECT_EQ(getInt(c.key, -1), c.stored) << c.key;
  }
  // Filtering has ended at state 1, which stores the separate switch as off.
  EXPECT_FALSE(getBool("enableFiltering", true));
  // The text written by a toggle has a space before the colon, unlike the text the row had on
  // opening.
  EXPECT_EQ(v->itemText(BKVVideoOptions::kAspect), text("aspect_ratio_win32") + " : " + text("desc_aspect_ratio_16_9_win32"));
  EXPECT_EQ(v->itemText(BKVVideoOptions::kScanlines), text("scanlines_win32") + ": " + text("desc_scanlines_enabled_50_win32"));
  // Full screen is only the instance's until back.
  const bool stored = getBool("fullScreen", true);
  v->onFullscreenToggle(nullptr);
  EXPECT_EQ(v->fullscreenWanted(), !stored);
  EXPECT_EQ(getBool("fullScreen", true), stored);
}

TEST_F(VideoOptionsTest, APickRebuildsAppliesAndRevertsAfterTenSeconds) {
  BKVVideoOptions *v = open();
  pick(v, 3);  // 1280 x 720
  // The pick only leaves a request and the new size in the stored keys; the window keeps its size
  // until the rebuild.
  EXPECT_TRUE(v->rebuildRequested());
  EXPECT_FALSE(v->background()->isVisible());
  EXPECT_TRUE(getBool("changeRes", false));
  EXPECT_EQ(getInt("newWidth", 0), 1280);
  director.step();
  EXPECT_TRUE(director.sceneChanges().empty());  // the second frame rebuilds
  BKVVideoOptions *asked = rebuilt();
  ASSERT_NE(asked, nullptr);
  // The rebuild makes a new screen object, and from here on the old pointer is used no more.
  ASSERT_NE(asked, v);
  EXPECT_EQ(winSize().width, 1280);
  EXPECT_EQ(winSize().height, 720);
  EXPECT_TRUE(asked->popupShown());
  // The cursor starts on revert, so confirming without looking brings back the old size.
  EXPECT_EQ(asked->getCursorEntry(0), BKVVideoOptions::kRevert);
  EXPECT_EQ(asked->currentMode(), 3);
  // Until kept, the stored size is the old one (a quit now keeps it).
  EXPECT_EQ(getInt("resolutionWidth", 0), 1024);
  EXPECT_EQ(getInt("resolutionHeight", 0), 768);
  // The new screen has used up both flags; left set, they would make a later screen apply the size
  // or ask the question again.
  EXPECT_FALSE(getBool("changeRes", true));
  EXPECT_FALSE(getBool("popupVideo", true));

  director.advance(5.0f);
  EXPECT_EQ(asked->countdownLabel()->getString(), text("reverting") + " 4 ");
  director.clearSceneChanges();
  // Together with the five seconds above this passes the ten-second limit, and the revert again
  // goes through a rebuild.
  director.advance(5.1f);
  BKVVideoOptions *back = rebuilt();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(winSize().width, 1024);
  EXPECT_EQ(winSize().height, 768);
  EXPECT_FALSE(back->popupShown());
  EXPECT_EQ(getInt("resolutionWidth", 0), 1024);
  // The window stays a window: the desktop's mode was never asked for.
  EXPECT_FALSE(display.fullscreen);
}

TEST_F(VideoOptionsTest, KeepStoresTheNewSize) {
  BKVVideoOptions *v = open();
  pick(v, 5);  // 1280 x 800
  BKVVideoOptions *asked = rebuilt();
  ASSERT_NE(asked, nullptr);
  // Only this answer writes the picked size to the stored resolution. It also marks the settings
  // as updated, closes the question and puts the cursor back on the mode now in use, row 5.
  asked->onKeep(nullptr);
  EXPECT_FALSE(asked->popupShown());
  EXPECT_EQ(getInt("resolutionWidth", 0), 1280);
  EXPECT_EQ(getInt("resolutionHeight", 0), 800);
  EXPECT_TRUE(getBool("settingsUpdated", false));
  EXPECT_EQ(asked->getCursorEntry(0), 5);
  // No revert follows.
  director.clearSceneChanges();
  // Longer than the whole countdown, so a timer still running after keep would show itself as a
  // scene change.
  director.advance(11.0f);
  EXPECT_TRUE(director.sceneChanges().empty());
  EXPECT_EQ(winSize().width, 1280);
}

TEST_F(VideoOptionsTest, BackInTheQuestionReverts) {
  BKVVideoOptions *v = open();
  pick(v, 3);
  BKVVideoOptions *asked = rebuilt();
  ASSERT_NE(asked, nullptr);
  // While the question is open, the back key answers it instead of leaving: the screen running
  // afterwards is again the video options, at the old width.
  asked->keyBackClicked();
  BKVVideoOptions *back = rebuilt();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(winSize().width, 1024);
  EXPECT_FALSE(back->popupShown());
}

TEST_F(VideoOptionsTest, PickingTheSizeInUseOnlyMarksAChange) {
  BKVVideoOptions *v = open();
  // Mode 1 is the window's current size, so there is nothing to rebuild and nothing to ask.
  pick(v, 1);
  EXPECT_FALSE(v->rebuildRequested());
  EXPECT_FALSE(getBool("changeRes", false));
  // Gives a wrongly requested rebuild enough frames to happen before the check.
  settle();
  EXPECT_TRUE(director.sceneChanges().empty());
  v->onBack();
  settle();
  // The settings screen shows its notice for the change.
  BKVSettings *settings = running<BKVSettings>();
  ASSERT_NE(settings, nullptr);
  EXPECT_TRUE(settings->notice()->isVisible());
}

// The second round applies no size of its own and starts at the 800 x 600 left by the first reset.
// Reset still requests a rebuild there, although picking the size in use does not.
TEST_F(VideoOptionsTest, ResetAsksForTheDefaultSizeWithoutAQuestion) {
  for (int start : {3, 0}) {
    SCOPED_TRACE(start);
    if (start) manager->applyResolution(1280, 720);
    BKVVideoOptions *v = open();
    v->onResetDefaults(nullptr);
    EXPECT_EQ(getInt("aspectRatioState", 0), 1);
    EXPECT_EQ(getInt("filteringState", 0), 2);
    EXPECT_EQ(getInt("scanlinesID", -1), 0);
    EXPECT_TRUE(v->rebuildRequested());
    BKVVideoOptions *after = rebuilt();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(winSize().width, 800);
    EXPECT_EQ(winSize().height, 600);
    // A reset goes through the same rebuild as a pick but shows no question, so there is no
    // countdown that could undo it.
    EXPECT_FALSE(after->popupShown());
  }
}

TEST_F(VideoOptionsTest, BackHandsThePictureOverAndLeaves) {
  const struct {
    bool fromGame;
    const char *next;
  } cases[] = {{false, "BKVSettings"}, {true, "BKVEmuScene"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.next);
    // Emptied in each round, so the size of 1 below proves that back hands the picture over
    // exactly once.
    services.log.clear();
    setBool("comeFromEmuScene", c.fromGame);
    setBool("pauseGame", false);
    // The toggle below stores 1, so without this line the second round would start from 1 and not
    // give the same log text.
    cocos2d::CCUserDefault::sharedUserDefault()->setIntegerForKey("scanlinesID", 0);
    BKVVideoOptions *v = open();
    v->onScanlinesToggle(nullptr);
    v->onBack();
    settle();
    EXPECT_EQ(lastScene(), c.next);
    ASSERT_EQ(services.log.size(), 1u);
    // Reads as filtering off, scanlines 1 from the toggle above, and aspect 0 as passed to the
    // services.
    EXPECT_EQ(services.log[0], "picture plain 1 0");
    EXPECT_EQ(getBool("pauseGame", false), c.fromGame);
    EXPECT_FALSE(getBool("comeFromEmuScene", true));
    EXPECT_FALSE(getBool("isFirstLaunch", true));
  }
}

TEST_F(VideoOptionsTest, BackAppliesTheFullScreenChoice) {
  setBool("fullScreen", false);
  BKVVideoOptions *v = open();
  v->onFullscreenToggle(nullptr);
  v->onBack();
  // Checked before any frame runs: back applies and stores the choice itself, without waiting for
  // the scene change.
  EXPECT_TRUE(display.fullscreen);
  EXPECT_TRUE(getBool("fullScreen", false));
  settle();
  // The second screen starts from the stored true, so the same toggle now turns full screen off.
  BKVVideoOptions *again = enter(BKVVideoOptions::create());
  again->onFullscreenToggle(nullptr);
  again->onBack();
  EXPECT_FALSE(display.fullscreen);
  EXPECT_FALSE(getBool("fullScreen", true));
}

TEST_F(VideoOptionsTest, AnEmptyModeListHidesTheRowsAndArrows) {
  // The list is read when the screen opens, so clearing it here is early enough.
  display.list.clear();
  BKVVideoOptions *v = open();
  ASSERT_NE(v, nullptr);
  for (int row = 0; row < 10; ++row) EXPECT_FALSE(v->item(row)->isVisible()) << row;
  EXPECT_FALSE(v->item(BKVVideoOptions::kRightArrow)->isVisible());
  // Row 0 has no mode behind it; the handler has to ignore the press instead of indexing an empty
  // list.
  v->onResolutionRow(v->item(0));
  EXPECT_FALSE(v->rebuildRequested());
}

}  // namespace

namespace {

TEST_F(VideoOptionsTest, BackWhileARebuildIsPendingLeavesOnlyOnce) {
  BKVVideoOptions *v = open();
  pick(v, 3);
  // The rebuild was requested first and wins: back adds no scene change of its own, and the
  // question still appears on the rebuilt screen.
  v->onBack();
  BKVVideoOptions *asked = rebuilt();
  ASSERT_NE(asked, nullptr);
  EXPECT_TRUE(asked->popupShown());
  EXPECT_EQ(director.sceneChanges().size(), 1u);
}

}  // namespace
