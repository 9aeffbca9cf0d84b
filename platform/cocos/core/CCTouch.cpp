/*
 * Tracks the positions of a touch and hands touch events to registered delegates. touches() first
 * offers each touch singly to the targeted handlers, which record the ones they claim, then passes
 * the unswallowed rest as one set to the standard handlers. m_bLocked is set during that walk, so
 * adding, removing or reordering delegates only fills queues, which are applied once the walk is
 * over. Handlers own a reference to delegates that are also CCObjects.
 */
#include "platform/cocos/core/CCTouch.h"

#include <algorithm>

#include "platform/cocos/core/CCDirector.h"
#include "platform/cocos/core/CCSet.h"
#include "platform/cocos/core/CCTouchDispatcher.h"

NS_CC_BEGIN

CCPoint CCTouch::getLocation() const { return CCDirector::sharedDirector()->convertToGL(m_point); }

CCPoint CCTouch::getPreviousLocation() const { return CCDirector::sharedDirector()->convertToGL(m_prevPoint); }

CCPoint CCTouch::getStartLocation() const { return CCDirector::sharedDirector()->convertToGL(m_startPoint); }

// Both points are converted before subtracting, so the result is in scene coordinates.
CCPoint CCTouch::getDelta() const { return getLocation() - getPreviousLocation(); }

void CCTouch::setTouchInfo(int id, float x, float y) {
  m_nId = id;
  m_prevPoint = m_point;
  m_point = CCPoint(x, y);
  // The first call sets all three points alike, so the delta starts at zero. After (10, 20) and
  // then (13, 24), the start and previous points are both (10, 20).
  if (!m_startPointCaptured) {
    m_startPoint = m_point;
    m_prevPoint = m_point;
    m_startPointCaptured = true;
  }
}

// ---- dispatcher

CCTouchDispatcher::CCTouchDispatcher() = default;

CCTouchDispatcher::~CCTouchDispatcher() {
  std::vector<Handler> handlers;
  // The lists are emptied before any release, so a delegate whose destructor unregisters itself
  // finds nothing to remove.
  handlers.swap(m_handlers);
  std::vector<Handler> added;
  added.swap(m_toAdd);
  for (Handler &h : handlers) releaseHandler(h);
  for (Handler &h : added) releaseHandler(h);
}

void CCTouchDispatcher::releaseHandler(Handler &handler) {
  CC_SAFE_RELEASE(handler.object);
  handler.object = nullptr;
}

void CCTouchDispatcher::insertHandler(const Handler &handler) {
  // Targeted handlers come before standard ones; within each, by priority, then age.
  auto pos = std::find_if(m_handlers.begin(), m_handlers.end(), [&](const Handler &h) {
    // A targeted handler stops at the first standard one, and a standard handler passes every
    // targeted one. With targeted 0 and 5 followed by standard -10, a new targeted 5 lands just
    // before the standard handler.
    if (h.targeted != handler.targeted) return !h.targeted && handler.targeted;
    return h.priority > handler.priority;
  });
  m_handlers.insert(pos, handler);
}

void CCTouchDispatcher::eraseHandler(CCTouchDelegate *delegate) {
  for (auto it = m_handlers.begin(); it != m_handlers.end(); ++it) {
    if (it->delegate == delegate) {
      // Copied and erased before the release, because the release may destroy the delegate and its
      // destructor may call back into this list.
      Handler h = *it;
      m_handlers.erase(it);
      releaseHandler(h);
      return;
    }
  }
}

void CCTouchDispatcher::addHandler(CCTouchDelegate *delegate, int priority, bool targeted, bool swallows) {
  if (!delegate) return;
  // The cast gives null for a delegate that is not a CCObject. Such a delegate is not retained, so
  // its owner must keep it alive until it is removed.
  Handler h{delegate, dynamic_cast<CCObject *>(delegate), priority, targeted, swallows, {}};
  CC_SAFE_RETAIN(h.object);
  if (m_bLocked) {
    m_toRemove.erase(std::remove(m_toRemove.begin(), m_toRemove.end(), delegate), m_toRemove.end());
    m_toAdd.push_back(h);
    return;
  }
  if (isRegistered(delegate)) {
    // Gives back the reference taken above; the first registration stays with its priority and
    // flags.
    releaseHandler(h);
    return;
  }
  insertHandler(h);
}

void CCTouchDispatcher::addStandardDelegate(CCTouchDelegate *delegate, int priority) {
  addHandler(delegate, priority, false, false);
}

void CCTouchDispatcher::addTargetedDelegate(CCTouchDelegate *delegate, int priority, bool swallowsTouches) {
  addHandler(delegate, priority, true, swallowsTouches);
}

void CCTouchDispatcher::removeDelegate(CCTouchDelegate *delegate) {
  if (!delegate) return;
  if (m_bLocked) {
    for (auto it = m_toAdd.begin(); it != m_toAdd.end(); ++it) {
      if (it->delegate == delegate) {
        releaseHandler(*it);
        m_toAdd.erase(it);
        return;
      }
    }
    // The handler stays in the list for now; touches() skips delegates found here and erases them
    // after the walk.
    m_toRemove.push_back(delegate);
    return;
  }
  eraseHandler(delegate);
}

void CCTouchDispatcher::removeAllDelegates() {
  if (m_bLocked) {
    m_bToQuit = true;
    return;
  }
  // Releasing may end a layer whose destructor removes its own delegate:
  // take the list out first.
  std::vector<Handler> handlers;
  handlers.swap(m_handlers);
  for (Handler &h : handlers) releaseHandler(h);
}

