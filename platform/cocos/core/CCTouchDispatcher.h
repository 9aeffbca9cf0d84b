#pragma once

#include <vector>

#include "platform/cocos/core/CCObject.h"

NS_CC_BEGIN

class CCSet;
class CCEvent;
class CCTouch;

enum { kCCTouchBegan, kCCTouchMoved, kCCTouchEnded, kCCTouchCancelled, kCCTouchMax };

// Receiver of touches. A targeted delegate sees one touch at a time and claims it by
// returning true from ccTouchBegan; only then does it see that touch's moves and end.
// A standard delegate sees every unswallowed touch of an event together.
class CCTouchDelegate {
 public:
  virtual ~CCTouchDelegate() = default;

  virtual bool ccTouchBegan(CCTouch *touch, CCEvent *event) {
    CC_UNUSED_PARAM(touch);
    CC_UNUSED_PARAM(event);
    return false;
  }
  virtual void ccTouchMoved(CCTouch *touch, CCEvent *event) { CC_UNUSED_PARAM(touch); CC_UNUSED_PARAM(event); }
  virtual void ccTouchEnded(CCTouch *touch, CCEvent *event) { CC_UNUSED_PARAM(touch); CC_UNUSED_PARAM(event); }
  virtual void ccTouchCancelled(CCTouch *touch, CCEvent *event) { CC_UNUSED_PARAM(touch); CC_UNUSED_PARAM(event); }

  virtual void ccTouchesBegan(CCSet *touches, CCEvent *event) { CC_UNUSED_PARAM(touches); CC_UNUSED_PARAM(event); }
  virtual void ccTouchesMoved(CCSet *touches, CCEvent *event) { CC_UNUSED_PARAM(touches); CC_UNUSED_PARAM(event); }
  virtual void ccTouchesEnded(CCSet *touches, CCEvent *event) { CC_UNUSED_PARAM(touches); CC_UNUSED_PARAM(event); }
  virtual void ccTouchesCancelled(CCSet *touches, CCEvent *event) {
    CC_UNUSED_PARAM(touches);
    CC_UNUSED_PARAM(event);
  }
};

typedef CCTouchDelegate CCTargetedTouchDelegate;
typedef CCTouchDelegate CCStandardTouchDelegate;

// Hands touches to the registered delegates: targeted ones first, in priority order
// (lower value first; equal priorities in the order added), then standard ones with
// the touches no targeted delegate swallowed. Delegates that are engine objects are
// retained while registered. Changes made during a dispatch take effect after it.
class CCTouchDispatcher : public CCObject {
 public:
  CCTouchDispatcher();
  ~CCTouchDispatcher() override;

  bool init() { return true; }
  bool isDispatchEvents() const { return m_bDispatchEvents; }
  void setDispatchEvents(bool dispatchEvents) { m_bDispatchEvents = dispatchEvents; }

  void addStandardDelegate(CCTouchDelegate *delegate, int priority);
  void addTargetedDelegate(CCTouchDelegate *delegate, int priority, bool swallowsTouches);
  // Unknown delegates are ignored.
  void removeDelegate(CCTouchDelegate *delegate);
  void removeAllDelegates();
  void setPriority(int priority, CCTouchDelegate *delegate);
  bool isRegistered(CCTouchDelegate *delegate) const;

  void touches(CCSet *touches, CCEvent *event, unsigned int index);
  void touchesBegan(CCSet *touches, CCEvent *event);
  void touchesMoved(CCSet *touches, CCEvent *event);
  void touchesEnded(CCSet *touches, CCEvent *event);
  void touchesCancelled(CCSet *touches, CCEvent *event);

 private:
  struct Handler {
    CCTouchDelegate *delegate;
    CCObject *object;  // the delegate as an engine object (retained), or null
    int priority;
    bool targeted;
    bool swallows;
    std::vector<CCTouch *> claimed;
  };
  void addHandler(CCTouchDelegate *delegate, int priority, bool targeted, bool swallows);
  void insertHandler(const Handler &handler);
  void eraseHandler(CCTouchDelegate *delegate);
  void releaseHandler(Handler &handler);

  std::vector<Handler> m_handlers;
  std::vector<Handler> m_toAdd;
  std::vector<CCTouchDelegate *> m_toRemove;
  struct Reprioritise {
    CCTouchDelegate *delegate;
    int priority;
  };
  std::vector<Reprioritise> m_toReprioritise;
  bool m_bLocked = false;
  bool m_bToQuit = false;
  bool m_bDispatchEvents = true;
};

NS_CC_END
