/*
 * Drives menus and scene changes through a headless director. The menu tests tap at points of the
 * view or call an item's state methods directly, then look at the tags a callback collected and at
 * scale, colour or visibility. The transition tests use scenes that write their lifecycle calls to
 * g_order, so the sequence in which the old and new scenes enter, exit and are cleaned up can be
 * compared as a whole. Scene changes take effect as frames are run, so each of those checks
 * follows some stepping.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "VisualStage.h"

USING_NS_CC;
using visualtest::Stage;

namespace {

struct Taps : public CCObject {
  std::vector<int> tags;
  // The menu item passes itself as the sender, and items are nodes, which makes the cast valid.
  void onItem(CCObject *sender) { tags.push_back(static_cast<CCNode *>(sender)->getTag()); }
};

// Menu items are anchored at their centre, so a box at (100, 100) covers 80 to 120 on both axes.
CCMenuItem *box(Taps *taps, int tag, float x, float y) {
  CCMenuItem *item = CCMenuItem::create(taps, menu_selector(Taps::onItem));
  item->setContentSize(CCSize(40, 40));
  item->setPosition(CCPoint(x, y));
  item->setTag(tag);
  return item;
}

// View coordinates put the origin at the top left of the 1024 x 768 view.
void tap(Stage &stage, float x, float y) {
  // Callers give y from the bottom, as nodes do, and it is flipped here: y 100 becomes 668.
  // Beginning and ending at the same point makes a complete tap.
  stage.headless.touchBegin(x, 768 - y);
  stage.headless.touchEnd(x, 768 - y);
}

}  // namespace

TEST(Menu, OnlyVisibleEnabledItemsUnderTheTouchActivate) {
  // Declared before the stage, so it outlives the menu items that call it.
  Taps taps;
  Stage stage;
  CCMenuItem *shown = box(&taps, 1, 100, 100);
  CCMenuItem *hidden = box(&taps, 2, 200, 100);
  CCMenuItem *disabled = box(&taps, 3, 300, 100);
  hidden->setVisible(false);
  disabled->setEnabled(false);
  CCMenu *menu = CCMenu::create(shown, hidden, disabled, nullptr);
  // A menu is placed at the centre of the view by default. At the origin, the items' positions are
  // also positions in the scene.
  menu->setPosition(CCPoint(0, 0));
  stage.scene->addChild(menu);
  // The menu takes touches once its scene has entered, which needs a frame.
  stage.headless.step(visualtest::kStep);

  struct Case {
    float x, y;
    std::vector<int> tags;
  } cases[] = {
      {100, 100, {1}}, {119, 119, {1}}, {125, 100, {}}, {200, 100, {}}, {300, 100, {}}, {500, 500, {}},
  };
  for (const auto &c : cases) {
    taps.tags.clear();
    tap(stage, c.x, c.y);
    EXPECT_EQ(taps.tags, c.tags) << c.x << "," << c.y;
    // The menu must return to waiting even after a tap that hit nothing, or it would not take the
    // next one.
    EXPECT_EQ(menu->getState(), kCCMenuStateWaiting);
  }
  // Hiding the menu has to switch off its items too, though the item at (100, 100) is itself still
  // visible.
  menu->setVisible(false);
  taps.tags.clear();
  tap(stage, 100, 100);
  EXPECT_TRUE(taps.tags.empty());
}

TEST(Menu, LabelItemZoomsWhileHighlightedAndRestoresItsScaleOnActivation) {
  Taps taps;
  Stage stage;
  CCLabelTTF *label = CCLabelTTF::create("Play", "Thonburi", 20);
  CCMenuItemLabel *item = CCMenuItemLabel::create(label, &taps, menu_selector(Taps::onItem));
  CCMenu *menu = CCMenu::create(item, nullptr);
  stage.scene->addChild(menu);
  stage.headless.step(visualtest::kStep);
  EXPECT_FLOAT_EQ(item->getContentSize().width, label->getContentSize().width);
  item->selected();
  ASSERT_NE(item->getActionByTag(kZoomActionTag), nullptr);
  // Long enough for the short zoom to finish, so the scale can be compared with its exact end
  // value.
  stage.runFor(0.25f);
  EXPECT_FLOAT_EQ(item->getScale(), 1.2f);
  item->unselected();
  stage.runFor(0.25f);
  EXPECT_FLOAT_EQ(item->getScale(), 1.0f);
  item->selected();
  item->activate();
  // No frame has run since activate(), so the zoom was stopped and the scale reset directly and
  // not by another action.
  EXPECT_EQ(item->getActionByTag(kZoomActionTag), nullptr);
  EXPECT_FLOAT_EQ(item->getScale(), 1.0f);
  EXPECT_EQ(taps.tags.size(), 1u);
  item->setEnabled(false);
  EXPECT_TRUE(ccc3BEqual(label->getColor(), ccc3(126, 126, 126)));
  item->setEnabled(true);
  // Enabling brings back the colour the label had before it was greyed out, here the default
  // white.
  EXPECT_TRUE(ccc3BEqual(label->getColor(), ccWHITE));
}

TEST(Menu, SpriteItemShowsTheImageOfItsState) {
  Stage stage;
  auto image = [] {
    CCSprite *s = CCSprite::create();
    s->setContentSize(CCSize(30, 10));
    return s;
  };
  CCNode *normal = image(), *selected = image(), *disabled = image();
  CCMenuItemSprite *item = CCMenuItemSprite::create(normal, selected, disabled);
  EXPECT_FLOAT_EQ(item->getContentSize().width, 30);
  struct Case {
    const char *what;
    std::function<void()> act;
    bool n, s, d;
  } cases[] = {
      {"at rest", [] {}, true, false, false},
      {"highlighted", [&] { item->selected(); }, false, true, false},
      {"unhighlighted", [&] { item->unselected(); }, true, false, false},
      {"disabled", [&] { item->setEnabled(false); }, false, false, true},
      {"enabled again", [&] { item->setEnabled(true); }, true, false, false},
  };
  for (const auto &c : cases) {
    c.act();
    EXPECT_EQ(normal->isVisible(), c.n) << c.what;
    EXPECT_EQ(selected->isVisible(), c.s) << c.what;
    EXPECT_EQ(disabled->isVisible(), c.d) << c.what;
  }
}

namespace {

std::vector<std::string> g_order;

// Notes its lifecycle calls under a short name. Entering is noted after the base class has done
// its work and leaving before it.
class RecordingScene : public CCScene {
 public:
  static RecordingScene *create(const char *name) {
    auto *s = new RecordingScene();
    // Only the pointer is kept, so the name must outlive the scene, as a string literal does.
    s->m_name = name;
    s->init();
    s->autorelease();
    return s;
  }
  void onEnter() override {
    CCScene::onEnter();
    note(".enter");
  }
  void onEnterTransitionDidFinish() override {
    CCScene::onEnterTransitionDidFinish();
    note(".enterFinished");
  }
  void onExitTransitionDidStart() override {
    CCScene::onExitTransitionDidStart();
    note(".exitStarts");
  }
  void onExit() override {
    note(".exit");
    CCScene::onExit();
  }
  void cleanup() override {
    note(".cleanup");
    CCScene::cleanup();
  }

 private:
  void note(const char *what) {
    char line[32];
    std::snprintf(line, sizeof line, "%s%s", m_name, what);
    g_order.emplace_back(line);
  }
  const char *m_name = "";
};

enum class Change { Replace, Push };

}  // namespace

// Without a transition the old scene is completely gone before the new one enters. With one, both
// are on stage for a while: B enters before A exits, and A is cleaned up last. A pushed-over scene
// gets no cleanup, because it stays on the stack and may be returned to.
TEST(Transitions, EnterAndExitOrderWithAndWithoutATransition) {
  using Order = std::vector<std::string>;
  struct Case {
    const char *what;
    std::function<CCScene *(CCScene *)> wrap;
    Change change;
    Order order;
  } cases[] = {
      {"replace, no transition", [](CCScene *s) { return s; }, Change::Replace,
       {"A.exitStarts", "A.exit", "A.cleanup", "B.enter", "B.enterFinished"}},
      {"replace, move in from the top",
       [](CCScene *s) -> CCScene * { return CCTransitionMoveInT::create(0.3f, s); }, Change::Replace,
       {"A.exitStarts", "B.enter", "A.exit", "B.enterFinished", "A.cleanup"}},
      {"replace, move in from the bottom",
       [](CCScene *s) -> CCScene * { return CCTransitionMoveInB::create(0.3f, s); }, Change::Replace,
       {"A.exitStarts", "B.enter", "A.exit", "B.enterFinished", "A.cleanup"}},
      {"replace, fade", [](CCScene *s) -> CCScene * { return CCTransitionFade::create(0.3f, s); },
       Change::Replace, {"A.exitStarts", "B.enter", "A.exit", "B.enterFinished", "A.cleanup"}},
      {"push, no transition", [](CCScene *s) { return s; }, Change::Push,
       {"A.exitStarts", "A.exit", "B.enter", "B.enterFinished"}},
      {"push, move in from the top",
       [](CCScene *s) -> CCScene * { return CCTransitionMoveInT::create(0.3f, s); }, Change::Push,
       {"A.exitStarts", "B.enter", "A.exit", "B.enterFinished"}},
  };
  for (const auto &c : cases) {
    CCHeadlessDirector headless;
    RecordingScene *a = RecordingScene::create("A");
    headless.director()->runWithScene(a);
    headless.step(0.05f);
    // Drops A's own entering calls, so the order starts with the scene change.
    g_order.clear();
    RecordingScene *b = RecordingScene::create("B");
    CCScene *next = c.wrap(b);
    if (c.change == Change::Replace)
      headless.director()->replaceScene(next);
    else
      headless.director()->pushScene(next);
    // Runs well past the 0.3 s of the transitions, so the director has already swapped the
    // transition scene for B.
    headless.advance(0.5f, 0.05f);
    EXPECT_EQ(g_order, c.order) << c.what;
    EXPECT_EQ(headless.runningScene(), b) << c.what;
    EXPECT_TRUE(b->isVisible()) << c.what;
    EXPECT_FLOAT_EQ(b->getPositionY(), 0) << c.what;
  }
}

// A new scene begins one view height, 768, above or below its place and slides to y = 0. While it
// moves, the running scene is the transition and not B.
TEST(Transitions, MoveInStartsOutsideAndEndsInPlaceAfterItsDuration) {
  struct Case {
    const char *what;
    bool fromTop;
    float startY;
  } cases[] = {{"from the top", true, 768}, {"from the bottom", false, -768}};
  for (const auto &c : cases) {
    CCHeadlessDirector headless;
    headless.director()->runWithScene(RecordingScene::create("A"));
    headless.step(0.05f);
    RecordingScene *b = RecordingScene::create("B");
    // The two transition classes are different types, so both branches are cast to their common
    // base to give the conditional one type.
    CCScene *t = c.fromTop ? static_cast<CCScene *>(CCTransitionMoveInT::create(0.3f, b))
                           : static_cast<CCScene *>(CCTransitionMoveInB::create(0.3f, b));
    headless.director()->replaceScene(t);
    headless.step(0.05f);  // the transition enters
    EXPECT_EQ(headless.runningScene(), t) << c.what;
    EXPECT_FLOAT_EQ(b->getPositionY(), c.startY) << c.what;
    headless.stepFrames(4, 0.05f);  // 0.2 s in: still moving
    EXPECT_EQ(headless.runningScene(), t) << c.what;
    EXPECT_NE(b->getPositionY(), 0) << c.what;
    // After 0.2 of 0.3 s the scene must be strictly between start and end. Absolute values let one
    // check serve both directions.
    EXPECT_LT(std::abs(b->getPositionY()), std::abs(c.startY)) << c.what;
    // Brings the total to 0.45 s, past the end, so B has taken over as the running scene.
    headless.stepFrames(5, 0.05f);
    EXPECT_EQ(headless.runningScene(), b) << c.what;
    EXPECT_FLOAT_EQ(b->getPositionY(), 0) << c.what;
  }
}
