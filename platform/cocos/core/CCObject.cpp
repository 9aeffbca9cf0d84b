/*
 * Counts references for engine objects and forwards logging and copying. Objects start with one
 * reference; autorelease() registers them with the shared pool manager, and a destructor run while
 * a pool count remains takes the object out again. copy() works only for classes overriding
 * copyWithZone().
 */
#include "platform/cocos/core/CCObject.h"

#include <cstdarg>

#include "platform/cocos/core/CCAutoreleasePool.h"

NS_CC_BEGIN

void CCLog(const char *format, ...) {
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  fputc('\n', stderr);
}

CCObject *CCCopying::copyWithZone(CCZone *) {
  CCAssert(false, "copyWithZone is not implemented for this class");
  return nullptr;
}

namespace {
unsigned int g_nextObjectId = 0;
}

CCObject::CCObject() : m_uID(++g_nextObjectId) {}

CCObject::~CCObject() {
  // An object deleted while a pool still holds it (deleted directly) leaves the pool.
  if (m_uAutoReleaseCount > 0) CCPoolManager::sharedPoolManager()->removeObject(this);
}

void CCObject::release() {
  CCAssert(m_uReference > 0, "reference count should be greater than 0");
  --m_uReference;
  // The object may be gone here, so nothing may touch members afterwards.
  if (m_uReference == 0) delete this;
}

void CCObject::retain() {
  CCAssert(m_uReference > 0, "reference count should be greater than 0");
  ++m_uReference;
}

CCObject *CCObject::autorelease() {
  CCPoolManager::sharedPoolManager()->addObject(this);
  return this;
}

CCObject *CCObject::copy() { return copyWithZone(nullptr); }

NS_CC_END
