#pragma once

#include "Cocos2DX/common/BKCCLayerBase.h"
#include "Cocos2DX/common/NavGroup.h"

// Whose controls to configure: player 1 or player 2; back returns to the
// settings screen, or to the paused game when the game opened it.
class BKVKeyPlayerSettings : public BKCCLayer<BKVKeyPlayerSettings> {
 public:
  bool init() override;
  void onBack() override;
  void onBackButton(cocos2d::CCObject *sender) { (void)sender; onBack(); }
  void onPlayerButton(cocos2d::CCObject *button);

  static constexpr int kPlayer1 = 0;
  static constexpr int kPlayer2 = 1;
  static constexpr int kBack = 2;

 private:
  BKMenuItem entries_[3];
  NavGroup group_;
};
