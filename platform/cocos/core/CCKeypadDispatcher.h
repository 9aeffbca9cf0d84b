#pragma once

#include <vector>

#include "platform/cocos/core/CCObject.h"

NS_CC_BEGIN

// The back key (Escape on the desktop) and the menu key.
class CCKeypadDelegate {
 public:
  virtual ~CCKeypadDelegate() = default;
  virtual void keyBackClicked() {}
  virtual void keyMenuClicked() {}
};

enum ccKeypadMSGType { kTypeBackClicked = 1, kTypeMenuClicked };

// Delivers keypad messages to every registered delegate, in the order added.
// Changes made during a dispatch take effect after it.
class CCKeypadDispatcher : public CCObject {
 public:
  CCKeypadDispatcher() = default;
  ~CCKeypadDispatcher() override = default;

  void addDelegate(CCKeypadDelegate *delegate);
  // Unknown delegates are ignored.
  void removeDelegate(CCKeypadDelegate *delegate);
  void forceAddDelegate(CCKeypadDelegate *delegate);
  void forceRemoveDelegate(CCKeypadDelegate *delegate);
  void removeAllDelegates();
  bool isRegistered(CCKeypadDelegate *delegate) const;
  bool dispatchKeypadMSG(ccKeypadMSGType msgType);

 private:
  std::vector<CCKeypadDelegate *> m_delegates;
  std::vector<CCKeypadDelegate *> m_toAdd;
  std::vector<CCKeypadDelegate *> m_toRemove;
  bool m_bLocked = false;
};

// Key presses with Windows virtual-key codes (letters 65-90, digits 48-57, Enter 13,
// Escape 27, arrows 37-40, F1-F12 112-123, left/right Shift 160/161, Ctrl 162/163,
// Alt 164/165).
class CCKeyboardDelegate {
 public:
  virtual ~CCKeyboardDelegate() = default;
  virtual void keyDown(int keyCode) { CC_UNUSED_PARAM(keyCode); }
  virtual void keyUp(int keyCode) { CC_UNUSED_PARAM(keyCode); }
};

// Delivers key presses to every registered delegate, in the order added. Changes
// made during a dispatch take effect after it.
class CCKeyboardDispatcher : public CCObject {
 public:
  CCKeyboardDispatcher() = default;
  ~CCKeyboardDispatcher() override = default;

  void addDelegate(CCKeyboardDelegate *delegate);
  // Unknown delegates are ignored.
  void removeDelegate(CCKeyboardDelegate *delegate);
  void removeAllDelegates();
  bool isRegistered(CCKeyboardDelegate *delegate) const;
  // keyDown or keyUp of every delegate; flags is reserved (0 from the window).
  bool dispatchKeyboardMSG(int keyCode, bool keyDown, int flags = 0);

 private:
  std::vector<CCKeyboardDelegate *> m_delegates;
  std::vector<CCKeyboardDelegate *> m_toAdd;
  std::vector<CCKeyboardDelegate *> m_toRemove;
  bool m_bLocked = false;
};

NS_CC_END
