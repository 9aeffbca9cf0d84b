/*
 * Declares the screen for choosing one or two local players, with three navigable entries, of
 * which the two player buttons form the navigation group and Back stays outside it.
 */
#pragma once

#include "Cocos2DX/common/BKCCLayerBase.h"

class BKCCMenuItemLabelSprite2;

// One player or two players on this machine.
class BKVSelectNbPlayers : public BKCCLayer<BKVSelectNbPlayers> {
 public:
  enum Entry { kOnePlayer, kTwoPlayers, kBack, kEntryCount };

  bool init() override;
  void onPlayersButton(cocos2d::CCObject *sender);
  void onBack() override;
  void onBackButton(cocos2d::CCObject *sender) { (void)sender; onBack(); }

  cocos2d::CCMenuItem *entryItem(int e) const { return entries_[e].item; }

 private:
  BKCCMenuItemLabelSprite2 *one_ = nullptr;
  BKCCMenuItemLabelSprite2 *two_ = nullptr;
  cocos2d::CCMenuItem *back_ = nullptr;
  BKMenuItem entries_[kEntryCount];
  NavGroup group_;
};
