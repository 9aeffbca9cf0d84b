/*
 * Actions that do their whole work in update() and ignore its time, so each update() repeats the
 * effect. The factories build an action, fill its fields and hand its first reference to the
 * autorelease pool, so a caller who wants to keep it has to retain it. For the callback actions
 * update() goes through the virtual execute(), which lets CCCallFuncN pass the node along.
 */
#include "platform/cocos/visual/CCActionInstant.h"

#include "platform/cocos/core/CCNode.h"

NS_CC_BEGIN

namespace {
template <class T>
T *autoreleased(T *a) {
  a->autorelease();
  return a;
}
}  // namespace

CCShow *CCShow::create() { return autoreleased(new CCShow()); }
void CCShow::update(float time) {
  CC_UNUSED_PARAM(time);
  if (m_pTarget) m_pTarget->setVisible(true);
}

CCHide *CCHide::create() { return autoreleased(new CCHide()); }
void CCHide::update(float time) {
  CC_UNUSED_PARAM(time);
  if (m_pTarget) m_pTarget->setVisible(false);
}

CCPlace *CCPlace::create(const CCPoint &position) {
  auto *p = new CCPlace();
  p->m_tPosition = position;
  return autoreleased(p);
}
void CCPlace::update(float time) {
  CC_UNUSED_PARAM(time);
  if (m_pTarget) m_pTarget->setPosition(m_tPosition);
}

CCRemoveSelf *CCRemoveSelf::create(bool cleanup) {
  auto *r = new CCRemoveSelf();
  r->m_bCleanup = cleanup;
  return autoreleased(r);
}
void CCRemoveSelf::update(float time) {
  CC_UNUSED_PARAM(time);
  if (m_pTarget) m_pTarget->removeFromParentAndCleanup(m_bCleanup);
}

CCCallFunc::~CCCallFunc() { CC_SAFE_RELEASE(m_pSelectorTarget); }

CCCallFunc *CCCallFunc::create(CCObject *selectorTarget, SEL_CallFunc selector) {
  auto *c = new CCCallFunc();
  c->initWithTarget(selectorTarget);
  c->m_pCallFunc = selector;
  return autoreleased(c);
}

bool CCCallFunc::initWithTarget(CCObject *selectorTarget) {
  if (selectorTarget != m_pSelectorTarget) {
    // The new target is retained before the old one is released, in case that release drops the
    // last reference to something that owns the new one.
    CC_SAFE_RETAIN(selectorTarget);
    CC_SAFE_RELEASE(m_pSelectorTarget);
    m_pSelectorTarget = selectorTarget;
  }
  return true;
}

void CCCallFunc::update(float time) {
  CC_UNUSED_PARAM(time);
  execute();
}

void CCCallFunc::execute() {
  CCObject *target = m_pSelectorTarget;
  const SEL_CallFunc call = m_pCallFunc;
  // Without a target or a selector the action does nothing.
  if (target && call) (target->*call)();
}

CCCallFuncN *CCCallFuncN::create(CCObject *selectorTarget, SEL_CallFuncN selector) {
  auto *c = new CCCallFuncN();
  // The base's m_pCallFunc stays null; only the overriding execute() and m_pCallFuncN are used.
  c->initWithTarget(selectorTarget);
  c->m_pCallFuncN = selector;
  return autoreleased(c);
}

void CCCallFuncN::execute() {
  // Through locals: GCC's maybe-uninitialized check misreads the member
  // operands of a pointer-to-member call in the sanitizer builds.
  CCObject *const target = m_pSelectorTarget;
  const SEL_CallFuncN selector = m_pCallFuncN;
  if (target && selector) (target->*selector)(m_pTarget);
}

NS_CC_END
