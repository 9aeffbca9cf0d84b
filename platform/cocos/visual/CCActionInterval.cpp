/*
 * Changes a node over time: update() receives the progress through the action, normally 0 to 1,
 * and sets the property from values recorded in startWithTarget(). Because each value is computed
 * from that start, not added to the last one, skipped frames cause no drift. Sequence, spawn,
 * repeat and ease retain their inner actions and pass them start, update and stop calls, with the
 * time rescaled where needed. A start has to come before the first update, as the relative actions
 * read the node's state there.
 */
#include "platform/cocos/visual/CCActionInterval.h"

#include <cmath>
#include <cstdarg>

#include "platform/cocos/core/CCNode.h"
#include "platform/cocos/visual/CCCreate.h"
#include "platform/cocos/visual/CCNodeRGBA.h"

NS_CC_BEGIN

namespace {

// Pairs the actions up to a terminating null from the left: ((a, b), c)...; one action alone
// is paired with an empty delay.
template <class Pair>
Pair *chain(CCFiniteTimeAction *first, va_list args) {
  CCFiniteTimeAction *prev = first;
  bool any = false;
  // The loop ends only at a null pointer, so callers have to close their argument list with one.
  while (CCFiniteTimeAction *next = va_arg(args, CCFiniteTimeAction *)) {
    prev = Pair::createWithTwoActions(prev, next);
    if (!prev) return nullptr;
    any = true;
  }
  if (!any) return Pair::createWithTwoActions(first, CCDelayTime::create(0));
  return static_cast<Pair *>(prev);
}

// Gives null for a null node or one without colour and opacity, and the fades and tints then leave
// it alone.
CCRGBAProtocol *rgbaOf(CCNode *target) { return dynamic_cast<CCRGBAProtocol *>(target); }

GLubyte lerpByte(GLubyte from, GLubyte to, float t) {
  // The difference is signed so that fading down works: 200 to 100 at 0.5 gives 200 - 50 = 150.
  // Fractions are cut off.
  return static_cast<GLubyte>(from + (static_cast<int>(to) - from) * t);
}

}  // namespace

// ---- move

CCMoveBy *CCMoveBy::create(float duration, const CCPoint &deltaPosition) {
  return ccCreate<CCMoveBy>([&](auto *a) { return a->initWithDuration(duration, deltaPosition); });
}

bool CCMoveBy::initWithDuration(float duration, const CCPoint &deltaPosition) {
  if (!CCActionInterval::initWithDuration(duration)) return false;
  m_positionDelta = deltaPosition;
  return true;
}

void CCMoveBy::startWithTarget(CCNode *target) {
  CCActionInterval::startWithTarget(target);
  m_startPosition = target->getPosition();
}

void CCMoveBy::update(float time) {
  // A start x of 10 and a delta of 40 give 20 at time 0.25. Moves made by others meanwhile are
  // overwritten.
  if (m_pTarget)
    m_pTarget->setPosition(CCPoint(m_startPosition.x + m_positionDelta.x * time,
                                   m_startPosition.y + m_positionDelta.y * time));
}

CCActionInterval *CCMoveBy::reverse() {
  return CCMoveBy::create(m_fDuration, CCPoint(-m_positionDelta.x, -m_positionDelta.y));
}

CCMoveTo *CCMoveTo::create(float duration, const CCPoint &position) {
  return ccCreate<CCMoveTo>([&](auto *a) { return a->initWithDuration(duration, position); });
}

bool CCMoveTo::initWithDuration(float duration, const CCPoint &position) {
  // Skips CCMoveBy's version, because the delta is unknown until the start position is.
  if (!CCActionInterval::initWithDuration(duration)) return false;
  m_endPosition = position;
  return true;
}

void CCMoveTo::startWithTarget(CCNode *target) {
  // The base call records m_startPosition, so it has to come first. From 10 to 50 the delta is 40;
  // CCMoveBy::update() does the rest.
  CCMoveBy::startWithTarget(target);
  m_positionDelta = CCPoint(m_endPosition.x - m_startPosition.x, m_endPosition.y - m_startPosition.y);
}

// ---- scale

CCScaleTo *CCScaleTo::create(float duration, float scale) {
  return ccCreate<CCScaleTo>([&](auto *a) { return a->initWithDuration(duration, scale); });
}
CCScaleTo *CCScaleTo::create(float duration, float scaleX, float scaleY) {
  return ccCreate<CCScaleTo>([&](auto *a) { return a->initWithDuration(duration, scaleX, scaleY); });
}

