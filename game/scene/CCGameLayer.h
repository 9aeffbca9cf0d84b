#pragma once

#include "cocos2d.h"
#include "Cocos2DX/common/KesCCLayer.h"
#include "game/GameInput.h"
#include "game/PictureArea.h"
#include "game/PictureRenderer.h"

class GameManager;

// The layer that shows the emulated picture and turns keyboard keys, pads and
// touches into the GameManager's per-player input words. Tag 99, z-order 2 in
// the running scene; its draws also start a pending game run.
class CCGameLayer : public KesCCLayer {
 public:
  static constexpr int kTag = 99;
  static CCGameLayer *create();

  CCGameLayer();
  ~CCGameLayer() override;

  bool init() override;
  void activate(bool on);
  void onEnter() override;
  void onExit() override;
  void draw() override;
  void visit() override;

  void onKey(int key, int message) override;
  void onJoystick(int index) override;
  void keyBackClicked() override {}

  void ccTouchesBegan(cocos2d::CCSet *touches, cocos2d::CCEvent *event) override;
  void ccTouchesMoved(cocos2d::CCSet *touches, cocos2d::CCEvent *event) override;
  void ccTouchesEnded(cocos2d::CCSet *touches, cocos2d::CCEvent *event) override;
  void ccTouchesCancelled(cocos2d::CCSet *touches, cocos2d::CCEvent *event) override;

  // Runs while the GameManager's picture settings changed, then clears them.
  void computePictureRect();

 private:
  void createTextures();
  void releaseTextures();
  void deleteShaders();
  void saveBlendState();

  GameManager *gameManager_;
  PictureRenderer renderer_;
  cocos2d::CCTexture2D *backgroundTexture_ = nullptr;  // from the texture cache
  cocos2d::CCTexture2D *frameTexture_ = nullptr;
  int windowWidth_ = 0;
  int windowHeight_ = 0;
  int aspectMode_ = 2;
  PictureArea pictureRect_;
  bool fullFrame_ = false;
  bool savedBlendEnabled_ = false;
  int savedBlendSource_ = 1;
  int savedBlendDest_ = 0;
  int pictureWidth_ = 304;
  int pictureHeight_ = 224;
  bool pauseKeyHeld_ = false;
  int pauseRequests_ = 0;  // pauses the keyboard asked for since the layer was made
  game_input::DeviceWatch devices_;
};
