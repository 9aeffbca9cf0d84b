/*
 * Builds the gallery screen and moves between its pages. init() lays out three menus side by side
 * and links thumbnails, arrows and back button through one array of navigation entries, where an
 * illustration's index is also its entry number. A page turn, from an arrow press or a cursor move
 * that lands on an arrow, slides two menus, selects a thumbnail and ends in updatePageLabel(),
 * which relinks the arrows and back button for the page now shown. The "tag" setting carries the
 * chosen illustration to the viewer and back.
 */
#include "game/BKVGallery.h"

#include <cstdio>

#include "Cocos2DX/common/ImagesAndFonts.h"
#include "Cocos2DX/common/MenuSound.h"
#include "Cocos2DX/common/Navigation.h"
#include "Cocos2DX/common/SceneChange.h"
#include "game/BKVillustrationFullScreen.h"
#include "game/SceneFactory.h"
#include "online/Achievement.h"

USING_NS_CC;

namespace {

// In design units, twice the 1024 width, so a page parked one offset away is wholly off the
// screen.
constexpr float kPageOffset = 2048.0f;
constexpr float kPageSlideSeconds = 0.5f;
constexpr float kLabelY = 202.10527f;

// Per page: entry 36's left and right, entry 37's left and right, entry 38's
// up and down.
struct PageLinks {
  int leftArrow[2];
  int rightArrow[2];
  int back[2];
};
// Indexed by page - 1. On page 2 the right arrow's left is 15, the end of that page's top row, and
// the back button's up is 20, the start of its bottom row. The arrow hidden on page 1 or 3 has -1
// for both links.
constexpr PageLinks kPageLinks[3] = {
    {{-1, -1}, {3, 0}, {8, 0}},
    {{37, 12}, {15, 36}, {20, 12}},
    {{27, 24}, {-1, -1}, {32, 24}},
};

}  // namespace

