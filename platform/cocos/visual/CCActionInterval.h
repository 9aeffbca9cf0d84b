#pragma once

#include <GLES2/gl2.h>

#include <vector>

#include "platform/cocos/core/CCAction.h"
#include "platform/cocos/core/CCArray.h"
#include "platform/cocos/core/CCGeometry.h"
#include "platform/cocos/core/ccTypes.h"

NS_CC_BEGIN

// Moves the node by a distance over the duration.
class CCMoveBy : public CCActionInterval {
 public:
  static CCMoveBy *create(float duration, const CCPoint &deltaPosition);
  bool initWithDuration(float duration, const CCPoint &deltaPosition);
  void startWithTarget(CCNode *target) override;
  void update(float time) override;
  CCActionInterval *reverse() override;

 protected:
  CCPoint m_positionDelta;
  CCPoint m_startPosition;
};

// Moves the node to a position over the duration.
class CCMoveTo : public CCMoveBy {
 public:
  static CCMoveTo *create(float duration, const CCPoint &position);
  bool initWithDuration(float duration, const CCPoint &position);
  void startWithTarget(CCNode *target) override;

 protected:
  CCPoint m_endPosition;
};

// Scales the node to a scale (or to an x and a y scale) over the duration.
class CCScaleTo : public CCActionInterval {
 public:
  static CCScaleTo *create(float duration, float scale);
  static CCScaleTo *create(float duration, float scaleX, float scaleY);
  bool initWithDuration(float duration, float scale);
  bool initWithDuration(float duration, float scaleX, float scaleY);
  void startWithTarget(CCNode *target) override;
  void update(float time) override;

 protected:
  float m_fStartScaleX = 1, m_fStartScaleY = 1;
  float m_fEndScaleX = 1, m_fEndScaleY = 1;
  float m_fDeltaX = 0, m_fDeltaY = 0;
};

// Multiplies the node's scale by a factor over the duration.
class CCScaleBy : public CCScaleTo {
 public:
  static CCScaleBy *create(float duration, float scale);
  static CCScaleBy *create(float duration, float scaleX, float scaleY);
  void startWithTarget(CCNode *target) override;
  CCActionInterval *reverse() override;
};

// Rotates the node to an angle (degrees, clockwise) over the duration.
class CCRotateTo : public CCActionInterval {
 public:
  static CCRotateTo *create(float duration, float angle);
  bool initWithDuration(float duration, float angle);
  void startWithTarget(CCNode *target) override;
  void update(float time) override;

 protected:
  float m_fDst = 0, m_fStart = 0, m_fDiff = 0;
};

// Opacity from 0 to 255 over the duration (nodes with a colour and an opacity only).
class CCFadeIn : public CCActionInterval {
 public:
  static CCFadeIn *create(float duration);
  void update(float time) override;
  CCActionInterval *reverse() override;
};

// Opacity from 255 to 0 over the duration.
class CCFadeOut : public CCActionInterval {
 public:
  static CCFadeOut *create(float duration);
  void update(float time) override;
  CCActionInterval *reverse() override;
};

// Opacity from the current value to a given one over the duration.
class CCFadeTo : public CCActionInterval {
 public:
  static CCFadeTo *create(float duration, GLubyte opacity);
  bool initWithDuration(float duration, GLubyte opacity);
  void startWithTarget(CCNode *target) override;
  void update(float time) override;

 protected:
  GLubyte m_toOpacity = 0;
  GLubyte m_fromOpacity = 0;
};

// Colour from the current one to a given one over the duration.
class CCTintTo : public CCActionInterval {
 public:
  static CCTintTo *create(float duration, GLubyte red, GLubyte green, GLubyte blue);
  bool initWithDuration(float duration, GLubyte red, GLubyte green, GLubyte blue);
  void startWithTarget(CCNode *target) override;
  void update(float time) override;

 protected:
  ccColor3B m_to = {255, 255, 255};
  ccColor3B m_from = {255, 255, 255};
};

// Does nothing for the duration.
class CCDelayTime : public CCActionInterval {
 public:
  static CCDelayTime *create(float duration);
  void update(float time) override;
  CCActionInterval *reverse() override;
};

// Runs actions one after the other.
class CCSequence : public CCActionInterval {
 public:
  ~CCSequence() override;
  // The actions up to a terminating null.
  static CCSequence *create(CCFiniteTimeAction *action1, ...);
  static CCSequence *create(CCArray *actions);
  static CCSequence *createWithTwoActions(CCFiniteTimeAction *one, CCFiniteTimeAction *two);
  bool initWithTwoActions(CCFiniteTimeAction *one, CCFiniteTimeAction *two);
  void startWithTarget(CCNode *target) override;
  void stop() override;
  void update(float time) override;
  CCActionInterval *reverse() override;

 protected:
  CCFiniteTimeAction *m_pActions[2] = {nullptr, nullptr};
  float m_split = 0;
  int m_last = -1;
  bool m_lastFinished = false;
};

// Runs actions side by side; lasts as long as the longest.
class CCSpawn : public CCActionInterval {
 public:
  ~CCSpawn() override;
  static CCSpawn *create(CCFiniteTimeAction *action1, ...);
  static CCSpawn *createWithTwoActions(CCFiniteTimeAction *one, CCFiniteTimeAction *two);
  bool initWithTwoActions(CCFiniteTimeAction *one, CCFiniteTimeAction *two);
  void startWithTarget(CCNode *target) override;
  void stop() override;
  void update(float time) override;

 protected:
  CCFiniteTimeAction *m_pOne = nullptr;
  CCFiniteTimeAction *m_pTwo = nullptr;
};

// Runs an action a number of times.
class CCRepeat : public CCActionInterval {
 public:
  ~CCRepeat() override;
  static CCRepeat *create(CCFiniteTimeAction *action, unsigned int times);
  bool initWithAction(CCFiniteTimeAction *action, unsigned int times);
  void startWithTarget(CCNode *target) override;
  void stop() override;
  void update(float time) override;
  bool isDone() override;
  CCFiniteTimeAction *getInnerAction() { return m_pInnerAction; }

 protected:
  unsigned int m_uTimes = 0;
  unsigned int m_uTotal = 0;
  CCFiniteTimeAction *m_pInnerAction = nullptr;
};

// Runs an interval action again and again until stopped.
class CCRepeatForever : public CCActionInterval {
 public:
  ~CCRepeatForever() override;
  static CCRepeatForever *create(CCActionInterval *action);
  bool initWithAction(CCActionInterval *action);
  void startWithTarget(CCNode *target) override;
  void stop() override;
  void step(float dt) override;
  bool isDone() override { return false; }
  CCActionInterval *getInnerAction() { return m_pInnerAction; }

 protected:
  CCActionInterval *m_pInnerAction = nullptr;
};

// Runs an inner action with its time bent by a rate: slow at the end (out) or the start (in).
class CCActionEase : public CCActionInterval {
 public:
  ~CCActionEase() override;
  bool initWithAction(CCActionInterval *action);
  void startWithTarget(CCNode *target) override;
  void stop() override;
  CCActionInterval *getInnerAction() { return m_pInner; }

 protected:
  CCActionInterval *m_pInner = nullptr;
};

class CCEaseOut : public CCActionEase {
 public:
  static CCEaseOut *create(CCActionInterval *action, float rate);
  void update(float time) override;

 protected:
  float m_fRate = 1;
};

class CCEaseIn : public CCActionEase {
 public:
  static CCEaseIn *create(CCActionInterval *action, float rate);
  void update(float time) override;

 protected:
  float m_fRate = 1;
};

NS_CC_END
