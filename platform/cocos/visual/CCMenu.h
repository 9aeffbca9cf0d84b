#pragma once

#include "platform/cocos/visual/CCLayerRGBA.h"
#include "platform/cocos/visual/CCMenuItem.h"

NS_CC_BEGIN

enum tCCMenuState { kCCMenuStateWaiting, kCCMenuStateTrackingTouch };
enum { kCCMenuHandlerPriority = -128 };

// A layer of menu items. It claims a touch that begins on a visible, enabled item (when the
// menu and all its ancestors are visible and the menu is enabled), highlights the item
// under the touch while it moves and activates the item under it when it ends.
class CCMenu : public CCLayerRGBA {
 public:
  CCMenu() = default;
  ~CCMenu() override = default;

  static CCMenu *create();
  // The items up to a terminating null.
  static CCMenu *create(CCMenuItem *item, ...);
  static CCMenu *createWithArray(CCArray *items);
  static CCMenu *createWithItem(CCMenuItem *item);

  bool init() override;
  bool initWithArray(CCArray *items);

  void alignItemsVertically();
  void alignItemsVerticallyWithPadding(float padding);
  void alignItemsHorizontally();
  void alignItemsHorizontallyWithPadding(float padding);

  void registerWithTouchDispatcher() override;
  bool ccTouchBegan(CCTouch *touch, CCEvent *event) override;
  void ccTouchEnded(CCTouch *touch, CCEvent *event) override;
  void ccTouchCancelled(CCTouch *touch, CCEvent *event) override;
  void ccTouchMoved(CCTouch *touch, CCEvent *event) override;
  void onExit() override;

  virtual bool isEnabled() { return m_bEnabled; }
  virtual void setEnabled(bool value) { m_bEnabled = value; }
  tCCMenuState getState() const { return m_eState; }
  CCMenuItem *getSelectedItem() { return m_pSelectedItem; }

 protected:
  // The first visible, enabled item whose rectangle holds the touch.
  virtual CCMenuItem *itemForTouch(CCTouch *touch);
  // Whether the menu and every ancestor are visible.
  bool isShownOnScreen();

  bool m_bEnabled = true;
  tCCMenuState m_eState = kCCMenuStateWaiting;
  CCMenuItem *m_pSelectedItem = nullptr;
};

NS_CC_END
