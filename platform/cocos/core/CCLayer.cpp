#include "platform/cocos/core/CCLayer.h"

#include <GLES2/gl2.h>

#include <cmath>

#include "platform/cocos/core/CCDirector.h"
#include "platform/cocos/core/CCEGLViewProtocol.h"

NS_CC_BEGIN

CCLayer::CCLayer() {
  m_bIgnoreAnchorPointForPosition = true;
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
    setTouchEnabled(false);
    setTouchEnabled(true);
  }
}

void CCLayer::setTouchPriority(int priority) {
  if (m_nTouchPriority == priority) return;
  m_nTouchPriority = priority;
  if (m_bTouchEnabled) {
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

// ---- plain colour

CCPlainColorLayer *CCPlainColorLayer::create(const ccColor4B &color) {
  CCSize size = CCDirector::sharedDirector()->getWinSize();
  return create(color, size.width, size.height);
}

CCPlainColorLayer *CCPlainColorLayer::create(const ccColor4B &color, float width, float height) {
  auto *layer = new CCPlainColorLayer();
  if (layer->initWithColor(color, width, height)) {
    layer->autorelease();
    return layer;
  }
  delete layer;
  return nullptr;
}

bool CCPlainColorLayer::initWithColor(const ccColor4B &color, float width, float height) {
  if (!CCLayer::init()) return false;
  m_color = color;
  setContentSize(CCSize(width, height));
  return true;
}

void CCPlainColorLayer::draw() {
  CCDirector *director = CCDirector::sharedDirector();
  if (!director->hasGLContext()) return;
  CCRect world = CCRectApplyAffineTransform(CCRect(0, 0, m_obContentSize.width, m_obContentSize.height),
                                            nodeToWorldTransform());
  CCEGLViewProtocol *view = director->getOpenGLView();
  GLboolean scissorWasOn = glIsEnabled(GL_SCISSOR_TEST);
  GLint oldBox[4] = {0, 0, 0, 0};
  if (scissorWasOn) glGetIntegerv(GL_SCISSOR_BOX, oldBox);
  glEnable(GL_SCISSOR_TEST);
  view->setScissorInPoints(world.origin.x, world.origin.y, world.size.width, world.size.height);
  glClearColor(m_color.r / 255.0f, m_color.g / 255.0f, m_color.b / 255.0f, m_color.a / 255.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  if (scissorWasOn)
    glScissor(oldBox[0], oldBox[1], oldBox[2], oldBox[3]);
  else
    glDisable(GL_SCISSOR_TEST);
}

NS_CC_END
