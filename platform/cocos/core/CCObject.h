#pragma once

#include "platform/cocos/core/CCPlatformMacros.h"

NS_CC_BEGIN

class CCObject;
class CCNode;
class CCEvent;

// Copy context; kept for the engine's copyWithZone signature, always null here.
class CCZone {
 public:
  explicit CCZone(CCObject *object = nullptr) : m_pCopyObject(object) {}
  CCObject *m_pCopyObject;
};

class CCCopying {
 public:
  virtual ~CCCopying() = default;
  virtual CCObject *copyWithZone(CCZone *zone);
};

// Reference-counted base of every engine object. A new object holds one
// reference; release() deletes it when the count reaches zero; autorelease()
// hands one reference to the current autorelease pool, which the director
// drains after every frame.
class CCObject : public CCCopying {
 public:
  unsigned int m_uID;
  int m_nLuaID = 0;

  CCObject();
  ~CCObject() override;

  void release();
  void retain();
  CCObject *autorelease();
  // copyWithZone(null): a new object with one reference (not autoreleased).
  CCObject *copy();
  bool isSingleReference() const { return m_uReference == 1; }
  unsigned int retainCount() const { return m_uReference; }
  virtual bool isEqual(const CCObject *object) { return this == object; }

  // Called by the scheduler for update targets.
  virtual void update(float dt) { CC_UNUSED_PARAM(dt); }

 protected:
  unsigned int m_uReference = 1;
  // How many times the object sits in autorelease pools.
  unsigned int m_uAutoReleaseCount = 0;

  friend class CCAutoreleasePool;
};

// Member-function callbacks of engine objects.
typedef void (CCObject::*SEL_SCHEDULE)(float);
typedef void (CCObject::*SEL_CallFunc)();
typedef void (CCObject::*SEL_CallFuncN)(CCNode *);
typedef void (CCObject::*SEL_CallFuncND)(CCNode *, void *);
typedef void (CCObject::*SEL_CallFuncO)(CCObject *);
typedef void (CCObject::*SEL_MenuHandler)(CCObject *);
typedef void (CCObject::*SEL_EventHandler)(CCEvent *);
typedef int (CCObject::*SEL_Compare)(CCObject *);

#define schedule_selector(_SELECTOR) (cocos2d::SEL_SCHEDULE)(&_SELECTOR)
#define callfunc_selector(_SELECTOR) (cocos2d::SEL_CallFunc)(&_SELECTOR)
#define callfuncN_selector(_SELECTOR) (cocos2d::SEL_CallFuncN)(&_SELECTOR)
#define callfuncND_selector(_SELECTOR) (cocos2d::SEL_CallFuncND)(&_SELECTOR)
#define callfuncO_selector(_SELECTOR) (cocos2d::SEL_CallFuncO)(&_SELECTOR)
#define menu_selector(_SELECTOR) (cocos2d::SEL_MenuHandler)(&_SELECTOR)
#define event_selector(_SELECTOR) (cocos2d::SEL_EventHandler)(&_SELECTOR)
#define compare_selector(_SELECTOR) (cocos2d::SEL_Compare)(&_SELECTOR)

NS_CC_END
