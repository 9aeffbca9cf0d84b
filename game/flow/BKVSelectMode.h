/*
 * Declares the menu screen that ties three choices together: the difficulty, the credits and then
 * arcade or mission mode. The Entry values index entries_, while groups_ holds the navigation
 * layout and the raw pointers give direct access to single buttons. The chosen values stay in
 * difficulty_ and creditsChoice_ and go out together through postCreditsAndDifficulty().
 */
#pragma once

#include "game/flow/GenericMPScene.h"

class BKCCMenuItemLabel2;
class BKCCMenuItemLabelSprite2;
class KesCCMenuItemLabel;

// Difficulty and credits, then arcade or mission mode.
class BKVSelectMode : public GenericMPScene {
 public:
  // The order matters: each value is an index into entries_, and kEntryCount sizes that array, so
  // it has to stay last.
  enum Entry { kEasy, kMedium, kHard, kVeryHard, kCredits, kArcade, kMission, kBack, kEntryCount };

  static BKVSelectMode *create();
  static cocos2d::CCScene *scene();
  ~BKVSelectMode() override;
  bool init() override;

  void onBack() override;
  void onBackButton(cocos2d::CCObject *sender) { (void)sender; onBack(); }
  void onDifficultyTab(cocos2d::CCObject *sender);
  void onCreditsButton(cocos2d::CCObject *sender);
  void onArcadeButton(cocos2d::CCObject *sender);
  void onMissionButton(cocos2d::CCObject *sender);
  void updateCreditsLabel();

  int difficulty() const { return difficulty_; }
  int creditsChoice() const { return creditsChoice_; }
  std::string creditsText() const;
  // e is not checked; it must lie in 0 to kEntryCount - 1.
  cocos2d::CCMenuItem *entryItem(int e) const { return entries_[e].item; }

  // The "credits" value of a choice 0..3: 99 (free play), 20, 10, 5.
  static int creditsValue(int choice);

 private:
  void postCreditsAndDifficulty();

  BKMenuItem entries_[kEntryCount];
  NavGroup groups_[2];
  BKCCMenuItemLabelSprite2 *arcade_ = nullptr;
  BKCCMenuItemLabelSprite2 *mission_ = nullptr;
  KesCCMenuItemLabel *back_ = nullptr;
  BKCCMenuItemLabel2 *currentDifficulty_ = nullptr;
  BKCCMenuItemLabel2 *difficulties_[4] = {};
  KesCCMenuItemLabel *credits_ = nullptr;
  int difficulty_ = 2;
  int creditsChoice_ = 0;
};
