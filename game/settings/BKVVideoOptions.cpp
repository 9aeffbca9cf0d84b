/*
 * Runs the video options screen, where a new resolution takes effect by building the screen again.
 * A press stores the wanted size and flags, then requestRebuild lets update leave for a fresh
 * instance of the same scene, whose init reads the flags, applies the size and may open the keep
 * or revert popup. The other options change members and labels at once, but the picture settings
 * are applied and full screen is switched only in onBack. The entry number ties together the link
 * table, the label items, the tags and the cursor.
 */
#include "game/settings/BKVVideoOptions.h"

#include <cstdio>

#include "Cocos2DX/common/DisplayModeManager.h"
#include "Cocos2DX/common/ImagesAndFonts.h"
#include "Cocos2DX/common/MenuSound.h"
#include "game/SceneFactory.h"
#include "game/settings/KeyConfigModel.h"
#include "game/settings/SettingsParts.h"
#include "game/settings/VideoModes.h"

USING_NS_CC;
using namespace settingsui;

namespace {

// Neighbours of each entry in the order up, down, left, right, with the entry number as row index.
// Row 0, for example, goes up to back (17), down to row 1, left to the left arrow (10) and right
// to row 5. Keep and revert (18 and 19) link only to each other, which holds the cursor inside the
// popup.
const int kLinks[BKVVideoOptions::kEntryCount][4] = {
    {17, 1, 10, 5},   {0, 2, 10, 6},   {1, 3, 10, 7},    {2, 4, 10, 8},   {3, 12, 10, 9},
    {17, 6, 0, 11},   {5, 7, 1, 11},   {6, 8, 2, 11},    {7, 9, 3, 11},   {8, 14, 4, 11},
    {-1, -1, -1, 0},  {-1, -1, 9, -1}, {4, 13, 14, 14},  {12, 16, 15, 15}, {4, 15, 12, 12},
    {14, 16, 13, 13}, {13, 17, -1, -1}, {16, 0, -1, -1}, {-1, -1, 19, 19}, {-1, -1, 18, 18},
};

}  // namespace