bool CCScaleTo::initWithDuration(float duration, float scale) {
  return initWithDuration(duration, scale, scale);
}

bool CCScaleTo::initWithDuration(float duration, float scaleX, float scaleY) {
  if (!CCActionInterval::initWithDuration(duration)) return false;
  m_fEndScaleX = scaleX;
  m_fEndScaleY = scaleY;
  return true;
}

void CCScaleTo::startWithTarget(CCNode *target) {
  CCActionInterval::startWithTarget(target);
  m_fStartScaleX = target->getScaleX();
  m_fStartScaleY = target->getScaleY();
  m_fDeltaX = m_fEndScaleX - m_fStartScaleX;
  m_fDeltaY = m_fEndScaleY - m_fStartScaleY;
}

void CCScaleTo::update(float time) {
  if (!m_pTarget) return;
  m_pTarget->setScaleX(m_fStartScaleX + m_fDeltaX * time);
  m_pTarget->setScaleY(m_fStartScaleY + m_fDeltaY * time);
}

CCScaleBy *CCScaleBy::create(float duration, float scale) {
  return ccCreate<CCScaleBy>([&](auto *a) { return a->initWithDuration(duration, scale); });
}
CCScaleBy *CCScaleBy::create(float duration, float scaleX, float scaleY) {
  return ccCreate<CCScaleBy>([&](auto *a) { return a->initWithDuration(duration, scaleX, scaleY); });
}

void CCScaleBy::startWithTarget(CCNode *target) {
  CCScaleTo::startWithTarget(target);
  // Replaces the deltas of CCScaleTo, since the end values are factors here: start 2 and factor
  // 1.5 give 2 * 1.5 - 2 = 1, ending at 3.
  m_fDeltaX = m_fStartScaleX * m_fEndScaleX - m_fStartScaleX;
  m_fDeltaY = m_fStartScaleY * m_fEndScaleY - m_fStartScaleY;
}

CCActionInterval *CCScaleBy::reverse() {
  // A factor of 0 has no inverse. The null result makes the reverse of an enclosing sequence null
  // as well.
  if (m_fEndScaleX == 0 || m_fEndScaleY == 0) return nullptr;
  return CCScaleBy::create(m_fDuration, 1 / m_fEndScaleX, 1 / m_fEndScaleY);
}

// ---- rotate

CCRotateTo *CCRotateTo::create(float duration, float angle) {
  return ccCreate<CCRotateTo>([&](auto *a) { return a->initWithDuration(duration, angle); });
}

bool CCRotateTo::initWithDuration(float duration, float angle) {
  if (!CCActionInterval::initWithDuration(duration)) return false;
  m_fDst = angle;
  return true;
}

void CCRotateTo::startWithTarget(CCNode *target) {
  CCActionInterval::startWithTarget(target);
  m_fStart = std::fmod(target->getRotation(), 360.0f);
  // Takes the shorter way round: from 350 to 10 the difference is -340, which becomes 20, so the
  // node turns up to 370. Exactly 180 either way is kept.
  m_fDiff = std::fmod(m_fDst - m_fStart, 360.0f);
  if (m_fDiff > 180) m_fDiff -= 360;
  if (m_fDiff < -180) m_fDiff += 360;
}

void CCRotateTo::update(float time) {
  if (m_pTarget) m_pTarget->setRotation(m_fStart + m_fDiff * time);
}

// ---- fades and tint

CCFadeIn *CCFadeIn::create(float duration) {
  return ccCreate<CCFadeIn>([&](auto *a) { return a->initWithDuration(duration); });
}

void CCFadeIn::update(float time) {
  // Starts from 0 whatever the node's opacity was; half way 127.5 is cut to 127.
  if (auto *p = rgbaOf(m_pTarget)) p->setOpacity(static_cast<GLubyte>(255 * time));
}

CCActionInterval *CCFadeIn::reverse() { return CCFadeOut::create(m_fDuration); }

CCFadeOut *CCFadeOut::create(float duration) {
  return ccCreate<CCFadeOut>([&](auto *a) { return a->initWithDuration(duration); });
}

void CCFadeOut::update(float time) {
  if (auto *p = rgbaOf(m_pTarget)) p->setOpacity(static_cast<GLubyte>(255 * (1 - time)));
}

CCActionInterval *CCFadeOut::reverse() { return CCFadeIn::create(m_fDuration); }

