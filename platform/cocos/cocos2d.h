#pragma once

// The engine layer's umbrella header.
#ifndef NS_CC_BEGIN
#define NS_CC_BEGIN namespace cocos2d {
#define NS_CC_END }
#define USING_NS_CC using namespace cocos2d
#endif

#include "platform/cocos/support/CCFileUtils.h"
#include "platform/cocos/support/CCUserDefault.h"
