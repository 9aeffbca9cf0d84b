/*
 * Runs the frame loop and the scene changes. mainLoop() either carries out a requested end or
 * draws one frame and then drains the autorelease pool. The scene calls only store the wanted
 * scene in m_pNextScene; drawScene() makes the switch through setNextScene(), after the scheduler
 * has run. The running scene, the pending scene and each stack entry hold separate references, so
 * one scene may be retained three times. reset() takes all of this down and leaves the director
 * ready for another run.
 */
#include "platform/cocos/core/CCDirector.h"

#include <GLES2/gl2.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/cocos/core/CCActionManager.h"
#include "platform/cocos/core/CCAutoreleasePool.h"
#include "platform/cocos/core/CCEGLViewProtocol.h"
#include "platform/cocos/core/CCKeypadDispatcher.h"
#include "platform/cocos/core/CCMatrixStack.h"
#include "platform/cocos/core/CCScene.h"
#include "platform/cocos/core/CCScheduler.h"
#include "platform/cocos/core/CCTouchDispatcher.h"
#include "platform/cocos/core/CCUIThreadQueue.h"

NS_CC_BEGIN

namespace {

class MonotonicClock : public CCClock {
 public:
  double now() override {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
  }
};

MonotonicClock &monotonicClock() {
  static MonotonicClock clock;
  return clock;
}

}  // namespace

CCDirector *CCDirector::sharedDirector() {
  // The static's initialiser builds the director once, on first use. Code reached from init() must
  // not call sharedDirector(), since re-entering the initialiser is undefined behaviour.
  static CCDirector *director = [] {
    auto *d = new CCDirector();
    d->init();
    return d;
  }();
  return director;
}

CCDirector::CCDirector() = default;

CCDirector::~CCDirector() {
  CC_SAFE_RELEASE(m_pRunningScene);
  CC_SAFE_RELEASE(m_pNextScene);
  for (CCScene *s : m_scenesStack) s->release();
  CC_SAFE_RELEASE(m_pNotificationNode);
  CC_SAFE_RELEASE(m_pScheduler);
  CC_SAFE_RELEASE(m_pActionManager);
  CC_SAFE_RELEASE(m_pTouchDispatcher);
  CC_SAFE_RELEASE(m_pKeypadDispatcher);
  CC_SAFE_RELEASE(m_pKeyboardDispatcher);
  if (m_pTraceFile && m_bTraceOwned) fclose(m_pTraceFile);
}

bool CCDirector::init() {
  setDefaultValues();
  m_pClock = &monotonicClock();
  m_scenesStack.reserve(8);
  m_pScheduler = new CCScheduler();
  m_pActionManager = new CCActionManager();
  // Actions advance only because their manager is a target of the scheduler. unscheduleAll() drops
  // this registration too, which is why reset() repeats it.
  m_pScheduler->scheduleUpdateForTarget(m_pActionManager, kCCPrioritySystem, false);
  m_pTouchDispatcher = new CCTouchDispatcher();
  m_pTouchDispatcher->init();
  m_pKeypadDispatcher = new CCKeypadDispatcher();
  m_pKeyboardDispatcher = new CCKeyboardDispatcher();
  const char *trace = std::getenv("BRKVEY_SCENE_TRACE");
  if (trace && *trace) setSceneTracePath(trace);
  return true;
}

void CCDirector::setDefaultValues() {
  m_dAnimationInterval = m_dOldAnimationInterval = 1.0 / 60.0;
  m_bDisplayStats = false;
  m_eProjection = kCCDirectorProjectionDefault;
  m_fContentScaleFactor = 1.0f;
  m_bDepthTest = false;
  m_bPaused = false;
  m_bInvalid = false;
  m_bPurgeDirectorInNextLoop = false;
  m_bNextDeltaTimeZero = true;
  m_bHaveLastUpdate = false;
  m_uTotalFrames = 0;
}

void CCDirector::setOpenGLView(CCEGLViewProtocol *view) {
  if (view == m_pobOpenGLView) return;
  m_pobOpenGLView = view;
  // If the context is not ready yet, the GL state is left for a later setGLDefaultValues(), which
  // the view calls when its design resolution is updated.
  if (view && hasGLContext()) setGLDefaultValues();
}

