/*
 * Lets the player set difficulty and credits and then choose arcade or mission mode. The tabs and
 * the credits button change only members of this screen. Nothing reaches the settings or the
 * running services until a mode button calls postCreditsAndDifficulty(), so going back discards
 * the choices. The stored flags for multiplayer and invited friends then decide which scene comes
 * next.
 */
#include "game/flow/BKVSelectMode.h"

#include <cstdio>

#include "Cocos2DX/common/ImagesAndFonts.h"
#include "Cocos2DX/common/KesMenuItems.h"
#include "Cocos2DX/common/MenuSound.h"
#include "game/SceneFactory.h"
#include "game/flow/FlowParts.h"
#include "game/flow/FlowServices.h"

USING_NS_CC;

BKVSelectMode *BKVSelectMode::create() { return createInitialised<BKVSelectMode>(); }
CCScene *BKVSelectMode::scene() { return SceneFactory::wrap(create()); }
BKVSelectMode::~BKVSelectMode() = default;

// Choices 0 to 3 give 99, 20, 10 and 5, and anything outside that range is treated as choice 0.
// The 99 is what gets posted for free play, although the label shows a word instead of the number.
int BKVSelectMode::creditsValue(int choice) {
  static const int kValues[4] = {99, 20, 10, 5};
  return kValues[choice >= 0 && choice < 4 ? choice : 0];
}

bool BKVSelectMode::init() {
  CCTextureCache::sharedTextureCache()->removeUnusedTextures();
  if (!initLayer("bg_selectmode", CCSizeMake(1024, 768), "title_select_mode", ccp(512, 717), nullptr, CCPointZero))
    return false;
  // Difficulty counts from 1, so 2 is medium. It has to agree with the tab marked as current
  // below, which is index 1.
  difficulty_ = 2;
  creditsChoice_ = 0;

  flow::addSprite(this, "menus/slide_selectmode.png", 512, 575, 0);

  struct Tab {
    const char *key;
    float x;
  };
  const Tab tabs[4] = {{"easy", 263}, {"medium", 428}, {"hard", 605}, {"very_hard", 763}};
  CCMenu *tabMenu = CCMenu::create();
  tabMenu->setPosition(CCPointZero);
  for (int i = 0; i < 4; ++i) {
    CCLabelTTF *label = flow::makeLabel(flow::text(tabs[i].key), fontSizeNormal() - 10);
    auto *item = BKCCMenuItemLabel2::create(label, this, menu_selector(BKVSelectMode::onDifficultyTab));
    // The tag is the one-based difficulty that onDifficultyTab() stores, so "hard" at index 2
    // carries 3.
    item->setTag(i + 1);
    item->setPosition(flow::at(this, tabs[i].x, 579));
    item->setDisabledColor(flow::kRed);
    item->setNormalColor(normalColor_);
    item->setSelectedColor(selectedColor_);
    item->setActivatedColor(selectedColor_);
    item->setColor(normalColor_);
    tabMenu->addChild(item);
    difficulties_[i] = item;
  }
  currentDifficulty_ = difficulties_[1];
  // The current tab is shown in red and disabled, so it cannot be chosen again. The normal colour
  // is changed along with the shown one so that a later return to normal keeps it red.
  currentDifficulty_->setNormalColor(flow::kRed);
  currentDifficulty_->setColor(flow::kRed);
  currentDifficulty_->setEnabled(false);

  CCMenu *menu = CCMenu::create();
  menu->setPosition(CCPointZero);
  auto modeButton = [this, menu](const char *key, const char *normal, const char *selected, float x,
                                 SEL_MenuHandler action) {
    CCLabelTTF *label = flow::makeLabel(flow::text(key), fontSizeNormal() - 10);
    BKCCMenuItemLabelSprite2 *b = flow::makeImageLabelButton(label, normal, selected, this, action);
    if (!b) return b;
    label->setPosition(ccp(159, 62));
    b->setSelectedColor(selectedColor_);
    b->setPosition(flow::at(this, x, 280));
    menu->addChild(b);
    return b;
  };
  arcade_ = modeButton("arcade_mode", "btn1_arcademode_selectmode", "rollbtn1_arcademode_selectmode", 337,
                       menu_selector(BKVSelectMode::onArcadeButton));
  mission_ = modeButton("mission_mode", "btn1_missionmode_selectmode", "rollbtn1_missionmode_selectmode", 687,
                        menu_selector(BKVSelectMode::onMissionButton));

  flow::addSprite(this, "menus/btn_friendsonly_leaderboard.png", 512, 493, 0);
  // Created with an empty text. updateCreditsLabel() fills it in below, and needs credits_ to be
  // set first.
  credits_ = KesCCMenuItemLabel::create(flow::makeLabel("", fontSizeNormal() - 10), this,
                                        menu_selector(BKVSelectMode::onCreditsButton));
  credits_->setPosition(flow::at(this, 512, 497));
  credits_->setColor(normalColor_);
  menu->addChild(credits_);
  updateCreditsLabel();
  back_ = static_cast<KesCCMenuItemLabel *>(
      flow::addBackButton(this, menu, menu_selector(BKVSelectMode::onBackButton)));
  back_->setColor(normalColor_);

  background()->addChild(tabMenu, 1);
  background()->addChild(menu, 1);
  setMenu(menu);

  // Neighbours are given as above, below, left and right. The tabs wrap sideways and all lead down
  // to the credits button, which leads back up to the easy tab whichever tab the cursor came from.
  flow::setEntry(entries_[kEasy], difficulties_[0], kBack, kCredits, kVeryHard, kMedium);
  flow::setEntry(entries_[kMedium], difficulties_[1], kBack, kCredits, kEasy, kHard);
  flow::setEntry(entries_[kHard], difficulties_[2], kBack, kCredits, kMedium, kVeryHard);
  flow::setEntry(entries_[kVeryHard], difficulties_[3], kBack, kCredits, kHard, kEasy);
  flow::setEntry(entries_[kCredits], credits_, kEasy, kArcade, -1, -1);
  flow::setEntry(entries_[kArcade], arcade_, kCredits, kBack, kMission, kMission);
  flow::setEntry(entries_[kMission], mission_, kCredits, kBack, kArcade, kArcade);
  flow::setEntry(entries_[kBack], back_, kArcade, kEasy, -1, -1);
  setEntries(entries_, kEntryCount);
  groups_[0].allocate(1, 4);
  groups_[0].setRow(0, 4, kEasy, kMedium, kHard, kVeryHard);
  groups_[1].allocate(1, 2);
  groups_[1].setRow(0, 2, kArcade, kMission);
  setGroups(groups_, 2);
  flow::setEntryColours(entries_[kArcade], flow::kWhite);
  flow::setEntryColours(entries_[kMission], flow::kWhite);

  selectEntry(kArcade, 0, false);
  flow::musicAfterPlayerSelect();
  registerAsHandler();
  return true;
}

