#pragma once

#include "platform/cocos/core/CCObject.h"

NS_CC_BEGIN

class CCNode;

enum { kCCActionTagInvalid = -1 };

// An action changes a node over time. The action manager calls step(dt) every
// frame until isDone(), then stop().
class CCAction : public CCObject {
 public:
  CCAction() = default;
  ~CCAction() override = default;

  static CCAction *create();
  CCObject *copyWithZone(CCZone *zone) override;

  virtual bool isDone();
  // Called before the action runs on target.
  virtual void startWithTarget(CCNode *target);
  // Called after the action has finished (or when it is stopped); the target is forgotten.
  virtual void stop();
  // Called every frame with the seconds since the last frame.
  virtual void step(float dt);
  // time runs from 0 to 1 over the action's duration.
  void update(float time) override;

  CCNode *getTarget() const { return m_pTarget; }
  void setTarget(CCNode *target) { m_pTarget = target; }
  CCNode *getOriginalTarget() const { return m_pOriginalTarget; }
  void setOriginalTarget(CCNode *target) { m_pOriginalTarget = target; }
  int getTag() const { return m_nTag; }
  void setTag(int tag) { m_nTag = tag; }

 protected:
  CCNode *m_pOriginalTarget = nullptr;
  CCNode *m_pTarget = nullptr;
  int m_nTag = kCCActionTagInvalid;
};

// An action with a duration.
class CCFiniteTimeAction : public CCAction {
 public:
  float getDuration() const { return m_fDuration; }
  void setDuration(float duration) { m_fDuration = duration; }
  // The action that undoes this one (a new autoreleased action); the base has none.
  virtual CCFiniteTimeAction *reverse();

 protected:
  float m_fDuration = 0.0f;
};

// An action that runs over its duration: update() sees the fraction of the
// duration elapsed, clamped to [0, 1]; the first step after the start counts as
// time 0.
class CCActionInterval : public CCFiniteTimeAction {
 public:
  static CCActionInterval *create(float d);
  bool initWithDuration(float d);

  float getElapsed() const { return m_elapsed; }
  bool isDone() override;
  void step(float dt) override;
  void startWithTarget(CCNode *target) override;
  CCActionInterval *reverse() override;
  CCObject *copyWithZone(CCZone *zone) override;
  virtual void setAmplitudeRate(float amp) { CC_UNUSED_PARAM(amp); }
  virtual float getAmplitudeRate() { return 0.0f; }

 protected:
  float m_elapsed = 0.0f;
  bool m_bFirstTick = true;
};

// An action that happens at once: its first step calls update(1) and it is done.
class CCActionInstant : public CCFiniteTimeAction {
 public:
  CCObject *copyWithZone(CCZone *zone) override;
  bool isDone() override;
  void step(float dt) override;
  void update(float time) override;
  CCFiniteTimeAction *reverse() override;
};

NS_CC_END
