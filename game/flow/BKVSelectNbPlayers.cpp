/*
 * Builds the screen that asks for one or two local players and acts on the answer. init() gives
 * each player button a tag with its player count, and onPlayersButton() reads that tag back,
 * stores the settings that depend on it, posts the emulator commands and leaves for the player
 * select scene. "isArcadeMode" decides both the stage that is posted and the screen that onBack()
 * returns to.
 */
#include "game/flow/BKVSelectNbPlayers.h"

#include "Cocos2DX/common/ImagesAndFonts.h"
#include "Cocos2DX/common/KesMenuItems.h"
#include "Cocos2DX/common/MenuSound.h"
#include "game/SceneId.h"
#include "game/flow/FlowParts.h"
#include "game/flow/FlowServices.h"

USING_NS_CC;

bool BKVSelectNbPlayers::init() {
  if (!initLayer("bg_selectplayer", CCSizeMake(1024, 768), "nb_players_title", ccp(512, 717), nullptr, CCPointZero))
    return false;
  const ccColor3B grey = {128, 128, 128};
  CCMenu *menu = CCMenu::create();
  menu->setPosition(CCPointZero);
  // Builds one player button, or returns null before touching it when flow::makeImageLabelButton()
  // fails. The tag must be the number of players, because onPlayersButton() tells the buttons
  // apart by it alone.
  auto playerButton = [&](const char *key, const char *image, float x, int tag) {
    CCLabelTTF *label = flow::makeLabel(flow::text(key), fontSizeNormal() - 8);
    BKCCMenuItemLabelSprite2 *b =
        flow::makeImageLabelButton(label, image, image, this, menu_selector(BKVSelectNbPlayers::onPlayersButton));
    if (!b) return b;
    label->setPosition(ccp(163, 27));
    label->setColor(grey);
    b->setTag(tag);
    b->setSelectedColor(selectedColor_);
    b->setNormalColor(grey);
    b->setPosition(flow::at(this, x, 350));
    menu->addChild(b);
    return b;
  };
  one_ = playerButton("nb_players_one_player", "btn_oneplayer_slctplayer", 312, 1);
  two_ = playerButton("nb_players_two_player", "btn_twoplayer_slctplayer", 712, 2);
  back_ = flow::addBackButton(this, menu, menu_selector(BKVSelectNbPlayers::onBackButton));
  if (auto *rgba = dynamic_cast<CCRGBAProtocol *>(back_)) rgba->setColor(normalColor_);
  background()->addChild(menu, 1);
  setMenu(menu);

  // The four numbers are the neighbours up, down, left and right. With two buttons side by side,
  // left and right both lead to the other one; Back has no neighbour sideways, hence -1.
  flow::setEntry(entries_[kOnePlayer], one_, kBack, kBack, kTwoPlayers, kTwoPlayers);
  flow::setEntry(entries_[kTwoPlayers], two_, kBack, kBack, kOnePlayer, kOnePlayer);
  flow::setEntry(entries_[kBack], back_, kTwoPlayers, kOnePlayer, -1, -1);
  setEntries(entries_, kEntryCount);
  group_.allocate(1, 2);
  group_.setRow(0, 2, kOnePlayer, kTwoPlayers);
  setGroups(&group_, 1);
  flow::setEntryColours(entries_[kOnePlayer], flow::kWhite);
  flow::setEntryColours(entries_[kTwoPlayers], flow::kWhite);

  selectEntry(kOnePlayer, 0, false);
  flow::musicAfterPlayerSelect();
  return true;
}

void BKVSelectNbPlayers::onPlayersButton(CCObject *sender) {
  const bool arcade = flow::getBool("isArcadeMode", true);
  auto *node = dynamic_cast<CCNode *>(sender);
  // Only tag 2 means two players; a null sender or one that is no node falls back to one player.
  const bool two = node && node->getTag() == 2;
  flow::setBool("multiLocal", two);
  flow::setBool("isHighScoreEnabled", !two);
  FlowServices &services = flowServices();
  services.startSinglePlayer();
  // The stored difficulty counts from 1 and the command from 0, so the default of 1 is posted as
  // 0.
  services.setDifficulty(flow::getInt("difficulty", 1) - 1);
  // Arcade mode posts stage 0 whatever "stage" holds; the stored stage counts in mission mode
  // only.
  services.stageSelect(arcade ? 0 : flow::getInt("stage", 0));
  flow::leaveTo(this, kScenePlayerSelect, SceneTransition::MoveInT);
}

void BKVSelectNbPlayers::onBack() {
  menusound::play(menusound::kPreselect);
  flow::setBool("isFirstLaunch", false);
  flow::leaveTo(this, flow::getBool("isArcadeMode", true) ? kSceneSelectMode : kSceneMissionSelect,
                SceneTransition::None);
}
