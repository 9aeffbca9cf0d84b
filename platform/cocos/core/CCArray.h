/*
 * Keeps object pointers in order in one std::vector and offers creation, lookup, editing and
 * copying on top of it, with two macros that walk an array from either end. Both macros accept a
 * null array and read through count() and objectAtIndex(), so they see changes made to the array
 * while they run.
 */
#pragma once

#include <vector>

#include "platform/cocos/core/CCObject.h"

NS_CC_BEGIN

#define CC_INVALID_INDEX 0xffffffffu

// An ordered list of retained objects.
class CCArray : public CCObject {
 public:
  CCArray() = default;
  ~CCArray() override;

  static CCArray *create();
  static CCArray *createWithObject(CCObject *object);
  static CCArray *createWithCapacity(unsigned int capacity);
  static CCArray *createWithArray(CCArray *other);
  // Objects up to the first null, e.g. create(a, b, nullptr).
  static CCArray *create(CCObject *object, ...);

  bool init() { return true; }
  bool initWithCapacity(unsigned int capacity);

  unsigned int count() const { return static_cast<unsigned int>(m_data.size()); }
  unsigned int capacity() const { return static_cast<unsigned int>(m_data.capacity()); }
  unsigned int indexOfObject(CCObject *object) const;
  CCObject *objectAtIndex(unsigned int index) const;
  CCObject *lastObject() const;
  CCObject *randomObject() const;
  bool containsObject(CCObject *object) const;

  void addObject(CCObject *object);
  void addObjectsFromArray(CCArray *other);
  void insertObject(CCObject *object, unsigned int index);
  void removeLastObject(bool releaseObj = true);
  void removeObject(CCObject *object, bool releaseObj = true);
  void removeObjectAtIndex(unsigned int index, bool releaseObj = true);
  void removeObjectsInArray(CCArray *other);
  void removeAllObjects();
  void fastRemoveObject(CCObject *object);
  void fastRemoveObjectAtIndex(unsigned int index);
  void exchangeObject(CCObject *object1, CCObject *object2);
  void exchangeObjectAtIndex(unsigned int index1, unsigned int index2);
  void replaceObjectAtIndex(unsigned int index, CCObject *object, bool releaseObject = true);
  void reverseObjects();
  bool isEqualToArray(CCArray *other);
  CCObject *copyWithZone(CCZone *zone) override;

  // The objects in order (valid until the array changes).
  CCObject *const *data() const { return m_data.data(); }
  // Hands out the vector itself. Storing or erasing a pointer through it changes no reference
  // count, so the caller has to do the matching retain or release.
  std::vector<CCObject *> &raw() { return m_data; }

 private:
  std::vector<CCObject *> m_data;
};

// Iterates an array that may be null; obj is an existing CCObject* (or derived) variable.
#define CCARRAY_FOREACH(__array__, __object__) \
  if ((__array__) && (__array__)->count() > 0) \
    for (unsigned int __idx_##__object__ = 0; \
         __idx_##__object__ < (__array__)->count() && \
         (((__object__) = (__array__)->objectAtIndex(__idx_##__object__)) != nullptr || true); \
         ++__idx_##__object__)

// The counter holds the position plus one, because an unsigned counter could not drop below 0 to
// end the loop: with 3 objects it runs 3, 2, 1 and reads positions 2, 1, 0. Removing the current
// object moves only entries already visited, whereas the forward loop would then skip the next
// one. The "|| true" keeps a null entry from ending the loop.
#define CCARRAY_FOREACH_REVERSE(__array__, __object__) \
  if ((__array__) && (__array__)->count() > 0) \
    for (unsigned int __idx_##__object__ = (__array__)->count(); \
         __idx_##__object__ > 0 && \
         (((__object__) = (__array__)->objectAtIndex(__idx_##__object__ - 1)) != nullptr || true); \
         --__idx_##__object__)

NS_CC_END
