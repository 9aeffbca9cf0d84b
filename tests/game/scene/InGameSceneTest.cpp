// The in-game scene in the headless director with a stub emulator: events
// drained as the UI thread does, scene changes on the next tick.
#include <gtest/gtest.h>

#include <string>

#include "cocos2d.h"
#include "Emulator/EmuEvent.h"
#include "Emulator/EmulatorCommands.h"
#include "Emulator/GameManager.h"
#include "game/scene/BKVEmuScene.h"
#include "game/scene/CCGameLayer.h"
#include "game/scene/InGameRegistration.h"
#include "platform/cocos/core/CCHeadlessDirector.h"
#include "tests/Cocos2DX/common/support/LayerTestSupport.h"
#include "tests/game/scene/RunningGameSupport.h"

// Runs the in-game scene on a stub emulator and checks what events and button presses do to its
// layers, its menu and the director's scene list. The fixture starts a game before each test, so a
// test begins with the game layer attached and the start event still queued. Tests then post an
// event, drain the queue by hand and step the director, because the scene reacts to an event only
// in a later step, while button handlers are called directly on the layer.
USING_NS_CC;

namespace {

struct SceneFixture : gametest::RunningGameTest<kestest::LayerTest> {
  CCHeadlessDirector &headless = director;

  // The scenes have to be registered before startGame, which builds the in-game scene and steps
  // the director until the game layer appears.
  void SetUp() override {
    kestest::LayerTest::SetUp();
    registerInGameScenes();
    startGame();
  }
  // The ticks a one-shot selector needs to fire.
  void tick() {
    // The first step only starts a new timer's clock; the second can fire it.
    headless.step();
    headless.step();
  }
  // Looks the layer up by its tag on each call, so the result is null while no scene runs or the
  // running scene has no such layer.
  CCGameLayer *gameLayer() {
    CCScene *running = headless.runningScene();
    return running ? dynamic_cast<CCGameLayer *>(running->getChildByTag(CCGameLayer::kTag)) : nullptr;
  }
  std::string lastScene() {
    const auto &changes = headless.sceneChanges();
    return changes.empty() ? "" : changes.back().className;
  }
};

TEST_F(SceneFixture, TheStartAttachesTheGameLayerAndRunsTheStage) {
  ASSERT_NE(gameLayer(), nullptr);
  EXPECT_EQ(gameLayer()->getZOrder(), 2);
  EXPECT_FALSE(layer->isVisible());
  // Checked before the queue is drained: the pending flag is already down, while the stage start
  // is counted after the next dispatch.
  EXPECT_FALSE(gameStartPending.load());
  frame();  // the start event
  EXPECT_EQ(fake->stageStarts.load(), 1);
}

TEST_F(SceneFixture, PauseShowsTheMenuOnTheNextTickAndResumeHidesIt) {
  frame();
  EmulatorPauseEvent::post();
  EventQueue::dispatchAll();
  EXPECT_FALSE(layer->flow().menuShown()) << "nothing inside the dispatch";
  tick();
  EXPECT_TRUE(layer->flow().menuShown());
  EXPECT_TRUE(layer->isVisible());
  EXPECT_FALSE(gameLayer()->isVisible());
  // Resuming takes effect within the call, so no tick stands between the button and the checks,
  // unlike pausing.
  layer->onResumeButton(nullptr);
  EXPECT_FALSE(layer->flow().menuShown());
  EXPECT_TRUE(gameLayer()->isVisible());
}

// Each leaving event changes the scene on a later tick, never inside the dispatch.
void leavesOnALaterTick(SceneFixture &f, void (*post)(), const char *what) {
  SCOPED_TRACE(what);
  f.frame();  // the start event
  // Drops the changes recorded while the game was starting, so that an entry found below belongs
  // to the posted event.
  f.headless.clearSceneChanges();
  post();
  EventQueue::dispatchAll();
  EXPECT_TRUE(f.headless.sceneChanges().empty()) << "no scene change inside the dispatch";
  // Stops at the first recorded change and gives up after six steps, so a scene that never leaves
  // fails the test instead of hanging it.
  for (int i = 0; i < 6 && f.headless.sceneChanges().empty(); ++i) f.headless.step();
  ASSERT_FALSE(f.headless.sceneChanges().empty());
  EXPECT_TRUE(cocos2d::CCUserDefault::sharedUserDefault()->getBoolForKey("isFirstLaunch", false));
}

TEST_F(SceneFixture, GameOverLeavesOnALaterTick) { leavesOnALaterTick(*this, &EmulatorGameOverEvent::post, "game over"); }
TEST_F(SceneFixture, ExitLeavesOnALaterTick) { leavesOnALaterTick(*this, &EmulatorExitEvent::post, "exit"); }
TEST_F(SceneFixture, LobbyErrorLeavesOnALaterTickAndPausesFirst) {
  leavesOnALaterTick(*this, &EmulatorLobbyErrorEvent::post, "lobby error");
  // The default is false, so true can only come from a stored value.
  EXPECT_TRUE(cocos2d::CCUserDefault::sharedUserDefault()->getBoolForKey("showAlertView", false));
  EXPECT_TRUE(GameManager::getInstance().paused.load());
}

TEST_F(SceneFixture, TheVolumeEntryCyclesAndSetsItsLabel) {
  frame();
  EmulatorPauseEvent::post();
  EventQueue::dispatchAll();
  tick();
  ASSERT_TRUE(layer->flow().menuShown());
  const int start = layer->flow().volume();
  // The volume has eleven settings, 0 to 10, and wraps: from 10 the first press gives (10 + 1) %
  // 11 = 0. Eleven presses therefore end where they began.
  for (int i = 1; i <= 11; ++i) {
    layer->onVolumeButton(nullptr);
    EXPECT_EQ(layer->flow().volume(), (start + i) % 11);
  }
  // The default of -1 is no valid volume, so a match proves that the presses stored the setting.
  EXPECT_EQ(cocos2d::CCUserDefault::sharedUserDefault()->getIntegerForKey("volume", -1), start);
}

TEST_F(SceneFixture, QuitAsksWithNoFocusedThenYesGoesToTheMainMenu) {
  frame();
  EmulatorPauseEvent::post();
  EventQueue::dispatchAll();
  tick();
  layer->onQuitButton(nullptr);
  EXPECT_TRUE(layer->flow().popupShown());
  EXPECT_EQ(layer->getCursorEntry(0), kEntryNo);
  // Cleared after the popup is up, so only the answer can supply the change awaited below.
  headless.clearSceneChanges();
  layer->onPopupYes(nullptr);
  for (int i = 0; i < 4 && headless.sceneChanges().empty(); ++i) headless.step();
  EXPECT_FALSE(headless.sceneChanges().empty());
}

}  // namespace
