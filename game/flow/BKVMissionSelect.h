#pragma once

#include <string>

#include "game/flow/GenericMPScene.h"

// One mission button's state.
class MissionLevel {
 public:
  bool locked = true;
  std::string imageName;
  std::string getImageName() const { return imageName; }
};

// The five missions; mission 1 is always open, the others as the
// "missionunlock" record opens them.
class BKVMissionSelect : public GenericMPScene {
 public:
  enum Entry { kBack = 5, kEntryCount = 6 };
  static constexpr int kMissionCount = 5;

  static BKVMissionSelect *create();
  bool init() override;
  void onLevelButton(cocos2d::CCObject *sender);
  void onBack() override;
  void onBackButton(cocos2d::CCObject *sender) { (void)sender; onBack(); }

  const MissionLevel &level(int i) const { return levels_[i]; }
  cocos2d::CCMenuItem *levelButton(int i) const { return buttons_[i]; }

  // How many missions the first byte of the unlock record opens (1 to 5):
  // the first set bit k of 5, 4, 3, 2 opens missions 1 to k.
  static int openMissions(uint32_t firstWord);

 private:
  int missionCount_ = kMissionCount;
  MissionLevel levels_[kMissionCount];
  cocos2d::CCMenuItemImage *buttons_[kMissionCount] = {};
  BKMenuItem entries_[kEntryCount];
  NavGroup groups_[2];
};