void CCTouchDispatcher::setPriority(int priority, CCTouchDelegate *delegate) {
  if (m_bLocked) {
    // The handlers are being walked: move it after the dispatch.
    for (Handler &h : m_toAdd) {
      if (h.delegate == delegate) h.priority = priority;
    }
    m_toReprioritise.push_back({delegate, priority});
    return;
  }
  for (auto it = m_handlers.begin(); it != m_handlers.end(); ++it) {
    if (it->delegate == delegate) {
      Handler h = *it;
      // An unchanged priority keeps the handler's place; reinserting would move it behind its
      // equals.
      if (h.priority == priority) return;
      // The copy carries the claimed touches and the reference along, so the move needs no retain
      // or release.
      h.priority = priority;
      m_handlers.erase(it);
      insertHandler(h);
      return;
    }
  }
}

bool CCTouchDispatcher::isRegistered(CCTouchDelegate *delegate) const {
  for (const Handler &h : m_handlers) {
    if (h.delegate == delegate) return true;
  }
  return false;
}

void CCTouchDispatcher::touches(CCSet *touches, CCEvent *event, unsigned int index) {
  if (!touches || index >= kCCTouchMax) return;
  m_bLocked = true;
  // Touches no targeted handler swallowed go on to the standard handlers.
  CCSet *remaining = touches->mutableCopy();
  size_t count = m_handlers.size();
  for (size_t i = 0; i < count && i < m_handlers.size(); ++i) {
    if (!m_handlers[i].targeted) continue;
    // Walks the original set, since swallowing removes touches from the remaining one. If a
    // swallowing handler claims touch 1 of touches 1 and 2, later targeted handlers and the
    // standard ones see only touch 2.
    for (CCSetIterator it = touches->begin(); it != touches->end(); ++it) {
      auto *touch = static_cast<CCTouch *>(*it);
      if (!remaining->containsObject(touch)) continue;
      Handler &h = m_handlers[i];
      // An earlier callback may have removed this delegate, perhaps its own; it gets no further
      // touches.
      if (std::find(m_toRemove.begin(), m_toRemove.end(), h.delegate) != m_toRemove.end()) break;
      bool claimed = false;
      // Claims are matched by pointer, so the same CCTouch object has to be passed from the
      // beginning of a touch to its end.
      auto where = std::find(h.claimed.begin(), h.claimed.end(), touch);
      if (index == kCCTouchBegan) {
        claimed = h.delegate->ccTouchBegan(touch, event);
        if (claimed && where == h.claimed.end()) m_handlers[i].claimed.push_back(touch);
      } else if (where != h.claimed.end()) {
        claimed = true;
        if (index == kCCTouchMoved) {
          h.delegate->ccTouchMoved(touch, event);
        } else {
          // The claim ends before the call, so a handler removed inside it holds nothing.
          h.claimed.erase(where);
          if (index == kCCTouchEnded)
            h.delegate->ccTouchEnded(touch, event);
          else
            h.delegate->ccTouchCancelled(touch, event);
        }
      }
      // Also applies to the end of a claimed touch: the claim is already erased, but the local
      // flag still keeps it from the standard handlers.
      if (claimed && m_handlers[i].swallows) remaining->removeObject(touch);
    }
  }
  if (remaining->count() > 0) {
    for (size_t i = 0; i < count && i < m_handlers.size(); ++i) {
      Handler &h = m_handlers[i];
      if (h.targeted) continue;
      if (std::find(m_toRemove.begin(), m_toRemove.end(), h.delegate) != m_toRemove.end()) continue;
      switch (index) {
        case kCCTouchBegan: h.delegate->ccTouchesBegan(remaining, event); break;
        case kCCTouchMoved: h.delegate->ccTouchesMoved(remaining, event); break;
        case kCCTouchEnded: h.delegate->ccTouchesEnded(remaining, event); break;
        default: h.delegate->ccTouchesCancelled(remaining, event); break;
      }
    }
  }
  remaining->release();
  m_bLocked = false;

  // The queues are applied in a fixed order: remove all, single removals, additions, priorities.
  // Delegates added during the dispatch therefore survive a remove-all requested in it.
  if (m_bToQuit) {
    m_bToQuit = false;
    removeAllDelegates();
  }
  std::vector<CCTouchDelegate *> toRemove;
  // Taken out first, as the releases below may run destructors that call back into the dispatcher.
  toRemove.swap(m_toRemove);
  for (CCTouchDelegate *d : toRemove) eraseHandler(d);
  std::vector<Handler> toAdd;
  toAdd.swap(m_toAdd);
  for (Handler &h : toAdd) {
    if (isRegistered(h.delegate)) {
      releaseHandler(h);
    } else {
      insertHandler(h);
    }
  }
  // The lock is off by now, so setPriority() moves the handlers directly and does not append to
  // the list being walked. Coming after the additions, it finds the new handlers too.
  for (const Reprioritise &r : m_toReprioritise) setPriority(r.priority, r.delegate);
  m_toReprioritise.clear();
}

void CCTouchDispatcher::touchesBegan(CCSet *set, CCEvent *event) {
  // While dispatching is off, events are dropped, not queued.
  if (m_bDispatchEvents) touches(set, event, kCCTouchBegan);
}

void CCTouchDispatcher::touchesMoved(CCSet *set, CCEvent *event) {
  if (m_bDispatchEvents) touches(set, event, kCCTouchMoved);
}

void CCTouchDispatcher::touchesEnded(CCSet *set, CCEvent *event) {
  if (m_bDispatchEvents) touches(set, event, kCCTouchEnded);
}

void CCTouchDispatcher::touchesCancelled(CCSet *set, CCEvent *event) {
  if (m_bDispatchEvents) touches(set, event, kCCTouchCancelled);
}

NS_CC_END
