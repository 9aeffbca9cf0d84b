#pragma once

#include "platform/cocos/core/CCAction.h"
#include "platform/cocos/core/CCArray.h"
#include "platform/cocos/core/CCGeometry.h"
#include "platform/cocos/core/CCMatrixStack.h"
#include "platform/cocos/core/CCObject.h"
#include "platform/cocos/core/ccTypes.h"

NS_CC_BEGIN

class CCScheduler;
class CCActionManager;
class CCTouch;
class CCGLProgram;

enum { kCCNodeTagInvalid = -1 };

// The base of everything in a scene: a node with a transform (position, scale,
// rotation, skew, anchor point, content size), a z-ordered list of retained
// children, a tag, visibility, and access to the scheduler and the action
// manager. A node is "running" between onEnter and onExit; while it is not, its
// selectors and actions are paused.
class CCNode : public CCObject {
 public:
  CCNode();
  ~CCNode() override;

  static CCNode *create();
  virtual bool init();

  // ---- transform
  virtual void setZOrder(int zOrder);
  virtual int getZOrder() const { return m_nZOrder; }
  virtual void setVertexZ(float vertexZ) { m_fVertexZ = vertexZ; }
  virtual float getVertexZ() const { return m_fVertexZ; }
  virtual void setScaleX(float scaleX);
  virtual float getScaleX() const { return m_fScaleX; }
  virtual void setScaleY(float scaleY);
  virtual float getScaleY() const { return m_fScaleY; }
  virtual void setScale(float scale);
  virtual void setScale(float scaleX, float scaleY);
  // The common scale (scaleX; the two are expected to agree).
  virtual float getScale() const { return m_fScaleX; }
  virtual void setPosition(const CCPoint &position);
  virtual const CCPoint &getPosition() const { return m_obPosition; }
  virtual void setPosition(float x, float y);
  virtual void getPosition(float *x, float *y) const;
  virtual void setPositionX(float x);
  virtual float getPositionX() const { return m_obPosition.x; }
  virtual void setPositionY(float y);
  virtual float getPositionY() const { return m_obPosition.y; }
  virtual void setSkewX(float skewX);
  virtual float getSkewX() const { return m_fSkewX; }
  virtual void setSkewY(float skewY);
  virtual float getSkewY() const { return m_fSkewY; }
  // (0, 0) is the bottom left of the content, (1, 1) the top right.
  virtual void setAnchorPoint(const CCPoint &anchorPoint);
  virtual const CCPoint &getAnchorPoint() const { return m_obAnchorPoint; }
  virtual const CCPoint &getAnchorPointInPoints() const { return m_obAnchorPointInPoints; }
  virtual void setContentSize(const CCSize &contentSize);
  virtual const CCSize &getContentSize() const { return m_obContentSize; }
  virtual void setVisible(bool visible) { m_bVisible = visible; }
  virtual bool isVisible() const { return m_bVisible; }
  // Clockwise, in degrees.
  virtual void setRotation(float rotation);
  virtual float getRotation() const { return m_fRotationX; }
  virtual void setRotationX(float rotationX);
  virtual float getRotationX() const { return m_fRotationX; }
  virtual void setRotationY(float rotationY);
  virtual float getRotationY() const { return m_fRotationY; }
  // When set, the position places the node's bottom-left corner, whatever the anchor.
  virtual void ignoreAnchorPointForPosition(bool ignore);
  virtual bool isIgnoreAnchorPointForPosition() const { return m_bIgnoreAnchorPointForPosition; }

  // ---- children
  virtual void addChild(CCNode *child);
  virtual void addChild(CCNode *child, int zOrder);
  virtual void addChild(CCNode *child, int zOrder, int tag);
  virtual CCNode *getChildByTag(int tag);
  virtual CCArray *getChildren() { return m_pChildren; }
  virtual unsigned int getChildrenCount() const { return m_pChildren->count(); }
  virtual void setParent(CCNode *parent) { m_pParent = parent; }
  virtual CCNode *getParent() { return m_pParent; }
  virtual void removeFromParent();
  virtual void removeFromParentAndCleanup(bool cleanup);
  virtual void removeChild(CCNode *child);
  virtual void removeChild(CCNode *child, bool cleanup);
  virtual void removeChildByTag(int tag);
  virtual void removeChildByTag(int tag, bool cleanup);
  virtual void removeAllChildren();
  virtual void removeAllChildrenWithCleanup(bool cleanup);
  virtual void reorderChild(CCNode *child, int zOrder);
  // Orders the children by z, then by the order they were added or reordered.
  virtual void sortAllChildren();

  virtual int getTag() const { return m_nTag; }
  virtual void setTag(int tag) { m_nTag = tag; }
  virtual void *getUserData() { return m_pUserData; }
  virtual void setUserData(void *userData) { m_pUserData = userData; }
  virtual CCObject *getUserObject() { return m_pUserObject; }
  // Retained.
  virtual void setUserObject(CCObject *userObject);
  unsigned int getOrderOfArrival() const { return m_uOrderOfArrival; }
  void setOrderOfArrival(unsigned int order) { m_uOrderOfArrival = order; }

