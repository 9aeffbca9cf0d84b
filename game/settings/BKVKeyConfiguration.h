/*
 * Declares the key binding screen and the state that its capture, popup and device switch share.
 * The constants number the menu entries after the action rows, and the same numbers index
 * entries_, so navigation links, highlighting and popup answers all speak of one entry by one
 * number. init must succeed before the other methods are used, because it creates the model and
 * the items they work on.
 */
#pragma once

#include <memory>

#include "Cocos2DX/common/BKCCLayerBase.h"
#include "Cocos2DX/common/KesMenuItems.h"
#include "Cocos2DX/common/NavGroup.h"
#include "game/settings/KeyConfigModel.h"

// One player's bindings of the game's actions to keyboard keys and pad
// buttons, autofire and the defaults. A row's capture takes the next key
// released or pad button pressed; leaving saves or, after a question, drops
// the changes, and always goes back to the player choice.
class BKVKeyConfiguration : public BKCCLayer<BKVKeyConfiguration> {
 public:
  ~BKVKeyConfiguration() override;
  bool init() override;
  void onKey(int code, int message) override;
  void onBack() override;
  void onEntryHighlighted(int entry, int cursor, bool playSound) override;
  void onEntryUnhighlighted(int entry, int cursor) override;
  void keyBackClicked() override;

  void onKeyboardTab(cocos2d::CCObject *sender);
  void onGamepadTab(cocos2d::CCObject *sender);
  void onRowButton(cocos2d::CCObject *item);
  void onAutofireToggle(cocos2d::CCObject *sender);
  void onResetDefaults(cocos2d::CCObject *sender);
  void onBackButton(cocos2d::CCObject *sender) { (void)sender; onBack(); }
  void saveKeys(cocos2d::CCObject *sender);
  void discardChanges(cocos2d::CCObject *sender);

  void setController(int n);
  void setRowEnabled(int row, bool enabled);
  void refreshRows();
  void setAutofireLabel(bool on);
  // Shows or hides the question and switches which entries can be chosen; it neither saves nor
  // discards.
  void showConfirmPopup(bool show);
  void startCapture(int row);
  // Rewrites the row from the model and also marks the screen as changed.
  void restoreRowLabel(int row);
  void endCapture();
  // Scheduled only while a pad capture runs.
  void pollJoystickCapture(float dt);
  void checkJoystickPresence(float dt);

  // State, for tests.
  int player() const { return player_; }
  int controller() const { return controller_; }
  int captureRow() const { return captureRow_; }
  bool changed() const { return changed_; }
  bool popupShown() const { return popupShown_; }
  // Valid only after init has created the model; before that the pointer is null.
  const KeyConfigModel &model() const { return *model_; }
  // The row must be 0 to kAutofire; the result is null for a row that couldn't be built.
  BKCCMenuItemDoubleLabelSprite2 *rowItem(int row) const { return rows_[row]; }
  std::string rowText(int row) const;
  cocos2d::CCMenuItem *gamepadTab() const { return tabs_[1]; }

  static constexpr int kAutofire = 9;
  static constexpr int kReset = 10;
  static constexpr int kBackEntry = 11;
  static constexpr int kKeyboardTab = 12;
  // A tab's number less 11 is its controller number, so moving the tabs means changing that
  // arithmetic in the source file too.
  static constexpr int kGamepadTab = 13;
  static constexpr int kYes = 14;
  static constexpr int kNo = 15;
  static constexpr int kEntryCount = 16;

 private:
  void reselect(int entry);
  void leaveScreen();
  void applyItemStates();

  int player_ = 1;
  int controller_ = 1;
  // The row waiting for input, or -1 when no capture runs.
  int captureRow_ = -1;
  // The pad count at the last check, kept so that the one-second check can tell when it changes.
  int joystickCount_ = 0;
  // Ends up in the "settingsUpdated" setting when the screen is left.
  bool changed_ = false;
  bool popupShown_ = false;
  int rememberedEntry_ = -1;
  // Holds the pending bindings and autofire until they are saved or discarded.
  std::unique_ptr<KeyConfigModel> model_;
  BKMenuItem entries_[kEntryCount];
  NavGroup groups_[2];
  cocos2d::CCMenuItem *tabs_[2] = {};
  // One slot per action row plus a last one for autofire.
  BKCCMenuItemDoubleLabelSprite2 *rows_[KeyConfigModel::kRows + 1] = {};
  cocos2d::CCMenuItem *reset_ = nullptr;
  cocos2d::CCMenuItem *back_ = nullptr;
  cocos2d::CCMenuItem *popup_ = nullptr;
  cocos2d::CCMenu *popupMenu_ = nullptr;
  cocos2d::CCMenuItem *yesNo_[2] = {};
};