CCFadeTo *CCFadeTo::create(float duration, GLubyte opacity) {
  return ccCreate<CCFadeTo>([&](auto *a) { return a->initWithDuration(duration, opacity); });
}

bool CCFadeTo::initWithDuration(float duration, GLubyte opacity) {
  if (!CCActionInterval::initWithDuration(duration)) return false;
  m_toOpacity = opacity;
  return true;
}

void CCFadeTo::startWithTarget(CCNode *target) {
  CCActionInterval::startWithTarget(target);
  if (auto *p = rgbaOf(target)) m_fromOpacity = p->getOpacity();
}

void CCFadeTo::update(float time) {
  if (auto *p = rgbaOf(m_pTarget)) p->setOpacity(lerpByte(m_fromOpacity, m_toOpacity, time));
}

CCTintTo *CCTintTo::create(float duration, GLubyte red, GLubyte green, GLubyte blue) {
  return ccCreate<CCTintTo>([&](auto *a) { return a->initWithDuration(duration, red, green, blue); });
}

bool CCTintTo::initWithDuration(float duration, GLubyte red, GLubyte green, GLubyte blue) {
  if (!CCActionInterval::initWithDuration(duration)) return false;
  m_to = ccc3(red, green, blue);
  return true;
}

void CCTintTo::startWithTarget(CCNode *target) {
  CCActionInterval::startWithTarget(target);
  if (auto *p = rgbaOf(target)) m_from = p->getColor();
}

void CCTintTo::update(float time) {
  if (auto *p = rgbaOf(m_pTarget))
    p->setColor(ccc3(lerpByte(m_from.r, m_to.r, time), lerpByte(m_from.g, m_to.g, time),
                     lerpByte(m_from.b, m_to.b, time)));
}

// ---- delay

CCDelayTime *CCDelayTime::create(float duration) {
  return ccCreate<CCDelayTime>([&](auto *a) { return a->initWithDuration(duration); });
}
void CCDelayTime::update(float time) { CC_UNUSED_PARAM(time); }
CCActionInterval *CCDelayTime::reverse() { return CCDelayTime::create(m_fDuration); }

// ---- sequence

CCSequence::~CCSequence() {
  CC_SAFE_RELEASE(m_pActions[0]);
  CC_SAFE_RELEASE(m_pActions[1]);
}

CCSequence *CCSequence::createWithTwoActions(CCFiniteTimeAction *one, CCFiniteTimeAction *two) {
  return ccCreate<CCSequence>([&](CCSequence *s) { return s->initWithTwoActions(one, two); });
}

CCSequence *CCSequence::create(CCFiniteTimeAction *action1, ...) {
  if (!action1) return nullptr;
  va_list args;
  va_start(args, action1);
  CCSequence *result = chain<CCSequence>(action1, args);
  va_end(args);
  return result;
}

CCSequence *CCSequence::create(CCArray *actions) {
  if (!actions || actions->count() == 0) return nullptr;
  // The elements are cast unchecked, so the array may hold only CCFiniteTimeAction objects.
  auto *prev = static_cast<CCFiniteTimeAction *>(actions->objectAtIndex(0));
  if (actions->count() == 1) return createWithTwoActions(prev, CCDelayTime::create(0));
  for (unsigned i = 1; i < actions->count(); ++i)
    prev = createWithTwoActions(prev, static_cast<CCFiniteTimeAction *>(actions->objectAtIndex(i)));
  return static_cast<CCSequence *>(prev);
}

bool CCSequence::initWithTwoActions(CCFiniteTimeAction *one, CCFiniteTimeAction *two) {
  if (!one || !two) return false;
  if (!CCActionInterval::initWithDuration(one->getDuration() + two->getDuration())) return false;
  one->retain();
  two->retain();
  m_pActions[0] = one;
  m_pActions[1] = two;
  return true;
}

void CCSequence::startWithTarget(CCNode *target) {
  CCActionInterval::startWithTarget(target);
  // Share of the first action: 1 s and 3 s give 0.25. If m_fDuration is 0 the split is 1, and an
  // update at time 1 runs both actions at once.
  m_split = m_fDuration > 0 ? m_pActions[0]->getDuration() / m_fDuration : 1.0f;
  m_last = -1;
}

void CCSequence::stop() {
  // When the second action is the current one, the first was already stopped at the handover.
  if (m_last != -1) m_pActions[m_last]->stop();
  CCActionInterval::stop();
}

