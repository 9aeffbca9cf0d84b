/*
 * Supplies the base behaviour of actions: a plain one that does nothing, a timed one that turns
 * frame times into a fraction for update(), and an instant one that calls update() with 1. A run
 * goes through startWithTarget(), step() until isDone(), then stop(). For copies, the most derived
 * class creates the object and passes it down in a zone, so that the base classes fill in their
 * own fields of the same object.
 */
#include "platform/cocos/core/CCAction.h"

#include <algorithm>
#include <cfloat>

#include "platform/cocos/core/CCNode.h"

NS_CC_BEGIN

CCAction *CCAction::create() {
  auto *action = new CCAction();
  action->autorelease();
  return action;
}

CCObject *CCAction::copyWithZone(CCZone *zone) {
  // An object in the zone is a subclass's half-built copy and is filled in place. Only the tag is
  // carried over, so the copy has no target until it is started.
  CCAction *copy = zone && zone->m_pCopyObject ? static_cast<CCAction *>(zone->m_pCopyObject) : new CCAction();
  copy->m_nTag = m_nTag;
  return copy;
}

bool CCAction::isDone() { return true; }

void CCAction::startWithTarget(CCNode *target) { m_pOriginalTarget = m_pTarget = target; }

// The original target stays set, because the action manager looks up an action's entry by it.
void CCAction::stop() { m_pTarget = nullptr; }

void CCAction::step(float dt) { CC_UNUSED_PARAM(dt); }

void CCAction::update(float time) { CC_UNUSED_PARAM(time); }

CCFiniteTimeAction *CCFiniteTimeAction::reverse() {
  CCLog("cocos2d: FiniteTimeAction#reverse: implement in a subclass");
  return nullptr;
}

CCActionInterval *CCActionInterval::create(float d) {
  auto *action = new CCActionInterval();
  action->initWithDuration(d);
  action->autorelease();
  return action;
}

bool CCActionInterval::initWithDuration(float d) {
  // A zero duration would divide by zero in step().
  m_fDuration = d == 0.0f ? FLT_EPSILON : d;
  m_elapsed = 0.0f;
  m_bFirstTick = true;
  return true;
}

bool CCActionInterval::isDone() { return m_elapsed >= m_fDuration; }

void CCActionInterval::step(float dt) {
  // The first step ignores dt, so a long frame before the start does not skip part of the action.
  // With a duration of 1 and steps of 0.25, update() sees 0, 0.25, 0.5, 0.75 and 1.
  if (m_bFirstTick) {
    m_bFirstTick = false;
    m_elapsed = 0.0f;
  } else {
    m_elapsed += dt;
  }
  // Elapsed time may overshoot the duration, and the clamp makes the last update exactly 1. The
  // inner max guards against a zero set through setDuration(), which bypasses initWithDuration().
  update(std::max(0.0f, std::min(1.0f, m_elapsed / std::max(m_fDuration, FLT_EPSILON))));
}

void CCActionInterval::startWithTarget(CCNode *target) {
  CCFiniteTimeAction::startWithTarget(target);
  m_elapsed = 0.0f;
  m_bFirstTick = true;
}

CCActionInterval *CCActionInterval::reverse() {
  CCLog("cocos2d: CCActionInterval#reverse: implement in a subclass");
  return nullptr;
}

CCObject *CCActionInterval::copyWithZone(CCZone *zone) {
  CCActionInterval *copy =
      zone && zone->m_pCopyObject ? static_cast<CCActionInterval *>(zone->m_pCopyObject) : new CCActionInterval();
  CCZone base(copy);
  CCFiniteTimeAction::copyWithZone(&base);
  // Also resets the elapsed time, so a copy of a half-run action starts from the beginning.
  copy->initWithDuration(m_fDuration);
  return copy;
}

CCObject *CCActionInstant::copyWithZone(CCZone *zone) {
  CCActionInstant *copy =
      zone && zone->m_pCopyObject ? static_cast<CCActionInstant *>(zone->m_pCopyObject) : new CCActionInstant();
  CCZone base(copy);
  CCFiniteTimeAction::copyWithZone(&base);
  return copy;
}

bool CCActionInstant::isDone() { return true; }

void CCActionInstant::step(float dt) {
  CC_UNUSED_PARAM(dt);
  update(1.0f);
}

void CCActionInstant::update(float time) { CC_UNUSED_PARAM(time); }

CCFiniteTimeAction *CCActionInstant::reverse() { return static_cast<CCFiniteTimeAction *>(copy()->autorelease()); }

NS_CC_END
