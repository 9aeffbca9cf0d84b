#pragma once

// The engine's namespace macros, for the visual classes' headers.
#ifndef NS_CC_BEGIN
#define NS_CC_BEGIN namespace cocos2d {
#define NS_CC_END }
#define USING_NS_CC using namespace cocos2d
#endif