bool BKVVideoOptions::init() {
  CCTextureCache::sharedTextureCache()->removeUnusedTextures();
  changed_ = false;
  if (getBool("comeFromEmuScene", false)) setPerPlayerCursors(getInt("nb_simultaneous_players", 1) >= 2);
  scanlines_ = getInt("scanlinesID", 0);
  aspect_ = getInt("aspectRatioState", 0);
  filtering_ = getInt("filteringState", 0);
  fullscreenWanted_ = getBool("fullScreen", true);
  windowSize_ = CCDirector::sharedDirector()->getWinSize();
  currentMode_ = 0;
  const bool popupVideo = getBool("popupVideo", false);

  DisplayModeManager &display = DisplayModeManager::getInstance();
  // This is the receiving end of a rebuild: the screen before this one stored the size and set
  // changeRes. The old size has to be read before applyResolution, since onRevert needs it later.
  if (getBool("changeRes", false)) {
    previousWidth_ = static_cast<int>(windowSize_.width);
    previousHeight_ = static_cast<int>(windowSize_.height);
    const int w = getInt("newWidth", 800), h = getInt("newHeight", 600);
    if (static_cast<float>(w) != windowSize_.width || static_cast<float>(h) != windowSize_.height) {
      display.applyResolution(w, h);
    }
    // Read again because the mode search below must compare with the size the window really has
    // now.
    windowSize_ = CCDirector::sharedDirector()->getWinSize();
    // popupVideo tells a picked resolution from a revert or a reset, which also set changeRes but
    // ask no question.
    if (popupVideo) {
      changed_ = true;
      // The old size stays the stored one until the user keeps the new one.
      setInt("resolutionWidth", previousWidth_);
      setInt("resolutionHeight", previousHeight_);
    }
    // The request is used up here, so opening the screen again later does not apply the size a
    // second time.
    setBool("changeRes", false);
    flush();
  }

  if (!initLayer("bg_videosettings", CCSizeMake(1024, 768), "video_options", ccp(512, 717), nullptr, CCPointZero))
    return false;
  rebuildRequested_ = false;
  rebuildDelay_ = 2;
  display.minimumSize = CCSizeMake(800, 600);
  modes_ = videoModes(display);
  // Looks for the mode that equals the window size in both dimensions. If none does, currentMode_
  // keeps the 0 set above and the first page is shown.
  for (size_t i = 0; i < modes_.size(); ++i) {
    if (static_cast<float>(modes_[i].width) == windowSize_.width &&
        static_cast<float>(modes_[i].height) == windowSize_.height) {
      currentMode_ = static_cast<int>(i);
      break;
    }
  }
  // Integer division rounds down to the start of the page: mode 23 gives 23 / 10 * 10 = 20, and
  // mode 7 gives 0.
  pageStart_ = currentMode_ >= kRowsPerPage ? currentMode_ / kRowsPerPage * kRowsPerPage : 0;

  const char *font = labelFont();
  CCMenu *menu = CCMenu::create();
  menu->setPosition(CCPointZero);
  background()->addChild(menu, 1);
  setMenu(menu);

  // Resolution rows, the four toggles and reset.
  const float rowYs[5] = {604, 554, 504, 454, 404};
  // Creates one button with an empty label; the text follows through setItemText. The tag repeats
  // the entry number, from which onResolutionRow works out the mode. If the button can't be made,
  // its slots stay null and the label helpers skip it.
  auto optionItem = [&](int entry, float x, float y, SEL_MenuHandler action) {
    CCLabelTTF *label = CCLabelTTF::create("", font, 9);
    label->setPosition(at(this, 161, 20));
    BKCCMenuItemLabelSprite2 *item = makeImageLabelButton(label, "btn_videosettings", "rollbtn_videosettings", this, action);
    if (!item) return;
    item->setSelectedColor(selectedColor_);
    item->setActivatedColor(selectedColor_);
    item->setTag(entry);
    item->setPosition(at(this, x, y));
    menu->addChild(item);
    labelItems_[entry] = item;
    entries_[entry].item = item;
  };
  for (int i = 0; i < kRowsPerPage; ++i)
    optionItem(i, i < 5 ? 300 : 724, rowYs[i % 5], menu_selector(BKVVideoOptions::onResolutionRow));
  optionItem(kFullscreen, 300, 333, menu_selector(BKVVideoOptions::onFullscreenToggle));
  optionItem(kAspect, 300, 283, menu_selector(BKVVideoOptions::onAspectToggle));
  optionItem(kFiltering, 724, 333, menu_selector(BKVVideoOptions::onFilteringToggle));
  optionItem(kScanlines, 724, 283, menu_selector(BKVVideoOptions::onScanlinesToggle));
  optionItem(kReset, 512, 233, menu_selector(BKVVideoOptions::onResetDefaults));
  setItemText(kReset, text("reset_default"));
  updateFullscreenLabel();
  // With false the label is only drawn; true would also write the value back to the store.
  updateAspectLabel(false);
  updateFilteringLabel();
  updateScanlinesLabel(false);

  entries_[kBackEntry].item = addLabelButton(this, "btn_back_generic", "back_label", 125, 50, font, 12.0f,
                                             menu_selector(BKVVideoOptions::onBackButton));

  // Page arrows.
  CCMenu *arrows = CCMenu::create();
  arrows->setPosition(CCPointZero);
  background()->addChild(arrows, 2);
  const char *arrowNames[2] = {"menus/arrow_left_videosettings", "menus/arrow_right_videosettings"};
  const SEL_MenuHandler arrowActions[2] = {menu_selector(BKVVideoOptions::previousPage),
                                           menu_selector(BKVVideoOptions::nextPage)};
  for (int i = 0; i < 2; ++i) {
    CCSprite *sprite = loadSpriteForAspectRatio(arrowNames[i]);
    if (!sprite) continue;
    CCMenuItemSprite *arrow = CCMenuItemSprite::create(sprite, nullptr, this, arrowActions[i]);
    arrow->setPosition(at(this, i == 0 ? 62 : 962, 500));
    arrows->addChild(arrow);
    entries_[kLeftArrow + i].item = arrow;
  }
  // The left arrow shows on any page but the first, the right one while modes remain: with 23
  // modes it shows at page start 10 (20 < 23) and not at 20.
  setArrow(kLeftArrow, pageStart_ != 0);
  setArrow(kRightArrow, pageStart_ + kRowsPerPage < static_cast<int>(modes_.size()));

  // The popup.
  popup_ = addPopup(this);
  CCLabelTTF *question = CCLabelTTF::create(text("video_confirmation").c_str(), font, 9);
  question->setColor(normalColor_);
  question->setAnchorPoint(ccp(0, 0.5f));
  question->setPosition(at(this, 30, 200));
  popup_->addChild(question, 1);
  countdown_ = 10.0f;
  char shown[256];
  std::snprintf(shown, sizeof shown, "%s %d", text("reverting").c_str(), 10);
  countdownLabel_ = CCLabelTTF::create(shown, font, 9);
  countdownLabel_->setColor(selectedColor_);
  countdownLabel_->setAnchorPoint(ccp(1, 0.5f));
  countdownLabel_->setPosition(at(this, 994, 200));
  popup_->addChild(countdownLabel_, 1);
  CCMenu *popupMenu = CCMenu::create();
  popupMenu->setPosition(CCPointZero);
  popup_->addChild(popupMenu, 1);
  const char *answers[2] = {"keep", "revert"};
  const SEL_MenuHandler answerActions[2] = {menu_selector(BKVVideoOptions::onKeep),
                                            menu_selector(BKVVideoOptions::onRevert)};
  // Korean (11) gets slightly smaller answer labels than the other languages.
  const float answerSize = getInt("language", 0) == 11 ? 11.0f : 12.0f;
  for (int i = 0; i < 2; ++i) {
    CCLabelTTF *label = CCLabelTTF::create(text(answers[i]).c_str(), font, answerSize);
    KesCCMenuItemLabel *item = KesCCMenuItemLabel::create(label, this, answerActions[i]);
    item->setColor(normalColor_);
    addPopupAnswer(this, popup_, popupMenu, item, i == 0 ? 256 : 768);
    entries_[kKeep + i].item = item;
  }

  // Links are set in one pass at the end because the items come from several places above. An
  // entry whose item could not be created is passed on as null.
  for (int e = 0; e < kEntryCount; ++e)
    setEntry(entries_[e], entries_[e].item, kLinks[e][0], kLinks[e][1], kLinks[e][2], kLinks[e][3]);
  setEntries(entries_, kEntryCount);
  // The groups describe the two-column blocks: in the first, each line pairs row r with row r + 5;
  // in the second, full screen sits beside filtering and aspect beside scanlines.
  groups_[0].allocate(5, 2);
  for (int r = 0; r < 5; ++r) groups_[0].setRow(r, 2, r, r + 5);
  groups_[1].allocate(2, 2);
  groups_[1].setRow(0, 2, kFullscreen, kFiltering);
  groups_[1].setRow(1, 2, kAspect, kScanlines);
  setGroups(groups_, 2);
  fillResolutionRows();
  // The cursor takes a row, not a mode index: mode 23 on the page starting at 20 is row 3.
  selectEntry(currentMode_ - pageStart_, 0, false);
  for (int e : {kLeftArrow, kRightArrow}) setEntryColours(entries_[e], normalColor_);
  rememberedEntry_ = currentMode_ - pageStart_;
  // Called even without a question, because the call with false is what disables keep and revert
  // and enables the rest. rememberedEntry_ must be set by then, as it is passed along.
  showConfirmPopup(popupVideo);
  setBool("popupVideo", false);
  flush();
  scheduleUpdate();
  return true;
}

