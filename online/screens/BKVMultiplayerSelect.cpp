/*
 * Offers two ways into online play, inviting a friend or browsing lobbies, and stores the choice
 * in "hasInviteFriend", which later makes the party's lobby private or public. init builds the
 * choices and, without a log-on, leaves only Back usable beneath an error notice. The button
 * handlers set their flags before leaveTo, so that the next scene can read them.
 */
#include "online/screens/BKVMultiplayerSelect.h"

#include "Cocos2DX/common/ImagesAndFonts.h"
#include "Cocos2DX/common/KesMenuItems.h"
#include "Cocos2DX/common/MenuSound.h"
#include "Cocos2DX/common/SoundHelpers.h"
#include "game/SceneId.h"
#include "game/flow/FlowParts.h"
#include "game/flow/FlowServices.h"
#include "online/GalaxyManager.h"
#include "online/screens/OnlineScreens.h"

USING_NS_CC;

bool BKVMultiplayerSelect::init() {
  if (!initLayer("bg_create_multiplayer", CCSizeMake(1024, 768), "online_mode_title", ccp(512, 717), nullptr,
                 CCPointZero))
    return false;
  CCMenu *menu = CCMenu::create();
  menu->setPosition(CCPointZero);
  // The picture goes in at depth 0 and the menu with the label at depth 1, so the text stays on
  // top.
  auto bigButton = [&](const char *key, float y, SEL_MenuHandler selector) {
    flow::addSprite(this, "menus/btn_missiononline.png", 512, y, 0);
    CCLabelTTF *label = flow::makeLabel(flow::text(key), fontSizeNormal() - 8);
    label->setColor(normalColor_);
    KesCCMenuItemLabel *item = KesCCMenuItemLabel::create(label, this, selector);
    item->setPosition(flow::at(this, 512, y));
    menu->addChild(item, 1);
    return item;
  };
  CCMenuItem *invite = bigButton("invite_friend", 475, menu_selector(BKVMultiplayerSelect::onInviteFriendButton));
  CCMenuItem *lobby = bigButton("lobby_title", 325, menu_selector(BKVMultiplayerSelect::onLobbyButton));
  CCMenuItem *back = flow::addBackButton(this, menu, menu_selector(BKVMultiplayerSelect::onBackButton));
  if (auto *rgba = dynamic_cast<CCRGBAProtocol *>(back)) rgba->setColor(normalColor_);
  background()->addChild(menu, 1);
  setMenu(menu);

  // The three entries form a ring in both directions.
  flow::setEntry(entries_[kInvite], invite, kBack, kLobby, -1, -1);
  flow::setEntry(entries_[kLobby], lobby, kInvite, kBack, -1, -1);
  flow::setEntry(entries_[kBack], back, kLobby, kInvite, -1, -1);
  setEntries(entries_, kEntryCount);
  selectEntry(kInvite, 0, false);
  flow::musicAfterPlayerSelect();

  // The log-on is checked once, while the screen is built; a later one doesn't enable the choices
  // here. The selection moves to Back before the other two are disabled, so it doesn't rest on a
  // dead entry.
  if (GalaxyManager::getInstance().loggedOn.load()) return true;
  unselectEntry(kInvite, 0);
  selectEntry(kBack, 0, false);
  invite->setEnabled(false);
  lobby->setEnabled(false);
  // The notice has no action: it only stands above the disabled choices.
  notice_ = onlinescreens::addNotice(this, "slide_confirm.png", "galaxy_error", 401);
  if (notice_) notice_->setEnabled(false);
  return true;
}

void BKVMultiplayerSelect::onInviteFriendButton(CCObject *) {
  flow::setBool("hasInviteFriend", true);
  flow::setBool("isMultiplayer", true);
  // A lobby still held is left first, because the invited friend gets a new one.
  if (flowServices().currentLobby() != 0) flowServices().leaveLobbyAndWait();
  flow::leaveTo(this, kSceneSelectMode, SceneTransition::MoveInT);
}

void BKVMultiplayerSelect::onLobbyButton(CCObject *) {
  flow::setBool("hasInviteFriend", false);
  flow::leaveTo(this, kSceneLobbyBrowser, SceneTransition::MoveInT);
}

void BKVMultiplayerSelect::onBack() {
  menusound::play(menusound::kPreselect);
  flow::leaveTo(this, kSceneMainMenu, SceneTransition::None);
}
