/*
 * Builds the pause menu and its popup as cocos2d nodes and repaints them from an InGameMenuView.
 * CommonEmuScene::init calls buildMenuNodes before it starts flow_, so the nodes exist when the
 * first view arrives. The kEntry constants index items_, entries_ and the view's arrays alike,
 * which ties the order of all three together. Cursor moves travel the other way, through
 * onEntryHighlighted into flow_.select, and applyingView_ keeps a repaint from being taken for
 * such a move.
 */
#include "game/scene/BKVEmuScene.h"

#include "Cocos2DX/common/ImagesAndFonts.h"
#include "Cocos2DX/common/KesMenuItems.h"
#include "game/SceneFactory.h"

USING_NS_CC;

namespace {

// Turns a point of the 1024 x 768 design into layer coordinates, each axis by its own factor: at a
// scale of 0.5 by 0.5, (512, 384) becomes (256, 192).
CCPoint design(const CCSize &scale, float x, float y) { return ccp(x * scale.width, y * scale.height); }

}  // namespace

float BKVEmuScene::menuFontSize() { return static_cast<float>(::fontSizeNormal() - 8); }
float BKVEmuScene::popupFontSize() { return static_cast<float>(::fontSizeLarge() - 4); }

BKVEmuScene *BKVEmuScene::create() { return createInitialised<BKVEmuScene>(); }

CCScene *BKVEmuScene::scene() { return SceneFactory::wrap(create()); }

BKVEmuScene::BKVEmuScene() = default;
BKVEmuScene::~BKVEmuScene() = default;

// The button picture goes straight onto the background, while the label item is returned without a
// parent. The caller must add it to a menu in the same frame, because create() hands out an
// autoreleased object. As the two are separate nodes, hiding the item leaves its picture on
// screen.
CCMenuItem *BKVEmuScene::addEntry(const char *textKey, float y, SEL_MenuHandler action) {
  auto *sprite = CCSprite::create("menus/btn_generic_mppal.png");
  if (sprite) {
    sprite->setPosition(design(scale(), 512, y));
    background()->addChild(sprite, 1);
  }
  auto *label = CCLabelTTF::create(localized(textKey).c_str(), ::textFontName(), menuFontSize());
  auto *item = BKMenuItemLabel::create(label, this, action);
  item->setPosition(design(scale(), 512, y + 4));
  return item;
}