void BKVVideoOptions::onExit() {
  unscheduleUpdate();
  BKCCLayerBase::onExit();
}

// Labels exist only up to kReset, and the arrow slots in between stay null; for those and for
// numbers out of range the result is an empty string.
std::string BKVVideoOptions::itemText(int entry) const {
  if (entry < 0 || entry > kReset || !labelItems_[entry]) return {};
  auto *label = dynamic_cast<CCLabelTTF *>(labelItems_[entry]->getLabel());
  return label ? label->getString() : std::string();
}

void BKVVideoOptions::setItemText(int entry, const std::string &s) {
  if (entry < 0 || entry > kReset || !labelItems_[entry]) return;
  if (auto *label = dynamic_cast<CCLabelTTF *>(labelItems_[entry]->getLabel())) label->setString(s.c_str());
}

// Visibility and enabled state change together, and showConfirmPopup relies on it: when the popup
// closes, it enables an arrow only if that arrow is visible.
void BKVVideoOptions::setArrow(int entry, bool on) {
  CCMenuItem *arrow = entries_[entry].item;
  if (!arrow) return;
  arrow->setVisible(on);
  arrow->setEnabled(on);
}

void BKVVideoOptions::reselect(int entry) { settingsui::reselect(this, entry); }

// Writes the modes of the current page into the ten rows and hides rows past the end of the list.
// With 23 modes and page start 20, rows 0 to 2 are shown and 3 to 9 hidden. Call it after each
// change of pageStart_.
void BKVVideoOptions::fillResolutionRows() {
  for (int i = 0; i < kRowsPerPage; ++i) {
    BKCCMenuItemLabelSprite2 *row = labelItems_[i];
    if (!row) continue;
    const int index = pageStart_ + i;
    if (index < static_cast<int>(modes_.size())) {
      char shown[64];
      std::snprintf(shown, sizeof shown, "%d x %d", modes_[index].width, modes_[index].height);
      setItemText(i, shown);
      row->setVisible(true);
    } else {
      row->setVisible(false);
    }
  }
}

