#pragma once

#include "cocos2d.h"
#include "Cocos2DX/common/KesCCLayer.h"
#include "Cocos2DX/common/NavGroup.h"

class BKMenuItemLabelButton;

// One navigation entry of a menu screen: the item it stands for, its
// neighbours by entry index (-1 = none), the description key shown while it
// is highlighted, its place in a grid and its colours.
class BKMenuItem {
 public:
  virtual ~BKMenuItem() = default;
  virtual cocos2d::ccColor3B getNormalColor() const { return normalColor; }
  virtual void setNormalColor(const cocos2d::ccColor3B &c) { normalColor = c; }
  virtual cocos2d::ccColor3B getSelectedColor() const { return selectedColor; }
  virtual void setSelectedColor(const cocos2d::ccColor3B &c) { selectedColor = c; }
  virtual cocos2d::ccColor3B getActivatedColor() const { return activatedColor; }
  virtual void setActivatedColor(const cocos2d::ccColor3B &c) { activatedColor = c; }

  cocos2d::ccColor3B normalColor = {255, 255, 255};
  cocos2d::ccColor3B selectedColor = {255, 255, 255};
  cocos2d::ccColor3B activatedColor = {255, 255, 255};
  int up = -1;
  int down = -1;
  int left = -1;
  int right = -1;
  cocos2d::CCMenuItem *item = nullptr;  // not owned
  const char *descriptionKey = nullptr;
  NavGroup *group = nullptr;
  int row = -1;
  int column = -1;
};

// Base of the menu screens: a background scaled to the window with the
// 1024 x 768 design canvas mapped onto its pixels, a title and a description
// line, label buttons, and a navigation table with one or two cursors.
class BKCCLayerBase : public KesCCLayer {
 public:
  BKCCLayerBase() = default;

  // False when the background image is missing (the screen's create() then
  // gives null).
  bool initLayer(const char *background, const cocos2d::CCSize &design, const char *titleKey,
                 const cocos2d::CCPoint &titlePos, const char *descriptionKey,
                 const cocos2d::CCPoint &descriptionPos);
  cocos2d::CCNode *setBackground(const char *name, const cocos2d::CCSize &design, int z);
  cocos2d::CCLabelTTF *createTitleLabel(const char *key, const cocos2d::CCPoint &pos);
  cocos2d::CCLabelTTF *createDescriptionLabel(const char *key, const cocos2d::CCPoint &pos);
  // Null when the button's image is missing.
  BKMenuItemLabelButton *createLabelButton(const char *image, const char *text, const cocos2d::CCPoint &pos,
                                           const char *font, float fontSize, cocos2d::SEL_MenuHandler selector,
                                           bool localise, int z);
  // Null (and the button left alone) without a background item.
  BKMenuItemLabelButton *createButtonLabel(BKMenuItemLabelButton *button, cocos2d::CCMenuItemSprite *background,
                                           const char *text, const cocos2d::CCPoint &pos, const char *font,
                                           float fontSize, cocos2d::SEL_MenuHandler selector, bool localise, int z);

  void setEntries(BKMenuItem *entries, int count);
  void setGroups(NavGroup *groups, int count);

  int getCursorEntry(int cursor) const;
  void setCursorEntry(int cursor, int entry);
  void unselectEntry(int entry, int cursor);
  void recolourAndActivate(int entry, int cursor);
  void moveCursor(int direction, int cursor);
  int entryAt(const cocos2d::CCPoint &point);
  int hoverAt(const cocos2d::CCPoint &point);

  virtual void onBack();
  virtual void activateEntry(int entry, int cursor);
  virtual void onEntryHighlighted(int entry, int cursor, bool playSound);
  virtual void onEntryUnhighlighted(int entry, int cursor);
  virtual void selectEntry(int entry, int cursor, bool playSound);

  void onDown() override;
  void onUp() override;
  void onLeft() override;
  void onRight() override;
  void onValidate() override;
  void onLB() override;
  void mouseMoved(cocos2d::CCPoint point) override;
  void keyBackClicked() override;

  // The cursor the last input acts on.
  int actingCursor() const;

  cocos2d::CCNode *background() const { return background_; }
  cocos2d::CCLabelTTF *title() const { return title_; }
  cocos2d::CCLabelTTF *description() const { return description_; }
  cocos2d::CCMenu *menu() const { return menu_; }
  void setMenu(cocos2d::CCMenu *menu) { menu_ = menu; }
  const cocos2d::CCSize &designSize() const { return designSize_; }
  const cocos2d::CCSize &scale() const { return scale_; }
  BKMenuItem *entries() const { return entries_; }
  int entryCount() const { return entryCount_; }
  int cursorCount() const { return cursorCount_; }
  void setCursorCount(int n) { cursorCount_ = n < 1 ? 1 : (n > 2 ? 2 : n); }
  bool perPlayerCursors() const { return perPlayerCursors_; }
  void setPerPlayerCursors(bool on) { perPlayerCursors_ = on; }
  int forcedCursor() const { return forcedCursor_; }
  void setForcedCursor(int c) { forcedCursor_ = c; }

  // Whether an item colours itself (its colour is not set by the table).
  static bool coloursItself(cocos2d::CCMenuItem *item);
  // Visible, enabled and, with more than one cursor, not highlighted already.
  bool isUsable(cocos2d::CCMenuItem *item) const;

 protected:
  bool validEntry(int e) const { return entries_ && e >= 0 && e < entryCount_; }

  cocos2d::CCNode *background_ = nullptr;
  cocos2d::CCLabelTTF *title_ = nullptr;
  cocos2d::CCLabelTTF *description_ = nullptr;
  cocos2d::CCMenu *menu_ = nullptr;
  cocos2d::CCSize designSize_ = cocos2d::CCSize(0, 0);
  cocos2d::CCSize scale_ = cocos2d::CCSize(0, 0);
  BKMenuItem *entries_ = nullptr;
  NavGroup *groups_ = nullptr;
  int entryCount_ = 0;
  int groupCount_ = 0;
  int cursorCount_ = 1;
  int cursorEntries_[2] = {-1, -1};
  bool perPlayerCursors_ = false;
  int forcedCursor_ = -1;
  cocos2d::ccColor3B normalColor_ = {255, 255, 255};
  cocos2d::ccColor3B selectedColor_ = {220, 130, 0};
  cocos2d::ccColor3B activatedColor_ = {220, 130, 0};
};

// The typed layer between BKCCLayerBase and each screen class T (T derives
// from BKCCLayer<T>): the two-phase create().
template <class T>
class BKCCLayer : public BKCCLayerBase {
 public:
  static T *create() { return createInitialised<T>(); }
};
