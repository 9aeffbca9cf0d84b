/*
 * Implements the scene tree: each node keeps a list of children, a plain pointer back to its
 * parent, and its own transform. Transform setters store a value and mark two cached matrices
 * dirty; nodeToParentTransform and parentToNodeTransform rebuild them when next asked. Life-cycle
 * calls run down the tree through childrenPerform, and m_bRunning decides whether new children
 * enter at once and whether new actions and selectors start paused. Drawing goes through visit,
 * which sorts the children if needed and nests each node's matrix inside its parent's.
 */
#include "platform/cocos/core/CCNode.h"

#include <algorithm>

#include "platform/cocos/core/CCActionManager.h"
#include "platform/cocos/core/CCDirector.h"
#include "platform/cocos/core/CCScheduler.h"
#include "platform/cocos/core/CCTouch.h"

NS_CC_BEGIN

namespace {
// Shared by all nodes and advanced on each add or reorder, so that among siblings of equal z the
// later one is drawn on top.
unsigned int g_globalOrderOfArrival = 1;
}

CCNode::CCNode() : m_pChildren(new CCArray()) {
  CCDirector *director = CCDirector::sharedDirector();
  m_pActionManager = director->getActionManager();
  // The node holds its own reference to both managers, which its methods use without a null check.
  m_pActionManager->retain();
  m_pScheduler = director->getScheduler();
  m_pScheduler->retain();
  m_sTransform = m_sInverse = CCAffineTransformIdentity;
}

CCNode::~CCNode() {
  CC_SAFE_RELEASE(m_pActionManager);
  CC_SAFE_RELEASE(m_pScheduler);
  CC_SAFE_RELEASE(m_pUserObject);
  CCObject *object = nullptr;
  CCARRAY_FOREACH(m_pChildren, object) {
    auto *child = static_cast<CCNode *>(object);
    // A child may outlive this node if something else retains it, so its pointer back must not
    // dangle.
    child->m_pParent = nullptr;
  }
  m_pChildren->release();
}

CCNode *CCNode::create() {
  auto *node = new CCNode();
  if (node->init()) {
    node->autorelease();
    return node;
  }
  delete node;
  return nullptr;
}

bool CCNode::init() { return true; }

void CCNode::setZOrder(int zOrder) {
  m_nZOrder = zOrder;
  // reorderChild also renews the order of arrival, so setting the same z again still moves the
  // node in front of its equals.
  if (m_pParent) m_pParent->reorderChild(this, zOrder);
}

void CCNode::setScaleX(float scaleX) {
  m_fScaleX = scaleX;
  markTransformDirty();
}

void CCNode::setScaleY(float scaleY) {
  m_fScaleY = scaleY;
  markTransformDirty();
}

void CCNode::setScale(float scale) { setScale(scale, scale); }

void CCNode::setScale(float scaleX, float scaleY) {
  m_fScaleX = scaleX;
  m_fScaleY = scaleY;
  markTransformDirty();
}

void CCNode::setPosition(const CCPoint &position) {
  m_obPosition = position;
  markTransformDirty();
}

// The position setters for x, y or both end in the virtual setPosition(const CCPoint &), so a
// subclass that overrides that one sees every such change.
void CCNode::setPosition(float x, float y) { setPosition(CCPoint(x, y)); }

void CCNode::getPosition(float *x, float *y) const {
  *x = m_obPosition.x;
  *y = m_obPosition.y;
}

void CCNode::setPositionX(float x) { setPosition(CCPoint(x, m_obPosition.y)); }

void CCNode::setPositionY(float y) { setPosition(CCPoint(m_obPosition.x, y)); }

void CCNode::setSkewX(float skewX) {
  m_fSkewX = skewX;
  markTransformDirty();
}

void CCNode::setSkewY(float skewY) {
  m_fSkewY = skewY;
  markTransformDirty();
}

void CCNode::setAnchorPoint(const CCPoint &anchorPoint) {
  if (anchorPoint.equals(m_obAnchorPoint)) return;
  m_obAnchorPoint = anchorPoint;
  // Keeps the anchor in points in step with the size, as setContentSize does from the other side:
  // an anchor of (0.5, 0.5) on a 200 x 100 node is (100, 50).
  m_obAnchorPointInPoints =
      CCPoint(m_obContentSize.width * anchorPoint.x, m_obContentSize.height * anchorPoint.y);
  markTransformDirty();
}

void CCNode::setContentSize(const CCSize &contentSize) {
  if (contentSize.equals(m_obContentSize)) return;
  m_obContentSize = contentSize;
  m_obAnchorPointInPoints =
      CCPoint(contentSize.width * m_obAnchorPoint.x, contentSize.height * m_obAnchorPoint.y);
  markTransformDirty();
}

