#pragma once

#include <vector>

#include "platform/cocos/core/CCObject.h"

NS_CC_BEGIN

// Objects whose last reference is handed over until the pool is cleared.
class CCAutoreleasePool : public CCObject {
 public:
  CCAutoreleasePool();
  ~CCAutoreleasePool() override;

  void addObject(CCObject *object);
  void removeObject(CCObject *object);
  // Releases every object once, in the order they were added.
  void clear();
  unsigned int count() const { return static_cast<unsigned int>(m_objects.size()); }

 private:
  std::vector<CCObject *> m_objects;
  std::vector<CCObject *> m_draining;
};

// The stack of autorelease pools of the UI thread. The director pops (drains)
// the current pool after every frame; a pushed pool catches objects until it
// is popped again.
class CCPoolManager {
 public:
  static CCPoolManager *sharedPoolManager();
  static void purgePoolManager();

  CCPoolManager();
  ~CCPoolManager();

  // Drains every pool and removes all but the bottom one.
  void finalize();
  void push();
  // Drains the current pool; removes it unless it is the bottom one.
  void pop();
  void removeObject(CCObject *object);
  void addObject(CCObject *object);
  CCAutoreleasePool *getCurReleasePool();

 private:
  std::vector<CCAutoreleasePool *> m_pools;
};

NS_CC_END
