// The illustration viewer in the headless director: stepping within and
// across pages, the page search's single turn, swipes, taps and pinch zoom
// from injected touches.
#include <gtest/gtest.h>

#include <set>

#include "game/BKVGallery.h"
#include "game/BKVillustrationFullScreen.h"
#include "tests/game/gallery/GalleryTestSupport.h"

// Drives the illustration viewer with direct calls and injected touches and checks which picture
// is shown after steps, swipes, taps and pinches. The stored values tag, nextPage and oldPosition
// carry state between screens: a step past the page writes them and a new viewer reads them to
// search for an unlocked picture, while on leaving, tag tells the gallery where to put its cursor.
// open() stores these values, builds a viewer and runs it, and next() fetches the one that
// replaced it. Slides and fades take time, so the tests advance the clock before they go on.
USING_NS_CC;

namespace {

struct ViewerTest : gallerytest::GalleryTest {
  // Opens the viewer as the gallery leaves for it.
  BKVillustrationFullScreen *open(std::set<int> unlocked, int tag, int nextPage = 0, int oldPosition = 0) {
    // The locks and the three stored values are set before create(), because the viewer picks its
    // picture from them while it is being built.
    setUnlocked(std::move(unlocked));
    setInt("tag", tag);
    setInt("nextPage", nextPage);
    setInt("oldPosition", oldPosition);
    BKVillustrationFullScreen *v = BKVillustrationFullScreen::create();
    if (!v) return nullptr;
    show(v);
    director.step();
    return v;
  }
  // The viewer that a reload or a return made, once its fade is over.
  BKVillustrationFullScreen *next() {
    // Time passes first because stepUntil() accepts whichever viewer is running, so it could
    // otherwise return the old one before the change has happened.
    director.advance(0.5f);
    return stepUntil<BKVillustrationFullScreen>();
  }
  // A one-finger drag across the window, in design units from the top left.
  void drag(float fromX, float toX, float y = 384) {
    director.touchBegin(fromX, y);
    // Eight equal moves, the last exactly on toX. A drag from 512 to 60 moves 56.5 units at a
    // time.
    for (int i = 1; i <= 8; ++i) director.touchMove(fromX + (toX - fromX) * i / 8, y);
    director.touchEnd(toX, y);
  }
  void tap(float x = 512, float y = 384) {
    director.touchBegin(x, y);
    // A real finger wobbles, so the tap moves 3 units and must still count as a tap.
    director.touchMove(x + 3, y);
    director.touchEnd(x + 3, y);
  }
};

TEST_F(ViewerTest, OnlyOneUnlockedShowsNoArrowsAndAStepChangesNothing) {
  BKVillustrationFullScreen *v = open({5}, 5);
  ASSERT_NE(v, nullptr);
  ASSERT_NE(v->currentPicture(), nullptr);
  EXPECT_EQ(v->shownIndex(), 5);
  EXPECT_FALSE(v->leftArrow()->isVisible());
  EXPECT_FALSE(v->rightArrow()->isVisible());
  director.clearSceneChanges();
  v->onRight();
  v->onLeft();
  director.advance(0.5f);
  EXPECT_EQ(v->shownIndex(), 5);
  EXPECT_TRUE(director.sceneChanges().empty());
}

TEST_F(ViewerTest, ASwipeLeftWithNothingLaterReloadsOnTheSameIllustration) {
  BKVillustrationFullScreen *v = open({5}, 5);
  ASSERT_NE(v, nullptr);
  director.clearSceneChanges();
  // Unlike the step buttons in the test above, a swipe reloads even with nothing to go to. Pages
  // hold 12 illustrations, so leaving 5 stores 12, the first of the next page. The new viewer
  // finds nothing unlocked from there on, turns back and ends on 5 again.
  drag(512, 60);
  EXPECT_EQ(storedInt("nextPage"), 1);
  EXPECT_EQ(storedInt("oldPosition"), 5);
  EXPECT_EQ(storedInt("tag"), 12);
  ASSERT_FALSE(director.sceneChanges().empty());
  BKVillustrationFullScreen *again = next();
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, v);
  EXPECT_EQ(again->shownIndex(), 5);
  EXPECT_EQ(again->getPageFirst(), 0);
  EXPECT_NE(again->currentPicture(), nullptr);
}