void CCNode::setRotation(float rotation) {
  m_fRotationX = m_fRotationY = rotation;
  markTransformDirty();
}

void CCNode::setRotationX(float rotationX) {
  m_fRotationX = rotationX;
  markTransformDirty();
}

void CCNode::setRotationY(float rotationY) {
  m_fRotationY = rotationY;
  markTransformDirty();
}

void CCNode::ignoreAnchorPointForPosition(bool ignore) {
  if (ignore == m_bIgnoreAnchorPointForPosition) return;
  m_bIgnoreAnchorPointForPosition = ignore;
  markTransformDirty();
}

// ---- children

void CCNode::addChild(CCNode *child) {
  CCAssert(child, "a null child cannot be added");
  // The shorter overloads fill in the child's present z and tag and end in the three-argument
  // form.
  if (child) addChild(child, child->m_nZOrder, child->m_nTag);
}

void CCNode::addChild(CCNode *child, int zOrder) {
  CCAssert(child, "a null child cannot be added");
  if (child) addChild(child, zOrder, child->m_nTag);
}

void CCNode::addChild(CCNode *child, int zOrder, int tag) {
  CCAssert(child, "a null child cannot be added");
  CCAssert(child && !child->m_pParent, "the child already has a parent");
  // Where CCAssert does not stop the program, a null child or one that already has a parent is
  // left untouched.
  if (!child || child->m_pParent) return;
  insertChild(child, zOrder);
  child->m_nTag = tag;
  child->setParent(this);
  child->m_uOrderOfArrival = g_globalOrderOfArrival++;
  // If this node is not running yet, the child enters later, along with it, through
  // childrenPerform.
  if (m_bRunning) {
    child->onEnter();
    child->onEnterTransitionDidFinish();
  }
}

void CCNode::insertChild(CCNode *child, int z) {
  // The child is only appended here; sorting waits for the next visit, so many additions cost one
  // sort.
  m_bReorderChildDirty = true;
  m_pChildren->addObject(child);
  child->m_nZOrder = z;
}

// Searches direct children only and returns the first match in the present list order, which
// sorting can change when tags are shared.
CCNode *CCNode::getChildByTag(int tag) {
  CCObject *object = nullptr;
  CCARRAY_FOREACH(m_pChildren, object) {
    auto *child = static_cast<CCNode *>(object);
    if (child->m_nTag == tag) return child;
  }
  return nullptr;
}

void CCNode::removeFromParent() { removeFromParentAndCleanup(true); }

void CCNode::removeFromParentAndCleanup(bool cleanup) {
  if (m_pParent) m_pParent->removeChild(this, cleanup);
}

void CCNode::removeChild(CCNode *child) { removeChild(child, true); }

void CCNode::removeChild(CCNode *child, bool cleanup) {
  // Guards against detaching a node that belongs to another parent.
  if (!child || !m_pChildren->containsObject(child)) return;
  detachChild(child, cleanup);
}

void CCNode::removeChildByTag(int tag) { removeChildByTag(tag, true); }

void CCNode::removeChildByTag(int tag, bool cleanup) {
  CCNode *child = getChildByTag(tag);
  if (child) removeChild(child, cleanup);
}

void CCNode::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void CCNode::removeAllChildrenWithCleanup(bool cleanup) {
  if (m_pChildren->count() == 0) return;
  // The list is taken first: a child's onExit may add or remove nodes here.
  CCArray *children = m_pChildren;
  // A child that calls removeFromParent from its callbacks now finds itself missing from the new
  // list, so nothing is removed twice.
  m_pChildren = new CCArray();
  CCObject *object = nullptr;
  CCARRAY_FOREACH(children, object) {
    auto *child = static_cast<CCNode *>(object);
    if (m_bRunning) {
      child->onExitTransitionDidStart();
      child->onExit();
    }
    // The parent is cleared only after onExit and cleanup, so both can still reach it through
    // getParent.
    if (cleanup) child->cleanup();
    child->setParent(nullptr);
  }
  children->release();
}

void CCNode::detachChild(CCNode *child, bool doCleanup) {
  // Keeps the child alive through its callbacks and past removeObject, even if the list held the
  // last reference.
  child->retain();
  if (m_bRunning) {
    child->onExitTransitionDidStart();
    child->onExit();
  }
  // Without cleanup, a child taken from a running node keeps its actions and selectors paused, and
  // they resume when it next enters.
  if (doCleanup) child->cleanup();
  child->setParent(nullptr);
  m_pChildren->removeObject(child);
  child->release();
}