bool BKVEmuScene::buildMenuNodes() {
  setZOrder(5);
  setCursorCount(settings_.getInt("nb_simultaneous_players", 1) > 1 ? 2 : 1);
  CCNode *content = setBackground("bg_settings", CCSizeMake(1024, 768), 3);
  // Stopping here makes CommonEmuScene::init fail, with entryMenu_ still null.
  if (!content) return false;
  createTitleLabel("in_game_menu_title", ccp(512, 717));

  items_[kEntryResume] = addEntry("resume_game_button", 576, menu_selector(BKVEmuScene::onResumeButton));
  items_[kEntryKeyConfig] = addEntry("key_configuration", 486, menu_selector(BKVEmuScene::onKeyConfigButton));
  items_[kEntryVideoOptions] = addEntry("video_options", 396, menu_selector(CommonEmuScene::onVideoOptionsButton));
  items_[kEntryVolume] = addEntry("sound_volume", 306, menu_selector(BKVEmuScene::onVolumeButton));
  items_[kEntryQuit] = addEntry("quit_game_button", 216, menu_selector(BKVEmuScene::onQuitButton));
  // The casts hold because addEntry builds its item around a CCLabelTTF. menuViewChanged later
  // writes the volume text into this label.
  volumeLabel_ = static_cast<CCLabelTTF *>(static_cast<CCMenuItemLabel *>(items_[kEntryVolume])->getLabel());

  auto *twitchLabel = CCLabelTTF::create(localized("twitch").c_str(), ::textFontName(), menuFontSize());
  auto *twitch = BKMenuItemLabel::create(twitchLabel, this, menu_selector(BKVEmuScene::onTwitchButton));
  twitch->setPosition(design(scale(), 153, 64));
  twitch->setVisible(false);
  items_[kEntryExtra] = twitch;

  if (auto *slide = CCSprite::create("menus/slide_confirm.png")) {
    slide->setPosition(design(scale(), 512, 141));
    slide->setOpacity(190);
    auto *text = CCLabelTTF::create(localized("settings_updated").c_str(), ::textFontName(), menuFontSize());
    // The text is a child of the slide, so it is centred in the slide's own content size and not
    // through design().
    text->setPosition(ccp(slide->getContentSize().width / 2, slide->getContentSize().height / 2));
    slide->addChild(text);
    content->addChild(slide, 2);
    settingsSlide_ = slide;
  }

  entryMenu_ = CCMenu::create();
  for (int e : {kEntryResume, kEntryKeyConfig, kEntryVideoOptions, kEntryVolume, kEntryQuit, kEntryExtra})
    entryMenu_->addChild(items_[e]);
  entryMenu_->setPosition(CCPointZero);
  content->addChild(entryMenu_, 2);
  setMenu(entryMenu_);

  // The popup: backdrop, title, yes and no, and the waiting popup's disconnect button.
  popup_ = CCNode::create();
  popup_->setPosition(CCPointZero);
  if (auto *backdrop = CCSprite::create("backgrounds/bg_empty.png")) {
    backdrop->setOpacity(170);
    backdrop->setPosition(design(scale(), 512, 384));
    popup_->addChild(backdrop, 0);
  }
  if (auto *slide = CCSprite::create("menus/slide_confirm.png")) {
    slide->setPosition(design(scale(), 512, 464));
    popup_->addChild(slide, 1);
  }
  popupTitle_ = CCLabelTTF::create(localized("confirm_title").c_str(), ::textFontName(), popupFontSize());
  popupTitle_->setPosition(design(scale(), 512, 464));
  popup_->addChild(popupTitle_, 2);
  // backgroundOut is written only when the picture loads, so menuViewChanged has to test both
  // background pointers for null.
  auto makeChoice = [&](const char *key, float x, SEL_MenuHandler action, CCNode *&backgroundOut) {
    if (auto *bg = CCSprite::create("menus/btn_popupconfirm.png")) {
      bg->setPosition(design(scale(), x, 264));
      popup_->addChild(bg, 1);
      backgroundOut = bg;
    }
    auto *label = CCLabelTTF::create(localized(key).c_str(), ::textFontName(), popupFontSize());
    auto *item = BKMenuItemLabel::create(label, this, action);
    item->setPosition(design(scale(), x, 264));
    return item;
  };
  items_[kEntryYes] = makeChoice("yes_label", 256, menu_selector(BKVEmuScene::onPopupYes), yesBackground_);
  items_[kEntryNo] = makeChoice("no_label", 768, menu_selector(BKVEmuScene::onPopupNo), noBackground_);
  CCNode *none = nullptr;
  items_[kEntryDisconnect] =
      makeChoice("button_disconnect", 512, menu_selector(BKVEmuScene::onDisconnectButton), none);
  items_[kEntryDisconnect]->setPositionY(312 * scale().height);
  popupMenu_ = CCMenu::create();
  for (int e : {kEntryYes, kEntryNo, kEntryDisconnect}) popupMenu_->addChild(items_[e]);
  popupMenu_->setPosition(CCPointZero);
  popup_->addChild(popupMenu_, 3);
  // The popup hangs on the layer and not on the background, so it can stay visible while
  // menuViewChanged hides the background.
  addChild(popup_, 5);

  // Navigation: entry, up, down, left, right.
  const int table[kEntryCount][4] = {{4, 1, -1, -1}, {0, 2, -1, -1}, {1, 3, -1, -1}, {2, 4, -1, -1}, {3, 8, -1, -1},
                                     {-1, -1, 6, 6}, {-1, -1, 5, 5}, {-1, -1, -1, -1}, {4, 0, -1, -1}};
  // Row e of the table belongs to items_[e], so a new entry needs its row at the same index. Down
  // from 0 runs 1, 2, 3, 4, 8 and back to 0, while up from 0 goes to 4. Entries 5 and 6 lead to
  // each other sideways, and -1 names no neighbour.
  for (int e = 0; e < kEntryCount; ++e) {
    entries_[e].item = items_[e];
    entries_[e].up = table[e][0];
    entries_[e].down = table[e][1];
    entries_[e].left = table[e][2];
    entries_[e].right = table[e][3];
  }
  setEntries(entries_, kEntryCount);
  return true;
}

void BKVEmuScene::menuViewChanged(const InGameMenuView &v) {
  // A view that comes before the nodes are built is dropped; popup_ and popupTitle_ are used below
  // without a test of their own.
  if (!entryMenu_) return;
  applyingView_ = true;
  if (background()) background()->setVisible(v.contentVisible);
  entryMenu_->setVisible(v.menuVisible);
  entryMenu_->setEnabled(v.menuEnabled);
  popup_->setVisible(v.popupVisible);
  popupMenu_->setEnabled(v.popupVisible);
  if (yesBackground_) yesBackground_->setVisible(v.yesNoVisible);
  if (noBackground_) noBackground_->setVisible(v.yesNoVisible);
  if (settingsSlide_) settingsSlide_->setVisible(v.settingsNoticeVisible);
  popupTitle_->setString(localized(v.popupTitleKey).c_str());
  if (volumeLabel_) volumeLabel_->setString(v.volumeLabel.c_str());
  for (int e = 0; e < kEntryCount; ++e) {
    if (!items_[e]) continue;
    items_[e]->setEnabled(v.entryEnabled[static_cast<size_t>(e)]);
    items_[e]->setVisible(v.entryVisible[static_cast<size_t>(e)]);
    // The scale is reset before the cursor moves below, so whatever selectEntry does to the item
    // comes afterwards and is kept.
    items_[e]->setScale(1.0f);
  }
  const int current = getCursorEntry(0);
  // Cursor 0 follows the view only when they differ. From entry 0 to a view with 5, entry 0 is
  // unselected and 5 selected; a view with -1 only unselects.
  if (v.selected != current) {
    if (current >= 0) unselectEntry(current, 0);
    if (v.selected >= 0) selectEntry(v.selected, 0, false);
  }
  applyingView_ = false;
}

void BKVEmuScene::onEntryHighlighted(int entry, int cursor, bool playSound) {
  BKCCLayerBase::onEntryHighlighted(entry, cursor, playSound);
  // Cursor 0 alone drives the flow; a second player's cursor moves its highlight without changing
  // the flow's selection.
  if (!applyingView_ && cursor == 0) flow_.select(entry);
}
