/*
 * Shows one picture at a time and slides between those of a loaded page. init() only prepares the
 * background and loading label; the rest waits for onEnterTransitionDidFinish(), which reads the
 * settings, has loadPage() pick and load pictures, builds the hidden overlay menu and then turns
 * input on. Keys, arrows and swipes look for an unlocked neighbour: on the loaded page slide()
 * moves to it, beyond it reload() replaces the whole scene. position_ names the current picture,
 * and leaving_ blocks further steps once a scene change has begun.
 */
#include "game/BKVillustrationFullScreen.h"

#include <cmath>
#include <cstdio>

#include "Cocos2DX/common/ImagesAndFonts.h"
#include "Cocos2DX/common/MenuSound.h"
#include "Cocos2DX/common/SceneChange.h"
#include "Cocos2DX/common/StringsLoader.h"
#include "game/BKVGallery.h"
#include "game/SceneFactory.h"

USING_NS_CC;

namespace {

constexpr float kSlideSeconds = 0.4f;
constexpr float kReturnSeconds = 0.2f;
constexpr float kFadeSeconds = 0.3f;
constexpr ccColor3B kOrange = {220, 130, 0};

// Null passes through, so a scene that could not be made is not wrapped in a transition.
CCScene *faded(CCScene *scene) {
  return scene ? static_cast<CCScene *>(CCTransitionFade::create(kFadeSeconds, scene)) : nullptr;
}

float distance(const CCPoint &a, const CCPoint &b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

BKVillustrationFullScreen *BKVillustrationFullScreen::create() { return createInitialised<BKVillustrationFullScreen>(); }

CCScene *BKVillustrationFullScreen::scene() { return SceneFactory::wrap(create()); }

BKVillustrationFullScreen::~BKVillustrationFullScreen() {
  // Pairs with the retain in onEnterTransitionDidFinish(); still null if that never ran.
  if (touches_) touches_->release();
}

bool BKVillustrationFullScreen::init() {
  if (!KesCCLayer::init()) return false;
  CCSprite *bg = loadEmptyBackground();
  if (!bg) return false;
  background_ = bg;
  addChild(background_, 0);
  const CCRect box = background_->boundingBox();
  // The bounding box includes the node's own scale; dividing it out gives the local units in which
  // the children are placed. A box 2048 wide at scale 2 gives 1024.
  width_ = background_->getScaleX() != 0 ? box.size.width / background_->getScaleX() : 0;
  height_ = background_->getScaleY() != 0 ? box.size.height / background_->getScaleY() : 0;
  scale_ = CCSize(width_ / 1024.0f, height_ / 768.0f);

  const std::string loading = StringsLoader::getInstance()->getString("loading");
  loadingLabel_ = CCLabelTTF::create(loading.c_str(), textFontName(), static_cast<float>(fontSizeNormal() + 6));
  if (loadingLabel_) {
    loadingLabel_->setPosition(ccp(width_ - width_ / 3, height_ / 10.7f));
    loadingLabel_->setColor(kOrange);
    background_->addChild(loadingLabel_, 1);
  }
  return true;
}

// Starts one past `from`, so a caller passing start - 1 has start itself tested first. With end 12
// and 10 and 11 locked, 9 gives 12, which the callers take as a sign to look beyond the page.
int BKVillustrationFullScreen::nextUnlocked(int from, int end) const {
  int i = from + 1;
  while (i < end && (i < 0 || pictures_[i].locked)) ++i;
  return i;
}

// Mirror of nextUnlocked(): with first 12 and nothing unlocked from 12 up to `from`, the result is
// 11, the last index of the page before.
int BKVillustrationFullScreen::previousUnlocked(int from, int first) const {
  int i = from - 1;
  while (i >= first && (i >= kIllustrationCount || pictures_[i].locked)) --i;
  return i;
}

void BKVillustrationFullScreen::onEnterTransitionDidFinish() {
  for (Picture &p : pictures_) p.sprite = nullptr;
  if (touches_) touches_->release();
  // The array comes autoreleased, so without the retain it would be gone by the next touch.
  touches_ = CCArray::createWithCapacity(10);
  touches_->retain();
  overlayShown_ = false;
  CCTextureCache::sharedTextureCache()->removeUnusedTextures();

  CCUserDefault *settings = CCUserDefault::sharedUserDefault();
  position_ = clampIllustrationIndex(settings->getIntegerForKey("tag", 0));
  // May be left over from an earlier reload when the gallery opens the viewer. Both directions
  // test the start index first, so an unlocked illustration is found either way.
  const int direction = settings->getIntegerForKey("nextPage", 0);
  CCLog("position init : %d", position_);
  CCLog("state  : %d", direction);

  firstUnlocked_ = kIllustrationCount;
  lastUnlocked_ = -1;
  for (int i = 0; i < kIllustrationCount; ++i) {
    pictures_[i].locked = illustrationLocked(i);
    if (!pictures_[i].locked) {
      if (firstUnlocked_ == kIllustrationCount) firstUnlocked_ = i;
      lastUnlocked_ = i;
    }
  }

  // Rounds down to the start of the page: 17 / 12 * 12 = 12.
  const int first = position_ / kIllustrationsPerPage * kIllustrationsPerPage;
  // loadPage() can succeed although the chosen picture's image failed to load, so the sprite is
  // checked as well.
  if (!loadPage(first, first + kIllustrationsPerPage, position_, direction) || !currentPicture()) {
    // Nothing can be shown: back to the gallery on the next tick, never from
    // inside the scene change that is finishing.
    scheduleOnce(schedule_selector(BKVillustrationFullScreen::leaveWhenNothingShows), 0);
    KesCCLayer::onEnterTransitionDidFinish();
    return;
  }
  CCSprite *shown = currentPicture();
  shown->setPosition(centre());
  // loadPage() adds the other pictures of the page to the background but leaves this one out.
  background_->addChild(shown);

  const char *font = textFontName();
  const std::string backText = StringsLoader::getInstance()->getString("back_label");
  CCLabelTTF *label = CCLabelTTF::create(backText.c_str(), font, 12.0f);
  // Only a backdrop: it has no target and is disabled below, so the label button takes the press.
  CCMenuItemSprite *backImage = createMenuImageItem("btn_back_generic", nullptr, nullptr);
  if (label) {
    backButton_ = BKMenuItemLabelButton::create(label, this, menu_selector(BKVillustrationFullScreen::onGoBack));
  }
  const CCPoint backAt(125 * scale_.width, 50 * scale_.height);
  if (backButton_) {
    backButton_->setColor(kOrange);
    backButton_->setPosition(backAt);
    backButton_->setBackgroundItem(backImage);
  }
  if (backImage) {
    backImage->setPosition(ccp(backAt.x, backAt.y - 2));
    backImage->setEnabled(false);
  }

  leftArrow_ = createMenuImageItem("arrow_left_videosettings", this, menu_selector(BKVillustrationFullScreen::onLeftArrow));
  rightArrow_ =
      createMenuImageItem("arrow_right_videosettings", this, menu_selector(BKVillustrationFullScreen::onRightArrow));
  if (leftArrow_) leftArrow_->setPosition(ccp(width_ / 14, height_ / 2));
  if (rightArrow_) rightArrow_->setPosition(ccp(width_ - width_ / 14, height_ / 2));
  updateArrows(position_);

  overlayMenu_ = CCMenu::create();
  // At equal depth the order of adding is the drawing order, so the backdrop goes in before the
  // label button.
  for (CCMenuItem *item : {static_cast<CCMenuItem *>(leftArrow_), static_cast<CCMenuItem *>(rightArrow_),
                           static_cast<CCMenuItem *>(backImage), static_cast<CCMenuItem *>(backButton_)}) {
    if (item) overlayMenu_->addChild(item);
  }
  overlayMenu_->setPosition(CCPointZero);
  // Transparent and disabled, to match overlayShown_ being false; if enabled, unseen buttons could
  // take a tap.
  overlayMenu_->setOpacity(0);
  overlayMenu_->setEnabled(false);
  background_->addChild(overlayMenu_, 1);

  KesCCLayer::onEnterTransitionDidFinish();  // input on
}

bool BKVillustrationFullScreen::loadPage(int first, int end, int start, int direction) {
  // Each call either searches a later (or earlier) page, or turns round once
  // towards the illustration shown before; so the chain ends after a few pages.
  int turns = 0;
  if (direction != 2) direction = 1;  // an unknown direction searches forward
  // The fallback when the search runs out: reload() stores here the illustration being left.
  const int old = clampIllustrationIndex(CCUserDefault::sharedUserDefault()->getIntegerForKey("oldPosition", 0));
  int found = -1;
  for (;;) {
    if (loadingLabel_) loadingLabel_->setVisible(true);
    pageFirst_ = first;
    pageEnd_ = end;
    if (direction == 1) {
      const int i = nextUnlocked(start - 1, end);
      if (i < end) {
        found = i;
        break;
      }
      // The equality test relies on `end` moving in whole pages and on the picture count being a
      // multiple of the page size.
      if (end != pictureCount_) {
        start = end;
        first += kIllustrationsPerPage;
        end += kIllustrationsPerPage;
        continue;
      }
      CCLog("OLD POSITION : %d", old);
      // The first dead end turns the search back from the old position; a second leaves found at
      // -1. With tag 12, old 5 and 12 to 35 locked, it tries 12 to 23, then 24 to 35, then 5 down
      // to 0.
      if (turns++ > 0) break;
      CCUserDefault::sharedUserDefault()->setIntegerForKey("tag", old);
      first = old / kIllustrationsPerPage * kIllustrationsPerPage;
      end = first + kIllustrationsPerPage;
      start = old;
      direction = 2;
    } else {
      const int i = previousUnlocked(start + 1, first);
      CCLog("POSITION : %d", i);
      if (i >= first) {
        found = i;
        break;
      }
      // An earlier page is entered at its last index: from first 24 the search goes on at 23, on
      // page 12 to 23.
      if (first != 0) {
        start = first - 1;
        first -= kIllustrationsPerPage;
        end -= kIllustrationsPerPage;
        continue;
      }
      if (turns++ > 0) break;
      CCUserDefault::sharedUserDefault()->setIntegerForKey("tag", old);
      first = old / kIllustrationsPerPage * kIllustrationsPerPage;
      end = first + kIllustrationsPerPage;
      start = old;
      direction = 1;
    }
  }
  if (found < 0) {
    if (loadingLabel_) loadingLabel_->setVisible(false);
    return false;
  }
  // Must be set before the loop below, which places pictures by comparing their index with it.
  position_ = found;

  for (int a = first; a < end; ++a) {
    if (pictures_[a].locked) continue;
    char name[40];
    // File numbers start at 1: index 23 loads images/illustration_24.jpg.
    std::snprintf(name, sizeof name, "illustration_%d", a + 1);
    char path[64];
    std::snprintf(path, sizeof path, "images/%s.jpg", name);
    CCSprite *sprite = loadSpriteForAspectRatio(path);
    pictures_[a].sprite = sprite;
    if (!sprite) continue;
    sprite->setScale(1.0f);
    // Later pictures wait two widths to the right and earlier ones to the left, so that slide()
    // brings them in from the matching side.
    if (a > position_) {
      sprite->setPosition(ccp(2 * width_, height_ / 2));
      background_->addChild(sprite);
    } else if (a < position_) {
      sprite->setPosition(ccp(-2 * width_, height_ / 2));
      background_->addChild(sprite);
    }
  }
  if (loadingLabel_) loadingLabel_->setVisible(false);
  return true;
}

CCSprite *BKVillustrationFullScreen::currentPicture() const { return pictureAt(position_); }

// Compares with the first and last unlocked of the whole gallery, so an arrow can show although
// its target is not on the loaded page.
void BKVillustrationFullScreen::updateArrows(int position) {
  if (leftArrow_) leftArrow_->setVisible(firstUnlocked_ < position);
  if (rightArrow_) rightArrow_->setVisible(position < lastUnlocked_);
}

void BKVillustrationFullScreen::toggleOverlay() {
  if (!overlayMenu_) return;
  // Ends a fade still running, so that two fades do not both set the opacity.
  overlayMenu_->stopAllActions();
  if (!overlayShown_) {
    overlayMenu_->runAction(CCFadeIn::create(kFadeSeconds));
    overlayMenu_->setEnabled(true);
    if (backButton_) backButton_->setColor(ccc3(255, 255, 255));
    overlayShown_ = true;
  } else {
    overlayMenu_->runAction(CCFadeOut::create(kFadeSeconds));
    overlayMenu_->setEnabled(false);
    overlayShown_ = false;
  }
}

void BKVillustrationFullScreen::goBackToGallery() {
  // A second press during the fade stops here. The flag is cleared again if the scene change
  // fails.
  if (leaving_) return;
  setEnabled(false);
  leaving_ = true;
  if (overlayMenu_) overlayMenu_->setEnabled(false);
  menusound::play(menusound::kPreselect);
  CCUserDefault *settings = CCUserDefault::sharedUserDefault();
  settings->setBoolForKey("isFirstLaunch", false);
  // Makes the gallery open on this illustration's page with it selected.
  settings->setIntegerForKey("tag", position_);
  if (!changeScene(this, [] { return faded(sceneOf<BKVGallery>()); }, SceneChangeMode::Replace, SceneTransition::None)) {
    leaving_ = false;
  }
}

void BKVillustrationFullScreen::leaveWhenNothingShows(float) { goBackToGallery(); }

void BKVillustrationFullScreen::onValidate() {
  // Confirming stands for the back button, so it acts only while the overlay is shown.
  if (overlayShown_) goBackToGallery();
}

// `to` must be on the loaded page for its sprite to be found. The incoming picture drops any zoom
// left from before, and position_ changes at once, not when the slide ends.
void BKVillustrationFullScreen::slide(int from, int to, float away) {
  if (CCSprite *old = pictureAt(from)) old->runAction(CCMoveTo::create(kSlideSeconds, ccp(away, height_ / 2)));
  if (CCSprite *next = pictureAt(to)) {
    next->runAction(CCMoveTo::create(kSlideSeconds, centre()));
    next->setScale(pictureScale_);
  }
  position_ = to;
}

void BKVillustrationFullScreen::centreCurrent(float seconds) {
  if (CCSprite *p = currentPicture()) {
    p->runAction(CCMoveTo::create(seconds, centre()));
    p->setScale(pictureScale_);
  }
}

// Input goes off first so that no step starts during the fade. The current position goes into
// "oldPosition", giving the new viewer a place to turn back to if the search from `tag` finds
// nothing.
void BKVillustrationFullScreen::reload(int direction, int tag) {
  if (leaving_) return;
  leaving_ = true;
  setKeypadEnabled(false);
  setKeyboardEnabled(false);
  setTouchEnabled(false);
  CCUserDefault *settings = CCUserDefault::sharedUserDefault();
  settings->setIntegerForKey("nextPage", direction);
  settings->setIntegerForKey("oldPosition", position_);
  settings->setIntegerForKey("tag", tag);
  // The pictures stay while the fade runs: the scene is handed over as it is.
  if (!showScene(faded(scene()), SceneChangeMode::Replace, SceneTransition::None)) leaving_ = false;
}

// Ignored while the current picture is moving, so steps do not overlap. On page 12 to 23, showing
// 20 with 21 to 23 locked, next is 24. If lastUnlocked_ is 30, reload(1, 24) makes the new viewer
// search from 24; if it is 20, only the arrows are put back. On the last page next is 36 and the
// picture is recentred.
void BKVillustrationFullScreen::onRight() {
  CCSprite *current = currentPicture();
  if (leaving_ || (current && current->numberOfRunningActions() > 0)) return;
  const int next = nextUnlocked(position_, pageEnd_);
  updateArrows(next);
  CCLog("old position : %d", position_);
  CCLog(" position : %d", next);
  if (next < pageEnd_) {
    slide(position_, next, -2 * width_);
  } else if (next < kIllustrationCount) {
    if (next > lastUnlocked_) {
      updateArrows(position_);
    } else {
      reload(1, next);
    }
  } else {
    centreCurrent(kSlideSeconds);
  }
}

// Mirror of onRight(): on page 12 to 23 a result of 11 leads to reload(2, 11), which searches down
// from 11. On the first page -1 recentres the picture.
void BKVillustrationFullScreen::onLeft() {
  CCSprite *current = currentPicture();
  if (leaving_ || (current && current->numberOfRunningActions() > 0)) return;
  const int previous = previousUnlocked(position_, pageFirst_);
  updateArrows(previous);
  CCLog("old position : %d", position_);
  CCLog(" position : %d", previous);
  if (previous >= pageFirst_) {
    slide(position_, previous, 2 * width_);
  } else if (previous >= 0) {
    if (previous < firstUnlocked_) {
      updateArrows(position_);
    } else {
      reload(2, previous);
    }
  } else {
    centreCurrent(kReturnSeconds);
  }
}

void BKVillustrationFullScreen::ccTouchesBegan(CCSet *touches, CCEvent *) {
  // The list exists only once the entering transition has ended; earlier touches are dropped.
  if (!touches_) return;
  for (CCObject *t : *touches) touches_->addObject(t);
  if (touches_->count() == 1) movedDistance_ = 0;
}

void BKVillustrationFullScreen::ccTouchesMoved(CCSet *touches, CCEvent *) {
  if (!touches_ || touches_->count() == 0) return;
  CCSprite *picture = currentPicture();
  if (touches_->count() == 1) {
    CCTouch *touch = dynamic_cast<CCTouch *>(touches_->objectAtIndex(0));
    if (!touch || !touches->containsObject(touch)) return;
    const CCPoint now = touch->getLocation();
    const CCPoint before = touch->getPreviousLocation();
    // Adds up the path, not the net shift: 8 out and 8 back count as 16, past the tap limit of 10.
    movedDistance_ += distance(now, before);
    if (!picture) return;
    // Finger movement in the pictures' own pixels.
    const float kx = background_->getScaleX() != 0 ? background_->getScaleX() : 1;
    const float ky = background_->getScaleY() != 0 ? background_->getScaleY() : 1;
    CCPoint at = picture->getPosition();
    at.x += (now.x - before.x) / kx;
    // At rest scale the picture follows the finger sideways only; zoomed in, it moves both ways.
    if (picture->getScale() > pictureScale_) {
      at.y += (now.y - before.y) / ky;
    } else {
      at.y = height_ / 2;
    }
    picture->setPosition(at);
    return;
  }
  CCTouch *a = dynamic_cast<CCTouch *>(touches_->objectAtIndex(0));
  CCTouch *b = dynamic_cast<CCTouch *>(touches_->objectAtIndex(1));
  if (!a || !b || !picture) return;
  const float before = distance(a->getPreviousLocation(), b->getPreviousLocation());
  const float now = distance(a->getLocation(), b->getLocation());
  if (before <= 0) return;
  float s = picture->getScale() * now / before;
  // Clamping to pictureScale_ itself lets ccTouchesEnded() compare with ==. Fingers spreading from
  // 200 to 300 turn scale 1.0 into 1.5; doubling the distance again gives 3.0, cut to 2.5.
  if (s < pictureScale_) s = pictureScale_;
  if (s > kMaxZoom) s = kMaxZoom;
  picture->setScale(s);
}

void BKVillustrationFullScreen::ccTouchesEnded(CCSet *touches, CCEvent *) {
  if (!touches_) return;
  // Read before the ended touches are removed below.
  const bool single = touches_->count() == 1;
  CCSprite *picture = currentPicture();
  if (picture && picture->getScale() == pictureScale_ && !leaving_) {
    const float x = picture->getPosition().x;
    // At width 1024 the edge is about 293: a picture centre left of 293 steps forward, right of
    // about 731 steps back, and between them it returns to the middle.
    const float edge = width_ / 3.5f;
    bool settled = true;
    if (x > edge && x < width_ - edge) {
      centreCurrent(kReturnSeconds);
    } else if (x < edge) {
      const int next = nextUnlocked(position_, pageEnd_);
      if (next < pageEnd_) {
        slide(position_, next, -2 * width_);
      } else if (next < kIllustrationCount) {
        // lastUnlocked_ is not consulted here: with nothing unlocked further on, the new viewer's
        // loadPage() turns back to "oldPosition".
        reload(1, next);
        settled = false;
      } else {
        centreCurrent(kSlideSeconds);
      }
    } else if (x > width_ - edge) {
      const int previous = previousUnlocked(position_, pageFirst_);
      if (previous >= pageFirst_) {
        slide(position_, previous, 2 * width_);
      } else if (previous >= 0) {
        reload(2, previous);
        settled = false;
      } else {
        centreCurrent(kReturnSeconds);
      }
    } else {
      settled = false;
    }
    if (settled) {
      // slide() may have changed position_, so the picture is fetched again.
      if (CCSprite *p = currentPicture()) p->setScale(pictureScale_);
      updateArrows(position_);
    }
  }
  if (movedDistance_ <= kTapDistance && single && !leaving_) toggleOverlay();
  for (CCObject *t : *touches) touches_->removeObject(t);
  if (touches_->count() == 0) movedDistance_ = 0;
}

// Cancelled touches are only forgotten: no swipe, tap or recentring follows.
void BKVillustrationFullScreen::ccTouchesCancelled(CCSet *touches, CCEvent *) {
  if (!touches_) return;
  for (CCObject *t : *touches) touches_->removeObject(t);
  if (touches_->count() == 0) movedDistance_ = 0;
}
