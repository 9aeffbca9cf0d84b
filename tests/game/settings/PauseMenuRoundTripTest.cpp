// From the pause menu to key settings or video options and back: the game
// comes back paused with its menu shown, and resuming gives a new game layer.
#include <gtest/gtest.h>

#include <type_traits>

#include "Emulator/EmuEvent.h"
#include "Emulator/EmulatorCommands.h"
#include "Emulator/GameManager.h"
#include "game/scene/BKVEmuScene.h"
#include "game/scene/CCGameLayer.h"
#include "game/scene/InGameRegistration.h"
#include "game/settings/BKVKeyPlayerSettings.h"
#include "game/settings/BKVVideoOptions.h"
#include "game/settings/SettingsRegistration.h"
#include "tests/Emulator/support/FakeClock.h"
#include "tests/Emulator/support/FakeEmulator.h"
#include "tests/Emulator/support/TestCommands.h"
#include "tests/game/settings/SettingsTestSupport.h"

USING_NS_CC;

namespace {

class RoundTripTest : public settingstest::SettingsTest {
 protected:
  void SetUp() override {
    settingstest::SettingsTest::SetUp();
    for (int id : {13, 14}) SceneFactory::setMaker(id, nullptr);
    registerInGameScenes();
    registerSettingsScenes();
    GameManager::getInstance().setClock(&clock);
    fake = new FakeEmulator();
    EmulatorBootCmd::post(fake);
    EmulatorStartSinglePlayerCmd::post();
    runOnEmulatorThread([] {});
    EventQueue::clear();
    CCScene *scene = BKVEmuScene::scene();
    ASSERT_NE(scene, nullptr);
    director.director()->runWithScene(scene);
    for (int i = 0; i < 10 && !gameLayer(); ++i) director.step();
    director.step();
    frame();  // the start event
  }
  void TearDown() override {
    GameManager::getInstance().stop(true);
    runOnEmulatorThread([this] { fake->onFrame = nullptr; });
    GameManager::getInstance().setClock(nullptr);
    EventQueue::clear();
    currentEventHandler = nullptr;
    settingstest::SettingsTest::TearDown();
  }
  void frame() {
    EventQueue::dispatchAll();
    director.step();
  }
  CCGameLayer *gameLayer() {
    CCScene *s = director.runningScene();
    return s ? dynamic_cast<CCGameLayer *>(s->getChildByTag(CCGameLayer::kTag)) : nullptr;
  }
  BKVEmuScene *pausedGame() {
    EmulatorPauseEvent::post();
    EventQueue::dispatchAll();
    director.step();
    director.step();
    BKVEmuScene *game = running<BKVEmuScene>();
    EXPECT_NE(game, nullptr);
    if (game) {
      EXPECT_TRUE(game->flow().menuShown());
    }
    return game;
  }
  // Back in the game: the menu is shown at once; resume gives a new game layer.
  void expectPausedGameThenResume(CCGameLayer *before) {
    settle();
    BKVEmuScene *game = running<BKVEmuScene>();
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(game->flow().menuShown());
    EXPECT_FALSE(cocos2d::CCUserDefault::sharedUserDefault()->getBoolForKey("pauseGame", true));
    game->onResumeButton(nullptr);
    settle();
    CCGameLayer *after = gameLayer();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
    EXPECT_EQ(after->getParent(), director.runningScene());
    EXPECT_FALSE(game->flow().menuShown());
    before->release();
  }

  FakeClock clock;
  FakeEmulator *fake = nullptr;

  // Opens a screen from the pause menu, checks it, leaves it by back, and
  // expects the paused game, whose resume gives a new game layer.
  template <class Screen>
  void roundTrip(void (BKVEmuScene::*open)(CCObject *)) {
    CCGameLayer *before = gameLayer();
    ASSERT_NE(before, nullptr);
    before->retain();  // kept alive so the new layer cannot take its address
    BKVEmuScene *game = pausedGame();
    ASSERT_NE(game, nullptr);
    (game->*open)(nullptr);
    settle();
    Screen *screen = running<Screen>();
    ASSERT_NE(screen, nullptr);
    if constexpr (std::is_same_v<Screen, BKVVideoOptions>) {
      EXPECT_FALSE(screen->popupShown());  // the game's way in asks no question
    }
    screen->onBack();
    expectPausedGameThenResume(before);
    EXPECT_FALSE(cocos2d::CCUserDefault::sharedUserDefault()->getBoolForKey("comeFromEmuScene", true));
  }
};

TEST_F(RoundTripTest, KeySettingsBackReturnsToThePausedGame) {
  roundTrip<BKVKeyPlayerSettings>(&BKVEmuScene::onKeyConfigButton);
}

TEST_F(RoundTripTest, VideoOptionsBackReturnsToThePausedGame) {
  roundTrip<BKVVideoOptions>(&BKVEmuScene::onVideoOptionsButton);
}

}  // namespace
