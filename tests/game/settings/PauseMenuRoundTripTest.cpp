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
#include "tests/game/scene/RunningGameSupport.h"
#include "tests/game/settings/SettingsTestSupport.h"

USING_NS_CC;

namespace {

class RoundTripTest : public gametest::RunningGameTest<settingstest::SettingsTest> {
 protected:
  void SetUp() override {
    settingstest::SettingsTest::SetUp();
    for (int id : {13, 14}) SceneFactory::setMaker(id, nullptr);
    registerInGameScenes();
    registerSettingsScenes();
    startGame();
    frame();  // the start event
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
