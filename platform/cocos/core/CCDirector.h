#pragma once

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/cocos/core/CCGeometry.h"
#include "platform/cocos/core/CCObject.h"

NS_CC_BEGIN

class CCScene;
class CCNode;
class CCScheduler;
class CCActionManager;
class CCTouchDispatcher;
class CCKeypadDispatcher;
class CCKeyboardDispatcher;
class CCEGLViewProtocol;

enum ccDirectorProjection { kCCDirectorProjection2D, kCCDirectorProjection3D, kCCDirectorProjectionCustom,
                            kCCDirectorProjectionDefault = kCCDirectorProjection2D };

// The director's time source, in seconds. The default follows a monotonic clock;
// tests install a stepped one.
class CCClock {
 public:
  virtual ~CCClock() = default;
  virtual double now() = 0;
};

// A clock that moves only when told to.
class CCSteppedClock : public CCClock {
 public:
  double now() override { return m_now; }
  void advance(double seconds) { m_now += seconds; }
  void set(double seconds) { m_now = seconds; }

 private:
  double m_now = 0.0;
};

// One scene change asked of the director, as recorded for tests.
struct CCSceneChange {
  enum Kind { Run, Replace, Push, Pop, PopToRoot, End };
  Kind kind;
  // The class of the scene given (a transition's own class for a transition).
  std::string className;
  // The scene that will run: the given one, or the scene a transition leads to.
  std::string targetClassName;
  bool transition;
  // Not retained: compare only, never dereference after the change.
  const CCScene *scene;
};

// The one director of the UI thread: it runs the scenes (one running scene plus
// a stack of pushed ones), steps the scheduler (and through it the actions) once
// per frame, drains the UI hand-over queue, draws the running scene, and owns the
// touch, keypad and keyboard dispatchers. A scene change takes effect at the next
// frame. Without a GL view (the headless form used by tests) everything runs but
// the drawing calls.
class CCDirector : public CCObject {
 public:
  static CCDirector *sharedDirector();

  CCDirector();
  ~CCDirector() override;
  bool init();

  CCScene *getRunningScene() { return m_pRunningScene; }
  double getAnimationInterval() const { return m_dAnimationInterval; }
  virtual void setAnimationInterval(double interval) { m_dAnimationInterval = interval; }
  bool isDisplayStats() const { return m_bDisplayStats; }
  void setDisplayStats(bool displayStats) { m_bDisplayStats = displayStats; }
  float getSecondsPerFrame() const { return m_fSecondsPerFrame; }
  CCEGLViewProtocol *getOpenGLView() { return m_pobOpenGLView; }
  // Binds the view (not owned); the window size follows its design resolution.
  void setOpenGLView(CCEGLViewProtocol *view);
  bool isNextDeltaTimeZero() const { return m_bNextDeltaTimeZero; }
  void setNextDeltaTimeZero(bool zero) { m_bNextDeltaTimeZero = zero; }
  bool isPaused() const { return m_bPaused; }
  unsigned int getTotalFrames() const { return m_uTotalFrames; }
  ccDirectorProjection getProjection() const { return m_eProjection; }
  void setProjection(ccDirectorProjection projection);
  void setViewport();
  // Whether the scene that a replace takes off the stage is also cleaned up.
  bool isSendCleanupToScene() const { return m_bSendCleanupToScene; }
  CCNode *getNotificationNode() { return m_pNotificationNode; }
  void setNotificationNode(CCNode *node);

  // In points: the design resolution of the view (the frame size without one).
  CCSize getWinSize();
  CCSize getWinSizeInPixels();
  CCSize getVisibleSize();
  CCPoint getVisibleOrigin();
  // From the view's coordinates (origin top left) to the scene's (origin bottom left).
  CCPoint convertToGL(const CCPoint &point);
  CCPoint convertToUI(const CCPoint &point);
  float getZEye() const;

  void runWithScene(CCScene *scene);
  void pushScene(CCScene *scene);
  // Back to the scene below; with none left the director ends.
  void popScene();
  void popToRootScene();
  void replaceScene(CCScene *scene);
  // Ends the director at the next frame: the running scene leaves and the view closes.
  void end();
  bool isEnding() const { return m_bPurgeDirectorInNextLoop; }
  void pause();
  void resume();
  virtual void stopAnimation() { m_bInvalid = true; }
  virtual void startAnimation();
  bool isAnimating() const { return !m_bInvalid; }

  // One frame: hand-over queue, scheduler, pending scene change, drawing.
  void drawScene();
  // drawScene then the autorelease pool, or the end asked for by end().
  virtual void mainLoop();
  // Asks the registered cache purgers (textures, fonts) to drop what they hold.
  void purgeCachedData();
  void addCachePurger(void (*purge)());

