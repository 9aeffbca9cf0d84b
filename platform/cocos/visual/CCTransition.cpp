/*
 * Plays an animation between two scenes and then hands the director the incoming one. onEnter of a
 * subclass starts actions whose last step calls finish; finish schedules setNewScene, which
 * replaces the transition in the director. The two scenes are not children of the transition: it
 * retains them, draws them itself and passes on their enter, exit and cleanup calls. Subclasses
 * must call the base onEnter before they animate the incoming scene.
 */
#include "platform/cocos/visual/CCTransition.h"

#include "platform/cocos/core/CCDirector.h"
#include "platform/cocos/core/CCTouchDispatcher.h"
#include "platform/cocos/visual/CCActionInstant.h"
#include "platform/cocos/visual/CCActionInterval.h"
#include "platform/cocos/visual/CCCreate.h"
#include "platform/cocos/visual/CCLayerRGBA.h"

NS_CC_BEGIN

namespace {

enum { kSceneFadeTag = 0xfadefade };

void setTouchDispatch(bool on) {
  // A director without a touch dispatcher is accepted, and the call then does nothing.
  if (CCTouchDispatcher *d = CCDirector::sharedDirector()->getTouchDispatcher()) d->setDispatchEvents(on);
}

void resetPlacement(CCNode *n) {
  n->setPosition(CCPoint(0, 0));
  n->setScale(1.0f);
  n->setRotation(0.0f);
}

}  // namespace

CCTransitionScene::~CCTransitionScene() {
  CC_SAFE_RELEASE(m_pInScene);
  CC_SAFE_RELEASE(m_pOutScene);
}

CCTransitionScene *CCTransitionScene::create(float duration, CCScene *scene) {
  return ccCreate<CCTransitionScene>([&](auto *a) { return a->initWithDuration(duration, scene); });
}

bool CCTransitionScene::initWithDuration(float duration, CCScene *scene) {
  if (!scene || !CCScene::init()) return false;
  m_fDuration = duration;
  m_pInScene = scene;
  m_pInScene->retain();
  m_pOutScene = CCDirector::sharedDirector()->getRunningScene();
  // With no running scene an empty one takes its place, so the other methods can use m_pOutScene
  // without a null check.
  if (!m_pOutScene) m_pOutScene = CCScene::create();
  m_pOutScene->retain();
  // The test comes after both retains, so a refused transition still has two references for the
  // destructor to release, even though both pointers name the same scene.
  if (m_pInScene == m_pOutScene) return false;
  sceneOrder();
  return true;
}

void CCTransitionScene::draw() {
  CCScene::draw();
  if (m_bIsInSceneOnTop) {
    // The scene visited last covers the other; sceneOrder lets a subclass choose which one that
    // is.
    m_pOutScene->visit();
    m_pInScene->visit();
  } else {
    m_pInScene->visit();
    m_pOutScene->visit();
  }
}

// Undoes what the animation did to position, scale and rotation, so both scenes can be used
// normally afterwards. The replacement waits for the scheduler's next tick and so doesn't run
// inside the action that called finish.
void CCTransitionScene::finish() {
  m_pInScene->setVisible(true);
  resetPlacement(m_pInScene);
  m_pOutScene->setVisible(false);
  resetPlacement(m_pOutScene);
  schedule(schedule_selector(CCTransitionScene::setNewScene), 0);
}

void CCTransitionScene::setNewScene(float dt) {
  CC_UNUSED_PARAM(dt);
  // Unscheduled first, so the replacement happens only once.
  unschedule(schedule_selector(CCTransitionScene::setNewScene));
  CCDirector *director = CCDirector::sharedDirector();
  // Whether the scene this transition replaced is to be cleaned up: not after a push.
  m_bIsSendCleanupToScene = director->isSendCleanupToScene();
  // The cleanup flag is stored before this call because cleanup of the transition consults it
  // later.
  director->replaceScene(m_pInScene);
  setTouchDispatch(true);
  // finish hid the outgoing scene; after a push it may be shown again, so it must not stay
  // invisible.
  m_pOutScene->setVisible(true);
}

void CCTransitionScene::hideOutShowIn() {
  m_pInScene->setVisible(true);
  m_pOutScene->setVisible(false);
}

// Touches are off while the scenes change. The outgoing scene is told that it is leaving before
// the incoming one enters. The base class starts no action itself, so a subclass has to arrange
// the call to finish.
void CCTransitionScene::onEnter() {
  CCScene::onEnter();
  setTouchDispatch(false);
  m_pOutScene->onExitTransitionDidStart();
  m_pInScene->onEnter();
}

void CCTransitionScene::onExit() {
  CCScene::onExit();
  // Touches are switched on here as well as in setNewScene, which covers a transition that leaves
  // before its animation is over.
  setTouchDispatch(true);
  m_pOutScene->onExit();
  m_pInScene->onEnterTransitionDidFinish();
}

