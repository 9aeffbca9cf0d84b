/*
 * Asks whose keys to configure and passes the answer on through settings. A player button stores
 * "player_num", which BKVKeyConfiguration reads in its init, and opens that screen. Back returns
 * to the settings menu, or to the running game when the visit began there. Both exits disable the
 * layer first, so one press can't trigger two scene changes.
 */
#include "game/settings/BKVKeyPlayerSettings.h"

#include "Cocos2DX/common/ImagesAndFonts.h"
#include "Cocos2DX/common/MenuSound.h"
#include "game/SceneFactory.h"
#include "game/settings/BKVKeyConfiguration.h"
#include "game/settings/SettingsParts.h"

USING_NS_CC;
using namespace settingsui;

bool BKVKeyPlayerSettings::init() {
  if (!initLayer("bg_selectplayer", CCSizeMake(1024, 768), "key_configuration", ccp(512, 717), nullptr, CCPointZero))
    return false;
  // When opened from a game with two or more players, each player gets a cursor.
  if (getBool("comeFromEmuScene", false)) setPerPlayerCursors(getInt("nb_simultaneous_players", 1) > 1);

  CCMenu *menu = CCMenu::create();
  menu->setPosition(CCPointZero);
  KesCCMenuItemLabel *back = addBackButton(this, menu, menu_selector(BKVKeyPlayerSettings::onBackButton));
  back->setColor(normalColor_);

  const ccColor3B grey = {128, 128, 128};
  const ccColor3B white = {255, 255, 255};
  const float labelSize = static_cast<float>(fontSizeNormal() - (isCJKLanguage() ? 6 : 11));
  // Builds one picture button, grey until highlighted. The tag carries the player number to
  // onPlayerButton; null comes back if the button can't be made.
  auto playerButton = [&](const char *image, const char *key, float x, int tag) -> CCMenuItem * {
    CCLabelTTF *label = CCLabelTTF::create(text(key).c_str(), textFontName(), labelSize);
    label->setPosition(at(this, 163, 27));
    label->setColor(grey);
    BKCCMenuItemLabelSprite2 *b =
        makeImageLabelButton(label, image, image, this, menu_selector(BKVKeyPlayerSettings::onPlayerButton));
    if (!b) return nullptr;
    b->setNormalColor(grey);
    b->setSelectedColor(white);
    b->setActivatedColor(white);
    b->setTag(tag);
    b->setPosition(at(this, x, 350));
    menu->addChild(b);
    return b;
  };
  CCMenuItem *one = playerButton("btn_oneplayer_slctplayer", "controls_p1_button", 312, 1);
  CCMenuItem *two = playerButton("btn_twoplayer_slctplayer", "controls_p2_button", 712, 2);
  background()->addChild(menu, 1);
  setMenu(menu);

  // Up and down from either player lead to Back, while left and right swap the players. From Back,
  // up goes to player 2 and down to player 1.
  setEntry(entries_[kPlayer1], one, kBack, kBack, kPlayer2, kPlayer2);
  setEntry(entries_[kPlayer2], two, kBack, kBack, kPlayer1, kPlayer1);
  setEntry(entries_[kBack], back, kPlayer2, kPlayer1, -1, -1);
  setEntries(entries_, 3);
  group_.allocate(1, 2);
  group_.setRow(0, 2, kPlayer1, kPlayer2);
  setGroups(&group_, 1);
  // The entries carry the same colours as the buttons, so that selecting through either gives the
  // same look.
  for (int i : {kPlayer1, kPlayer2}) {
    entries_[i].setNormalColor(grey);
    entries_[i].setSelectedColor(white);
    entries_[i].setActivatedColor(white);
  }
  selectEntry(kPlayer1, 0, false);
  return true;
}

void BKVKeyPlayerSettings::onPlayerButton(CCObject *button) {
  auto *node = dynamic_cast<CCNode *>(button);
  setEnabled(false);
  // A sender that isn't a node, or any tag but 2, counts as player 1.
  setInt("player_num", node && node->getTag() == 2 ? 2 : 1);
  // Flushed before the next scene is opened, since that scene reads the number while it is built.
  flush();
  leaveToScene(this, &sceneOf<BKVKeyConfiguration>, SceneTransition::MoveInT);
}

void BKVKeyPlayerSettings::onBack() {
  setEnabled(false);
  menusound::play(menusound::kPreselect);
  setBool("back_button", true);
  int next = kSceneSettings;
  if (getBool("comeFromEmuScene", false)) {
    // The mark is cleared only on the way back to the game. Going on to the key screen leaves it
    // set, so that screen can read it and a later return here still leads to the game.
    setBool("comeFromEmuScene", false);
    setBool("pauseGame", true);
    next = kSceneGameFromKeySettings;
  }
  leaveTo(this, next, SceneTransition::MoveInB);
}
