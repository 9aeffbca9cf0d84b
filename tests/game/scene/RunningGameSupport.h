#pragma once

// The in-game scene running a one-player game on a stub emulator in the
// headless director of a layer fixture (kestest::LayerTest or one built on it).

#include <gtest/gtest.h>

#include "cocos2d.h"
#include "Emulator/EmuEvent.h"
#include "Emulator/EmulatorCommands.h"
#include "Emulator/GameManager.h"
#include "game/scene/BKVEmuScene.h"
#include "game/scene/CCGameLayer.h"
#include "tests/Emulator/support/FakeClock.h"
#include "tests/Emulator/support/FakeEmulator.h"
#include "tests/Emulator/support/TestCommands.h"

namespace gametest {

template <class Base>
struct RunningGameTest : Base {
  // Boots the stub emulator for one player, runs the in-game scene and steps
  // until its game layer's first draw has started the game. The scenes it
  // needs are registered by the caller first.
  void startGame() {
    GameManager::getInstance().setClock(&clock);
    fake = new FakeEmulator();
    EmulatorBootCmd::post(fake);
    EmulatorStartSinglePlayerCmd::post();
    runOnEmulatorThread([] {});
    EventQueue::clear();
    cocos2d::CCScene *scene = BKVEmuScene::scene();
    ASSERT_NE(scene, nullptr);
    layer = static_cast<BKVEmuScene *>(scene->getChildren()->objectAtIndex(0));
    this->director.director()->runWithScene(scene);
    // The scene enters, its one-shot start runs (a timer's first frame only
    // starts its clock), then the game layer's first draw starts the game.
    for (int i = 0; i < 10 && !gameLayer(); ++i) this->director.step();
    this->director.step();
  }
  void TearDown() override {
    GameManager::getInstance().stop(true);
    runOnEmulatorThread([this] { fake->onFrame = nullptr; });
    GameManager::getInstance().setClock(nullptr);
    EventQueue::clear();
    currentEventHandler = nullptr;
    Base::TearDown();
  }
  // The UI thread's per-frame drain, then one director frame.
  void frame() {
    EventQueue::dispatchAll();
    this->director.step();
  }
  CCGameLayer *gameLayer() {
    cocos2d::CCScene *running = this->director.runningScene();
    return running ? dynamic_cast<CCGameLayer *>(running->getChildByTag(CCGameLayer::kTag)) : nullptr;
  }

  FakeClock clock;
  FakeEmulator *fake = nullptr;
  // The screen layer of the scene the game started in.
  BKVEmuScene *layer = nullptr;
};

}  // namespace gametest
