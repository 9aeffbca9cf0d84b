/*
 * Declares the video options screen, whose buttons, labels and cursor positions share one
 * numbering from 0 to 19. Rows come first, then arrows, toggles, reset, back and the two popup
 * answers. The members last for one instance only, so whatever must survive a rebuild travels
 * through stored values.
 */
#pragma once

#include <vector>

#include "Cocos2DX/common/BKCCLayerBase.h"
#include "Cocos2DX/common/DisplayBackend.h"
#include "Cocos2DX/common/KesMenuItems.h"
#include "Cocos2DX/common/NavGroup.h"

// Resolution (from the display's modes, ten a page), full screen, aspect,
// filtering and scanlines. A resolution pick rebuilds the screen, which then
// applies the size and asks to keep it; without an answer in 10 seconds the
// previous size comes back.
class BKVVideoOptions : public BKCCLayer<BKVVideoOptions> {
 public:
  bool init() override;
  void update(float dt) override;
  void onExit() override;
  void onLeft() override;
  void onRight() override;
  void onBack() override;
  void keyBackClicked() override;

  void onResolutionRow(cocos2d::CCObject *item);
  // The sender is unused and defaults to null, so onLeft can turn the page without a button press.
  void previousPage(cocos2d::CCObject *sender = nullptr);
  void nextPage(cocos2d::CCObject *sender = nullptr);
  void onFullscreenToggle(cocos2d::CCObject *sender);
  void onAspectToggle(cocos2d::CCObject *sender);
  void onFilteringToggle(cocos2d::CCObject *sender);
  void onScanlinesToggle(cocos2d::CCObject *sender);
  void onResetDefaults(cocos2d::CCObject *sender);
  void onBackButton(cocos2d::CCObject *sender) { (void)sender; onBack(); }
  void onKeep(cocos2d::CCObject *sender);
  void onRevert(cocos2d::CCObject *sender);

  void fillResolutionRows();
  void showConfirmPopup(bool show);

  // State, for tests.
  const std::vector<DisplayMode> &modes() const { return modes_; }
  // An index into the whole mode list, not a row; the row is this minus pageStart().
  int currentMode() const { return currentMode_; }
  int pageStart() const { return pageStart_; }
  bool popupShown() const { return popupShown_; }
  bool fullscreenWanted() const { return fullscreenWanted_; }
  int aspect() const { return aspect_; }
  int filtering() const { return filtering_; }
  int scanlines() const { return scanlines_; }
  bool rebuildRequested() const { return rebuildRequested_; }
  float countdown() const { return countdown_; }
  std::string itemText(int entry) const;
  // Does no range check: entry must lie between 0 and kEntryCount - 1, and the result is null
  // where no item was created.
  cocos2d::CCMenuItem *item(int entry) const { return entries_[entry].item; }
  cocos2d::CCLabelTTF *countdownLabel() const { return countdownLabel_; }

  // The numbers below, the link table and the navigation groups all assume ten rows, so a change
  // here must reach each of them.
  static constexpr int kRowsPerPage = 10;
  static constexpr int kLeftArrow = 10;
  static constexpr int kRightArrow = 11;
  static constexpr int kFullscreen = 12;
  static constexpr int kAspect = 13;
  static constexpr int kFiltering = 14;
  static constexpr int kScanlines = 15;
  static constexpr int kReset = 16;
  static constexpr int kBackEntry = 17;
  static constexpr int kKeep = 18;
  static constexpr int kRevert = 19;
  static constexpr int kEntryCount = 20;

 private:
  void updateFullscreenLabel();
  void updateAspectLabel(bool later);
  void updateFilteringLabel();
  void updateScanlinesLabel(bool later);
  void setItemText(int entry, const std::string &s);
  void reselect(int entry);
  void requestRebuild();
  void setArrow(int entry, bool on);

  std::vector<DisplayMode> modes_;
  int currentMode_ = 0;
  // Index of the first mode shown; a multiple of kRowsPerPage.
  int pageStart_ = 0;
  bool fullscreenWanted_ = true;
  cocos2d::CCSize windowSize_;
  // 1 is 4:3 and 2 is 16:9; 0 means none has been stored yet.
  int aspect_ = 0;
  int filtering_ = 0;
  // 0 is off, 1 is 50 and 2 is 100 in the label texts.
  int scanlines_ = 0;
  bool popupShown_ = false;
  int rememberedEntry_ = -1;
  // Indexed by entry number; the slots of the two arrows stay null.
  BKCCMenuItemLabelSprite2 *labelItems_[kReset + 1] = {};
  BKMenuItem entries_[kEntryCount];
  NavGroup groups_[2];
  cocos2d::CCMenuItem *popup_ = nullptr;
  cocos2d::CCLabelTTF *countdownLabel_ = nullptr;
  // Window size before the last change, filled in only when init applies a requested size;
  // onRevert goes back to it.
  int previousWidth_ = 0;
  int previousHeight_ = 0;
  float countdown_ = 10.0f;
  // Updates left before a requested rebuild leaves the screen.
  int rebuildDelay_ = 2;
  bool rebuildRequested_ = false;
  bool reverted_ = false;
  bool leaving_ = false;  // a scene change is under way: nothing more may start one
  // Becomes the stored settingsUpdated flag when the user goes back.
  bool changed_ = false;
};
