/*
 * Steps a director without a window through frames and checks when scene changes, posted tasks and
 * clock values take effect. Scenes and layers write their life-cycle calls to the shared g_log,
 * which the tests clear between phases so that a comparison covers one change. A scene request is
 * only queued; headless.step() or advance() carries it out, so the tests look at the running scene
 * both before and after the frame. FakeTransition takes the place of an animated change and does
 * the exit and enter calls that the director leaves to it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/cocos/cocos2d.h"
#include "platform/cocos/core/CCHeadlessDirector.h"

USING_NS_CC;

namespace {

std::vector<std::string> g_log;

// Enter is logged after the base call and exit before it, so each entry is written while the layer
// is still in its running state.
class TitleLayer : public CCLayer {
 public:
  CREATE_FUNC(TitleLayer);
  void onEnter() override {
    CCLayer::onEnter();
    g_log.push_back("title.onEnter");
  }
  void onExit() override {
    g_log.push_back("title.onExit");
    CCLayer::onExit();
  }
  // Logged apart from the exit, because a pushed-over scene gets an exit without a cleanup.
  void cleanup() override {
    g_log.push_back("title.cleanup");
    CCLayer::cleanup();
  }
};

class MenuScene : public CCScene {
 public:
  CREATE_FUNC(MenuScene);
  void onEnter() override {
    CCScene::onEnter();
    g_log.push_back("menu.onEnter");
  }
  void onExit() override {
    g_log.push_back("menu.onExit");
    CCScene::onExit();
  }
};

// The scene is a plain CCScene, so the director's records name it by its layer, as TitleLayer.
CCScene *titleScene() {
  CCScene *scene = CCScene::create();
  scene->addChild(TitleLayer::create());
  return scene;
}

// A stand-in transition: it enters its target at once and hands over after
// a number of frames, as a real transition does at its end.
class FakeTransition : public CCScene {
 public:
  // Both scenes are retained, since the transition outlives the call that made it and uses them in
  // onExit. There may be no running scene yet, hence the null-tolerant retain for m_out.
  static FakeTransition *create(CCScene *in) {
    auto *t = new FakeTransition();
    t->init();
    t->m_in = in;
    in->retain();
    // The scene it leads away from: the one running when it is made.
    t->m_out = CCDirector::sharedDirector()->getRunningScene();
    CC_SAFE_RETAIN(t->m_out);
    t->autorelease();
    return t;
  }
  ~FakeTransition() override {
    m_in->release();
    CC_SAFE_RELEASE(m_out);
  }
  bool isTransition() const override { return true; }
  CCScene *getInScene() override { return m_in; }
  // The target enters here, in the transition's first frame, while the old scene is still on
  // stage. The hand-over follows 0.2 seconds later.
  void onEnter() override {
    CCScene::onEnter();
    m_in->onEnter();
    scheduleOnce(schedule_selector(FakeTransition::finish), 0.2f);
  }
  // Runs when the director replaces the transition by its target. The old scene gets its exit
  // calls here because the director didn't make them when the transition started; without them it
  // would stay running.
  void onExit() override {
    CCScene::onExit();
    if (m_out) {
      m_out->onExitTransitionDidStart();
      m_out->onExit();
    }
    m_in->onEnterTransitionDidFinish();
  }
  // Like other replacements this is queued, so onExit above runs at a later frame boundary and not
  // inside this call.
  void finish(float) { CCDirector::sharedDirector()->replaceScene(m_in); }

 private:
  CCScene *m_in = nullptr;
  CCScene *m_out = nullptr;
};

class DirectorTest : public ::testing::Test {
 protected:
  // The log is global and would otherwise carry entries over from the previous test.
  void SetUp() override { g_log.clear(); }
  CCHeadlessDirector headless{1024, 768};
};

TEST_F(DirectorTest, SceneChangesTakeEffectAtTheNextFrame) {
  CCDirector *director = headless.director();
  CCScene *first = titleScene();
  director->runWithScene(first);
  // The request alone changes nothing; the scene enters during the step.
  EXPECT_EQ(director->getRunningScene(), nullptr);
  headless.step();
  EXPECT_EQ(director->getRunningScene(), first);
  EXPECT_EQ(g_log, (std::vector<std::string>{"title.onEnter"}));
  g_log.clear();

  MenuScene *menu = MenuScene::create();
  director->replaceScene(menu);
  EXPECT_EQ(director->getRunningScene(), first);
  headless.step();
  EXPECT_EQ(director->getRunningScene(), menu);
  // A replaced scene leaves and is cleaned up before the next one enters.
  EXPECT_EQ(g_log, (std::vector<std::string>{"title.onExit", "title.cleanup", "menu.onEnter"}));

  // One record for the run and one for the replacement. A plain scene is identified by
  // targetClassName, its layer, and MenuScene by its own class.
  ASSERT_EQ(headless.sceneChanges().size(), 2u);
  EXPECT_EQ(headless.sceneChanges()[0].kind, CCSceneChange::Run);
  EXPECT_EQ(headless.sceneChanges()[0].targetClassName, "TitleLayer");
  EXPECT_EQ(headless.sceneChanges()[1].kind, CCSceneChange::Replace);
  EXPECT_EQ(headless.sceneChanges()[1].className, "MenuScene");
}

TEST_F(DirectorTest, PushedScenesPauseWithoutCleanupAndPopBack) {
  CCDirector *director = headless.director();
  CCScene *first = titleScene();
  director->runWithScene(first);
  headless.step();
  g_log.clear();
  director->pushScene(MenuScene::create());
  headless.step();
  // No title.cleanup here: the covered scene keeps its actions and selectors for its return.
  EXPECT_EQ(g_log, (std::vector<std::string>{"title.onExit", "menu.onEnter"}));
  g_log.clear();
  director->popScene();
  headless.step();
  // The same object comes back, so the stack has kept it alive under the pushed scene.
  EXPECT_EQ(director->getRunningScene(), first);
  EXPECT_EQ(g_log, (std::vector<std::string>{"menu.onExit", "title.onEnter"}));
  g_log.clear();
  // Popping the last scene ends the director: the scene leaves on the next frame.
  director->popScene();
  // The flag is set at once, while the exit and the cleanup wait for the frame.
  EXPECT_TRUE(director->isEnding());
  headless.step();
  EXPECT_EQ(director->getRunningScene(), nullptr);
  EXPECT_EQ(g_log, (std::vector<std::string>{"title.onExit", "title.cleanup"}));
  EXPECT_EQ(headless.sceneChanges().back().kind, CCSceneChange::End);
}

TEST_F(DirectorTest, TransitionsLeaveEnterAndExitToThemselves) {
  CCDirector *director = headless.director();
  director->runWithScene(titleScene());
  headless.step();
  g_log.clear();
  MenuScene *menu = MenuScene::create();
  director->replaceScene(FakeTransition::create(menu));
  headless.step();
  EXPECT_TRUE(director->getRunningScene()->isTransition());
  // The director skipped title.onExit because the incoming scene is a transition. The menu has
  // entered through FakeTransition::onEnter.
  EXPECT_EQ(g_log, (std::vector<std::string>{"menu.onEnter"}));
  g_log.clear();
  // Long enough for the 0.2 second timer and for the replacement that it queues.
  headless.advance(0.5f);
  EXPECT_EQ(director->getRunningScene(), menu);
  // The transition took the old scene off; the menu did not enter a second time.
  EXPECT_EQ(g_log, (std::vector<std::string>{"title.onExit"}));
  // Still two records: the hand-over from the transition to its target isn't counted as a change
  // of its own. The record of the transition already names the menu as target.
  ASSERT_EQ(headless.sceneChanges().size(), 2u);
  EXPECT_TRUE(headless.sceneChanges()[1].transition);
  EXPECT_EQ(headless.sceneChanges()[1].targetClassName, "MenuScene");
}

TEST_F(DirectorTest, SceneTraceNamesEachSceneThatStartsRunning) {
  const std::string path = ::testing::TempDir() + "scene_trace.txt";
  // Lines left by an earlier run would spoil the comparison.
  std::remove(path.c_str());
  CCDirector *director = headless.director();
  director->setSceneTracePath(path);
  director->runWithScene(titleScene());
  headless.step();
  director->replaceScene(FakeTransition::create(MenuScene::create()));
  headless.advance(0.5f);
  director->setSceneTracePath("");
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // The transition leaves no line; the scene it leads to is named instead.
  EXPECT_EQ(lines, (std::vector<std::string>{"scene TitleLayer", "scene MenuScene"}));
  std::remove(path.c_str());
}

TEST_F(DirectorTest, HandOverQueueRunsTasksInOrderOncePerFrame) {
  CCUIThreadQueue *queue = CCUIThreadQueue::sharedQueue();
  std::vector<int> ran;
  // The tasks refer to locals of this test, so the steps below must run them before it returns.
  queue->post([&] { ran.push_back(1); });
  queue->post([&] {
    ran.push_back(2);
    queue->post([&] { ran.push_back(3); });  // posted while draining: next frame
  });
  headless.step();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  headless.step();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));

  // From another thread: in the order posted, on the UI thread's next frame.
  std::vector<int> fromThread;
  std::thread poster([&] {
    // The number is captured by value because the loop moves on before the task runs. The vector
    // needs no lock: posting doesn't touch it, and the tasks run on this thread after the join.
    for (int i = 0; i < 100; ++i) queue->post([&fromThread, i] { fromThread.push_back(i); });
  });
  poster.join();
  EXPECT_TRUE(fromThread.empty());
  headless.step();
  ASSERT_EQ(fromThread.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(fromThread[static_cast<size_t>(i)], i);
}

TEST_F(DirectorTest, WindowSizeConversionAndClock) {
  CCDirector *director = headless.director();
  EXPECT_EQ(director->getWinSize(), CCSizeMake(1024, 768));
  // The y axis is turned over and x stays: 768 - 18 = 750.
  CCPoint gl = director->convertToGL(ccp(10, 18));
  EXPECT_EQ(gl, ccp(10, 750));
  director->setContentScaleFactor(2.0f);
  // Pixels are points times the scale factor: 1024 * 2 = 2048 and 768 * 2 = 1536.
  EXPECT_EQ(director->getWinSizeInPixels(), CCSizeMake(2048, 1536));
  EXPECT_FALSE(director->hasGLContext());
  // The stepped clock gives each frame exactly its step (the first frame 0).
  struct Probe : CCObject {
    std::vector<float> dts;
    void update(float dt) override { dts.push_back(dt); }
  } probe;
  director->getScheduler()->scheduleUpdateForTarget(&probe, 0, false);
  // The first frame has no earlier one to measure from, so its 0.5 is reported as 0.
  headless.step(0.5f);
  headless.step(0.25f);
  headless.step(0.125f);
  // The probe lives on the stack and has to leave the scheduler before it goes out of scope.
  director->getScheduler()->unscheduleUpdateForTarget(&probe);
  ASSERT_EQ(probe.dts.size(), 3u);
  EXPECT_FLOAT_EQ(probe.dts[0], 0.0f);
  EXPECT_FLOAT_EQ(probe.dts[1], 0.25f);
  EXPECT_FLOAT_EQ(probe.dts[2], 0.125f);
}

}  // namespace
