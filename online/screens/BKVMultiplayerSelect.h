#pragma once

#include "Cocos2DX/common/BKCCLayerBase.h"

class BKMenuItemLabelButton;

// The two ways into an online match: invite a friend (host a new lobby after
// choosing the mode) or browse the public lobbies. Without a log-on both are
// disabled, a notice shows and only back remains.
class BKVMultiplayerSelect : public BKCCLayer<BKVMultiplayerSelect> {
 public:
  enum Entry { kInvite, kLobby, kBack, kEntryCount };

  bool init() override;
  void onBack() override;
  void onInviteFriendButton(cocos2d::CCObject *sender);
  void onLobbyButton(cocos2d::CCObject *sender);
  void onBackButton(cocos2d::CCObject *sender) { (void)sender; onBack(); }

  cocos2d::CCMenuItem *entryItem(int e) const { return entries_[e].item; }
  BKMenuItemLabelButton *offlineNotice() const { return notice_; }

 private:
  BKMenuItem entries_[kEntryCount];
  BKMenuItemLabelButton *notice_ = nullptr;
};
