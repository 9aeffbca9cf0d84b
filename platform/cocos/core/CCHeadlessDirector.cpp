/*
 * Drives the shared director by hand: the constructor installs this object's clock and view, each
 * step moves time on and runs one main loop, and input goes in through the view and the keyboard
 * dispatcher. Because the director is shared, two of these objects must not be alive together.
 */
#include "platform/cocos/core/CCHeadlessDirector.h"

#include "platform/cocos/core/CCKeypadDispatcher.h"
#include "platform/cocos/core/CCScene.h"

NS_CC_BEGIN

CCHeadlessDirector::CCHeadlessDirector(float width, float height) : m_director(CCDirector::sharedDirector()) {
  m_director->reset();
  m_director->setHeadless(true);
  m_director->setClock(&m_clock);
  // Frame and design sizes are equal, so one design unit is one pixel and touch coordinates need
  // no conversion.
  m_view.setFrameSize(width, height);
  m_view.setDesignResolutionSize(width, height, kResolutionNoBorder);
  m_director->setOpenGLView(&m_view);
  m_director->clearSceneChanges();
  m_director->setRecordSceneChanges(true);
  m_director->startAnimation();
}

CCHeadlessDirector::~CCHeadlessDirector() {
  m_director->reset();
  m_director->setRecordSceneChanges(false);
  m_director->clearSceneChanges();
  // The director holds pointers to this object's view and clock, so both are detached before those
  // members are destroyed.
  m_director->setOpenGLView(nullptr);
  m_director->setClock(nullptr);
  m_director->setHeadless(false);
}

void CCHeadlessDirector::step(float dt) {
  // Time moves first, so that this frame already sees dt.
  m_clock.advance(dt);
  m_director->mainLoop();
}

void CCHeadlessDirector::stepFrames(int frames, float dt) {
  for (int i = 0; i < frames; ++i) step(dt);
}

void CCHeadlessDirector::advance(float seconds, float dt) {
  float passed = 0.0f;
  // Whole frames only: advance(1, 0.4) runs three and passes 1.2 seconds. dt must be positive for
  // the loop to end.
  while (passed < seconds) {
    step(dt);
    passed += dt;
  }
}

CCScene *CCHeadlessDirector::runningScene() { return m_director->getRunningScene(); }

void CCHeadlessDirector::touchBegin(float x, float y, int id) { m_view.handleTouchesBegin(1, &id, &x, &y); }

void CCHeadlessDirector::touchMove(float x, float y, int id) { m_view.handleTouchesMove(1, &id, &x, &y); }

void CCHeadlessDirector::touchEnd(float x, float y, int id) { m_view.handleTouchesEnd(1, &id, &x, &y); }

void CCHeadlessDirector::keyDown(int keyCode, bool repeat) {
  // Keyboard delegates also receive repeats; the repeat flag goes only to the view.
  m_director->getKeyboardDispatcher()->dispatchKeyboardMSG(keyCode, true, 0);
  m_view.handleKeypadKey(keyCode, true, repeat);
}

void CCHeadlessDirector::keyUp(int keyCode) {
  m_director->getKeyboardDispatcher()->dispatchKeyboardMSG(keyCode, false, 0);
  m_view.handleKeypadKey(keyCode, false, false);
}

NS_CC_END