// The page start stops at 0. The cursor goes to row 9, the last one, as if it had walked in from
// the right; a page with another after it is full, so that row has a mode.
void BKVVideoOptions::previousPage(CCObject *) {
  menusound::play(menusound::kPreselect);
  pageStart_ = pageStart_ >= kRowsPerPage ? pageStart_ - kRowsPerPage : 0;
  setArrow(kLeftArrow, pageStart_ != 0);
  setArrow(kRightArrow, true);
  fillResolutionRows();
  reselect(9);
}

// Adds a page without an upper check, so it counts on the right arrow being off on the last page.
// The cursor lands on row 0, which has a mode whenever a next page exists.
void BKVVideoOptions::nextPage(CCObject *) {
  menusound::play(menusound::kPreselect);
  pageStart_ += kRowsPerPage;
  setArrow(kRightArrow, pageStart_ + kRowsPerPage < static_cast<int>(modes_.size()));
  setArrow(kLeftArrow, true);
  fillResolutionRows();
  reselect(0);
}

// The base class moves the cursor first; if that lands it on the arrow, the page turns without a
// separate press, and previousPage moves the cursor on to a row.
void BKVVideoOptions::onLeft() {
  BKCCLayerBase::onLeft();
  if (getCursorEntry(0) == kLeftArrow) previousPage();
}

void BKVVideoOptions::onRight() {
  BKCCLayerBase::onRight();
  if (getCursorEntry(0) == kRightArrow) nextPage();
}

void BKVVideoOptions::updateFullscreenLabel() {
  setItemText(kFullscreen, text("fullscreen_label_win32") + ": " +
                               text(fullscreenWanted_ ? "fullscreen_mode_label_win32" : "windowed_mode_label_win32"));
}

// later is true after a change by the user and then also stores the value. A state other than 1 or
// 2 leaves the text after the colon empty.
void BKVVideoOptions::updateAspectLabel(bool later) {
  std::string s = text("aspect_ratio_win32") + (later ? " : " : ": ");
  if (aspect_ == 1) s += text("desc_aspect_ratio_4_3_win32");
  if (aspect_ == 2) s += text("desc_aspect_ratio_16_9_win32");
  setItemText(kAspect, s);
  if (later) {
    setInt("aspectRatioState", aspect_);
    flush();
  }
}

void BKVVideoOptions::updateFilteringLabel() {
  setItemText(kFiltering, text("video_filtering_win32") + ": " +
                              text(filtering_ == 2 ? "desc_video_filtering_enabled_win32"
                                                   : "desc_video_filtering_disabled_win32"));
}

// A value outside 0 to 2 gives an empty state text instead of reading past keys. The first drawing
// puts the state through toUpperLabel; after a change it is used as it is.
void BKVVideoOptions::updateScanlinesLabel(bool later) {
  const char *keys[3] = {"desc_scanlines_disabled_win32", "desc_scanlines_enabled_50_win32",
                         "desc_scanlines_enabled_100_win32"};
  std::string state = scanlines_ >= 0 && scanlines_ <= 2 ? text(keys[scanlines_]) : std::string();
  setItemText(kScanlines, text("scanlines_win32") + ": " + (later ? state : toUpperLabel(state)));
  if (later) {
    setInt("scanlinesID", scanlines_);
    flush();
  }
}

