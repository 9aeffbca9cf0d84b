/*
 * Builds the five-mission screen and turns a button press into a stage number and a scene change.
 * init() works out which missions are locked before it creates the buttons, because each button
 * takes its enabled state from that result. One zero-based index links the level data, the button,
 * its navigation entry and its tag, and onLevelButton() reads the index back from the tag.
 */
#include "game/flow/BKVMissionSelect.h"

#include <cstdio>

#include "Cocos2DX/common/FileOperation.h"
#include "Cocos2DX/common/ImagesAndFonts.h"
#include "Cocos2DX/common/MenuSound.h"
#include "game/SceneId.h"
#include "game/flow/FlowParts.h"
#include "game/flow/FlowServices.h"

USING_NS_CC;

BKVMissionSelect *BKVMissionSelect::create() { return createInitialised<BKVMissionSelect>(); }

// The highest set bit decides alone and the bits below it are not checked. 0x24 (bits 5 and 2)
// opens 5 missions and 0x04 opens 2, while 0x03 or 0 falls through to 1.
int BKVMissionSelect::openMissions(uint32_t firstWord) {
  for (int k = 5; k >= 2; --k) {
    if (firstWord & (1u << k)) return k;
  }
  return 1;
}

bool BKVMissionSelect::init() {
  // Drops cached textures that nothing else holds before this screen loads its own images.
  CCTextureCache::sharedTextureCache()->removeUnusedTextures();
  if (!initLayer("bg_selectlvl", CCSizeMake(1024, 768), "title_mission_mode", ccp(512, 717), nullptr, CCPointZero))
    return false;
  missionCount_ = kMissionCount;
  for (int i = 0; i < kMissionCount; ++i) {
    char name[64];
    if (i < 4)
      std::snprintf(name, sizeof name, "btn_level%d_selectlvl", i + 1);
    else
      std::snprintf(name, sizeof name, "btn_levelfinal_selectlvl");
    levels_[i].imageName = name;
    levels_[i].locked = i != 0;
  }
  FileOperation::readBitRecord("missionunlock");
  // With open = 3 the loop unlocks indices 1 and 2. Index 0 was left unlocked above, so it needs
  // no pass here.
  const int open = openMissions(FileOperation::bitRecord[0] & 0xFF);
  for (int i = 1; i < open; ++i) levels_[i].locked = false;

  static const float kPositions[kMissionCount][2] = {{172, 527}, {520, 527}, {868, 527}, {346, 268}, {694, 268}};
  CCMenu *menu = CCMenu::create();
  menu->setPosition(CCPointZero);
  for (int i = 0; i < kMissionCount; ++i) {
    const std::string n = levels_[i].getImageName();
    const std::string normal = "menus/" + n + ".png";
    const std::string selected = "menus/roll_" + n + ".png";
    // Index 0 is never locked, so it alone is created without a lock image.
    const std::string disabled = i == 0 ? std::string() : "menus/lock_" + n + ".png";
    CCMenuItemImage *b = disabled.empty()
                             ? CCMenuItemImage::create(normal.c_str(), selected.c_str(), this,
                                                       menu_selector(BKVMissionSelect::onLevelButton))
                             : CCMenuItemImage::create(normal.c_str(), selected.c_str(), disabled.c_str(), this,
                                                       menu_selector(BKVMissionSelect::onLevelButton));
    if (!b) continue;
    b->setTag(i);
    b->setEnabled(!levels_[i].locked);
    b->setPosition(flow::at(this, kPositions[i][0], kPositions[i][1]));
    menu->addChild(b, 1);
    buttons_[i] = b;
  }
  CCMenuItem *back = flow::addBackButton(this, menu, menu_selector(BKVMissionSelect::onBackButton));
  if (auto *rgba = dynamic_cast<CCRGBAProtocol *>(back)) rgba->setColor(normalColor_);
  background()->addChild(menu, 1);
  setMenu(menu);

  // The four numbers are the neighbours above, below, left and right. The top row wraps, so left
  // of entry 0 is entry 2, and the lower row leads down to the back button.
  flow::setEntry(entries_[0], buttons_[0], 5, 3, 2, 1);
  flow::setEntry(entries_[1], buttons_[1], 5, 4, 0, 2);
  flow::setEntry(entries_[2], buttons_[2], 5, 4, 1, 0);
  flow::setEntry(entries_[3], buttons_[3], 0, 5, 4, 4);
  flow::setEntry(entries_[4], buttons_[4], 1, 5, 3, 3);
  flow::setEntry(entries_[kBack], back, 3, 0, -1, -1);
  setEntries(entries_, kEntryCount);
  groups_[0].allocate(1, 3);
  groups_[0].setRow(0, 3, 0, 1, 2);
  groups_[1].allocate(1, 2);
  groups_[1].setRow(0, 2, 3, 4);
  setGroups(groups_, 2);
  for (int i = 0; i < kMissionCount; ++i) {
    entries_[i].setNormalColor(flow::kWhite);
    entries_[i].setSelectedColor(flow::kWhite);
  }

  selectEntry(0, 0, false);
  flow::musicAfterPlayerSelect();
  registerAsHandler();
  return true;
}

void BKVMissionSelect::onLevelButton(CCObject *sender) {
  flow::setBool("multiLocal", false);
  auto *node = dynamic_cast<CCNode *>(sender);
  if (!node) return;
  const int index = node->getTag();
  // The tag is used as an array index, so it is range-checked first, and a locked mission is
  // refused here as well as by its disabled button.
  if (index < 0 || index >= missionCount_ || levels_[index].locked) return;
  flow::setBool("ComeFromMissionSelect", true);
  // Both the service and the "stage" setting take the zero-based index, so the third button gives
  // 2.
  flowServices().stageSelect(index);
  flow::setInt("stage", index);
  flow::leaveTo(this, flow::getBool("isMultiplayer", false) ? kSceneParty : kSceneNbPlayers,
                SceneTransition::MoveInT);
}

void BKVMissionSelect::onBack() {
  menusound::play(menusound::kPreselect);
  flow::leaveTo(this, kSceneSelectMode, SceneTransition::MoveInB);
}
