#include "platform/cocos/core/CCKeypadDispatcher.h"

#include <algorithm>

NS_CC_BEGIN

namespace {

// The shared bookkeeping of the two key dispatchers.
template <typename D>
void addTo(std::vector<D *> &list, D *d) {
  if (d && std::find(list.begin(), list.end(), d) == list.end()) list.push_back(d);
}

template <typename D>
void removeFrom(std::vector<D *> &list, D *d) {
  list.erase(std::remove(list.begin(), list.end(), d), list.end());
}

template <typename D>
void deferredAdd(bool locked, std::vector<D *> &list, std::vector<D *> &toAdd, std::vector<D *> &toRemove, D *d) {
  if (!d) return;
  if (locked) {
    removeFrom(toRemove, d);
    addTo(toAdd, d);
  } else {
    addTo(list, d);
  }
}

template <typename D>
void deferredRemove(bool locked, std::vector<D *> &list, std::vector<D *> &toAdd, std::vector<D *> &toRemove, D *d) {
  if (!d) return;
  if (locked) {
    removeFrom(toAdd, d);
    addTo(toRemove, d);
  } else {
    removeFrom(list, d);
  }
}

template <typename D, typename F>
void dispatchTo(bool &locked, std::vector<D *> &list, std::vector<D *> &toAdd, std::vector<D *> &toRemove, F call) {
  locked = true;
  const size_t n = list.size();
  for (size_t i = 0; i < n && i < list.size(); ++i) {
    D *d = list[i];
    if (std::find(toRemove.begin(), toRemove.end(), d) != toRemove.end()) continue;
    call(d);
  }
  locked = false;
  std::vector<D *> removed, added;
  removed.swap(toRemove);
  added.swap(toAdd);
  for (D *d : removed) removeFrom(list, d);
  for (D *d : added) addTo(list, d);
}

}  // namespace

void CCKeypadDispatcher::addDelegate(CCKeypadDelegate *delegate) {
  deferredAdd(m_bLocked, m_delegates, m_toAdd, m_toRemove, delegate);
}

void CCKeypadDispatcher::removeDelegate(CCKeypadDelegate *delegate) {
  deferredRemove(m_bLocked, m_delegates, m_toAdd, m_toRemove, delegate);
}

void CCKeypadDispatcher::forceAddDelegate(CCKeypadDelegate *delegate) { addTo(m_delegates, delegate); }

void CCKeypadDispatcher::forceRemoveDelegate(CCKeypadDelegate *delegate) { removeFrom(m_delegates, delegate); }

void CCKeypadDispatcher::removeAllDelegates() {
  if (m_bLocked) {
    m_toAdd.clear();
    for (CCKeypadDelegate *d : m_delegates) addTo(m_toRemove, d);
  } else {
    m_delegates.clear();
  }
}

bool CCKeypadDispatcher::isRegistered(CCKeypadDelegate *delegate) const {
  return std::find(m_delegates.begin(), m_delegates.end(), delegate) != m_delegates.end();
}

bool CCKeypadDispatcher::dispatchKeypadMSG(ccKeypadMSGType msgType) {
  dispatchTo(m_bLocked, m_delegates, m_toAdd, m_toRemove, [msgType](CCKeypadDelegate *d) {
    if (msgType == kTypeBackClicked)
      d->keyBackClicked();
    else
      d->keyMenuClicked();
  });
  return true;
}

void CCKeyboardDispatcher::addDelegate(CCKeyboardDelegate *delegate) {
  deferredAdd(m_bLocked, m_delegates, m_toAdd, m_toRemove, delegate);
}

void CCKeyboardDispatcher::removeDelegate(CCKeyboardDelegate *delegate) {
  deferredRemove(m_bLocked, m_delegates, m_toAdd, m_toRemove, delegate);
}

void CCKeyboardDispatcher::removeAllDelegates() {
  if (m_bLocked) {
    m_toAdd.clear();
    for (CCKeyboardDelegate *d : m_delegates) addTo(m_toRemove, d);
  } else {
    m_delegates.clear();
  }
}

bool CCKeyboardDispatcher::isRegistered(CCKeyboardDelegate *delegate) const {
  return std::find(m_delegates.begin(), m_delegates.end(), delegate) != m_delegates.end();
}

bool CCKeyboardDispatcher::dispatchKeyboardMSG(int keyCode, bool keyDown, int) {
  dispatchTo(m_bLocked, m_delegates, m_toAdd, m_toRemove, [keyCode, keyDown](CCKeyboardDelegate *d) {
    if (keyDown)
      d->keyDown(keyCode);
    else
      d->keyUp(keyCode);
  });
  return true;
}

NS_CC_END
