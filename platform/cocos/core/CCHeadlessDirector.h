#pragma once

#include <vector>

#include "platform/cocos/core/CCDirector.h"
#include "platform/cocos/core/CCEGLViewProtocol.h"

NS_CC_BEGIN

class CCScene;

// The director without a window, for tests: a view of the given size with that
// design resolution, a stepped clock, recorded scene changes, and helpers that feed
// touches and keys as the window would. The destructor resets the director.
class CCHeadlessDirector {
 public:
  explicit CCHeadlessDirector(float width = 1024.0f, float height = 768.0f);
  ~CCHeadlessDirector();
  CCHeadlessDirector(const CCHeadlessDirector &) = delete;
  CCHeadlessDirector &operator=(const CCHeadlessDirector &) = delete;

  CCDirector *director() { return m_director; }
  CCEGLViewProtocol *view() { return &m_view; }
  CCSteppedClock &clock() { return m_clock; }

  // One frame of dt seconds (the clock advances, then the director's main loop runs).
  void step(float dt = 1.0f / 60.0f);
  void stepFrames(int frames, float dt = 1.0f / 60.0f);
  // Frames of dt until at least seconds have passed.
  void advance(float seconds, float dt = 1.0f / 60.0f);

  CCScene *runningScene();
  const std::vector<CCSceneChange> &sceneChanges() const { return m_director->getSceneChanges(); }
  void clearSceneChanges() { m_director->clearSceneChanges(); }

  // Touch 0 at a point of the view in design units, origin at the top left.
  void touchBegin(float x, float y, int id = 0);
  void touchMove(float x, float y, int id = 0);
  void touchEnd(float x, float y, int id = 0);
  // A key press and release through the window's path: the keyboard dispatcher,
  // and the keypad's back message for Escape.
  void keyDown(int keyCode, bool repeat = false);
  void keyUp(int keyCode);

 private:
  CCDirector *m_director;
  CCEGLViewProtocol m_view;
  CCSteppedClock m_clock;
};

NS_CC_END
