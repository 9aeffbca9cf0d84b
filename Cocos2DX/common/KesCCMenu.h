#pragma once

#include "cocos2d.h"

// A menu that the keyboard can step through (up/down, or left/right when horizontal) and
// that, given a description label, describes an item on the first tap and activates it on
// the second.
class KesCCMenu : public cocos2d::CCMenu {
 public:
  ~KesCCMenu() override;

  // The items up to a terminating null; create(horizontal, NULL) makes an empty menu.
  static KesCCMenu *create(bool horizontal, cocos2d::CCMenuItem *first, ...);
  static KesCCMenu *createWithArray(bool horizontal, cocos2d::CCArray *items);

  // Unselects the selected item and selects the one delta places further, wrapping both
  // ways; with nothing selected +1 selects the first child and -1 the last.
  void step(int delta);

  bool isHorizontal() const { return m_horizontal; }
  // The line that shows the highlighted item's description (the item's user data, a
  // malloc'd string the menu frees when it goes).
  void setDescriptionLabel(cocos2d::CCLabelTTF *label) { m_descriptionLabel = label; }

  bool ccTouchBegan(cocos2d::CCTouch *touch, cocos2d::CCEvent *event) override;
  void ccTouchEnded(cocos2d::CCTouch *touch, cocos2d::CCEvent *event) override;

 protected:
  KesCCMenu() = default;
  void describe(cocos2d::CCMenuItem *item);

  bool m_horizontal = false;
  cocos2d::CCLabelTTF *m_descriptionLabel = nullptr;
  cocos2d::CCMenuItem *m_describedItem = nullptr;
};