// Only marks the wish and hides the screen; update does the actual leaving, so the menu callback
// that asked for it can finish first.
void BKVVideoOptions::requestRebuild() {
  rebuildRequested_ = true;
  if (background()) background()->setVisible(false);
}

void BKVVideoOptions::onResolutionRow(CCObject *item) {
  menusound::play(menusound::kPreselect);
  changed_ = true;
  auto *node = dynamic_cast<CCNode *>(item);
  if (!modes_.empty() && node) {
    // The tag is the row on the page, so row 3 with page start 20 means mode 23. The mode already
    // in use is left alone, which avoids a needless rebuild and question.
    const int index = node->getTag() + pageStart_;
    if (index != currentMode_ && index >= 0 && index < static_cast<int>(modes_.size())) {
      currentMode_ = index;
      // These values are the message to the next instance: init reads the size, and popupVideo
      // makes it ask whether to keep it.
      setBool("changeRes", true);
      setInt("newWidth", modes_[index].width);
      setInt("newHeight", modes_[index].height);
      setBool("popupVideo", true);
      flush();
      requestRebuild();
    }
  }
  reselect(currentMode_ - pageStart_);
}

// Flips only the wish and its label. Nothing is stored or switched until onBack compares the wish
// with the stored state.
void BKVVideoOptions::onFullscreenToggle(CCObject *) {
  menusound::play(menusound::kPreselect);
  fullscreenWanted_ = !fullscreenWanted_;
  updateFullscreenLabel();
  changed_ = true;
  reselect(kFullscreen);
}

void BKVVideoOptions::onAspectToggle(CCObject *) {
  menusound::play(menusound::kPreselect);
  // Goes from 0 to 1, then alternates between 2 and 1; once changed, the state does not return to
  // 0.
  aspect_ = aspect_ < 2 ? aspect_ + 1 : 1;
  updateAspectLabel(true);
  changed_ = true;
  reselect(kAspect);
}

void BKVVideoOptions::onFilteringToggle(CCObject *) {
  menusound::play(menusound::kPreselect);
  // Exclusive-or with 3 swaps 1 and 2, and likewise 0 and 3; only 2 counts as enabled.
  filtering_ ^= 3;
  updateFilteringLabel();
  setInt("filteringState", filtering_);
  setBool("enableFiltering", filtering_ == 2);
  flush();
  changed_ = true;
  reselect(kFiltering);
}

void BKVVideoOptions::onScanlinesToggle(CCObject *) {
  menusound::play(menusound::kPreselect);
  scanlines_ = scanlines_ >= 2 ? 0 : scanlines_ + 1;
  updateScanlinesLabel(true);
  changed_ = true;
  reselect(kScanlines);
}

// Puts back scanlines, aspect, filtering and the default size, but keeps the full screen wish. The
// size goes through a rebuild like a picked one, though without popupVideo, so no question
// follows. If the default size is not among the modes, currentMode_ stays as it was while the size
// is still requested.
void BKVVideoOptions::onResetDefaults(CCObject *) {
  menusound::play(menusound::kPreselect);
  scanlines_ = 0;
  aspect_ = 1;
  filtering_ = 2;
  const int w = getInt("defaultResolutionWidth", 800), h = getInt("defaultResolutionHeight", 600);
  for (size_t i = 0; i < modes_.size(); ++i) {
    if (modes_[i].width == w && modes_[i].height == h) {
      currentMode_ = static_cast<int>(i);
      break;
    }
  }
  updateFullscreenLabel();
  updateAspectLabel(true);
  updateFilteringLabel();
  // updateFilteringLabel does not store anything, unlike the aspect and scanlines calls with true,
  // so the filtering values are written here.
  setInt("filteringState", filtering_);
  setBool("enableFiltering", true);
  updateScanlinesLabel(true);
  changed_ = true;
  setBool("changeRes", true);
  setInt("newWidth", w);
  setInt("newHeight", h);
  flush();
  requestRebuild();
}