  void setDefaultValues();
  void setGLDefaultValues();
  void setAlphaBlending(bool on);
  void setDepthTest(bool on);
  bool isDepthTest() const { return m_bDepthTest; }

  void setContentScaleFactor(float scaleFactor);
  float getContentScaleFactor() const { return m_fContentScaleFactor; }

  CCScheduler *getScheduler() { return m_pScheduler; }
  void setScheduler(CCScheduler *scheduler);
  CCActionManager *getActionManager() { return m_pActionManager; }
  void setActionManager(CCActionManager *actionManager);
  CCTouchDispatcher *getTouchDispatcher() { return m_pTouchDispatcher; }
  CCKeypadDispatcher *getKeypadDispatcher() { return m_pKeypadDispatcher; }
  CCKeyboardDispatcher *getKeyboardDispatcher() { return m_pKeyboardDispatcher; }

  // ---- this system's additions
  // The time source (not owned; null restores the monotonic clock).
  void setClock(CCClock *clock);
  CCClock *getClock() { return m_pClock; }
  // Without a GL context (no view, a view without GL, or headless) nothing is drawn
  // through GL; nodes that draw ask hasGLContext() first.
  void setHeadless(bool headless) { m_bHeadless = headless; }
  bool isHeadless() const { return m_bHeadless; }
  bool hasGLContext();
  // Seconds the last drawScene took, on the director's clock.
  double getDrawSceneTime() const { return m_dDrawSceneTime.load(std::memory_order_relaxed); }

  // Scene changes are recorded while recording is on (tests).
  void setRecordSceneChanges(bool on) { m_bRecordSceneChanges = on; }
  const std::vector<CCSceneChange> &getSceneChanges() const { return m_sceneChanges; }
  void clearSceneChanges() { m_sceneChanges.clear(); }
  // The scene trace: one line "scene <ClassName>" each time a scene starts running.
  // The path comes from the environment variable BRKVEY_SCENE_TRACE at start-up
  // ("1" means standard output); an empty path switches it off.
  void setSceneTracePath(const std::string &path);

  // Takes every scene off the stage and releases it, stops every selector, action
  // and delegate, empties the hand-over queue and the autorelease pool, and puts the
  // settings back as after init (the view, the clock and the recorded scene changes
  // stay). Used by end() and tests.
  void reset();

 protected:
  void setNextScene();
  void calculateDeltaTime();
  void purgeDirector();
  void record(CCSceneChange::Kind kind, CCScene *scene);
  void traceScene(CCScene *scene);
  void applyProjection();

  CCEGLViewProtocol *m_pobOpenGLView = nullptr;
  double m_dAnimationInterval = 1.0 / 60.0;
  double m_dOldAnimationInterval = 1.0 / 60.0;
  bool m_bDisplayStats = false;
  float m_fSecondsPerFrame = 0.0f;
  float m_fDeltaTime = 0.0f;
  bool m_bNextDeltaTimeZero = true;
  bool m_bPaused = false;
  bool m_bInvalid = false;
  bool m_bPurgeDirectorInNextLoop = false;
  bool m_bSendCleanupToScene = false;
  bool m_bDepthTest = false;
  bool m_bHeadless = false;
  bool m_bRecordSceneChanges = false;
  unsigned int m_uTotalFrames = 0;
  ccDirectorProjection m_eProjection = kCCDirectorProjectionDefault;
  float m_fContentScaleFactor = 1.0f;
  double m_dLastUpdate = 0.0;
  bool m_bHaveLastUpdate = false;
  std::atomic<double> m_dDrawSceneTime{0.0};

  CCScene *m_pRunningScene = nullptr;
  CCScene *m_pNextScene = nullptr;
  std::vector<CCScene *> m_scenesStack;
  CCNode *m_pNotificationNode = nullptr;
  CCScheduler *m_pScheduler = nullptr;
  CCActionManager *m_pActionManager = nullptr;
  CCTouchDispatcher *m_pTouchDispatcher = nullptr;
  CCKeypadDispatcher *m_pKeypadDispatcher = nullptr;
  CCKeyboardDispatcher *m_pKeyboardDispatcher = nullptr;
  CCClock *m_pClock = nullptr;
  std::vector<void (*)()> m_cachePurgers;
  std::vector<CCSceneChange> m_sceneChanges;
  FILE *m_pTraceFile = nullptr;
  bool m_bTraceOwned = false;
};

// Keeps CC_CONTENT_SCALE_FACTOR() source-compatible with the engine's habit.
#define CC_CONTENT_SCALE_FACTOR() cocos2d::CCDirector::sharedDirector()->getContentScaleFactor()

NS_CC_END
