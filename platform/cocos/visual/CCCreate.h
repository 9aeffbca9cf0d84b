#pragma once

#include "platform/cocos/core/CCPlatformMacros.h"

NS_CC_BEGIN

// The engine's two-phase creation: a new object, init(object), then autoreleased; deleted
// and null when init fails.
template <class T, class Init>
T *ccCreate(Init init) {
  T *object = new T();
  if (init(object)) {
    object->autorelease();
    return object;
  }
  delete object;
  return nullptr;
}

NS_CC_END