TEST_F(ViewerTest, SteppingPastThePageHandsOverToTheNextPage) {
  // Traced for the first row: 10 is the last one unlocked on its page, so 12 is stored as the
  // start of the next page, and the search from 12 stops at 14. Button and swipe must store the
  // same values.
  const struct {
    std::set<int> unlocked;
    int shown;
    bool swipe;
    int storedTag;
    int nowShown;
    int pageFirst;
  } cases[] = {
      {{10, 14}, 10, false, 12, 14, 12},
      {{10, 14}, 10, true, 12, 14, 12},
      {{14, 30}, 14, false, 24, 30, 24},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.shown << (c.swipe ? " swipe" : " right"));
    BKVillustrationFullScreen *v = open(c.unlocked, c.shown);
    ASSERT_NE(v, nullptr);
    // The right arrow shows although nothing later is unlocked on this page, so it has to take
    // later pages into account.
    EXPECT_TRUE(v->rightArrow()->isVisible());
    if (c.swipe) {
      drag(512, 60);
    } else {
      v->onRight();
    }
    EXPECT_EQ(storedInt("nextPage"), 1);
    EXPECT_EQ(storedInt("oldPosition"), c.shown);
    EXPECT_EQ(storedInt("tag"), c.storedTag);
    BKVillustrationFullScreen *n = next();
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->shownIndex(), c.nowShown);
    EXPECT_EQ(n->getPageFirst(), c.pageFirst);
    EXPECT_TRUE(n->leftArrow()->isVisible());
  }
}

TEST_F(ViewerTest, SteppingWithinThePageSlidesThePictures) {
  BKVillustrationFullScreen *v = open({2, 4, 7}, 4);
  ASSERT_NE(v, nullptr);
  v->onRight();
  EXPECT_EQ(v->shownIndex(), 7);
  v->onLeft();  // ignored while the picture still moves
  EXPECT_EQ(v->shownIndex(), 7);
  director.advance(0.5f);
  EXPECT_FLOAT_EQ(v->currentPicture()->getPositionX(), v->width() / 2);
  EXPECT_FALSE(v->rightArrow()->isVisible());
  // From 7 the two steps go to 4 and then 2. The pause after each is needed, since a step is
  // ignored while the pictures slide.
  v->onLeft();
  director.advance(0.5f);
  v->onLeft();
  director.advance(0.5f);
  EXPECT_EQ(v->shownIndex(), 2);
  EXPECT_FALSE(v->leftArrow()->isVisible());
}

TEST_F(ViewerTest, AStaleOldPositionTurnsRoundOnceAndFindsTheOneUnlocked) {
  const struct {
    int tag, nextPage, oldPosition;
  } cases[] = {
      {20, 1, 99},    // forward to the end, back from the clamped old position
      {20, 2, -40},   // backward to the start, forward from 0
      {20, 7, 500},   // an unknown direction searches forward
      {300, 1, 300},  // a stale tag as well
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.tag << " " << c.nextPage << " " << c.oldPosition);
    BKVillustrationFullScreen *v = open({7}, c.tag, c.nextPage, c.oldPosition);
    ASSERT_NE(v, nullptr);
    // In the first row the search goes forward from 20 and cannot meet 7, the one unlocked, so
    // landing on it shows that the search turned back.
    EXPECT_EQ(v->shownIndex(), 7);
    ASSERT_NE(v->currentPicture(), nullptr);
    EXPECT_EQ(v->currentPicture()->getParent(), v->pictureLayer());
    // Locked illustrations that the search passed over must leave no picture behind.
    for (int i = 0; i < kIllustrationCount; ++i)
      if (i != 7) {
        EXPECT_EQ(v->pictureAt(i), nullptr) << i;
      }
  }
}

TEST_F(ViewerTest, NothingUnlockedGoesBackToTheGallery) {
  BKVillustrationFullScreen *v = open({}, 3, 1, 30);
  // With nothing unlocked the viewer is still built, just without a picture, and leaves by itself
  // once frames run.
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->currentPicture(), nullptr);
  director.stepFrames(3);
  // The recorded change names its target as soon as it is made, so this needs no wait for the
  // fade. stepUntil() then waits for the gallery to be the running scene.
  EXPECT_EQ(lastScene(), "BKVGallery");
  EXPECT_NE(stepUntil<BKVGallery>(), nullptr);
}

