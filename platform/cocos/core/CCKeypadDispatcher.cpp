/*
 * Forwards key events to registered delegates through two dispatchers, one for the back and menu
 * messages and one for raw key codes. Both leave ordering, duplicates and changes made during a
 * dispatch to their delegate list.
 */
#include "platform/cocos/core/CCKeypadDispatcher.h"

NS_CC_BEGIN

void CCKeypadDispatcher::addDelegate(CCKeypadDelegate *delegate) { m_delegates.add(delegate); }

void CCKeypadDispatcher::removeDelegate(CCKeypadDelegate *delegate) { m_delegates.remove(delegate); }

// The forced versions skip the waiting lists and change the live list at once, even during a
// dispatch.
void CCKeypadDispatcher::forceAddDelegate(CCKeypadDelegate *delegate) { m_delegates.forceAdd(delegate); }

void CCKeypadDispatcher::forceRemoveDelegate(CCKeypadDelegate *delegate) { m_delegates.forceRemove(delegate); }

void CCKeypadDispatcher::removeAllDelegates() { m_delegates.removeAll(); }

// Reads the live list, so a delegate added during a dispatch counts as unregistered until it ends.
bool CCKeypadDispatcher::isRegistered(CCKeypadDelegate *delegate) const { return m_delegates.contains(delegate); }

// Any type other than back is delivered as menu. The result is true even with no delegates.
bool CCKeypadDispatcher::dispatchKeypadMSG(ccKeypadMSGType msgType) {
  m_delegates.dispatch([msgType](CCKeypadDelegate *d) {
    if (msgType == kTypeBackClicked)
      d->keyBackClicked();
    else
      d->keyMenuClicked();
  });
  return true;
}

void CCKeyboardDispatcher::addDelegate(CCKeyboardDelegate *delegate) { m_delegates.add(delegate); }

void CCKeyboardDispatcher::removeDelegate(CCKeyboardDelegate *delegate) { m_delegates.remove(delegate); }

void CCKeyboardDispatcher::removeAllDelegates() { m_delegates.removeAll(); }

bool CCKeyboardDispatcher::isRegistered(CCKeyboardDelegate *delegate) const { return m_delegates.contains(delegate); }

// The flags argument is unnamed and has no effect.
bool CCKeyboardDispatcher::dispatchKeyboardMSG(int keyCode, bool keyDown, int) {
  m_delegates.dispatch([keyCode, keyDown](CCKeyboardDelegate *d) {
    if (keyDown)
      d->keyDown(keyCode);
    else
      d->keyUp(keyCode);
  });
  return true;
}

NS_CC_END