void CCNode::reorderChild(CCNode *child, int zOrder) {
  CCAssert(child, "a null child cannot be reordered");
  if (!child) return;
  // Only the sort keys change here; the list itself is rearranged by sortAllChildren, so the child
  // must already be in it.
  m_bReorderChildDirty = true;
  child->m_uOrderOfArrival = g_globalOrderOfArrival++;
  child->m_nZOrder = zOrder;
}

void CCNode::sortAllChildren() {
  if (!m_bReorderChildDirty) return;
  std::vector<CCObject *> &raw = m_pChildren->raw();
  // Insertion sort: stable, cheap on an almost sorted list, no allocation.
  for (size_t i = 1; i < raw.size(); ++i) {
    CCObject *item = raw[i];
    auto *node = static_cast<CCNode *>(item);
    size_t j = i;
    while (j > 0) {
      auto *prev = static_cast<CCNode *>(raw[j - 1]);
      // Stops at the first neighbour that belongs before the node. For z values 0, 2, 1 the last
      // item passes 2, stops at 0 and gives 0, 1, 2.
      if (prev->m_nZOrder < node->m_nZOrder ||
          (prev->m_nZOrder == node->m_nZOrder && prev->m_uOrderOfArrival < node->m_uOrderOfArrival))
        break;
      raw[j] = raw[j - 1];
      --j;
    }
    raw[j] = item;
  }
  m_bReorderChildDirty = false;
}

void CCNode::setUserObject(CCObject *userObject) {
  // Retaining first keeps the object alive when the same one is set again.
  CC_SAFE_RETAIN(userObject);
  CC_SAFE_RELEASE(m_pUserObject);
  m_pUserObject = userObject;
}

// ---- life cycle

void CCNode::childrenPerform(void (CCNode::*operation)()) {
  if (m_pChildren->count() == 0) return;
  // A copy of the list: a child may remove itself or siblings on the way.
  CCArray *children = static_cast<CCArray *>(m_pChildren->copy());
  CCObject *object = nullptr;
  // Calling through a pointer to a virtual method still reaches the overrides, so a CCLayer child
  // runs CCLayer::onEnter.
  CCARRAY_FOREACH(children, object) { (static_cast<CCNode *>(object)->*operation)(); }
  children->release();
}

void CCNode::onEnter() {
  // Children enter before this node is marked as running. An action that one of them runs on this
  // node is therefore added paused, and the resume below starts it.
  childrenPerform(&CCNode::onEnter);
  resumeSchedulerAndActions();
  m_bRunning = true;
}

void CCNode::onEnterTransitionDidFinish() { childrenPerform(&CCNode::onEnterTransitionDidFinish); }

void CCNode::onExitTransitionDidStart() { childrenPerform(&CCNode::onExitTransitionDidStart); }

void CCNode::onExit() {
  // The mirror of onEnter: this node pauses and stops counting as running before its children
  // leave.
  pauseSchedulerAndActions();
  m_bRunning = false;
  childrenPerform(&CCNode::onExit);
}

void CCNode::cleanup() {
  stopAllActions();
  unscheduleAllSelectors();
  childrenPerform(&CCNode::cleanup);
}

// ---- drawing

void CCNode::visit() {
  // Hides the whole subtree, since the children are visited only from here.
  if (!m_bVisible) return;
  kmGLPushMatrix();
  transform();
  // Must come before the loops, which rely on ascending z to split the children at 0.
  sortAllChildren();
  std::vector<CCObject *> &raw = m_pChildren->raw();
  size_t i = 0;
  for (; i < raw.size(); ++i) {
    auto *child = static_cast<CCNode *>(raw[i]);
    // The index carries over to the second loop: with z values -2, -1, 0, 3, the first two are
    // drawn before this node and the other two after it.
    if (child->m_nZOrder >= 0) break;
    child->visit();
  }
  draw();
  for (; i < raw.size(); ++i) static_cast<CCNode *>(raw[i])->visit();
  // Restores the parent's matrix for the next sibling, so an override must not return between the
  // push and this pop.
  kmGLPopMatrix();
}

void CCNode::transform() {
  CCAffineTransform t = nodeToParentTransform();
  kmMat4 m;
  CGAffineToGL(&t, m.mat);
  // Has to follow CGAffineToGL, which sets this element to zero.
  m.mat[14] = m_fVertexZ;
  kmGLMultMatrix(&m);
}

void CCNode::transformAncestors() {
  if (m_pParent) {
    // Recurses first, so the root's transform is multiplied in before those nearer the node. The
    // node's own transform is not applied.
    m_pParent->transformAncestors();
    m_pParent->transform();
  }
}