TEST_F(ViewerTest, ATapTogglesTheOverlayAndValidateThenReturns) {
  BKVillustrationFullScreen *v = open({5, 6}, 5);
  ASSERT_NE(v, nullptr);
  director.clearSceneChanges();
  v->onValidate();  // overlay hidden: nothing
  director.stepFrames(2);
  EXPECT_TRUE(director.sceneChanges().empty());
  tap();
  EXPECT_TRUE(v->isOverlayShown());
  // The menu's enabled state has to follow the overlay both ways, so its buttons work just while
  // it is shown.
  EXPECT_TRUE(v->overlayMenu()->isEnabled());
  director.advance(0.4f);
  tap();
  EXPECT_FALSE(v->isOverlayShown());
  EXPECT_FALSE(v->overlayMenu()->isEnabled());
  director.advance(0.4f);
  tap();
  ASSERT_TRUE(v->isOverlayShown());
  v->onValidate();
  EXPECT_TRUE(v->isLeaving());
  EXPECT_EQ(storedInt("tag"), 5);
  EXPECT_EQ(lastScene(), "BKVGallery");
  BKVGallery *g = stepUntil<BKVGallery>();
  ASSERT_NE(g, nullptr);
  // The tag stored on leaving is what puts the gallery's cursor on the picture last seen.
  EXPECT_EQ(g->getCursorEntry(0), 5);
}

TEST_F(ViewerTest, AShortDragReturnsToTheCentre) {
  BKVillustrationFullScreen *v = open({5, 6}, 5);
  ASSERT_NE(v, nullptr);
  // The drag covers 92 units, too far for a tap and too short for a swipe, so the picture slides
  // back. The later drag of 452 units does turn to the next picture.
  drag(512, 420);
  EXPECT_FALSE(v->isOverlayShown()) << "more than a tap";
  director.advance(0.3f);
  EXPECT_EQ(v->shownIndex(), 5);
  EXPECT_FLOAT_EQ(v->currentPicture()->getPositionX(), v->width() / 2);
  drag(512, 60);
  EXPECT_EQ(v->shownIndex(), 6) << "a long drag slides to the next one on the page";
}

TEST_F(ViewerTest, PinchZoomStaysBetweenOneAndTwoAndAHalf) {
  BKVillustrationFullScreen *v = open({5, 6}, 5);
  ASSERT_NE(v, nullptr);
  CCSprite *p = v->currentPicture();
  ASSERT_NE(p, nullptr);
  // The fingers start 124 units apart and end 924 apart, a spread of about 7.5 times. That is far
  // past the limit, so the scale must stop at kMaxZoom.
  director.touchBegin(450, 384, 0);
  director.touchBegin(574, 384, 1);
  for (int i = 1; i <= 10; ++i) {
    director.touchMove(450 - 40 * i, 384, 0);
    director.touchMove(574 + 40 * i, 384, 1);
  }
  EXPECT_FLOAT_EQ(p->getScale(), BKVillustrationFullScreen::kMaxZoom);
  // A zoomed picture is panned in both directions, not swiped.
  director.touchEnd(50, 384, 1);
  // The remaining finger moves 50 units down the screen over these two moves, so the picture must
  // leave its vertical centre while the shown index stays the same.
  director.touchMove(60, 350, 0);
  director.touchMove(40, 300, 0);
  director.touchEnd(40, 300, 0);
  EXPECT_EQ(v->shownIndex(), 5);
  EXPECT_NE(p->getPositionY(), v->height() / 2);
  // Pinching in stops at the unzoomed scale.
  director.touchBegin(100, 384, 0);
  director.touchBegin(900, 384, 1);
  for (int i = 1; i <= 10; ++i) {
    director.touchMove(100 + 39 * i, 384, 0);
    director.touchMove(900 - 39 * i, 384, 1);
  }
  EXPECT_FLOAT_EQ(p->getScale(), v->getPictureScale());
  director.touchEnd(490, 384, 0);
  director.touchEnd(510, 384, 1);
}

TEST_F(ViewerTest, BackKeyReturnsToTheGalleryOnThePictureShown) {
  BKVillustrationFullScreen *v = open({5, 6}, 5);
  ASSERT_NE(v, nullptr);
  v->onRight();
  director.advance(0.5f);
  // Clears the sounds made by the step, so that only those of leaving are compared.
  sounds().clear();
  v->keyBackClicked();
  // The stored tag is the picture now shown, 6, and not the 5 the viewer was opened on.
  EXPECT_EQ(storedInt("tag"), 6);
  EXPECT_EQ(sounds(), (std::vector<std::string>{"resources/sounds/brkvey_preselect.wav"}));
  EXPECT_FALSE(CCUserDefault::sharedUserDefault()->getBoolForKey("isFirstLaunch", true));
  v->keyBackClicked();  // once only
  EXPECT_EQ(sounds().size(), 1u);
}

}  // namespace