bool BKVGallery::init() {
  CCTextureCache::sharedTextureCache()->removeUnusedTextures();
  if (!initLayer("bg_gallery", CCSize(1024, 768), "gallery", ccp(512, 717), nullptr, CCPointZero)) return false;
  const float sx = scale().width;
  const float sy = scale().height;
  CCUserDefault *settings = CCUserDefault::sharedUserDefault();

  CCMenu *menu = CCMenu::create();
  menu->setPosition(CCPointZero);
  background()->addChild(menu);
  setMenu(menu);

  // The illustration last shown; a stale or edited value is brought back
  // inside the gallery.
  const int tag = clampIllustrationIndex(settings->getIntegerForKey("tag", 0));
  // Pages count from 1 but the menus from 0: tag 17 gives 17 / 12 + 1 = 2, which is pageMenus_[1].
  currentPage_ = tag / kIllustrationsPerPage + 1;

  const char *font = textFontName();
  const float size = static_cast<float>(fontSizeNormal() - 8);
  pageLabel_ = CCLabelTTF::create(" 1 / 3 ", font, size);
  if (pageLabel_) {
    pageLabel_->setPosition(ccp(512 * sx, kLabelY * sy));
    pageLabel_->setColor(normalColor_);
    background()->addChild(pageLabel_);
  }

  // The current page lands at x 0: opened on page 2, the menus stand at -2048, 0 and 2048, times
  // the scale.
  for (int p = 0; p < 3; ++p) {
    pageMenus_[p] = CCMenu::create();
    pageMenus_[p]->setPosition(ccp((p - currentPage_ + 1) * kPageOffset * sx, 0));
    background()->addChild(pageMenus_[p]);
  }

  unlocked_ = 0;
  // Entry 17 is column 1, row 5 / 4 = 1 of the second menu, at (408, 400) before scaling. The
  // arrow entries start at 36, so the illustration count must not go beyond that.
  for (int i = 0; i < kIllustrationCount; ++i) {
    const int column = i % 4;
    const int row = (i % 12) / 4;
    Thumbnail &t = thumbnails_[i];
    t.locked = illustrationLocked(i);
    std::snprintf(t.image, sizeof t.image, "thumb_%d.jpg", i + 1);
    CCMenuItem *item = nullptr;
    if (t.locked) {
      item = createMenuImageItem(t.placeholder, this, nullptr);
    } else {
      item = createMenuImageItem(t.image, this, menu_selector(BKVGallery::onThumbnail));
      // Counted by lock state, so a missing thumbnail image does not lower the percentage.
      ++unlocked_;
    }
    t.item = item;
    if (item) {
      item->setScale(0.4f);
      item->setTag(i);
      item->setPosition(ccp((200 + 208 * column) * sx, (516 - 116 * row) * sy));
      pageMenus_[i / 12]->addChild(item);
    }
    // Filled in even when the item is null, so that the index links of its neighbours still lead
    // to a complete entry.
    BKMenuItem &e = entries_[i];
    e.item = item;
    e.left = column == 0 ? kEntryLeftArrow : i - 1;
    e.right = column == 3 ? kEntryRightArrow : i + 1;
    e.up = row == 0 ? kEntryBack : i - 4;
    e.down = row == 2 ? kEntryBack : i + 4;
  }

  settings->setIntegerForKey("nbIllustrationsUnlocked", unlocked_);
  if (unlocked_ == kIllustrationCount && static_cast<int>(achievementList.size()) > kAllIllustrationsAchievement) {
    if (Achievement *a = achievementList[kAllIllustrationsAchievement]) a->unlock();
  }

  char percent[24];
  // Multiplying first keeps the integer division useful: 7 unlocked gives 700 / 36 = 19, where 7 /
  // 36 would be 0.
  std::snprintf(percent, sizeof percent, " %d %% ", unlocked_ * 100 / kIllustrationCount);
  percentLabel_ = CCLabelTTF::create(percent, font, size);
  if (percentLabel_) {
    percentLabel_->setPosition(ccp(871.1642f * sx, kLabelY * sy));
    percentLabel_->setColor(normalColor_);
    background()->addChild(percentLabel_);
  }

  backButton_ = createLabelButton("btn_back_generic", "back_label", ccp(125, 50), font, size,
                                  menu_selector(BKVGallery::onBackButton), true, 1);

  leftArrow_ = createMenuImageItem("arrow_left_videosettings", this, menu_selector(BKVGallery::previousPage));
  rightArrow_ = createMenuImageItem("arrow_right_videosettings", this, menu_selector(BKVGallery::nextPage));
  if (leftArrow_) {
    leftArrow_->setPosition(ccp(42 * sx, 384 * sy));
    leftArrow_->setVisible(false);
    menu->addChild(leftArrow_);
  }
  if (rightArrow_) {
    rightArrow_->setPosition(ccp(982 * sx, 384 * sy));
    menu->addChild(rightArrow_);
  }

  // The arrows' up and down links hold for all pages. The other links set here fit page 1 and are
  // replaced by updatePageLabel() below.
  BKMenuItem &left = entries_[kEntryLeftArrow];
  left.item = leftArrow_;
  left.up = left.down = kEntryBack;
  BKMenuItem &right = entries_[kEntryRightArrow];
  right.item = rightArrow_;
  right.up = right.down = kEntryBack;
  right.left = 3;
  right.right = 0;
  BKMenuItem &back = entries_[kEntryBack];
  back.item = backButton_;
  back.up = 8;
  back.down = 0;
  setEntries(entries_, kEntryCount);

  for (int i = 0; i < kIllustrationCount; ++i) {
    entries_[i].setNormalColor(normalColor_);
    entries_[i].setSelectedColor(selectedColor_);
    entries_[i].setActivatedColor(selectedColor_);
  }
  for (int a = kEntryLeftArrow; a <= kEntryRightArrow; ++a) {
    entries_[a].setNormalColor(normalColor_);
    entries_[a].setSelectedColor(normalColor_);
    entries_[a].setActivatedColor(normalColor_);
  }

  for (int p = 0; p < 3; ++p) {
    groups_[p].allocate(3, 4);
    for (int r = 0; r < 3; ++r) {
      // Page index 1, row 2 starts at 12 + 8 = 20 and holds entries 20 to 23.
      const int first = 12 * p + 4 * r;
      groups_[p].setRow(r, 4, first, first + 1, first + 2, first + 3);
    }
  }
  setGroups(groups_, 3);

  selectEntry(tag, 0, false);
  updatePageLabel(currentPage_);
  return true;
}

