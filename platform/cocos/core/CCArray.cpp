/*
 * Implements two containers that hold a reference to each object in them: an array that keeps
 * order and allows repeats, and a set that holds an object once. Adding retains and removing
 * releases, unless the array is told to leave the reference alone. The pointer leaves the
 * container before its release, so a destructor that reaches back finds a consistent state. The
 * create functions return autoreleased containers, while copies belong to the caller.
 */
#include "platform/cocos/core/CCArray.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>

#include "platform/cocos/core/CCSet.h"

NS_CC_BEGIN

CCArray::~CCArray() { removeAllObjects(); }

CCArray *CCArray::create() {
  auto *array = new CCArray();
  array->autorelease();
  return array;
}

CCArray *CCArray::createWithObject(CCObject *object) {
  CCArray *array = create();
  array->addObject(object);
  return array;
}

CCArray *CCArray::createWithCapacity(unsigned int capacity) {
  CCArray *array = create();
  array->initWithCapacity(capacity);
  return array;
}

CCArray *CCArray::createWithArray(CCArray *other) {
  CCArray *array = create();
  array->addObjectsFromArray(other);
  return array;
}

// The argument list must end with a null pointer, which stops the loop; a null first argument
// gives an empty array.
CCArray *CCArray::create(CCObject *object, ...) {
  CCArray *array = create();
  va_list args;
  va_start(args, object);
  for (CCObject *o = object; o; o = va_arg(args, CCObject *)) array->addObject(o);
  va_end(args);
  return array;
}

bool CCArray::initWithCapacity(unsigned int capacity) {
  // Only reserves storage; the count does not change.
  m_data.reserve(capacity);
  return true;
}

unsigned int CCArray::indexOfObject(CCObject *object) const {
  // Compares pointers, not isEqual(), and finds the first occurrence in a linear search.
  auto it = std::find(m_data.begin(), m_data.end(), object);
  return it == m_data.end() ? CC_INVALID_INDEX : static_cast<unsigned int>(it - m_data.begin());
}

CCObject *CCArray::objectAtIndex(unsigned int index) const {
  CCAssert(index < m_data.size(), "index out of range in objectAtIndex()");
  // The range is tested again so that a bad index yields null where the assert does not stop the
  // program.
  return index < m_data.size() ? m_data[index] : nullptr;
}

CCObject *CCArray::lastObject() const { return m_data.empty() ? nullptr : m_data.back(); }

CCObject *CCArray::randomObject() const {
  if (m_data.empty()) return nullptr;
  return m_data[static_cast<size_t>(rand()) % m_data.size()];
}

bool CCArray::containsObject(CCObject *object) const { return indexOfObject(object) != CC_INVALID_INDEX; }

void CCArray::addObject(CCObject *object) {
  CCAssert(object, "a null object cannot go into an array");
  if (!object) return;
  object->retain();
  m_data.push_back(object);
}

void CCArray::addObjectsFromArray(CCArray *other) {
  if (!other) return;
  for (CCObject *o : other->m_data) addObject(o);
}

void CCArray::insertObject(CCObject *object, unsigned int index) {
  if (!object) return;
  // An index past the end appends: index 10 in an array of 3 inserts at 3.
  if (index > m_data.size()) index = static_cast<unsigned int>(m_data.size());
  object->retain();
  m_data.insert(m_data.begin() + index, object);
}

void CCArray::removeLastObject(bool releaseObj) {
  if (m_data.empty()) return;
  CCObject *o = m_data.back();
  m_data.pop_back();
  // With releaseObj false the array's reference is not given back, and the caller becomes
  // responsible for it.
  if (releaseObj) o->release();
}

void CCArray::removeObject(CCObject *object, bool releaseObj) {
  unsigned int index = indexOfObject(object);
  // Only the first occurrence goes; further ones stay with their own references.
  if (index != CC_INVALID_INDEX) removeObjectAtIndex(index, releaseObj);
}

void CCArray::removeObjectAtIndex(unsigned int index, bool releaseObj) {
  if (index >= m_data.size()) return;
  CCObject *o = m_data[index];
  m_data.erase(m_data.begin() + index);
  if (releaseObj) o->release();
}

void CCArray::removeObjectsInArray(CCArray *other) {
  if (!other) return;
  // Removes one occurrence for each entry of other: taking [A] from [A, A, B] leaves [A, B].
  for (CCObject *o : other->m_data) removeObject(o);
}

void CCArray::removeAllObjects() {
  std::vector<CCObject *> old;
  // The array is already empty when the releases start, so a destructor may use it without
  // disturbing the loop.
  old.swap(m_data);
  for (CCObject *o : old) o->release();
}

// Takes the ordinary path, so the remaining objects keep their order.
void CCArray::fastRemoveObject(CCObject *object) { removeObject(object); }

void CCArray::fastRemoveObjectAtIndex(unsigned int index) { removeObjectAtIndex(index); }

void CCArray::exchangeObject(CCObject *object1, CCObject *object2) {
  unsigned int a = indexOfObject(object1), b = indexOfObject(object2);
  if (a != CC_INVALID_INDEX && b != CC_INVALID_INDEX) exchangeObjectAtIndex(a, b);
}

void CCArray::exchangeObjectAtIndex(unsigned int index1, unsigned int index2) {
  if (index1 < m_data.size() && index2 < m_data.size()) std::swap(m_data[index1], m_data[index2]);
}

void CCArray::replaceObjectAtIndex(unsigned int index, CCObject *object, bool releaseObject) {
  if (index >= m_data.size() || !object) return;
  // The new object is retained before the old one is released, so replacing an object with itself
  // cannot destroy it.
  object->retain();
  CCObject *old = m_data[index];
  m_data[index] = object;
  if (releaseObject) old->release();
}

void CCArray::reverseObjects() { std::reverse(m_data.begin(), m_data.end()); }

bool CCArray::isEqualToArray(CCArray *other) {
  // The counts must match first, which keeps the index into other within range below. Order
  // matters, as objects are compared position by position.
  if (!other || other->count() != count()) return false;
  for (size_t i = 0; i < m_data.size(); ++i) {
    if (!m_data[i]->isEqual(other->m_data[i])) return false;
  }
  return true;
}

CCObject *CCArray::copyWithZone(CCZone *) {
  auto *array = new CCArray();
  // The copy is shallow: both arrays hold the same objects, each with its own reference.
  array->addObjectsFromArray(this);
  return array;
}

// ---- CCSet

CCSet::CCSet(const CCSet &other) : CCObject() {
  for (CCObject *o : other.m_set) addObject(o);
}

CCSet::~CCSet() { removeAllObjects(); }

CCSet *CCSet::create() {
  auto *set = new CCSet();
  set->autorelease();
  return set;
}

CCSet *CCSet::copy() { return new CCSet(*this); }

void CCSet::addObject(CCObject *object) {
  if (!object) return;
  // A duplicate is not retained again, which matches the single release on removal.
  if (m_set.insert(object).second) object->retain();
}

void CCSet::removeObject(CCObject *object) {
  // An object that is not in the set is left alone, so no reference is released that the set does
  // not hold.
  if (m_set.erase(object) > 0) object->release();
}

void CCSet::removeAllObjects() {
  std::set<CCObject *> old;
  old.swap(m_set);
  for (CCObject *o : old) o->release();
}

bool CCSet::containsObject(CCObject *object) const { return m_set.count(object) > 0; }

// Returns the first object in the set's pointer order, which says nothing about the order of
// adding.
CCObject *CCSet::anyObject() { return m_set.empty() ? nullptr : *m_set.begin(); }

NS_CC_END