void CCSequence::update(float t) {
  int found;
  float newT;
  if (t < m_split) {
    found = 0;
    newT = m_split != 0 ? t / m_split : 1;
  } else {
    found = 1;
    // Rescales to the second action's share: split 0.25 and t 0.4 give 0.15 / 0.75 = 0.2. A split
    // of 1 leaves it no time, so it gets its end value without a division by zero.
    newT = m_split == 1 ? 1 : (t - m_split) / (1 - m_split);
  }
  if (found == 1) {
    if (m_last == -1) {
      // The first action was stepped over: it still runs, to its end.
      m_pActions[0]->startWithTarget(m_pTarget);
      m_pActions[0]->update(1.0f);
      m_pActions[0]->stop();
    } else if (m_last == 0) {
      // The last update may have come short of the end, at 0.97 for example, so the first action
      // is completed before the second starts.
      m_pActions[0]->update(1.0f);
      m_pActions[0]->stop();
    }
  } else if (m_last == 1) {
    // Time ran backwards over the split: the second action is put back to its start before the
    // first is started again.
    m_pActions[1]->update(0);
    m_pActions[1]->stop();
  }
  // The second action, once finished at time 1, is not run again.
  if (found == m_last && found == 1 && m_lastFinished) return;
  // Started only now, after the first action's final update, so that a move or scale records the
  // state the first one left.
  if (found != m_last) m_pActions[found]->startWithTarget(m_pTarget);
  m_pActions[found]->update(newT);
  m_last = found;
  // Matters for instant actions such as a callback, which act on every update().
  m_lastFinished = found == 1 && newT >= 1.0f;
}

CCActionInterval *CCSequence::reverse() {
  auto *two = m_pActions[1]->reverse();
  auto *one = m_pActions[0]->reverse();
  if (!one || !two) return nullptr;
  return createWithTwoActions(two, one);
}

// ---- spawn

CCSpawn::~CCSpawn() {
  CC_SAFE_RELEASE(m_pOne);
  CC_SAFE_RELEASE(m_pTwo);
}

CCSpawn *CCSpawn::createWithTwoActions(CCFiniteTimeAction *one, CCFiniteTimeAction *two) {
  return ccCreate<CCSpawn>([&](CCSpawn *s) { return s->initWithTwoActions(one, two); });
}

CCSpawn *CCSpawn::create(CCFiniteTimeAction *action1, ...) {
  if (!action1) return nullptr;
  va_list args;
  va_start(args, action1);
  CCSpawn *result = chain<CCSpawn>(action1, args);
  va_end(args);
  return result;
}

bool CCSpawn::initWithTwoActions(CCFiniteTimeAction *one, CCFiniteTimeAction *two) {
  if (!one || !two) return false;
  const float d1 = one->getDuration(), d2 = two->getDuration();
  if (!CCActionInterval::initWithDuration(d1 > d2 ? d1 : d2)) return false;
  // Both parts get the same time fraction, so they need equal durations: with 2 s and 5 s, the
  // first is followed by a 3 s delay.
  if (d1 > d2)
    two = CCSequence::createWithTwoActions(two, CCDelayTime::create(d1 - d2));
  else if (d2 > d1)
    one = CCSequence::createWithTwoActions(one, CCDelayTime::create(d2 - d1));
  // Retained after the padding, so the sequence that replaced the shorter action is what gets
  // owned.
  one->retain();
  two->retain();
  m_pOne = one;
  m_pTwo = two;
  return true;
}

void CCSpawn::startWithTarget(CCNode *target) {
  CCActionInterval::startWithTarget(target);
  m_pOne->startWithTarget(target);
  m_pTwo->startWithTarget(target);
}

void CCSpawn::stop() {
  m_pOne->stop();
  m_pTwo->stop();
  CCActionInterval::stop();
}

void CCSpawn::update(float time) {
  m_pOne->update(time);
  // The second part runs last, so its value stays when both set the same property.
  m_pTwo->update(time);
}

// ---- repeat

CCRepeat::~CCRepeat() { CC_SAFE_RELEASE(m_pInnerAction); }

CCRepeat *CCRepeat::create(CCFiniteTimeAction *action, unsigned int times) {
  return ccCreate<CCRepeat>([&](CCRepeat *r) { return r->initWithAction(action, times); });
}

bool CCRepeat::initWithAction(CCFiniteTimeAction *action, unsigned int times) {
  if (!action) return false;
  if (!CCActionInterval::initWithDuration(action->getDuration() * times)) return false;
  m_uTimes = times;
  action->retain();
  m_pInnerAction = action;
  return true;
}

