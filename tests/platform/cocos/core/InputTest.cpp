/*
 * Feeds touches and keys into a headless director and checks which delegates hear of them and in
 * what order. The fixture runs an empty scene first, so a layer added to it enters at once and
 * registers with the dispatchers it has enabled. Delegates write to the shared g_log, and the
 * tests compare the whole log, which also proves that nobody else was called. Further tests change
 * the delegate list from inside a callback. The last one needs no director and checks the
 * arithmetic of the design resolution.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/cocos/cocos2d.h"
#include "platform/cocos/core/CCHeadlessDirector.h"

USING_NS_CC;

namespace {

std::vector<std::string> g_log;

// Text past 95 characters is cut off. A format may use fewer values than are passed, since printf
// ignores the surplus ones.
void logf(const char *format, const char *name, int a = 0, int b = 0) {
  char line[96];
  std::snprintf(line, sizeof line, format, name, a, b);
  g_log.push_back(line);
}

// A layer that claims touches inside its rectangle and logs what it gets.
class TouchLayer : public CCLayer {
 public:
  // The mode and priority are set before the layer is enabled or enters, so its first registration
  // already uses them.
  static TouchLayer *create(const char *name, bool oneByOne, int priority, bool claims) {
    auto *l = new TouchLayer();
    l->init();
    l->m_name = name;
    l->m_claims = claims;
    l->setTouchMode(oneByOne ? kCCTouchesOneByOne : kCCTouchesAllAtOnce);
    l->setTouchPriority(priority);
    l->autorelease();
    return l;
  }
  // The answer comes from m_claims alone, whatever the position. A claiming layer goes on to get
  // the moved and ended calls of this touch; one that declines hears no more of it.
  bool ccTouchBegan(CCTouch *touch, CCEvent *) override {
    CCPoint p = touch->getLocation();
    logf("%s.began %d,%d", m_name.c_str(), int(p.x), int(p.y));
    return m_claims;
  }
  void ccTouchMoved(CCTouch *, CCEvent *) override { g_log.push_back(m_name + ".moved"); }
  void ccTouchEnded(CCTouch *, CCEvent *) override { g_log.push_back(m_name + ".ended"); }
  // Standard delegates get the touches as a set, so the count is logged instead of a position.
  void ccTouchesBegan(CCSet *touches, CCEvent *) override {
    logf("%s.touchesBegan %d", m_name.c_str(), touches->count());
  }
  void ccTouchesEnded(CCSet *touches, CCEvent *) override {
    logf("%s.touchesEnded %d", m_name.c_str(), touches->count());
  }
  void keyBackClicked() override { g_log.push_back(m_name + ".back"); }

 private:
  std::string m_name;
  bool m_claims = false;
};

class Keys : public CCKeyboardDelegate {
 public:
  void keyDown(int code) override { logf("%s %d", "down", code); }
  void keyUp(int code) override { logf("%s %d", "up", code); }
};

class InputTest : public ::testing::Test {
 protected:
  // Without this step the scene would not be running yet, and layers added by the tests would not
  // register.
  void SetUp() override {
    g_log.clear();
    scene = CCScene::create();
    headless.director()->runWithScene(scene);
    headless.step();
  }
  CCHeadlessDirector headless{1024, 768};
  CCScene *scene = nullptr;
};

// The lower number is asked first, so -5 comes before 10, although low was added to the scene
// earlier.
TEST_F(InputTest, TargetedDelegatesClaimInPriorityOrderAndSwallow) {
  TouchLayer *low = TouchLayer::create("low", true, 10, true);
  TouchLayer *high = TouchLayer::create("high", true, -5, false);
  TouchLayer *all = TouchLayer::create("all", false, 0, false);
  for (CCLayer *l : {static_cast<CCLayer *>(low), static_cast<CCLayer *>(high), static_cast<CCLayer *>(all)}) {
    l->setTouchEnabled(true);
    scene->addChild(l);
  }
  // Input counts y from the top and the layers see it from the bottom: 768 - 68 = 700.
  headless.touchBegin(100, 68);
  headless.touchMove(110, 68);
  headless.touchEnd(110, 68);
  // high sees the start first but does not claim; low claims and swallows, so the
  // standard layer gets nothing.
  EXPECT_EQ(g_log, (std::vector<std::string>{"high.began 100,700", "low.began 100,700", "low.moved", "low.ended"}));

  g_log.clear();
  // With low gone nobody claims the touch, so it passes on to the standard layer. Disabling takes
  // effect at once, without leaving the scene.
  low->setTouchEnabled(false);
  headless.touchBegin(0, 0);
  headless.touchEnd(0, 0);
  EXPECT_EQ(g_log, (std::vector<std::string>{"high.began 0,768", "all.touchesBegan 1", "all.touchesEnded 1"}));
}

TEST_F(InputTest, LayersTakeInputOnlyWhileRunning) {
  TouchLayer *layer = TouchLayer::create("l", true, 0, true);
  layer->setTouchEnabled(true);
  layer->setKeypadEnabled(true);
  CCTouchDispatcher *touch = headless.director()->getTouchDispatcher();
  CCKeypadDispatcher *keypad = headless.director()->getKeypadDispatcher();
  // Enabling only records the wish while the layer isn't on stage; entering does the registration.
  EXPECT_FALSE(touch->isRegistered(layer));
  EXPECT_FALSE(keypad->isRegistered(layer));
  scene->addChild(layer);
  EXPECT_TRUE(touch->isRegistered(layer));
  EXPECT_TRUE(keypad->isRegistered(layer));
  // Called directly, so the layer is still a child of the scene but no longer running.
  layer->onExit();
  layer->onExit();  // a repeated exit is harmless
  EXPECT_FALSE(touch->isRegistered(layer));
  EXPECT_FALSE(keypad->isRegistered(layer));
  // Back on stage, so that the removal has a registration to undo.
  layer->onEnter();
  layer->removeFromParent();
  EXPECT_FALSE(touch->isRegistered(layer));
}

TEST_F(InputTest, EscapeRaisesBackOncePerPressAndKeysReachTheKeyboardDelegates) {
  TouchLayer *layer = TouchLayer::create("l", true, 0, true);
  layer->setKeypadEnabled(true);
  scene->addChild(layer);
  Keys keys;
  headless.director()->getKeyboardDispatcher()->addDelegate(&keys);
  headless.keyDown(27);
  // The second argument marks an auto-repeat of a held key. Keyboard delegates get each repeat,
  // but back is raised just by the first press.
  headless.keyDown(27, true);
  headless.keyDown(27, true);
  headless.keyUp(27);
  headless.keyDown(65);
  headless.keyUp(65);
  // The delegate is a local object and must be out before it goes out of scope. The last press
  // then reaches the keypad side alone.
  headless.director()->getKeyboardDispatcher()->removeDelegate(&keys);
  headless.keyDown(27);
  // For a fresh press the keyboard delegate is served before back is raised. Key 65 raises no
  // back.
  EXPECT_EQ(g_log, (std::vector<std::string>{"down 27", "l.back", "down 27", "down 27", "up 27", "down 65", "up 65",
                                             "l.back"}));
}

// A keypad delegate that takes itself out while being called.
class OneShotBack : public CCKeypadDelegate {
 public:
  void keyBackClicked() override {
    ++calls;
    CCDirector::sharedDirector()->getKeypadDispatcher()->removeDelegate(this);
  }
  int calls = 0;
};

// The first call of a removes it from the list being walked, and b must still get its turn in the
// same dispatch. The second dispatch finds neither, so both counts stay at 1.
TEST_F(InputTest, DelegatesMayLeaveDuringADispatch) {
  OneShotBack a, b;
  CCKeypadDispatcher *keypad = headless.director()->getKeypadDispatcher();
  keypad->addDelegate(&a);
  keypad->addDelegate(&b);
  keypad->dispatchKeypadMSG(kTypeBackClicked);
  keypad->dispatchKeypadMSG(kTypeBackClicked);
  EXPECT_EQ(a.calls, 1);
  EXPECT_EQ(b.calls, 1);
  EXPECT_FALSE(keypad->isRegistered(&a));
}

// A targeted delegate that logs its touches and, on its first one, moves itself behind
// the others.
class DemotesItself : public CCTouchDelegate {
 public:
  explicit DemotesItself(const char *name, bool demotes) : m_name(name), m_demotes(demotes) {}
  // It declines each touch, so both delegates are asked every time and no ended call follows.
  // Clearing m_demotes makes the move happen once.
  bool ccTouchBegan(CCTouch *, CCEvent *) override {
    logf("%s.began", m_name);
    if (m_demotes) CCDirector::sharedDirector()->getTouchDispatcher()->setPriority(100, this);
    m_demotes = false;
    return false;
  }

 private:
  const char *m_name;
  bool m_demotes;
};

// The first touch goes through in the old order, 0 then 10. If the list were sorted at once,
// second could be skipped or first asked twice. The next touch meets 10 then 100, so the order
// turns round.
TEST_F(InputTest, APriorityChangeDuringADispatchTakesEffectAfterIt) {
  DemotesItself first("first", true), second("second", false);
  CCTouchDispatcher *touch = headless.director()->getTouchDispatcher();
  touch->addTargetedDelegate(&first, 0, false);
  touch->addTargetedDelegate(&second, 10, false);
  headless.touchBegin(0, 0);
  headless.touchEnd(0, 0);
  headless.touchBegin(0, 0);
  headless.touchEnd(0, 0);
  touch->removeDelegate(&first);
  touch->removeDelegate(&second);
  EXPECT_EQ(g_log, (std::vector<std::string>{"first.began", "second.began", "second.began", "first.began"}));
}

struct ViewCase {
  const char *name;
  CCSize frame;
  CCSize design;
  ResolutionPolicy policy;
  float scaleX, scaleY;
  CCRect viewport;
};

// The frame to design ratios of the wide case are 1920 / 1024 = 1.875 and 1080 / 768 = 1.40625. No
// border takes the larger: the view is 768 * 1.875 = 1440 high and starts at (1080 - 1440) / 2 =
// -180, cut at top and bottom. Show all takes the smaller: 1024 * 1.40625 = 1440 wide, starting at
// (1920 - 1440) / 2 = 240, with bars at the sides. Exact fit scales each axis by itself, 800 / 400
// and 600 / 200.
TEST(CCEGLViewProtocolTest, DesignResolutionGivesScaleAndViewport) {
  const ViewCase cases[] = {
      {"same size", CCSizeMake(1024, 768), CCSizeMake(1024, 768), kResolutionNoBorder, 1, 1, CCRectMake(0, 0, 1024, 768)},
      {"wider frame, no border", CCSizeMake(1920, 1080), CCSizeMake(1024, 768), kResolutionNoBorder, 1.875f, 1.875f,
       CCRectMake(0, -180, 1920, 1440)},
      {"wider frame, show all", CCSizeMake(1920, 1080), CCSizeMake(1024, 768), kResolutionShowAll, 1.40625f, 1.40625f,
       CCRectMake(240, 0, 1440, 1080)},
      {"exact fit", CCSizeMake(800, 600), CCSizeMake(400, 200), kResolutionExactFit, 2, 3, CCRectMake(0, 0, 800, 600)},
  };
  for (const ViewCase &c : cases) {
    // A new view for each row, so no scale or viewport carries over from the one before.
    CCEGLViewProtocol view;
    view.setFrameSize(c.frame.width, c.frame.height);
    view.setDesignResolutionSize(c.design.width, c.design.height, c.policy);
    EXPECT_FLOAT_EQ(view.getScaleX(), c.scaleX) << c.name;
    EXPECT_FLOAT_EQ(view.getScaleY(), c.scaleY) << c.name;
    EXPECT_TRUE(view.getViewPortRect().equals(c.viewport)) << c.name;
  }
}

}  // namespace