  // The program the node draws with (owned by the program cache, not retained).
  virtual CCGLProgram *getShaderProgram() { return m_pShaderProgram; }
  virtual void setShaderProgram(CCGLProgram *program) { m_pShaderProgram = program; }

  // ---- life cycle
  virtual bool isRunning() const { return m_bRunning; }
  // The node (and its children) enters the stage: selectors and actions resume.
  virtual void onEnter();
  virtual void onEnterTransitionDidFinish();
  // The node leaves the stage: selectors and actions pause. Calling it twice is harmless.
  virtual void onExit();
  virtual void onExitTransitionDidStart();
  // Stops every action and selector of the node and of its children.
  virtual void cleanup();

  // ---- drawing
  virtual void draw() {}
  // Draws the children below z 0, the node, then the others, inside the node's transform.
  virtual void visit();
  // Applies the node's transform to the model-view matrix.
  virtual void transform();
  virtual void transformAncestors();
  virtual void updateTransform() {}
  // The content rectangle in the parent's coordinates.
  CCRect boundingBox();

  // ---- actions
  virtual void setActionManager(CCActionManager *actionManager);
  virtual CCActionManager *getActionManager() { return m_pActionManager; }
  CCAction *runAction(CCAction *action);
  void stopAllActions();
  void stopAction(CCAction *action);
  void stopActionByTag(int tag);
  CCAction *getActionByTag(int tag);
  unsigned int numberOfRunningActions();

  // ---- scheduler
  virtual void setScheduler(CCScheduler *scheduler);
  virtual CCScheduler *getScheduler() { return m_pScheduler; }
  bool isScheduled(SEL_SCHEDULE selector);
  // update(dt) every frame, at priority 0 (lower priorities run first).
  void scheduleUpdate();
  void scheduleUpdateWithPriority(int priority);
  void unscheduleUpdate();
  void schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay);
  void schedule(SEL_SCHEDULE selector, float interval);
  void scheduleOnce(SEL_SCHEDULE selector, float delay);
  void schedule(SEL_SCHEDULE selector);
  void unschedule(SEL_SCHEDULE selector);
  void unscheduleAllSelectors();
  void resumeSchedulerAndActions();
  void pauseSchedulerAndActions();
  void update(float dt) override { CC_UNUSED_PARAM(dt); }

  // ---- coordinates
  virtual CCAffineTransform nodeToParentTransform();
  virtual CCAffineTransform parentToNodeTransform();
  virtual CCAffineTransform nodeToWorldTransform();
  virtual CCAffineTransform worldToNodeTransform();
  CCPoint convertToNodeSpace(const CCPoint &worldPoint);
  CCPoint convertToWorldSpace(const CCPoint &nodePoint);
  // The same relative to the anchor point.
  CCPoint convertToNodeSpaceAR(const CCPoint &worldPoint);
  CCPoint convertToWorldSpaceAR(const CCPoint &nodePoint);
  CCPoint convertTouchToNodeSpace(CCTouch *touch);
  CCPoint convertTouchToNodeSpaceAR(CCTouch *touch);

 protected:
  void childrenPerform(void (CCNode::*operation)());
  void detachChild(CCNode *child, bool doCleanup);
  void insertChild(CCNode *child, int z);
  void markTransformDirty() { m_bTransformDirty = m_bInverseDirty = true; }

  float m_fRotationX = 0.0f;
  float m_fRotationY = 0.0f;
  float m_fScaleX = 1.0f;
  float m_fScaleY = 1.0f;
  float m_fVertexZ = 0.0f;
  CCPoint m_obPosition;
  float m_fSkewX = 0.0f;
  float m_fSkewY = 0.0f;
  CCPoint m_obAnchorPointInPoints;
  CCPoint m_obAnchorPoint;
  CCSize m_obContentSize;
  CCAffineTransform m_sTransform;
  CCAffineTransform m_sInverse;
  int m_nZOrder = 0;
  CCArray *m_pChildren;
  CCNode *m_pParent = nullptr;
  int m_nTag = kCCNodeTagInvalid;
  void *m_pUserData = nullptr;
  CCObject *m_pUserObject = nullptr;
  CCGLProgram *m_pShaderProgram = nullptr;
  unsigned int m_uOrderOfArrival = 0;
  CCActionManager *m_pActionManager;
  CCScheduler *m_pScheduler;
  bool m_bRunning = false;
  bool m_bTransformDirty = true;
  bool m_bInverseDirty = true;
  bool m_bVisible = true;
  bool m_bIgnoreAnchorPointForPosition = false;
  bool m_bReorderChildDirty = false;
};

NS_CC_END
