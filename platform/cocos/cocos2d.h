/*
 * Gathers the engine layer's headers behind a single include and makes sure the namespace macros
 * exist. The platform macros come first, because the fallback block below must see whether they
 * already define the namespace macros.
 */
#pragma once

// The engine layer's umbrella header.

#include "platform/cocos/core/CCPlatformMacros.h"

#ifndef NS_CC_BEGIN
// Only NS_CC_BEGIN is tested, yet the block defines three macros. They have to be defined as a
// set: a header that supplies NS_CC_BEGIN must supply the other two as well, since this block is
// then skipped whole.
#define NS_CC_BEGIN namespace cocos2d {
// Closes the brace opened by NS_CC_BEGIN, so the two must be used in pairs, with includes kept
// outside them.
#define NS_CC_END }
// The macro ends without a semicolon; the place that uses it writes one.
#define USING_NS_CC using namespace cocos2d
#endif

// core: objects, geometry, node tree, director, scheduler, actions, input
#include "platform/cocos/core/CCAction.h"
#include "platform/cocos/core/CCActionManager.h"
#include "platform/cocos/core/CCArray.h"
#include "platform/cocos/core/CCAutoreleasePool.h"
#include "platform/cocos/core/CCDirector.h"
#include "platform/cocos/core/CCEGLViewProtocol.h"
#include "platform/cocos/core/CCGeometry.h"
#include "platform/cocos/core/CCKeypadDispatcher.h"
#include "platform/cocos/core/CCLayer.h"
#include "platform/cocos/core/CCMatrixStack.h"
#include "platform/cocos/core/CCNode.h"
#include "platform/cocos/core/CCObject.h"
#include "platform/cocos/core/CCScene.h"
#include "platform/cocos/core/CCScheduler.h"
#include "platform/cocos/core/CCSet.h"
#include "platform/cocos/core/CCTouch.h"
#include "platform/cocos/core/CCTouchDispatcher.h"
#include "platform/cocos/core/CCUIThreadQueue.h"
#include "platform/cocos/core/ccTypes.h"

// support: files and settings
#include "platform/cocos/support/CCFileUtils.h"
#include "platform/cocos/support/CCUserDefault.h"

// visual: images, textures, sprites, labels, actions, menus, transitions
#include "platform/cocos/visual/CCActionInstant.h"
#include "platform/cocos/visual/CCActionInterval.h"
#include "platform/cocos/visual/CCImage.h"
#include "platform/cocos/visual/CCLabelTTF.h"
#include "platform/cocos/visual/CCLayerRGBA.h"
#include "platform/cocos/visual/CCMenu.h"
#include "platform/cocos/visual/CCMenuItem.h"
#include "platform/cocos/visual/CCNodeRGBA.h"
#include "platform/cocos/visual/CCSprite.h"
#include "platform/cocos/visual/CCTexture2D.h"
#include "platform/cocos/visual/CCTextureCache.h"
#include "platform/cocos/visual/CCTransition.h"
#include "platform/cocos/visual/ccGLStateCache.h"

// platform: the window and the application
#include "platform/cocos/platform/CCApplication.h"
#include "platform/cocos/platform/CCEGLView.h"
#include "platform/cocos/platform/WindowMessages.h"

