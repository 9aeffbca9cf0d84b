// Event-handler registration, the connect and exit reactions, and the safe
// scene change, in the headless director.

#include <gtest/gtest.h>

#include "Cocos2DX/common/KesCCLayerEventHandler.h"
#include "Cocos2DX/common/SceneChange.h"
#include "Emulator/EmuCommand.h"
#include "Emulator/EmuEvent.h"
#include "game/SceneFactory.h"
#include "game/StandInScreen.h"
#include "tests/Cocos2DX/common/support/LayerTestSupport.h"

USING_NS_CC;
using kestest::RecordingLayer;

namespace {

// Adds no behaviour of its own, so the tests see the base class's reactions to events.
class HandlerLayer : public KesCCLayerEventHandler {
 public:
  static HandlerLayer *create() { return createInitialised<HandlerLayer>(); }
};

// The cast yields the address of the EventHandler base, which may differ from the layer's own
// address, so comparisons with currentEventHandler use the same kind of pointer.
EventHandler *asHandler(HandlerLayer *layer) { return static_cast<EventHandler *>(layer); }

// The screen layer of the running scene (its only child), or null.
CCNode *runningLayer(CCDirector *d) {
  CCScene *scene = d->getRunningScene();
  if (!scene || scene->getChildrenCount() == 0) return nullptr;
  return dynamic_cast<CCNode *>(scene->getChildren()->objectAtIndex(0));
}

// The screen shown: the stand-in's name, or the class of a built screen.
std::string standInName(CCDirector *d) {
  CCNode *layer = runningLayer(d);
  if (auto *s = dynamic_cast<StandInScreen *>(layer)) return s->screenName();
  return layer ? ccClassName(layer) : std::string();
}

// Drops the commands the reactions post (the emulator thread is not running).
int drainCommands() {
  // Popped commands belong to the caller and are deleted here. The returned count lets a test
  // check how many commands a reaction posted.
  int n = 0;
  while (EmuCommand *c = CommandQueue::tryPop()) {
    delete c;
    ++n;
  }
  return n;
}

class SceneRegistrationTest : public kestest::LayerTest {
 protected:
  // The current handler and both queues are global, so anything left by an earlier test would
  // otherwise be dispatched or counted in this one.
  void SetUp() override {
    LayerTest::SetUp();
    currentEventHandler = nullptr;
    EventQueue::clear();
    drainCommands();
  }
  void TearDown() override {
    // A null maker restores the default, so a maker replaced in one test does not reach the next.
    SceneFactory::setMaker(kSceneSelectMode, nullptr);
    SceneFactory::setMaker(kScenePlayerSelect, nullptr);
    EventQueue::clear();
    drainCommands();
    currentEventHandler = nullptr;
  }
  // Takes a heap event and hands it to the queue; callers must not use it afterwards. The director
  // applies a requested scene change on a later frame, so it is stepped before the test looks at
  // the result.
  void deliver(EmuEvent *event) {
    EventQueue::push(event);
    EventQueue::dispatchAll();
    director.step();
    director.step();
  }
};

TEST_F(SceneRegistrationTest, ReplaceWithTransitionKeepsTheNewHandler) {
  HandlerLayer *a = show(HandlerLayer::create());
  EXPECT_EQ(currentEventHandler.load(), asHandler(a));
  HandlerLayer *b = HandlerLayer::create();
  CCScene *scene = CCScene::create();
  scene->addChild(b);
  // During a cocos2d transition the new scene enters before the old one exits, so the old layer's
  // exit must not clear the registration that `b` has just made. Advancing 0.5 s takes the 0.3 s
  // transition past its end.
  director.director()->replaceScene(CCTransitionMoveInT::create(0.3f, scene));
  director.advance(0.5f);
  EXPECT_EQ(currentEventHandler.load(), asHandler(b));
  // And without a transition.
  HandlerLayer *c = show(HandlerLayer::create());
  director.step();
  EXPECT_EQ(currentEventHandler.load(), asHandler(c));
}

TEST_F(SceneRegistrationTest, ExitingLeavesAnotherScreensRegistration) {
  HandlerLayer *first = HandlerLayer::create();
  HandlerLayer *second = HandlerLayer::create();
  // These layers have no parent to hold them while onEnter and onExit are called by hand, so each
  // is retained here and released at the end.
  first->retain();
  second->retain();
  first->onEnter();
  second->onEnter();
  first->onExit();
  EXPECT_EQ(currentEventHandler.load(), asHandler(second));
  second->onExit();
  EXPECT_EQ(currentEventHandler.load(), nullptr);
  first->release();
  second->release();
}

TEST_F(SceneRegistrationTest, ConnectAsHostPostsTheGuestCommandAndShowsSelectMode) {
  // Starts from the opposite value, so the true read below can only come from the reaction. The
  // guest test reads with a default of true for the same reason: a key that was not written would
  // fail it.
  cocos2d::CCUserDefault::sharedUserDefault()->setBoolForKey("isFirstPlayer", false);
  show(HandlerLayer::create());
  deliver(new EmulatorConnectEvent("Galaxy_Connection", 1));
  EXPECT_EQ(drainCommands(), 1);
  EXPECT_EQ(standInName(director.director()), "BKVSelectMode");
  EXPECT_TRUE(cocos2d::CCUserDefault::sharedUserDefault()->getBoolForKey("isFirstPlayer", false));
  ASSERT_FALSE(director.sceneChanges().empty());
  EXPECT_EQ(director.sceneChanges().back().kind, CCSceneChange::Replace);
}

TEST_F(SceneRegistrationTest, ConnectAsGuestPushesPlayerSelectAndItsBackPops) {
  // A RecordingLayer takes the place of the real player select, so the test can cast the running
  // layer and press back on it.
  SceneFactory::setMaker(kScenePlayerSelect, [] { return SceneFactory::wrap(RecordingLayer::create()); });
  HandlerLayer *tap = show(HandlerLayer::create());
  CCScene *under = director.director()->getRunningScene();
  deliver(new EmulatorConnectEvent("Galaxy_Connection", 2));
  EXPECT_EQ(drainCommands(), 1);
  EXPECT_FALSE(cocos2d::CCUserDefault::sharedUserDefault()->getBoolForKey("isFirstPlayer", true));
  ASSERT_FALSE(director.sceneChanges().empty());
  EXPECT_EQ(director.sceneChanges().back().kind, CCSceneChange::Push);
  auto *select = dynamic_cast<RecordingLayer *>(runningLayer(director.director()));
  ASSERT_NE(select, nullptr);
  EXPECT_EQ(tap->getChildrenCount(), 0u);  // pushed over, not torn down: it had none
  // The player-select screen's back (the base layer's) pops to the screen underneath.
  select->KesCCLayer::keyBackClicked();
  director.step();
  director.step();
  // The push kept the old scene alive, so popping must return the very same object, with its input
  // on and its handler registered again.
  EXPECT_EQ(director.director()->getRunningScene(), under);
  EXPECT_TRUE(tap->isEnabled());
  EXPECT_EQ(currentEventHandler.load(), asHandler(tap));
}

TEST_F(SceneRegistrationTest, ExitEventGoesToTheMainMenu) {
  show(HandlerLayer::create());
  deliver(new EmulatorExitEvent());
  EXPECT_EQ(standInName(director.director()), "BKVMainMenu");
}

TEST_F(SceneRegistrationTest, OtherEventsAreIgnored) {
  HandlerLayer *a = show(HandlerLayer::create());
  // This event lives on the stack, so it goes straight to handle() and not through the queue.
  struct Foreign : EmuEvent {};
  Foreign foreign;
  a->handle(&foreign);
  deliver(new EmulatorGameOverEvent());
  EXPECT_EQ(runningLayer(director.director()), a);
}

TEST_F(SceneRegistrationTest, ANullSceneLeavesTheRunningScreenWholeWithInputOn) {
  SceneFactory::setMaker(kSceneSelectMode, [] { return static_cast<CCScene *>(nullptr); });
  HandlerLayer *a = show(HandlerLayer::create());
  // The child is there to reveal a teardown: if the layer were emptied before the null scene was
  // noticed, the count below would be 0. The recorded changes are cleared next, so that those made
  // by show() do not count.
  a->addChild(CCNode::create());
  director.clearSceneChanges();
  deliver(new EmulatorConnectEvent("Galaxy_Connection", 1));
  EXPECT_EQ(runningLayer(director.director()), a);
  EXPECT_TRUE(a->isEnabled());
  EXPECT_TRUE(a->isKeyboardEnabled());
  EXPECT_EQ(a->getChildrenCount(), 1u);
  EXPECT_TRUE(director.sceneChanges().empty());
  EXPECT_EQ(currentEventHandler.load(), asHandler(a));
}

TEST_F(SceneRegistrationTest, ChangeSceneTearsDownOnlyOnceTheNextSceneExists) {
  RecordingLayer *a = show(RecordingLayer::create());
  a->addChild(CCNode::create());
  int tornDown = 0;
  // With a null scene changeScene returns false, does not run the callback and leaves the layer
  // enabled with its child.
  EXPECT_FALSE(changeScene(a, [] { return static_cast<CCScene *>(nullptr); }, SceneChangeMode::Replace,
                           SceneTransition::MoveInT, [&] { ++tornDown; }));
  EXPECT_EQ(tornDown, 0);
  EXPECT_TRUE(a->isEnabled());
  EXPECT_EQ(a->getChildrenCount(), 1u);

  // On success the old layer is already disabled and emptied and the callback has run once when
  // the call returns, before the director takes another step.
  EXPECT_TRUE(changeScene(a, [] { return SceneFactory::wrap(RecordingLayer::create()); }, SceneChangeMode::Replace,
                          SceneTransition::MoveInB, [&] { ++tornDown; }));
  EXPECT_EQ(tornDown, 1);
  EXPECT_FALSE(a->isEnabled());
  EXPECT_EQ(a->getChildrenCount(), 0u);
  ASSERT_FALSE(director.sceneChanges().empty());
  EXPECT_TRUE(director.sceneChanges().back().transition);
  // While a transition runs, the transition itself is the running scene, so time must pass its end
  // before runningLayer can find the new layer.
  director.advance(0.4f);
  auto *next = dynamic_cast<RecordingLayer *>(runningLayer(director.director()));
  ASSERT_NE(next, nullptr);
  EXPECT_TRUE(next->isEnabled());
}

}  // namespace
