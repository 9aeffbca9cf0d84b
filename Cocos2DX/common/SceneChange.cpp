/*
 * Builds the next scene before touching the current one, then disables the leaving layer, clears
 * it on a replace, and hands the scene to the director. changeScene() runs that sequence and ends
 * in showScene(), which wraps the scene in its transition and picks push, replace or first run.
 */
#include "Cocos2DX/common/SceneChange.h"

#include "Cocos2DX/common/KesCCLayer.h"

USING_NS_CC;

bool showScene(CCScene *scene, SceneChangeMode mode, SceneTransition transition) {
  if (!scene) {
    CCLog("scene change refused: the next scene could not be made\n");
    return false;
  }
  CCScene *shown = scene;
  switch (transition) {
    case SceneTransition::MoveInT: shown = CCTransitionMoveInT::create(kSceneSlideSeconds, scene); break;
    case SceneTransition::MoveInB: shown = CCTransitionMoveInB::create(kSceneSlideSeconds, scene); break;
    case SceneTransition::None: break;
  }
  // A transition that could not be created is not fatal: the bare scene is shown without the
  // slide.
  if (!shown) shown = scene;
  CCDirector *director = CCDirector::sharedDirector();
  if (mode == SceneChangeMode::Push) {
    director->pushScene(shown);
  } else if (director->getRunningScene()) {
    director->replaceScene(shown);
  } else {
    // replaceScene() needs a running scene, so the first one takes this way.
    director->runWithScene(shown);
  }
  return true;
}

bool changeScene(KesCCLayer *from, const std::function<CCScene *()> &makeScene, SceneChangeMode mode,
                 SceneTransition transition, const std::function<void()> &tearDown) {
  CCScene *next = makeScene ? makeScene() : nullptr;
  if (!next) {
    CCLog("scene change refused: the next scene could not be made; the screen stays\n");
    return false;
  }
  // Keep the scene alive across the tear-down (its autorelease pool may drain
  // if the tear-down runs a frame's worth of work).
  next->retain();
  if (from) {
    from->setEnabled(false);
    if (mode == SceneChangeMode::Replace) from->removeAllChildrenWithCleanup(true);
  }
  if (tearDown) tearDown();
  const bool shown = showScene(next, mode, transition);
  // Balances the retain above; by now the director holds the scene, directly or through the
  // transition.
  next->release();
  return shown;
}
