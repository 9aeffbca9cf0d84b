#pragma once

#include "cocos2d.h"
#include "Cocos2DX/common/KesCCLayer.h"
#include "Cocos2DX/common/KesMenuItems.h"
#include "game/GalleryLocks.h"

// One unlocked illustration full screen: step to the previous or next
// unlocked one with keys, pad, the on-screen arrows or a swipe, zoom with two
// fingers, and go back to the gallery. Only the pictures of one gallery page
// are loaded; stepping past the page makes a new viewer for the neighbouring
// page, handing over "tag", "nextPage" and "oldPosition" in the settings.
class BKVillustrationFullScreen : public KesCCLayer {
 public:
  static constexpr float kMaxZoom = 2.5f;
  static constexpr float kTapDistance = 10.0f;

  struct Picture {
    bool locked = true;
    cocos2d::CCSprite *sprite = nullptr;  // loaded for the page shown only
  };

  static BKVillustrationFullScreen *create();
  static cocos2d::CCScene *scene();
  ~BKVillustrationFullScreen() override;

  bool init() override;
  void onEnterTransitionDidFinish() override;

  // Loads the pictures of one page and settles the illustration shown. False
  // when nothing can be shown (no unlocked illustration either way).
  bool loadPage(int first, int end, int start, int direction);
  void updateArrows(int position);
  void toggleOverlay();
  void goBackToGallery();
  void onGoBack(cocos2d::CCObject *) { goBackToGallery(); }

  void keyBackClicked() override { goBackToGallery(); }
  void onValidate() override;
  void onRight() override;
  void onLeft() override;
  void onRightArrow(cocos2d::CCObject *) { onRight(); }
  void onLeftArrow(cocos2d::CCObject *) { onLeft(); }

  void ccTouchesBegan(cocos2d::CCSet *touches, cocos2d::CCEvent *event) override;
  void ccTouchesMoved(cocos2d::CCSet *touches, cocos2d::CCEvent *event) override;
  void ccTouchesEnded(cocos2d::CCSet *touches, cocos2d::CCEvent *event) override;
  void ccTouchesCancelled(cocos2d::CCSet *touches, cocos2d::CCEvent *event) override;

  // State, for tests and the gesture code.
  int shownIndex() const { return position_; }
  int getPageFirst() const { return pageFirst_; }
  int getPageEnd() const { return pageEnd_; }
  int getFirstUnlocked() const { return firstUnlocked_; }
  int getLastUnlocked() const { return lastUnlocked_; }
  bool isLeaving() const { return leaving_; }
  bool isOverlayShown() const { return overlayShown_; }
  float getPictureScale() const { return pictureScale_; }
  float getMovedDistance() const { return movedDistance_; }
  void setMovedDistance(float d) { movedDistance_ = d; }
  cocos2d::CCSprite *currentPicture() const;
  cocos2d::CCSprite *pictureAt(int i) const { return i >= 0 && i < kIllustrationCount ? pictures_[i].sprite : nullptr; }
  cocos2d::CCMenuItemSprite *leftArrow() const { return leftArrow_; }
  cocos2d::CCMenuItemSprite *rightArrow() const { return rightArrow_; }
  cocos2d::CCMenu *overlayMenu() const { return overlayMenu_; }
  cocos2d::CCNode *pictureLayer() const { return background_; }
  float width() const { return width_; }
  float height() const { return height_; }

 private:
  // The next unlocked index after `from` below `end` (`end` when none), and
  // the last one before `from` at or above `first` (first - 1 when none).
  int nextUnlocked(int from, int end) const;
  int previousUnlocked(int from, int first) const;
  void slide(int from, int to, float away);
  void centreCurrent(float seconds);
  // A new viewer for the neighbouring page, after storing the hand-over.
  void reload(int direction, int tag);
  void leaveWhenNothingShows(float);
  cocos2d::CCPoint centre() const { return cocos2d::CCPoint(width_ / 2, height_ / 2); }

  cocos2d::CCNode *background_ = nullptr;
  float width_ = 0;
  float height_ = 0;
  cocos2d::CCSize scale_{1, 1};
  bool leaving_ = false;
  cocos2d::CCMenu *overlayMenu_ = nullptr;
  bool overlayShown_ = false;
  cocos2d::CCMenuItemSprite *leftArrow_ = nullptr;
  cocos2d::CCMenuItemSprite *rightArrow_ = nullptr;
  BKMenuItemLabelButton *backButton_ = nullptr;
  int firstUnlocked_ = kIllustrationCount;
  int lastUnlocked_ = -1;
  float pictureScale_ = 1.0f;
  Picture pictures_[kIllustrationCount];
  cocos2d::CCLabelTTF *loadingLabel_ = nullptr;
  int position_ = 0;
  int pictureCount_ = kIllustrationCount;
  int pageFirst_ = 0;
  int pageEnd_ = kIllustrationsPerPage;
  cocos2d::CCArray *touches_ = nullptr;
  float movedDistance_ = 0;
};
