#pragma once

#include "cocos2d.h"
#include "game/SceneId.h"

class EmulatorBase;

// Turns a scene id into a new scene holding a new screen. The caller hands
// the scene to the director; the factory never changes the running scene.
class SceneFactory {
 public:
  // A new autoreleased scene, or null for an id without a screen or a screen
  // whose init failed. Id 1 first boots the emulator and returns only once
  // the ROM set is loaded.
  static cocos2d::CCScene *createScene(int id);

  // Makes one screen's scene (null when the screen cannot be made).
  using SceneMaker = cocos2d::CCScene *(*)();

  // The class name of the screen an id gives, or null for an id without one.
  static const char *screenName(int id);
  // Whether the id's screen exists yet (false: the stand-in screen shows).
  static bool isBuilt(int id);

  // Test seams: replace one id's maker (null restores the table's), and the
  // emulator the boot of id 1 hands to the emulator thread.
  static void setMaker(int id, SceneMaker maker);
  using EmulatorMaker = EmulatorBase *(*)();
  static void setEmulatorMaker(EmulatorMaker maker);

  // A scene whose only child is `layer`; null without a layer.
  static cocos2d::CCScene *wrap(cocos2d::CCLayer *layer);
};

// The scene of a screen class with a two-phase create().
template <class T>
cocos2d::CCScene *sceneOf() {
  return SceneFactory::wrap(T::create());
}
