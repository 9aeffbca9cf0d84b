/*
 * Declares the pause menu layer as a thin shell around flow_, which comes from CommonEmuScene: the
 * menu callbacks pass presses on to it, and menuViewChanged shows the resulting state on the nodes
 * held here.
 */
#pragma once

#include "game/scene/CommonEmuScene.h"

class BKMenuItemLabelButton;

// This title's in-game scene layer: the pause menu over the paused game, the
// confirmation and waiting popups, the sound-volume entry, and the
// achievement rules. Created for scene ids 13 and 14.
class BKVEmuScene : public CommonEmuScene {
 public:
  static BKVEmuScene *create();
  static cocos2d::CCScene *scene();

  BKVEmuScene();
  ~BKVEmuScene() override;

  void menuViewChanged(const InGameMenuView &view) override;
  void onEntryHighlighted(int entry, int cursor, bool playSound) override;

  void onResumeButton(cocos2d::CCObject *) { flow_.onResumeButton(); }
  void onKeyConfigButton(cocos2d::CCObject *) { flow_.onKeyConfigButton(); }
  void onVolumeButton(cocos2d::CCObject *) { flow_.onVolumeButton(); }
  void onQuitButton(cocos2d::CCObject *) { flow_.onQuitButton(); }
  // Unlike the other callbacks this one does not reach flow_; a press gives the select sound and
  // changes no state.
  void onTwitchButton(cocos2d::CCObject *) { playSound(MenuSound::Select); }
  void onPopupYes(cocos2d::CCObject *) { flow_.onPopupYes(); }
  void onPopupNo(cocos2d::CCObject *) { flow_.onPopupNo(); }
  void onDisconnectButton(cocos2d::CCObject *) { flow_.onDisconnectButton(); }

 private:
  bool buildMenuNodes() override;
  float menuFontSize();
  float popupFontSize();
  cocos2d::CCMenuItem *addEntry(const char *textKey, float y, cocos2d::SEL_MenuHandler action);

  BKMenuItem entries_[kEntryCount];
  // These are plain pointers without a retain. The node tree keeps the items alive, so an item
  // taken out of its menu must be cleared here too.
  cocos2d::CCMenuItem *items_[kEntryCount] = {};
  cocos2d::CCMenu *entryMenu_ = nullptr;
  cocos2d::CCNode *settingsSlide_ = nullptr;
  cocos2d::CCNode *popup_ = nullptr;
  cocos2d::CCMenu *popupMenu_ = nullptr;
  cocos2d::CCLabelTTF *popupTitle_ = nullptr;
  cocos2d::CCNode *yesBackground_ = nullptr;
  cocos2d::CCNode *noBackground_ = nullptr;
  cocos2d::CCLabelTTF *volumeLabel_ = nullptr;
  bool applyingView_ = false;
};
