#pragma once

#include "cocos2d.h"
#include "Cocos2DX/common/BKCCLayerBase.h"
#include "Cocos2DX/common/KesMenuItems.h"
#include "Cocos2DX/common/NavGroup.h"
#include "game/GalleryLocks.h"

// The gallery: the 36 illustrations as thumbnails on three pages of twelve.
// A locked thumbnail shows a placeholder and cannot be opened; an unlocked
// one opens the full-screen viewer on its illustration. Also the page
// number, the share unlocked, two page arrows and a back button.
class BKVGallery : public BKCCLayer<BKVGallery> {
 public:
  static constexpr int kEntryLeftArrow = 36;
  static constexpr int kEntryRightArrow = 37;
  static constexpr int kEntryBack = 38;
  static constexpr int kEntryCount = 39;
  // The achievement all 36 illustrations unlock.
  static constexpr int kAllIllustrationsAchievement = 26;

  struct Thumbnail {
    bool locked = true;
    char image[32] = {};
    const char *placeholder = "bk_illustration_locked";
    cocos2d::CCMenuItem *item = nullptr;  // null when its image is missing
  };

  bool init() override;

  void onBack() override;
  void onLeft() override;
  void onRight() override;
  void nextPage(cocos2d::CCObject *sender = nullptr);
  void previousPage(cocos2d::CCObject *sender = nullptr);
  void updatePageLabel(int page);
  void onThumbnail(cocos2d::CCObject *sender);
  void onBackButton(cocos2d::CCObject *) { onBack(); }

  int currentPage() const { return currentPage_; }
  int unlockedCount() const { return unlocked_; }
  cocos2d::CCLabelTTF *pageLabel() const { return pageLabel_; }
  cocos2d::CCLabelTTF *percentLabel() const { return percentLabel_; }
  cocos2d::CCMenu *pageMenu(int page) const { return page >= 0 && page < 3 ? pageMenus_[page] : nullptr; }
  const Thumbnail &thumbnail(int i) const { return thumbnails_[i]; }
  cocos2d::CCMenuItemSprite *leftArrow() const { return leftArrow_; }
  cocos2d::CCMenuItemSprite *rightArrow() const { return rightArrow_; }
  BKMenuItemLabelButton *backButton() const { return backButton_; }
  const BKMenuItem &entry(int i) const { return entries_[i]; }

 private:
  void turnTo(int page, int from);
  void moveAndTurn(int direction);

  int currentPage_ = 1;
  int unlocked_ = 0;
  cocos2d::CCLabelTTF *pageLabel_ = nullptr;
  cocos2d::CCMenu *pageMenus_[3] = {nullptr, nullptr, nullptr};
  Thumbnail thumbnails_[kIllustrationCount];
  cocos2d::CCLabelTTF *percentLabel_ = nullptr;
  BKMenuItem entries_[kEntryCount];
  NavGroup groups_[3];
  cocos2d::CCMenuItemSprite *leftArrow_ = nullptr;
  cocos2d::CCMenuItemSprite *rightArrow_ = nullptr;
  BKMenuItemLabelButton *backButton_ = nullptr;
};
