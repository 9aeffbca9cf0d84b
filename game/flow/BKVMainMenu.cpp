/*
 * Builds the main menu and its quit popup and turns the choices into a move to another scene or
 * the end of the program. init() creates both menus once and joins their items in one entry table
 * for the cursor; toggleQuitPopup() then decides which of the two responds. Handlers that store
 * settings do so before leaving the screen, and visit() polls a key to show the version label.
 */
#include "game/flow/BKVMainMenu.h"

#include "Cocos2DX/common/AppMain.h"
#include "Cocos2DX/common/ImagesAndFonts.h"
#include "Cocos2DX/common/KesMenuItems.h"
#include "Cocos2DX/common/MenuSound.h"
#include "Cocos2DX/common/SoundHelpers.h"
#include "Cocos2DX/common/StringsLoader.h"
#include "game/SceneId.h"
#include "game/flow/FlowParts.h"
#include "game/flow/FlowServices.h"

USING_NS_CC;

namespace {
constexpr int kVersionKey = 0x56;  // V
}

// One flag for the whole program, so the key state carries over from one menu instance to the
// next.
bool &BKVMainMenu::lastVersionKeyDown() {
  static bool down = false;
  return down;
}

bool BKVMainMenu::init() {
  // Drops cached textures nothing else holds before this screen loads its own, which keeps peak
  // memory down.
  CCTextureCache::sharedTextureCache()->removeUnusedTextures();
  if (!CCLayerRGBA::init()) return false;
  setKeypadEnabled(true);
  if (!setBackground("bg_mainmenu", CCSizeMake(1024, 768), 0)) return false;
  setEnabled(false);

  struct Row {
    const char *key;
    float y;
    SEL_MenuHandler action;
  };
  // Top to bottom, 80 units apart. The position in this list is also the index into buttons_ and
  // entries_, so reordering it changes what the cursor entries mean.
  const Row rows[6] = {
      {"main_mission", 501, menu_selector(BKVMainMenu::onMissionButton)},
      {"multiplayer", 421, menu_selector(BKVMainMenu::onMultiplayerButton)},
      {"gallery", 341, menu_selector(BKVMainMenu::onGalleryButton)},
      {"settings_title", 261, menu_selector(BKVMainMenu::onSettingsButton)},
      {"leaderboard_button", 181, menu_selector(BKVMainMenu::onLeaderboardButton)},
      {"quit_label", 101, menu_selector(BKVMainMenu::onQuitButton)},
  };
  CCMenu *menu = CCMenu::create();
  menu->setPosition(CCPointZero);
  for (int i = 0; i < 6; ++i) {
    flow::addSprite(this, "menus/btn_generic_mppal.png", 517, rows[i].y, 1);
    CCLabelTTF *label = flow::makeLabel(flow::text(rows[i].key), fontSizeNormal() - 6);
    label->setColor(normalColor_);
    auto *item = KesCCMenuItemLabel::create(label, this, rows[i].action);
    item->setPosition(flow::at(this, 517, rows[i].y + 4));
    menu->addChild(item);
    buttons_[i] = item;
  }
  background()->addChild(menu, 2);
  setMenu(menu);

  versionLabel_ = flow::makeLabel(versionText, fontSizeNormal() - 10);
  versionLabel_->setPosition(flow::at(this, 30, 10));
  versionLabel_->setVisible(false);
  background()->addChild(versionLabel_, 1);

  // The quit popup.
  popupContainer_ = CCMenuItem::create();
  // The popup's parts are children of this one item, so hiding it hides them together; z 5 puts it
  // over the menu at 2.
  background()->addChild(popupContainer_, 5);
  flow::addDimmingLayer(this, popupContainer_);
  auto addPopupSprite = [this](const char *path, float x, float y) {
    if (CCSprite *s = loadSpriteForAspectRatio(path)) {
      s->setPosition(flow::at(this, x, y));
      popupContainer_->addChild(s);
    }
  };
  addPopupSprite("menus/slide_confirm.png", 512, 464);
  CCLabelTTF *title = flow::makeLabel(flow::text("confirm_title"), fontSizeLarge() - 8);
  title->setColor(normalColor_);
  title->setPosition(flow::at(this, 512, 464));
  popupContainer_->addChild(title, 1);
  addPopupSprite("menus/btn_popupconfirm.png", 256, 264);
  addPopupSprite("menus/btn_popupconfirm.png", 768, 264);
  auto makeChoice = [this](const char *key, float x, SEL_MenuHandler action) {
    CCLabelTTF *label = flow::makeLabel(flow::text(key), fontSizeLarge() - 8);
    label->setColor(normalColor_);
    CCMenuItemLabel *item = CCMenuItemLabel::create(label, this, action);
    item->setPosition(flow::at(this, x, 264));
    return item;
  };
  yes_ = makeChoice("yes_label", 256, menu_selector(BKVMainMenu::onQuitYes));
  no_ = makeChoice("no_label", 768, menu_selector(BKVMainMenu::onQuitNo));
  popupMenu_ = CCMenu::create(yes_, no_, nullptr);
  popupMenu_->setPosition(CCPointZero);
  popupContainer_->addChild(popupMenu_);

  // Previous and next row, wrapping at both ends: row 0 gets 5 and 1, row 5 gets 4 and 0. Yes and
  // No lead only to each other.
  for (int i = 0; i < 6; ++i) flow::setEntry(entries_[i], buttons_[i], (i + 5) % 6, (i + 1) % 6, -1, -1);
  flow::setEntry(entries_[kYes], yes_, -1, -1, kNo, kNo);
  flow::setEntry(entries_[kNo], no_, -1, -1, kYes, kYes);
  setEntries(entries_, kEntryCount);

  // Set before the call below, so that hiding the popup for the first time has no entry to restore
  // and the selectEntry() after it makes the first choice.
  rememberedEntry_ = -1;
  toggleQuitPopup(false);
  selectEntry(kMission, 0, false);
  if (flow::getBool("isFirstLaunch", false)) flow::playMenuMusic(flow::kMenuMusic);
  return true;
}

