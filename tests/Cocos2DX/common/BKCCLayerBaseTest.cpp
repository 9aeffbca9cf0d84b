// The menu screen base in the headless director, on the test screen: the
// first highlight, moves with keys, colours, hover and activation.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/Cocos2DX/common/support/LayerTestSupport.h"
#include "tests/Cocos2DX/common/support/TestMenuScreen.h"

USING_NS_CC;

namespace {

class BKCCLayerBaseTest : public kestest::LayerTest {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    TestMenuScreen::log() = [this](const std::string &line) { lines.push_back(line); };
  }
  void TearDown() override {
    TestMenuScreen::log() = [](const std::string &) {};
    TestMenuScreen::backgroundName() = "bg_settings";
  }
  TestMenuScreen *screen() {
    TestMenuScreen *s = TestMenuScreen::create();
    EXPECT_NE(s, nullptr) << "the test screen's background is missing";
    return s ? show(s) : nullptr;
  }
  // The entry highlighted by cursor 0 after releasing a key.
  int press(TestMenuScreen *s, int key) {
    director.keyUp(key);
    return s->getCursorEntry(0);
  }
  // A point of the view (origin top left) on an item's centre.
  CCPoint viewPointOf(CCMenuItem *item) {
    const CCSize size = item->getContentSize();
    const CCPoint world = item->convertToWorldSpace(ccp(size.width / 2, size.height / 2));
    const CCSize win = director.director()->getWinSize();
    return ccp(world.x, win.height - world.y);
  }

  std::vector<std::string> lines;
};

TEST_F(BKCCLayerBaseTest, StartsWithTheFirstEntryHighlightedWithoutSound) {
  TestMenuScreen *s = screen();
  ASSERT_NE(s, nullptr);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "highlight 0 cursor 0 sound 0");
  EXPECT_EQ(s->getCursorEntry(0), 0);
  EXPECT_TRUE(s->itemOf(0)->isSelected());
  EXPECT_EQ(s->getCursorEntry(1), -1);  // one cursor only
  EXPECT_TRUE(sounds().empty());
}

TEST_F(BKCCLayerBaseTest, MissingBackgroundFailsCreate) {
  TestMenuScreen::backgroundName() = "no_such_background";
  EXPECT_EQ(TestMenuScreen::create(), nullptr);
}

TEST_F(BKCCLayerBaseTest, ArrowKeysMoveThroughLinksAndGrids) {
  TestMenuScreen *s = screen();
  ASSERT_NE(s, nullptr);
  // 38 up, 40 down, 37 left, 39 right.
  EXPECT_EQ(press(s, 39), 1);  // right in grid A
  EXPECT_EQ(press(s, 39), 1);  // no right neighbour: stays
  EXPECT_EQ(press(s, 40), 3);  // down within A
  // From A's column 1 into B (3 columns): B's scan starts in column 1.
  EXPECT_EQ(press(s, 40), 5);
  EXPECT_EQ(press(s, 39), 6);
  EXPECT_EQ(press(s, 39), 4);  // row wraps through its links
  EXPECT_EQ(press(s, 38), 2);  // up into A, column 0 remembered from B
  EXPECT_EQ(press(s, 38), 0);
  EXPECT_EQ(press(s, 38), 4);  // A's top wraps into B at the column it left, 0
  EXPECT_EQ(lines.back(), "highlight 4 cursor 0 sound 1");
  // Every move played the pre-select sound; the stay did not.
  EXPECT_EQ(sounds(), std::vector<std::string>(8, menusound::kPreselect));
  EXPECT_FALSE(s->itemOf(0)->isSelected());
  EXPECT_TRUE(s->itemOf(4)->isSelected());
}

TEST_F(BKCCLayerBaseTest, DisabledAndHiddenEntriesAreSkipped) {
  TestMenuScreen *s = screen();
  ASSERT_NE(s, nullptr);
  s->itemOf(1)->setEnabled(false);
  EXPECT_EQ(press(s, 39), 0);  // 0's only right neighbour is disabled: its right is none
  s->itemOf(2)->setVisible(false);
  EXPECT_EQ(press(s, 40), 4);  // past hidden 2 along its down link
}

TEST_F(BKCCLayerBaseTest, ValidateActivatesTheHighlightedEntryWithItsColour) {
  TestMenuScreen *s = screen();
  ASSERT_NE(s, nullptr);
  lines.clear();
  director.keyUp(39);
  director.keyUp(13);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "activate 1");
  EXPECT_EQ(sounds().back(), menusound::kSelect);
  const ccColor3B c = dynamic_cast<CCRGBAProtocol *>(s->itemOf(1))->getColor();
  EXPECT_EQ(c.r, 220);
  EXPECT_EQ(c.g, 130);
  EXPECT_EQ(c.b, 0);
  director.keyUp(162);  // left Ctrl is A
  EXPECT_EQ(lines.back(), "activate 1");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "activate 1"), 2);
}