void BKVSelectMode::onDifficultyTab(CCObject *sender) {
  auto *item = dynamic_cast<BKCCMenuItemLabel2 *>(sender);
  // A press on the current tab is ignored before the sound plays.
  if (!item || item == currentDifficulty_) return;
  menusound::play("resources/sounds/brkvey_difficulty.wav");
  if (currentDifficulty_) {
    // The old tab is released before the new one is marked, so exactly one tab is red and disabled
    // at a time.
    currentDifficulty_->setEnabled(true);
    currentDifficulty_->setNormalColor(normalColor_);
    currentDifficulty_->setColor(normalColor_);
  }
  difficulty_ = item->getTag();
  currentDifficulty_ = item;
  item->setNormalColor(flow::kRed);
  item->setEnabled(false);
}

void BKVSelectMode::onCreditsButton(CCObject *) {
  // Steps through 99, 20, 10 and 5 and then wraps, since (3 + 1) % 4 is 0.
  creditsChoice_ = (creditsChoice_ + 1) % 4;
  updateCreditsLabel();
  // Unselecting and selecting again runs the highlight afresh on the changed label, with the sound
  // argument false.
  unselectEntry(kCredits, 0);
  selectEntry(kCredits, 0, false);
}

std::string BKVSelectMode::creditsText() const {
  char buffer[512];
  const std::string desc = flow::text("desc_credits");
  // Choice 0 shows the free play text, while choice 2 shows the description followed by 10.
  if (creditsChoice_ == 0) {
    std::snprintf(buffer, sizeof buffer, "%s: %s", desc.c_str(), flow::text("freeplay_credits").c_str());
  } else {
    std::snprintf(buffer, sizeof buffer, "%s: %d", desc.c_str(), creditsValue(creditsChoice_));
  }
  // ASCII-only upper case: the localised text may hold multi-byte characters.
  return toUpperLabel(buffer);
}

void BKVSelectMode::updateCreditsLabel() {
  if (credits_) credits_->setString(creditsText().c_str());
}

// The service takes the difficulty counted from 0 and the setting keeps it counted from 1, so
// medium is sent as 1 and stored as 2. Credits are the same number in both places.
void BKVSelectMode::postCreditsAndDifficulty() {
  const int credits = creditsValue(creditsChoice_);
  flow::setInt("credits", credits);
  flowServices().setCredits(credits);
  flowServices().setDifficulty(difficulty_ - 1);
  flow::setInt("difficulty", difficulty_);
}

void BKVSelectMode::onArcadeButton(CCObject *) {
  menusound::play(menusound::kSelect);
  flow::setBool("isHighScoreEnabled", true);
  flow::setBool("isArcadeMode", true);
  postCreditsAndDifficulty();
  // Multiplayer goes straight to the party screen with stage 0 set here. A single machine first
  // asks for the number of players.
  if (flow::getBool("isMultiplayer", false)) {
    flow::setInt("stage", 0);
    flow::leaveTo(this, kSceneParty, SceneTransition::MoveInT);
  } else {
    flow::leaveTo(this, kSceneNbPlayers, SceneTransition::None);
  }
}

// Turns high scores off, where arcade mode turns them on. The stage is not set here because the
// mission screen stores it when a mission is picked.
void BKVSelectMode::onMissionButton(CCObject *) {
  setKeypadEnabled(false);
  menusound::play(menusound::kSelect);
  flow::setBool("isHighScoreEnabled", false);
  flow::setBool("isArcadeMode", false);
  postCreditsAndDifficulty();
  flow::leaveTo(this, kSceneMissionSelect, SceneTransition::MoveInT);
}

void BKVSelectMode::onBack() {
  // An online match still open is disconnected before the scene changes.
  if (flowServices().onlineMatch()) flowServices().cleanDisconnect();
  menusound::play(menusound::kPreselect);
  flow::setBool("isFirstLaunch", false);
  setKeypadEnabled(false);
  // Without multiplayer the way back is the main menu. With it, a player who invited a friend
  // returns to the multiplayer selection and others to the lobby browser.
  if (!flow::getBool("isMultiplayer", false)) {
    flow::leaveTo(this, kSceneMainMenu, SceneTransition::MoveInB);
  } else if (flow::getBool("hasInviteFriend", false)) {
    flow::leaveToScene(this, &multiplayerSelectSceneOrStandIn, SceneTransition::MoveInB);
  } else {
    flow::leaveTo(this, kSceneLobbyBrowser, SceneTransition::MoveInB);
  }
}
