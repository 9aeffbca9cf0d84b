#pragma once

// A headless director with settings in a temporary folder and simulated pads,
// and a layer that records the actions it receives.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cocos2d.h"
#include "Cocos2DX/common/JoystickBackend.h"
#include "Cocos2DX/common/KesCCLayer.h"
#include "Cocos2DX/common/MenuSound.h"
#include "platform/cocos/core/CCHeadlessDirector.h"
#include "tests/Cocos2DX/common/support/NullMenuAudio.h"
#include "tests/Cocos2DX/common/FakeJoystickBackend.h"
#include "tests/Cocos2DX/common/WritableFolder.h"

namespace kestest {

// Records each action as one letter: U D L R (directions), V (validate),
// K (back), l r (shoulders), S (start), P (pause).
class RecordingLayer : public KesCCLayer {
 public:
  static RecordingLayer *create() { return createInitialised<RecordingLayer>(); }
  void onUp() override { log += "U"; KesCCLayer::onUp(); }
  void onDown() override { log += "D"; KesCCLayer::onDown(); }
  void onLeft() override { log += "L"; KesCCLayer::onLeft(); }
  void onRight() override { log += "R"; KesCCLayer::onRight(); }
  void onValidate() override { log += "V"; KesCCLayer::onValidate(); }
  void keyBackClicked() override { log += "K"; }
  void onLB() override { log += "l"; }
  void onRB() override { log += "r"; }
  void onStartButton() override { log += "S"; }
  void onPauseButton() override { log += "P"; }

  std::string log;
};

// Menu items whose selector counts activations.
struct ActivationCounter : cocos2d::CCObject {
  ActivationCounter() { retain(); }  // on the stack: never released to zero
  void hit(cocos2d::CCObject *) { ++count; }
  cocos2d::CCMenuItem *item() { return cocos2d::CCMenuItem::create(this, menu_selector(ActivationCounter::hit)); }
  int count = 0;
};

class LayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    director.director()->setRecordSceneChanges(true);
    // The images and fonts of the resource kit the build writes beside the program.
    cocos2d::CCFileUtils::sharedFileUtils()->addSearchPath(TAVRIL_BINARY_DIR "/bin/resources/");
    menusound::setPlayer([](const char *path) { sounds().push_back(path); });
    sounds().clear();
  }
  void TearDown() override { menusound::setPlayer(nullptr); }

  // The menu sounds played since the test began.
  static std::vector<std::string> &sounds() {
    static std::vector<std::string> played;
    return played;
  }

  // A scene holding the layer, run (or replacing the running one) and
  // stepped until the layer has entered.
  template <class L>
  L *show(L *layer) {
    cocos2d::CCScene *scene = cocos2d::CCScene::create();
    scene->addChild(layer);
    if (director.director()->getRunningScene()) {
      director.director()->replaceScene(scene);
    } else {
      director.director()->runWithScene(scene);
    }
    director.step();
    return layer;
  }

  void setInt(const char *key, int value) { cocos2d::CCUserDefault::sharedUserDefault()->setIntegerForKey(key, value); }

  // The pads outlive the director, whose scenes' layers stop their handlers.
  struct PadsInstalled {
    explicit PadsInstalled(JoystickBackend *b) { setJoystickBackend(b); }
    ~PadsInstalled() { setJoystickBackend(nullptr); }
  };

  WritableFolder folder;
  FakeJoystickBackend pads;
  PadsInstalled padsInstalled{&pads};
  cocos2d::CCHeadlessDirector director;
};

}  // namespace kestest