void CCRepeat::startWithTarget(CCNode *target) {
  m_uTotal = 0;
  CCActionInterval::startWithTarget(target);
  if (m_uTimes > 0) m_pInnerAction->startWithTarget(target);
}

void CCRepeat::stop() {
  // After the last round update() has already stopped the inner action, and with zero rounds it
  // was never started.
  if (m_uTotal < m_uTimes) m_pInnerAction->stop();
  CCActionInterval::stop();
}

void CCRepeat::update(float time) {
  if (m_uTimes == 0) return;
  const float position = time * static_cast<float>(m_uTimes);
  // With 3 rounds, time 0.5 gives position 1.5: one round is complete and the inner action gets
  // 0.5. Time 1 takes the full count directly, so float rounding cannot lose the last round.
  unsigned int completed = time >= 1.0f ? m_uTimes : static_cast<unsigned int>(position);
  if (completed > m_uTimes) completed = m_uTimes;
  // Finish every round that has ended since the last update, then start the next.
  while (m_uTotal < completed) {
    m_pInnerAction->update(1.0f);
    m_pInnerAction->stop();
    ++m_uTotal;
    // The fresh start lets a relative move go on from where the round before ended.
    if (m_uTotal < m_uTimes) m_pInnerAction->startWithTarget(m_pTarget);
  }
  if (m_uTotal < m_uTimes) m_pInnerAction->update(position - static_cast<float>(m_uTotal));
}

bool CCRepeat::isDone() { return m_uTotal == m_uTimes; }

// ---- repeat forever

CCRepeatForever::~CCRepeatForever() { CC_SAFE_RELEASE(m_pInnerAction); }

CCRepeatForever *CCRepeatForever::create(CCActionInterval *action) {
  return ccCreate<CCRepeatForever>([&](CCRepeatForever *r) { return r->initWithAction(action); });
}

bool CCRepeatForever::initWithAction(CCActionInterval *action) {
  if (!action) return false;
  action->retain();
  m_pInnerAction = action;
  return true;
}

void CCRepeatForever::startWithTarget(CCNode *target) {
  CCActionInterval::startWithTarget(target);
  m_pInnerAction->startWithTarget(target);
}

void CCRepeatForever::stop() {
  m_pInnerAction->stop();
  CCActionInterval::stop();
}

void CCRepeatForever::step(float dt) {
  // The inner action keeps its own time here, as there is no total to take a fraction of.
  m_pInnerAction->step(dt);
  if (m_pInnerAction->isDone()) {
    // The overshoot is read before the restart and carried into the next round: 1.1 s into a 1 s
    // action leaves 0.1 s, so the rhythm does not slip.
    float diff = m_pInnerAction->getElapsed() - m_pInnerAction->getDuration();
    m_pInnerAction->startWithTarget(m_pTarget);
    m_pInnerAction->step(0.0f);
    if (diff > 0) m_pInnerAction->step(diff);
  }
}

CCActionEase::~CCActionEase() { CC_SAFE_RELEASE(m_pInner); }

bool CCActionEase::initWithAction(CCActionInterval *action) {
  // The wrapper takes the inner duration, and only the progress passed on is bent.
  if (!action || !CCActionInterval::initWithDuration(action->getDuration())) return false;
  action->retain();
  m_pInner = action;
  return true;
}

void CCActionEase::startWithTarget(CCNode *target) {
  CCActionInterval::startWithTarget(target);
  m_pInner->startWithTarget(target);
}

void CCActionEase::stop() {
  m_pInner->stop();
  CCActionInterval::stop();
}

CCEaseOut *CCEaseOut::create(CCActionInterval *action, float rate) {
  return ccCreate<CCEaseOut>([&](CCEaseOut *e) {
    e->m_fRate = rate;
    return e->initWithAction(action);
  });
}

// For a rate above 1 the start is fast and the end slow: rate 2 turns 0.25 into 0.5. The rate must
// not be 0.
void CCEaseOut::update(float time) { m_pInner->update(std::pow(time, 1.0f / m_fRate)); }

CCEaseIn *CCEaseIn::create(CCActionInterval *action, float rate) {
  return ccCreate<CCEaseIn>([&](CCEaseIn *e) {
    e->m_fRate = rate;
    return e->initWithAction(action);
  });
}

// The opposite curve: rate 2 turns 0.5 into 0.25, a slow start. Times 0 and 1 stay as they are for
// a positive rate.
void CCEaseIn::update(float time) { m_pInner->update(std::pow(time, m_fRate)); }

NS_CC_END