TEST_F(BKCCLayerBaseTest, EscapeAndMouseExtraButtonEndInOnBack) {
  TestMenuScreen *s = screen();
  ASSERT_NE(s, nullptr);
  director.keyDown(27);
  director.keyDown(27, true);
  director.keyUp(27);
  s->mouseButtonsPressed(0x20);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "back"), 2);
  EXPECT_EQ(director.director()->getRunningScene()->getChildrenCount(), 1u);  // nothing popped
}

TEST_F(BKCCLayerBaseTest, HoverHighlightsWithSoundButNotTheHighlightedEntry) {
  TestMenuScreen *s = screen();
  ASSERT_NE(s, nullptr);
  lines.clear();
  s->mouseMoved(viewPointOf(s->itemOf(0)));  // already highlighted
  EXPECT_TRUE(lines.empty());
  EXPECT_TRUE(sounds().empty());
  s->mouseMoved(viewPointOf(s->itemOf(5)));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines.back(), "highlight 5 cursor 0 sound 1");
  EXPECT_EQ(sounds(), std::vector<std::string>{menusound::kPreselect});
  s->itemOf(6)->setVisible(false);
  s->mouseMoved(viewPointOf(s->itemOf(6)));
  EXPECT_EQ(s->getCursorEntry(0), 5);
  EXPECT_EQ(s->hoverAt(ccp(1, 1)), -1);  // no entry there
}

TEST_F(BKCCLayerBaseTest, TwoCursorsCannotMoveOrHoverOntoEachOther) {
  TestMenuScreen *s = screen();
  ASSERT_NE(s, nullptr);
  s->setCursorCount(2);
  s->setPerPlayerCursors(true);
  s->selectEntry(1, 1, false);
  EXPECT_EQ(s->getCursorEntry(1), 1);
  s->moveCursor(3, 0);  // right from 0 onto cursor 1's entry: nothing
  EXPECT_EQ(s->getCursorEntry(0), 0);
  EXPECT_EQ(s->entryAt(viewPointOf(s->itemOf(1))), -1);
  EXPECT_EQ(s->entryAt(viewPointOf(s->itemOf(3))), 3);
  // Player 2's keys steer cursor 1.
  setInt("nb_simultaneous_players", 2);
  director.keyUp(68);  // player 2's down
  EXPECT_EQ(s->getCursorEntry(1), 3);
  EXPECT_EQ(s->getCursorEntry(0), 0);
}

TEST_F(BKCCLayerBaseTest, SetEntriesColourRulesAndForgetsCursors) {
  TestMenuScreen *s = screen();
  ASSERT_NE(s, nullptr);
  BKMenuItem entries[3];
  CCSprite *normal = CCSprite::create();
  CCMenuItemSprite *image = CCMenuItemSprite::create(normal, nullptr, s, nullptr);
  entries[0].item = image;
  entries[1].item = s->itemOf(2);
  s->setEntries(entries, 3);
  const struct {
    int entry;
    ccColor3B normal, selected;
  } cases[] = {{0, {220, 130, 0}, {255, 186, 0}}, {1, {255, 255, 255}, {220, 130, 0}}, {2, {255, 255, 255}, {220, 130, 0}}};
  for (const auto &c : cases) {
    EXPECT_EQ(entries[c.entry].getNormalColor().g, c.normal.g) << c.entry;
    EXPECT_EQ(entries[c.entry].getNormalColor().r, c.normal.r) << c.entry;
    EXPECT_EQ(entries[c.entry].getSelectedColor().g, c.selected.g) << c.entry;
    EXPECT_EQ(entries[c.entry].getActivatedColor().g, 130) << c.entry;
  }
  EXPECT_EQ(s->getCursorEntry(0), -1);
  EXPECT_TRUE(s->itemOf(0)->isSelected());  // forgotten, not unhighlighted
  s->setEntries(nullptr, 0);
}

TEST_F(BKCCLayerBaseTest, OutOfRangeCursorsAndEntriesDoNothing) {
  TestMenuScreen *s = screen();
  ASSERT_NE(s, nullptr);
  lines.clear();
  s->selectEntry(99, 0, true);     // no item: takes the cursor, highlights nothing
  EXPECT_EQ(s->getCursorEntry(0), 99);
  s->selectEntry(0, 5, true);
  s->unselectEntry(-3, 0);
  s->recolourAndActivate(42, 0);
  s->activateEntry(7, 0);
  s->moveCursor(9, 0);
  s->setCursorEntry(3, 1);
  EXPECT_EQ(s->getCursorEntry(3), -1);
  EXPECT_TRUE(lines.empty());
}

}  // namespace
