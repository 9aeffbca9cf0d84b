#pragma once

#include "platform/cocos/core/CCAction.h"
#include "platform/cocos/core/CCGeometry.h"

NS_CC_BEGIN

// Shows the node.
class CCShow : public CCActionInstant {
 public:
  static CCShow *create();
  void update(float time) override;
};

// Hides the node.
class CCHide : public CCActionInstant {
 public:
  static CCHide *create();
  void update(float time) override;
};

// Moves the node to a position at once.
class CCPlace : public CCActionInstant {
 public:
  static CCPlace *create(const CCPoint &position);
  void update(float time) override;

 protected:
  CCPoint m_tPosition;
};

// Takes the node out of its parent (with clean-up when asked).
class CCRemoveSelf : public CCActionInstant {
 public:
  static CCRemoveSelf *create(bool cleanup = true);
  void update(float time) override;

 protected:
  bool m_bCleanup = true;
};

// Calls a member function of a target (retained while the action lives).
class CCCallFunc : public CCActionInstant {
 public:
  ~CCCallFunc() override;
  static CCCallFunc *create(CCObject *selectorTarget, SEL_CallFunc selector);
  virtual bool initWithTarget(CCObject *selectorTarget);
  void update(float time) override;
  virtual void execute();
  CCObject *getTargetCallback() { return m_pSelectorTarget; }

 protected:
  CCObject *m_pSelectorTarget = nullptr;
  SEL_CallFunc m_pCallFunc = nullptr;
};

// Calls a member function of a target with the node the action runs on.
class CCCallFuncN : public CCCallFunc {
 public:
  static CCCallFuncN *create(CCObject *selectorTarget, SEL_CallFuncN selector);
  void execute() override;

 protected:
  SEL_CallFuncN m_pCallFuncN = nullptr;
};

NS_CC_END