void CCTransitionScene::cleanup() {
  CCScene::cleanup();
  // The flag is false until setNewScene has run, and it stays false when the director wants the
  // outgoing scene kept.
  if (m_bIsSendCleanupToScene) m_pOutScene->cleanup();
}

// ---- move in

CCTransitionMoveInL *CCTransitionMoveInL::create(float duration, CCScene *scene) {
  return ccCreate<CCTransitionMoveInL>([&](auto *a) { return a->initWithDuration(duration, scene); });
}

// One window width to the left: in a window 480 wide the scene starts at x = -480 and moves to 0.
// The other directions override only this method and share onEnter.
CCPoint CCTransitionMoveInL::startPosition() {
  return CCPoint(-CCDirector::sharedDirector()->getWinSize().width, 0);
}

void CCTransitionMoveInL::onEnter() {
  CCTransitionScene::onEnter();
  m_pInScene->setPosition(startPosition());
  CCActionInterval *move = CCMoveTo::create(m_fDuration, CCPoint(0, 0));
  // The base onEnter has already entered the incoming scene, so the action can run on it. The
  // easing slows the slide towards its end, and finish follows in the same sequence.
  m_pInScene->runAction(CCSequence::create(
      CCEaseOut::create(move, 2.0f),
      CCCallFunc::create(this, callfunc_selector(CCTransitionScene::finish)), nullptr));
}

CCTransitionMoveInR *CCTransitionMoveInR::create(float duration, CCScene *scene) {
  return ccCreate<CCTransitionMoveInR>([&](auto *a) { return a->initWithDuration(duration, scene); });
}

CCPoint CCTransitionMoveInR::startPosition() {
  return CCPoint(CCDirector::sharedDirector()->getWinSize().width, 0);
}

CCTransitionMoveInT *CCTransitionMoveInT::create(float duration, CCScene *scene) {
  return ccCreate<CCTransitionMoveInT>([&](auto *a) { return a->initWithDuration(duration, scene); });
}

CCPoint CCTransitionMoveInT::startPosition() {
  return CCPoint(0, CCDirector::sharedDirector()->getWinSize().height);
}

CCTransitionMoveInB *CCTransitionMoveInB::create(float duration, CCScene *scene) {
  return ccCreate<CCTransitionMoveInB>([&](auto *a) { return a->initWithDuration(duration, scene); });
}

CCPoint CCTransitionMoveInB::startPosition() {
  // y grows upwards, so a negative height starts the scene below the window.
  return CCPoint(0, -CCDirector::sharedDirector()->getWinSize().height);
}

// ---- fade

CCTransitionFade *CCTransitionFade::create(float duration, CCScene *scene) {
  return create(duration, scene, ccBLACK);
}

CCTransitionFade *CCTransitionFade::create(float duration, CCScene *scene, const ccColor3B &color) {
  return ccCreate<CCTransitionFade>([&](CCTransitionFade *t) { return t->initWithDuration(duration, scene, color); });
}

bool CCTransitionFade::initWithDuration(float duration, CCScene *scene) {
  return initWithDuration(duration, scene, ccBLACK);
}

bool CCTransitionFade::initWithDuration(float duration, CCScene *scene, const ccColor3B &color) {
  if (!CCTransitionScene::initWithDuration(duration, scene)) return false;
  // Alpha starts at 0, so the layer is invisible until CCFadeIn raises it.
  m_tColor = ccc4(color.r, color.g, color.b, 0);
  return true;
}

void CCTransitionFade::onEnter() {
  CCTransitionScene::onEnter();
  CCLayerColor *layer = CCLayerColor::create(m_tColor);
  // The incoming scene lies on top and would hide the outgoing one during the first half, so it
  // stays invisible until hideOutShowIn.
  m_pInScene->setVisible(false);
  // A positive z-order draws the layer after the transition's own draw, and therefore over both
  // scenes.
  addChild(layer, 2, kSceneFadeTag);
  // A duration of 1 second gives 0.5 to cover the screen and 0.5 to uncover it. The scenes are
  // exchanged in between, while the opaque layer hides the switch.
  layer->runAction(CCSequence::create(
      CCFadeIn::create(m_fDuration / 2),
      CCCallFunc::create(this, callfunc_selector(CCTransitionScene::hideOutShowIn)),
      CCFadeOut::create(m_fDuration / 2),
      CCCallFunc::create(this, callfunc_selector(CCTransitionScene::finish)), nullptr));
}

void CCTransitionFade::onExit() {
  CCTransitionScene::onExit();
  // The tag finds the layer again, as no member keeps a pointer to it; false removes it without
  // running its cleanup.
  removeChildByTag(kSceneFadeTag, false);
}

NS_CC_END
