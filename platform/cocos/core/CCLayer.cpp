/*
 * Ties a window-sized node to the director's touch and keypad dispatchers. The flags record what
 * is wanted: onEnter registers the layer according to them, and onExit unregisters it but leaves
 * them set, so a layer that enters again gets its input back. The setters reach the dispatchers
 * only while the layer is running.
 */
#include "platform/cocos/core/CCLayer.h"

#include "platform/cocos/core/CCDirector.h"

NS_CC_BEGIN

CCLayer::CCLayer() {
  m_bIgnoreAnchorPointForPosition = true;
  // The position places the bottom-left corner, yet scaling and rotation still pivot on the
  // centre.
  setAnchorPoint(CCPoint(0.5f, 0.5f));
}

CCLayer::~CCLayer() = default;

CCLayer *CCLayer::create() {
  auto *layer = new CCLayer();
  if (layer->init()) {
    layer->autorelease();
    return layer;
  }
  delete layer;
  return nullptr;
}

bool CCLayer::init() {
  setContentSize(CCDirector::sharedDirector()->getWinSize());
  m_bTouchEnabled = false;
  return true;
}

void CCLayer::registerWithTouchDispatcher() {
  CCTouchDispatcher *dispatcher = CCDirector::sharedDirector()->getTouchDispatcher();
  if (m_eTouchMode == kCCTouchesAllAtOnce)
    dispatcher->addStandardDelegate(this, 0);
  else
    dispatcher->addTargetedDelegate(this, m_nTouchPriority, true);
}

void CCLayer::setTouchEnabled(bool enabled) {
  if (m_bTouchEnabled == enabled) return;
  m_bTouchEnabled = enabled;
  if (!m_bRunning) return;
  if (enabled)
    registerWithTouchDispatcher();
  else
    CCDirector::sharedDirector()->getTouchDispatcher()->removeDelegate(this);
}

void CCLayer::setTouchMode(ccTouchesMode mode) {
  if (m_eTouchMode == mode) return;
  m_eTouchMode = mode;
  if (m_bTouchEnabled) {
    // Both calls are needed: the flag is already true, so setTouchEnabled(true) alone would return
    // early and keep the old registration.
    setTouchEnabled(false);
    setTouchEnabled(true);
  }
}

void CCLayer::setTouchPriority(int priority) {
  if (m_nTouchPriority == priority) return;
  m_nTouchPriority = priority;
  if (m_bTouchEnabled) {
    // The dispatcher is given the priority only on registration, hence the off and on.
    setTouchEnabled(false);
    setTouchEnabled(true);
  }
}

void CCLayer::setKeypadEnabled(bool enabled) {
  if (m_bKeypadEnabled == enabled) return;
  m_bKeypadEnabled = enabled;
  if (!m_bRunning) return;
  CCKeypadDispatcher *dispatcher = CCDirector::sharedDirector()->getKeypadDispatcher();
  if (enabled)
    dispatcher->addDelegate(this);
  else
    dispatcher->removeDelegate(this);
}

void CCLayer::onEnter() {
  // Registers directly, because m_bRunning is still false here and the flag is already set, so the
  // setter would do nothing.
  if (m_bTouchEnabled) registerWithTouchDispatcher();
  CCNode::onEnter();
  if (m_bKeypadEnabled) CCDirector::sharedDirector()->getKeypadDispatcher()->addDelegate(this);
}

void CCLayer::onExit() {
  CCDirector *director = CCDirector::sharedDirector();
  if (m_bTouchEnabled) director->getTouchDispatcher()->removeDelegate(this);
  if (m_bKeypadEnabled) director->getKeypadDispatcher()->removeDelegate(this);
  CCNode::onExit();
}

void CCLayer::onEnterTransitionDidFinish() { CCNode::onEnterTransitionDidFinish(); }

NS_CC_END
