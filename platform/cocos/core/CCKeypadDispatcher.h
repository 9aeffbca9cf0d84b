#pragma once

#include <algorithm>
#include <vector>

#include "platform/cocos/core/CCObject.h"

NS_CC_BEGIN

// The registered delegates of a key dispatcher, in the order added. While a
// dispatch runs, additions and removals wait until it is over.
template <typename D>
class CCDelegateList {
 public:
  void add(D *d) {
    if (!d) return;
    if (m_locked) {
      erase(m_toRemove, d);
      insert(m_toAdd, d);
    } else {
      insert(m_delegates, d);
    }
  }
  void remove(D *d) {
    if (!d) return;
    if (m_locked) {
      erase(m_toAdd, d);
      insert(m_toRemove, d);
    } else {
      erase(m_delegates, d);
    }
  }
  void forceAdd(D *d) { insert(m_delegates, d); }
  void forceRemove(D *d) { erase(m_delegates, d); }
  void removeAll() {
    m_toAdd.clear();
    if (m_locked) {
      for (D *d : m_delegates) insert(m_toRemove, d);
    } else {
      m_delegates.clear();
    }
  }
  bool contains(D *d) const { return std::find(m_delegates.begin(), m_delegates.end(), d) != m_delegates.end(); }
  template <typename F>
  void dispatch(F call) {
    m_locked = true;
    const size_t n = m_delegates.size();
    for (size_t i = 0; i < n && i < m_delegates.size(); ++i) {
      D *d = m_delegates[i];
      if (std::find(m_toRemove.begin(), m_toRemove.end(), d) == m_toRemove.end()) call(d);
    }
    m_locked = false;
    std::vector<D *> removed, added;
    removed.swap(m_toRemove);
    added.swap(m_toAdd);
    for (D *d : removed) erase(m_delegates, d);
    for (D *d : added) insert(m_delegates, d);
  }

 private:
  static void insert(std::vector<D *> &list, D *d) {
    if (d && std::find(list.begin(), list.end(), d) == list.end()) list.push_back(d);
  }
  static void erase(std::vector<D *> &list, D *d) { list.erase(std::remove(list.begin(), list.end(), d), list.end()); }

  std::vector<D *> m_delegates;
  std::vector<D *> m_toAdd;
  std::vector<D *> m_toRemove;
  bool m_locked = false;
};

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
  CCDelegateList<CCKeypadDelegate> m_delegates;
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
  CCDelegateList<CCKeyboardDelegate> m_delegates;
};

NS_CC_END
