#pragma once

#include "Cocos2DX/common/BKCCLayerBase.h"

// The hub of the menu flow: mission, multiplayer, gallery, settings,
// leaderboard and quit in one column, a quit confirmation popup, and the
// version text while the V key is held.
class BKVMainMenu : public BKCCLayer<BKVMainMenu> {
 public:
  enum Entry { kMission, kMultiplayer, kGallery, kSettings, kLeaderboard, kQuit, kYes, kNo, kEntryCount };

  bool init() override;
  void visit() override;
  void keyBackClicked() override;
  void toggleQuitPopup(bool show);

  void onMissionButton(cocos2d::CCObject *sender);
  void onMultiplayerButton(cocos2d::CCObject *sender);
  void onGalleryButton(cocos2d::CCObject *sender);
  void onSettingsButton(cocos2d::CCObject *sender);
  void onLeaderboardButton(cocos2d::CCObject *sender);
  void onQuitButton(cocos2d::CCObject *sender);
  void onQuitYes(cocos2d::CCObject *sender);
  void onQuitNo(cocos2d::CCObject *sender);

  bool popupShown() const { return popupShown_; }
  cocos2d::CCLabelTTF *versionLabel() const { return versionLabel_; }
  cocos2d::CCMenuItem *popupContainer() const { return popupContainer_; }
  cocos2d::CCMenuItem *button(int entry) const { return entries_[entry].item; }

  // The last V key state seen, shared by every main menu (tests reset it).
  static bool &lastVersionKeyDown();

 private:
  cocos2d::CCMenuItem *buttons_[6] = {};
  cocos2d::CCLabelTTF *versionLabel_ = nullptr;
  cocos2d::CCMenu *popupMenu_ = nullptr;
  cocos2d::CCMenuItem *popupContainer_ = nullptr;
  bool popupShown_ = false;
  int rememberedEntry_ = -1;
  cocos2d::CCMenuItemLabel *yes_ = nullptr;
  cocos2d::CCMenuItemLabel *no_ = nullptr;
  BKMenuItem entries_[kEntryCount];
};
