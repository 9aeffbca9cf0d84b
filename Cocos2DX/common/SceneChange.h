#pragma once

#include <functional>

#include "cocos2d.h"

class KesCCLayer;

// How the director is to show the next scene.
enum class SceneChangeMode { Replace, Push };
enum class SceneTransition {
  None,
  MoveInT,  // forward moves: the new scene slides in from the top, 0.3 s
  MoveInB,  // back moves: from the bottom, 0.3 s
};

// Length of the screens' slide transitions.
constexpr float kSceneSlideSeconds = 0.3f;

// The one way a screen leaves for another. The next scene is made first;
// only when it exists does the leaving screen turn its input off, remove its
// children with clean-up (for a replace; a pushed-over screen stays as it is
// underneath), run `tearDown` (when given), and hand the scene to the director. A null scene is logged and the running screen stays whole,
// with its input on. The select sound, the settings the next screen reads and
// the emulator commands come before the call. Returns whether it changed.
bool changeScene(KesCCLayer *from, const std::function<cocos2d::CCScene *()> &makeScene,
                 SceneChangeMode mode = SceneChangeMode::Replace,
                 SceneTransition transition = SceneTransition::MoveInT,
                 const std::function<void()> &tearDown = nullptr);

// The same without a leaving screen to take down (a scene that is not a
// screen, or a push that keeps the screen as it is underneath).
bool showScene(cocos2d::CCScene *scene, SceneChangeMode mode, SceneTransition transition);
