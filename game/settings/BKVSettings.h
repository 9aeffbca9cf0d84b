#pragma once

#include "Cocos2DX/common/BKCCLayerBase.h"

// The settings hub: key configuration (through the player choice), language,
// video options and the volume cycle from 0 to 10; a notice once after another
// screen stored changes.
class BKVSettings : public BKCCLayer<BKVSettings> {
 public:
  bool init() override;
  void setVolume(int v);
  void onVolumeButton(cocos2d::CCObject *sender);
  void onKeyConfigButton(cocos2d::CCObject *sender);
  void onLanguageButton(cocos2d::CCObject *sender);
  void onVideoOptionsButton(cocos2d::CCObject *sender);
  void onBackButton(cocos2d::CCObject *sender) { (void)sender; onBack(); }
  void onBack() override;

  int volume() const { return volume_; }
  cocos2d::CCMenuItem *volumeButton() const { return buttons_[3]; }
  cocos2d::CCMenuItem *notice() const { return notice_; }

  static constexpr int kEntryCount = 5;

 private:
  void leaveForward(int sceneId);

  int volume_ = 0;
  cocos2d::CCMenuItem *buttons_[kEntryCount] = {};
  cocos2d::CCMenuItem *notice_ = nullptr;
  BKMenuItem entries_[kEntryCount];
};