// Stores the window's present size as the lasting resolution; until now the store held the old
// size that init put there. Closing the popup also stops the countdown in update.
void BKVVideoOptions::onKeep(CCObject *) {
  menusound::play(menusound::kSelect);
  const CCSize size = CCDirector::sharedDirector()->getWinSize();
  setInt("resolutionWidth", static_cast<int>(size.width));
  setInt("resolutionHeight", static_cast<int>(size.height));
  setBool("settingsUpdated", true);
  flush();
  showConfirmPopup(false);
}

// Goes back by the same route as a pick, with the previous size as the new one. init has already
// cleared popupVideo, so the rebuilt screen does not ask again.
void BKVVideoOptions::onRevert(CCObject *) {
  menusound::play(menusound::kPreselect);
  setInt("newWidth", previousWidth_);
  setInt("newHeight", previousHeight_);
  setBool("changeRes", true);
  flush();
  requestRebuild();
}

void BKVVideoOptions::keyBackClicked() {
  if (popupShown_) {
    onRevert(nullptr);
  } else {
    onBack();
  }
}

void BKVVideoOptions::showConfirmPopup(bool show) {
  popupShown_ = show;
  // The callback resets colour and scale of each existing item, then enables either the two
  // answers or everything else, never both sets.
  showQuestion(this, popup_, show, kKeep, kRevert, kRevert, rememberedEntry_, [this, show] {
    for (int e = 0; e < kEntryCount; ++e) {
      CCMenuItem *it = entries_[e].item;
      if (!it) continue;
      if (auto *rgba = dynamic_cast<CCRGBAProtocol *>(it)) rgba->setColor(normalColor_);
      it->setScale(1.0f);
      const bool popupEntry = e == kKeep || e == kRevert;
      bool on = show ? popupEntry : !popupEntry;
      if (!show && (e == kLeftArrow || e == kRightArrow)) on = it->isVisible();
      it->setEnabled(on);
    }
  });
}

void BKVVideoOptions::update(float dt) {
  if (popupShown_) {
    // The count stops at 0 and is cut to whole seconds for display, so 9.98 shows as 9.
    countdown_ = countdown_ - dt > 0 ? countdown_ - dt : 0;
    char shown[256];
    std::snprintf(shown, sizeof shown, "%s %d ", text("reverting").c_str(), static_cast<int>(countdown_));
    countdownLabel_->setString(shown);
    // The popup stays open while the rebuild is pending, so reverted_ keeps later updates from
    // asking for the revert again.
    if (countdown_ <= 0 && !reverted_) {
      reverted_ = true;
      onRevert(nullptr);
    }
  }
  if (rebuildRequested_ && !leaving_) {
    // Starting from 2, the first update after a request only counts down to 1 and the second
    // leaves, which gives the hidden background a frame. leaving_ is raised before the call and
    // lowered again if leaveTo refuses.
    if (--rebuildDelay_ <= 0) {
      rebuildRequested_ = false;
      leaving_ = true;
      if (!leaveTo(this, kSceneVideoOptions, SceneTransition::None)) leaving_ = false;
    }
  }
}

void BKVVideoOptions::onBack() {
  // A rebuild already asked for wins: the rebuilt screen is left from instead.
  if (leaving_ || rebuildRequested_) return;
  menusound::play(menusound::kPreselect);
  setBool("isFirstLaunch", false);
  // The picture choices reach the settings services here, not when they are toggled.
  settingsServices().applyPicture(filtering_ == 2, scanlines_, aspect_);
  setInt("aspectRatioState", aspect_);
  setInt("scanlinesID", scanlines_);
  setInt("filteringState", filtering_);
  flush();
  // Full screen covers the monitor with our window; the desktop's mode stays.
  if (fullscreenWanted_ != getBool("fullScreen", true)) DisplayModeManager::getInstance().toggleFullscreen();
  // The settings screen reads this flag once to show its notice.
  setBool("settingsUpdated", changed_);
  int next = kSceneSettings;
  // When the game opened this screen, the way back leads into the game, with pauseGame set for it;
  // the origin flag is cleared so that a later visit returns to the settings.
  if (getBool("comeFromEmuScene", false)) {
    setBool("comeFromEmuScene", false);
    setBool("pauseGame", true);
    next = kSceneGameFromVideoOptions;
  }
  flush();
  leaving_ = true;
  if (!leaveTo(this, next, SceneTransition::None)) leaving_ = false;
}