// Also sets currentPage_ and the arrows' visibility. A page outside 1 to 3 changes nothing, which
// keeps the table index in range too.
void BKVGallery::updatePageLabel(int page) {
  if (page < 1 || page > 3) return;
  currentPage_ = page;
  const PageLinks &links = kPageLinks[page - 1];
  if (leftArrow_) leftArrow_->setVisible(page != 1);
  if (rightArrow_) rightArrow_->setVisible(page != 3);
  char text[16];
  std::snprintf(text, sizeof text, " %d / 3 ", page);
  if (pageLabel_) pageLabel_->setString(text);
  entries_[kEntryLeftArrow].left = links.leftArrow[0];
  entries_[kEntryLeftArrow].right = links.leftArrow[1];
  entries_[kEntryRightArrow].left = links.rightArrow[0];
  entries_[kEntryRightArrow].right = links.rightArrow[1];
  entries_[kEntryBack].up = links.back[0];
  entries_[kEntryBack].down = links.back[1];
}

// Slides the page `from` (1-3) off to the side it leaves by and `page` in.
void BKVGallery::turnTo(int page, int from) {
  const float sx = scale().width;
  // Going forward pushes the old page out to the left, going back to the right, so it waits on the
  // side it will return from.
  const float away = page > from ? -kPageOffset : kPageOffset;
  if (CCMenu *old = pageMenus_[from - 1]) {
    old->runAction(CCMoveTo::create(kPageSlideSeconds, ccp(away * sx, 0)));
  }
  if (CCMenu *shown = pageMenus_[page - 1]) {
    shown->runAction(CCMoveTo::create(kPageSlideSeconds, CCPointZero));
  }
}

// On page 3 nothing slides; label and links are just set again. Otherwise the selection lands on
// 12 or 24, the top left thumbnail, beside the edge just crossed.
void BKVGallery::nextPage(CCObject *) {
  const int from = currentPage_;
  if (from >= 3) {
    currentPage_ = 3;
  } else {
    currentPage_ = from + 1;
    turnTo(currentPage_, from);
    selectEntry(currentPage_ == 2 ? 12 : 24, 0, false);
  }
  updatePageLabel(currentPage_);
}

// Mirror of nextPage(): the selection lands on 3 or 15, the right end of the top row.
void BKVGallery::previousPage(CCObject *) {
  const int from = currentPage_;
  if (from <= 1) {
    currentPage_ = 1;
  } else {
    currentPage_ = from - 1;
    turnTo(currentPage_, from);
    selectEntry(currentPage_ == 1 ? 3 : 15, 0, false);
  }
  updatePageLabel(currentPage_);
}

// A move that lands on a page arrow turns the page that way.
void BKVGallery::moveAndTurn(int direction) {
  const int cursor = actingCursor();
  moveCursor(direction, cursor);
  // A negative cursor goes to moveCursor() unchanged but is read back as cursor 0.
  const int e = getCursorEntry(cursor < 0 ? 0 : cursor);
  if (e == kEntryLeftArrow) {
    previousPage();
  } else if (e == kEntryRightArrow) {
    nextPage();
  }
}

void BKVGallery::onLeft() { moveAndTurn(nav::kLeft); }
void BKVGallery::onRight() { moveAndTurn(nav::kRight); }

void BKVGallery::onThumbnail(CCObject *sender) {
  CCNode *node = dynamic_cast<CCNode *>(sender);
  if (!node) return;
  const int index = clampIllustrationIndex(node->getTag());
  // Stored before the scene change because the viewer takes its starting illustration from this
  // key.
  CCUserDefault::sharedUserDefault()->setIntegerForKey("tag", index);
  changeScene(
      this,
      [] {
        CCScene *viewer = BKVillustrationFullScreen::scene();
        return viewer ? static_cast<CCScene *>(CCTransitionFade::create(kSceneSlideSeconds, viewer)) : nullptr;
      },
      SceneChangeMode::Replace, SceneTransition::None);
}

void BKVGallery::onBack() {
  menusound::play(menusound::kPreselect);
  CCUserDefault::sharedUserDefault()->setBoolForKey("isFirstLaunch", false);
  changeScene(
      this, [] { return SceneFactory::createScene(kSceneMainMenu); }, SceneChangeMode::Replace,
      SceneTransition::MoveInB);
}