CCRect CCNode::boundingBox() {
  // Covers this node's content only, not its children. A 100 x 50 node at (10, 10) with anchor (0,
  // 0) and scale 2 gives origin (10, 10) and size 200 x 100.
  CCRect rect(0.0f, 0.0f, m_obContentSize.width, m_obContentSize.height);
  return CCRectApplyAffineTransform(rect, nodeToParentTransform());
}

// ---- actions

void CCNode::setActionManager(CCActionManager *actionManager) {
  if (actionManager == m_pActionManager) return;
  // Must happen while the old manager is still set, as it is the one holding this node's actions.
  stopAllActions();
  CC_SAFE_RETAIN(actionManager);
  CC_SAFE_RELEASE(m_pActionManager);
  m_pActionManager = actionManager;
}

CCAction *CCNode::runAction(CCAction *action) {
  CCAssert(action, "a null action cannot run");
  if (!action) return nullptr;
  // An action given to a node that is not running waits, paused, until onEnter resumes it.
  m_pActionManager->addAction(action, this, !m_bRunning);
  return action;
}

void CCNode::stopAllActions() { m_pActionManager->removeAllActionsFromTarget(this); }

void CCNode::stopAction(CCAction *action) { m_pActionManager->removeAction(action); }

void CCNode::stopActionByTag(int tag) { m_pActionManager->removeActionByTag(static_cast<unsigned>(tag), this); }

CCAction *CCNode::getActionByTag(int tag) {
  return m_pActionManager->getActionByTag(static_cast<unsigned>(tag), this);
}

unsigned int CCNode::numberOfRunningActions() { return m_pActionManager->numberOfRunningActionsInTarget(this); }

// ---- scheduler

void CCNode::setScheduler(CCScheduler *scheduler) {
  if (scheduler == m_pScheduler) return;
  // Selectors are dropped from the old scheduler, not carried over, so they must be scheduled
  // again on the new one.
  unscheduleAllSelectors();
  CC_SAFE_RETAIN(scheduler);
  CC_SAFE_RELEASE(m_pScheduler);
  m_pScheduler = scheduler;
}

bool CCNode::isScheduled(SEL_SCHEDULE selector) { return m_pScheduler->isScheduled(selector, this); }

void CCNode::scheduleUpdate() { scheduleUpdateWithPriority(0); }

void CCNode::scheduleUpdateWithPriority(int priority) {
  m_pScheduler->scheduleUpdateForTarget(this, priority, !m_bRunning);
}

void CCNode::unscheduleUpdate() { m_pScheduler->unscheduleUpdateForTarget(this); }

void CCNode::schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay) {
  CCAssert(selector, "a null selector cannot be scheduled");
  CCAssert(interval >= 0, "the interval must be positive");
  if (!selector) return;
  m_pScheduler->scheduleSelector(selector, this, interval, repeat, delay, !m_bRunning);
}

void CCNode::schedule(SEL_SCHEDULE selector, float interval) { schedule(selector, interval, kCCRepeatForever, 0.0f); }

// A repeat of 0 means no further call after the first.
void CCNode::scheduleOnce(SEL_SCHEDULE selector, float delay) { schedule(selector, 0.0f, 0, delay); }

void CCNode::schedule(SEL_SCHEDULE selector) { schedule(selector, 0.0f, kCCRepeatForever, 0.0f); }

void CCNode::unschedule(SEL_SCHEDULE selector) {
  if (selector) m_pScheduler->unscheduleSelector(selector, this);
}

void CCNode::unscheduleAllSelectors() { m_pScheduler->unscheduleAllForTarget(this); }

void CCNode::resumeSchedulerAndActions() {
  m_pScheduler->resumeTarget(this);
  m_pActionManager->resumeTarget(this);
}

void CCNode::pauseSchedulerAndActions() {
  m_pScheduler->pauseTarget(this);
  m_pActionManager->pauseTarget(this);
}

// ---- coordinates

