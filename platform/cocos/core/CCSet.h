#pragma once

#include <set>

#include "platform/cocos/core/CCObject.h"

NS_CC_BEGIN

typedef std::set<CCObject *>::iterator CCSetIterator;

// An unordered set of retained objects (the touches of one event).
class CCSet : public CCObject {
 public:
  CCSet() = default;
  CCSet(const CCSet &other);
  ~CCSet() override;

  static CCSet *create();
  CCSet *copy();
  CCSet *mutableCopy() { return copy(); }

  int count() const { return static_cast<int>(m_set.size()); }
  void addObject(CCObject *object);
  void removeObject(CCObject *object);
  void removeAllObjects();
  bool containsObject(CCObject *object) const;
  CCSetIterator begin() { return m_set.begin(); }
  CCSetIterator end() { return m_set.end(); }
  // Some member, or null when empty.
  CCObject *anyObject();

 private:
  std::set<CCObject *> m_set;
};

NS_CC_END
