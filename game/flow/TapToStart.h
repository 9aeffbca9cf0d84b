#pragma once

#include "Cocos2DX/common/KesCCLayerEventHandler.h"

// The title screen: background, button image and a blinking "tap to start";
// any confirm, start, back, touch or click goes to the main menu, once.
class TapToStart : public KesCCLayerEventHandler {
 public:
  static TapToStart *create();
  bool init() override;
  void onEnterTransitionDidFinish() override;

  void start();
  void startSelector(cocos2d::CCObject *sender);

  void onValidate() override;
  void onStartButton() override { onValidate(); }
  void keyBackClicked() override { onValidate(); }
  void ccTouchesEnded(cocos2d::CCSet *touches, cocos2d::CCEvent *event) override;
  // Keys and pads read the players' game mapping, not the menu mapping.
  void onKey(int key, int message) override;
  void onJoystick(int index) override;

  bool started() const { return started_; }
  cocos2d::CCMenuItemLabel *labelItem() const { return labelItem_; }

 private:
  cocos2d::CCMenuItemLabel *labelItem_ = nullptr;
  bool started_ = false;
};