CCAffineTransform CCNode::nodeToParentTransform() {
  if (m_bTransformDirty) {
    // position * rotation/skew * scale * (-anchor), with the anchor applied to the
    // position too unless the position places the bottom-left corner.
    float x = m_obPosition.x, y = m_obPosition.y;
    // Adds the anchor offset that the last step takes away again. A 480 x 320 node at (0, 0) with
    // a central anchor gets x = 240, y = 160, so its unrotated, unscaled corner lands back on (0,
    // 0) while the centre remains the pivot.
    if (m_bIgnoreAnchorPointForPosition) {
      x += m_obAnchorPointInPoints.x;
      y += m_obAnchorPointInPoints.y;
    }
    float cx = 1.0f, sx = 0.0f, cy = 1.0f, sy = 0.0f;
    if (m_fRotationX != 0.0f || m_fRotationY != 0.0f) {
      // Negated because positive rotation is clockwise here, while sine and cosine turn
      // counterclockwise: 90 degrees gives cos 0 and sin -1, which turns the x axis to point down.
      const float radiansX = -CC_DEGREES_TO_RADIANS(m_fRotationX);
      const float radiansY = -CC_DEGREES_TO_RADIANS(m_fRotationY);
      cx = std::cos(radiansX);
      sx = std::sin(radiansX);
      cy = std::cos(radiansY);
      sy = std::sin(radiansY);
    }
    // The Y angle turns the x axis and the X angle the y axis; equal angles make a plain rotation,
    // different ones a slant.
    CCAffineTransform t = CCAffineTransformMake(cy * m_fScaleX, sy * m_fScaleX, -sx * m_fScaleY, cx * m_fScaleY, x, y);
    if (m_fSkewX != 0.0f || m_fSkewY != 0.0f) {
      const CCAffineTransform skew = CCAffineTransformMake(1.0f, std::tan(CC_DEGREES_TO_RADIANS(m_fSkewY)),
                                                           std::tan(CC_DEGREES_TO_RADIANS(m_fSkewX)), 1.0f, 0.0f, 0.0f);
      // Skew comes first in the concatenation, so it acts on the node's own axes before scale and
      // rotation.
      t = CCAffineTransformConcat(skew, t);
    }
    if (!m_obAnchorPointInPoints.equals(CCPointZero)) {
      // Acts on points before everything else, which makes the anchor the pivot. With anchor (50,
      // 50), position (100, 100) and scale 2, the point (50, 50) lands on (100, 100) and the
      // corner on (50 - 100) + 50 = 0 for both axes.
      t = CCAffineTransformTranslate(t, -m_obAnchorPointInPoints.x, -m_obAnchorPointInPoints.y);
    }
    m_sTransform = t;
    // The inverse keeps its own flag, so it stays marked until parentToNodeTransform is called.
    m_bTransformDirty = false;
  }
  return m_sTransform;
}

CCAffineTransform CCNode::parentToNodeTransform() {
  if (m_bInverseDirty) {
    // Needs a transform that can be inverted; a scale of 0 on either axis has no inverse.
    m_sInverse = CCAffineTransformInvert(nodeToParentTransform());
    m_bInverseDirty = false;
  }
  return m_sInverse;
}

CCAffineTransform CCNode::nodeToWorldTransform() {
  CCAffineTransform t = nodeToParentTransform();
  // Works outwards from the node, so each parent acts on the result so far: a node at x = 10 in a
  // parent at x = 100 with scale 2 and anchor (0, 0) has its origin at 10 * 2 + 100 = 120. Nothing
  // is cached here, so the cost grows with depth.
  for (CCNode *p = m_pParent; p; p = p->getParent()) t = CCAffineTransformConcat(t, p->nodeToParentTransform());
  return t;
}

CCAffineTransform CCNode::worldToNodeTransform() { return CCAffineTransformInvert(nodeToWorldTransform()); }

CCPoint CCNode::convertToNodeSpace(const CCPoint &worldPoint) {
  return CCPointApplyAffineTransform(worldPoint, worldToNodeTransform());
}

CCPoint CCNode::convertToWorldSpace(const CCPoint &nodePoint) {
  return CCPointApplyAffineTransform(nodePoint, nodeToWorldTransform());
}

CCPoint CCNode::convertToNodeSpaceAR(const CCPoint &worldPoint) {
  // Measures from the anchor: on a 100 x 100 node with a central anchor, the centre gives (0, 0)
  // instead of (50, 50).
  return convertToNodeSpace(worldPoint) - m_obAnchorPointInPoints;
}

CCPoint CCNode::convertToWorldSpaceAR(const CCPoint &nodePoint) {
  return convertToWorldSpace(nodePoint + m_obAnchorPointInPoints);
}

CCPoint CCNode::convertTouchToNodeSpace(CCTouch *touch) {
  // The touch is in view coordinates, so it must pass through convertToGL before the node's
  // inverse applies.
  return convertToNodeSpace(CCDirector::sharedDirector()->convertToGL(touch->getLocationInView()));
}

CCPoint CCNode::convertTouchToNodeSpaceAR(CCTouch *touch) {
  return convertToNodeSpaceAR(CCDirector::sharedDirector()->convertToGL(touch->getLocationInView()));
}

NS_CC_END