void BKVMainMenu::toggleQuitPopup(bool show) {
  popupShown_ = show;
  popupContainer_->setEnabled(show);
  popupContainer_->setVisible(show);
  if (menu()) menu()->setEnabled(!show);
  popupMenu_->setEnabled(show);
  for (int i = 0; i < kEntryCount; ++i) {
    CCMenuItem *item = entries_[i].item;
    if (!item) continue;
    // Entries below kYes are the menu rows, the rest the popup's choices; only one group is
    // enabled at a time.
    item->setEnabled((i < kYes && !show) || (i >= kYes && show));
    // Colour and scale go back to normal here, before selectEntry() below picks the new entry.
    if (auto *rgba = dynamic_cast<CCRGBAProtocol *>(item)) rgba->setColor(normalColor_);
    item->setScale(1.0f);
  }
  if (show) {
    // Read before the cursor moves to No, so closing the popup can put it back on the same row.
    rememberedEntry_ = getCursorEntry(0);
    selectEntry(kNo, 0, false);
  } else if (rememberedEntry_ >= 0) {
    selectEntry(rememberedEntry_, 0, false);
  }
}

void BKVMainMenu::keyBackClicked() {
  menusound::play(menusound::kPreselect);
  // Back closes an open popup and opens a closed one; it does not quit by itself.
  toggleQuitPopup(!popupShown_);
}

void BKVMainMenu::onMissionButton(CCObject *) {
  menusound::play(menusound::kSelect);
  flow::setBool("isComingFromPlayerSelect", false);
  flow::setBool("isMultiplayer", false);
  flowServices().startSinglePlayer();
  flow::leaveTo(this, kSceneSelectMode, SceneTransition::MoveInT);
}

void BKVMainMenu::onMultiplayerButton(CCObject *) {
  menusound::play(menusound::kSelect);
  flow::leaveToScene(this, &multiplayerSelectSceneOrStandIn, SceneTransition::MoveInT);
}

void BKVMainMenu::onGalleryButton(CCObject *) {
  menusound::play(menusound::kSelect);
  flow::leaveToScene(this, &gallerySceneOrStandIn, SceneTransition::MoveInT);
}

void BKVMainMenu::onSettingsButton(CCObject *) {
  menusound::play(menusound::kSelect);
  flow::setBool("settingsUpdated", false);
  flow::leaveTo(this, kSceneSettings, SceneTransition::None);
}

void BKVMainMenu::onLeaderboardButton(CCObject *) {
  menusound::play(menusound::kSelect);
  flow::setInt("difficulty", 2);
  flow::leaveToScene(this, &leaderboardSceneOrStandIn, SceneTransition::MoveInT);
}

void BKVMainMenu::onQuitButton(CCObject *) {
  menusound::play(menusound::kSelect);
  toggleQuitPopup(true);
}

void BKVMainMenu::onQuitNo(CCObject *) { toggleQuitPopup(false); }

void BKVMainMenu::onQuitYes(CCObject *) {
  setEnabled(false);
  FlowServices &services = flowServices();
  // The wait for the service's confirmation is bounded: a service that never
  // answers cannot keep the program from ending.
  if (services.currentLobby() != 0) services.leaveLobbyAndWait();
  // Comes after the lobby is left, since that wait needs the service still running; lobby 0 means
  // there is none to leave.
  services.shutdownOnlineService();
  removeAllChildrenWithCleanup(true);
  services.quitApplication();
}

void BKVMainMenu::visit() {
  const bool down = flowServices().isKeyDown(kVersionKey);
  bool &last = lastVersionKeyDown();
  // Only a change of the key touches the label, so holding it down does not set the visibility
  // again on each visit.
  if (down != last) {
    // A layer emptied by a scene change holds no label any more.
    if (versionLabel_ && getChildrenCount() > 0) versionLabel_->setVisible(down);
    last = down;
  }
  KesCCLayer::visit();
}