bool CCDirector::hasGLContext() {
  return !m_bHeadless && m_pobOpenGLView && m_pobOpenGLView->isOpenGLReady();
}

// Can be called without a context: the blending and depth calls then leave GL alone, while
// setProjection() still loads the matrices.
void CCDirector::setGLDefaultValues() {
  setAlphaBlending(true);
  setDepthTest(m_bDepthTest);
  setProjection(m_eProjection);
  if (hasGLContext()) glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

void CCDirector::setAlphaBlending(bool on) {
  if (!hasGLContext()) return;
  if (on) {
    glEnable(GL_BLEND);
    glBlendFunc(CC_BLEND_SRC, CC_BLEND_DST);
  } else {
    glDisable(GL_BLEND);
  }
}

void CCDirector::setDepthTest(bool on) {
  // Stored before the context check, so a choice made without GL is applied by the next
  // setGLDefaultValues().
  m_bDepthTest = on;
  if (!hasGLContext()) return;
  if (on) {
    glClearDepthf(1.0f);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
}

void CCDirector::setContentScaleFactor(float scaleFactor) {
  if (scaleFactor > 0.0f) m_fContentScaleFactor = scaleFactor;
}

void CCDirector::setProjection(ccDirectorProjection projection) {
  m_eProjection = projection;
  applyProjection();
}

void CCDirector::applyProjection() {
  CCSize size = getWinSize();
  setViewport();
  kmGLMatrixMode(KM_GL_PROJECTION);
  kmGLLoadIdentity();
  if (m_pobOpenGLView && m_pobOpenGLView->getDrawingRotation() == 1) {
    // The rotated display: the scene is drawn turned a quarter counter-clockwise.
    kmGLRotatef(90.0f, 0.0f, 0.0f, 1.0f);
  }
  // Multiplied after the rotation, so a point is projected first and the result is turned. In clip
  // space the right edge's middle (1, 0) ends up at (0, 1), the top.
  kmMat4 ortho;
  kmMat4OrthographicProjection(&ortho, 0, size.width, 0, size.height, -1024, 1024);
  kmGLMultMatrix(&ortho);
  kmGLMatrixMode(KM_GL_MODELVIEW);
  kmGLLoadIdentity();
}

void CCDirector::setViewport() {
  if (m_pobOpenGLView) {
    CCSize size = getWinSize();
    m_pobOpenGLView->setViewPortInPoints(0, 0, size.width, size.height);
  }
}

void CCDirector::setNotificationNode(CCNode *node) {
  // Retaining first keeps the node alive when the same one is set again.
  CC_SAFE_RETAIN(node);
  CC_SAFE_RELEASE(m_pNotificationNode);
  m_pNotificationNode = node;
}

CCSize CCDirector::getWinSize() {
  if (!m_pobOpenGLView) return CCSizeZero;
  return m_pobOpenGLView->getDesignResolutionSize();
}

CCSize CCDirector::getWinSizeInPixels() { return getWinSize() * m_fContentScaleFactor; }

CCSize CCDirector::getVisibleSize() {
  return m_pobOpenGLView ? m_pobOpenGLView->getVisibleSize() : CCSizeZero;
}

CCPoint CCDirector::getVisibleOrigin() {
  return m_pobOpenGLView ? m_pobOpenGLView->getVisibleOrigin() : CCPointZero;
}

// The flip is its own inverse, so convertToUI() uses the same formula: with a height of 320, y 100
// becomes 220, and 220 becomes 100 again.
CCPoint CCDirector::convertToGL(const CCPoint &point) { return CCPoint(point.x, getWinSize().height - point.y); }

CCPoint CCDirector::convertToUI(const CCPoint &point) { return CCPoint(point.x, getWinSize().height - point.y); }

float CCDirector::getZEye() const { return 0.0f; }

// ---- scenes

void CCDirector::record(CCSceneChange::Kind kind, CCScene *scene) {
  if (!m_bRecordSceneChanges) return;
  CCSceneChange change{kind, std::string(), std::string(), false, scene};
  if (scene) {
    change.transition = scene->isTransition();
    change.className = ccClassName(scene);
    // A transition is recorded under its own class with the scene it leads to as target; if it has
    // no such scene, its own class name stands in.
    CCScene *target = change.transition ? scene->getInScene() : scene;
    change.targetClassName = target ? target->sceneClassName() : change.className;
  }
  m_sceneChanges.push_back(change);
}

void CCDirector::runWithScene(CCScene *scene) {
  CCAssert(scene, "the scene must not be null");
  CCAssert(!m_pRunningScene, "a scene is already running: use replaceScene or pushScene");
  if (!scene) return;
  record(CCSceneChange::Run, scene);
  pushScene(scene);
  if (!m_sceneChanges.empty() && m_bRecordSceneChanges) m_sceneChanges.pop_back();  // the push was the run
  startAnimation();
}

void CCDirector::replaceScene(CCScene *scene) {
  CCAssert(scene, "the scene must not be null");
  if (!scene) return;
  if (m_scenesStack.empty()) {
    runWithScene(scene);
    return;
  }
  // A transition finishing hands over to its own scene: not a new change.
  const bool endOfTransition =
      m_pRunningScene && m_pRunningScene->isTransition() && m_pRunningScene->getInScene() == scene;
  if (!endOfTransition) record(CCSceneChange::Replace, scene);
  // The replaced scene has no place on the stack any more, so setNextScene() must clean it up as
  // it leaves.
  m_bSendCleanupToScene = true;
  // This reference belongs to the stack and the one below to m_pNextScene. Taking it before the
  // old top is released also covers replacing a scene with itself. A running old top survives
  // until the switch through the reference in m_pRunningScene.
  scene->retain();
  m_scenesStack.back()->release();
  m_scenesStack.back() = scene;
  CC_SAFE_RELEASE(m_pNextScene);
  m_pNextScene = scene;
  m_pNextScene->retain();
}

void CCDirector::pushScene(CCScene *scene) {
  CCAssert(scene, "the scene must not be null");
  if (!scene) return;
  record(CCSceneChange::Push, scene);
  // The covered scene stays on the stack and may come back, so it exits without cleanup.
  m_bSendCleanupToScene = false;
  scene->retain();
  m_scenesStack.push_back(scene);
  CC_SAFE_RELEASE(m_pNextScene);
  m_pNextScene = scene;
  m_pNextScene->retain();
}

void CCDirector::popScene() {
  CCAssert(m_pRunningScene, "no running scene to pop");
  if (m_scenesStack.empty()) return;
  m_scenesStack.back()->release();
  m_scenesStack.pop_back();
  if (m_scenesStack.empty()) {
    record(CCSceneChange::End, nullptr);
    end();
    return;
  }
  record(CCSceneChange::Pop, m_scenesStack.back());
  m_bSendCleanupToScene = true;
  CC_SAFE_RELEASE(m_pNextScene);
  m_pNextScene = m_scenesStack.back();
  m_pNextScene->retain();
}

void CCDirector::popToRootScene() {
  if (m_scenesStack.empty()) return;
  if (m_scenesStack.size() == 1) {
    record(CCSceneChange::End, nullptr);
    m_scenesStack.back()->release();
    m_scenesStack.clear();
    end();
    return;
  }
  while (m_scenesStack.size() > 1) {
    CCScene *top = m_scenesStack.back();
    // The running scene is left to setNextScene(), which exits and cleans it up; other scenes
    // above the root would get no cleanup unless it happened here. With A, B, C, D stacked and D
    // running, C and B are cleaned up here, D later, and A becomes the next scene.
    if (top != m_pRunningScene && top->isRunning()) {
      top->onExitTransitionDidStart();
      top->onExit();
    }
    if (top != m_pRunningScene) top->cleanup();
    top->release();
    m_scenesStack.pop_back();
  }
  record(CCSceneChange::PopToRoot, m_scenesStack.back());
  m_bSendCleanupToScene = true;
  CC_SAFE_RELEASE(m_pNextScene);
  m_pNextScene = m_scenesStack.back();
  m_pNextScene->retain();
}

// Needs a pending scene, which drawScene() checks. Take A, a transition T and then B. When T comes
// in, A gets no exit calls from here and T is entered. When B follows, T is exited but B is not
// entered again, and only then is a trace line written, for B.
void CCDirector::setNextScene() {
  CCScene *next = m_pNextScene;
  // Cleared before any callback runs, so a change requested from an exit or enter method stays
  // pending for the following frame.
  m_pNextScene = nullptr;
  // Read now, because the release below may destroy the running scene.
  const bool runningIsTransition = m_pRunningScene && m_pRunningScene->isTransition();
  const bool nextIsTransition = next->isTransition();
  // A transition takes care of the scenes' exit and entry itself.
  if (!nextIsTransition && m_pRunningScene) {
    m_pRunningScene->onExitTransitionDidStart();
    m_pRunningScene->onExit();
    if (m_bSendCleanupToScene) m_pRunningScene->cleanup();
  }
  CC_SAFE_RELEASE(m_pRunningScene);
  m_pRunningScene = next;  // the reference of m_pNextScene passes on
  if (!runningIsTransition) {
    m_pRunningScene->onEnter();
    m_pRunningScene->onEnterTransitionDidFinish();
  }
  if (!nextIsTransition) traceScene(m_pRunningScene);
}

void CCDirector::setSceneTracePath(const std::string &path) {
  if (m_pTraceFile && m_bTraceOwned) fclose(m_pTraceFile);
  m_pTraceFile = nullptr;
  m_bTraceOwned = false;
  if (path.empty()) return;
  if (path == "1") {
    // m_bTraceOwned stays false here, so standard output is never closed by the director.
    m_pTraceFile = stdout;
    return;
  }
  m_pTraceFile = fopen(path.c_str(), "a");
  m_bTraceOwned = m_pTraceFile != nullptr;
  if (!m_pTraceFile) CCLog("scene trace: cannot open %s", path.c_str());
}

void CCDirector::traceScene(CCScene *scene) {
  if (!m_pTraceFile || !scene) return;
  fprintf(m_pTraceFile, "scene %s\n", scene->sceneClassName());
  // Flushed per line, so the lines written so far survive an abrupt exit.
  fflush(m_pTraceFile);
}

// Only sets a flag: the caller may be inside a scene's own method, and the teardown waits for the
// next mainLoop().
void CCDirector::end() { m_bPurgeDirectorInNextLoop = true; }

void CCDirector::pause() {
  if (m_bPaused) return;
  // Saved before the slow rate overwrites it. The early return above protects this value: a second
  // pause() would otherwise save the slow rate, and resume() would keep it.
  m_dOldAnimationInterval = m_dAnimationInterval;
  // Drawing goes on at a slow pace while paused.
  setAnimationInterval(1.0 / 4.0);
  m_bPaused = true;
}

void CCDirector::resume() {
  if (!m_bPaused) return;
  setAnimationInterval(m_dOldAnimationInterval);
  m_bPaused = false;
  // The time since the last frame drawn during the pause, about a quarter of a second at the slow
  // rate, must not reach the scheduler as one step.
  m_bNextDeltaTimeZero = true;
}

void CCDirector::startAnimation() {
  m_bInvalid = false;
  m_bNextDeltaTimeZero = true;
}

void CCDirector::setScheduler(CCScheduler *scheduler) {
  if (scheduler == m_pScheduler || !scheduler) return;
  scheduler->retain();
  m_pScheduler->release();
  m_pScheduler = scheduler;
}

void CCDirector::setActionManager(CCActionManager *actionManager) {
  if (actionManager == m_pActionManager || !actionManager) return;
  actionManager->retain();
  m_pActionManager->release();
  m_pActionManager = actionManager;
}

void CCDirector::setClock(CCClock *clock) {
  m_pClock = clock ? clock : &monotonicClock();
  // Times from two clocks cannot be compared, so the next frame starts afresh with a delta of
  // zero.
  m_bHaveLastUpdate = false;
  m_bNextDeltaTimeZero = true;
}

void CCDirector::addCachePurger(void (*purge)()) {
  for (auto p : m_cachePurgers) {
    if (p == purge) return;
  }
  m_cachePurgers.push_back(purge);
}

void CCDirector::purgeCachedData() {
  for (auto purge : m_cachePurgers) purge();
}

// ---- frames

void CCDirector::calculateDeltaTime() {
  const double now = m_pClock->now();
  if (m_bNextDeltaTimeZero || !m_bHaveLastUpdate) {
    m_fDeltaTime = 0.0f;
    m_bNextDeltaTimeZero = false;
  } else {
    m_fDeltaTime = static_cast<float>(now - m_dLastUpdate);
    // A clock that was set back gives no negative step: from 10.0 to 9.5 the delta is 0, and the
    // next one counts from 9.5.
    if (m_fDeltaTime < 0.0f) m_fDeltaTime = 0.0f;
  }
  m_dLastUpdate = now;
  m_bHaveLastUpdate = true;
}

// The order matters. Handed-over work runs before the scheduler, so updates see its results in the
// same frame. The scene switch comes after both, so a change requested by either is drawn in this
// frame without replacing the scene in the middle of an update. While paused only the scheduler is
// skipped; the queue, scene changes and drawing go on.
void CCDirector::drawScene() {
  calculateDeltaTime();
  const double start = m_dLastUpdate;

  CCUIThreadQueue::sharedQueue()->drain();
  if (!m_bPaused) m_pScheduler->update(m_fDeltaTime);

  const bool gl = hasGLContext();
  if (gl) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (m_pNextScene) setNextScene();

  kmGLPushMatrix();
  if (m_pRunningScene) m_pRunningScene->visit();
  if (m_pNotificationNode) m_pNotificationNode->visit();
  kmGLPopMatrix();

  ++m_uTotalFrames;
  if (gl && m_pobOpenGLView) m_pobOpenGLView->swapBuffers();
  // start is the time calculateDeltaTime() has just read, so this covers the whole frame including
  // swapBuffers(). A stepped clock gives 0 unless it is advanced during the frame.
  const double spent = m_pClock->now() - start;
  m_dDrawSceneTime.store(spent > 0.0 ? spent : 0.0, std::memory_order_relaxed);
  m_fSecondsPerFrame = m_fDeltaTime;
}

void CCDirector::mainLoop() {
  if (m_bPurgeDirectorInNextLoop) {
    m_bPurgeDirectorInNextLoop = false;
    purgeDirector();
    return;
  }
  if (!m_bInvalid) {
    drawScene();
    // With no extra pool pushed this empties the bottom pool and keeps it; a pool left pushed
    // would be drained and removed instead.
    CCPoolManager::sharedPoolManager()->pop();
  }
}

void CCDirector::purgeDirector() {
  reset();
  // Must follow reset(), whose setDefaultValues() sets m_bInvalid to false; in the other order
  // mainLoop() would go on drawing.
  stopAnimation();
  if (m_pobOpenGLView) m_pobOpenGLView->end();
}

void CCDirector::reset() {
  if (m_pRunningScene) {
    m_pRunningScene->onExitTransitionDidStart();
    m_pRunningScene->onExit();
    m_pRunningScene->cleanup();
    m_pRunningScene->release();
    m_pRunningScene = nullptr;
  }
  CC_SAFE_RELEASE_NULL(m_pNextScene);
  std::vector<CCScene *> stack;
  // Scene callbacks below then find an empty stack and cannot disturb the loop.
  stack.swap(m_scenesStack);
  for (CCScene *s : stack) {
    s->cleanup();
    s->release();
  }
  CC_SAFE_RELEASE_NULL(m_pNotificationNode);
  m_pScheduler->unscheduleAll();
  m_pScheduler->scheduleUpdateForTarget(m_pActionManager, kCCPrioritySystem, false);
  m_pActionManager->removeAllActions();
  m_pTouchDispatcher->removeAllDelegates();
  m_pKeypadDispatcher->removeAllDelegates();
  m_pKeyboardDispatcher->removeAllDelegates();
  CCEGLViewProtocol::forgetTouches();
  CCUIThreadQueue::sharedQueue()->clear();
  // Comes after the scenes and delegates are gone, so objects they autoreleased on the way out are
  // released too.
  CCPoolManager::sharedPoolManager()->finalize();
  const bool headless = m_bHeadless;
  setDefaultValues();
  m_bHeadless = headless;
  kmGLFreeAll();
}

NS_CC_END
