/*
 * Answers the game layer's key and cursor requests from an installed platform, or from the
 * program's window when none is installed. The pointer is looked up on every gameLayerPlatform
 * call, so a reference kept by a caller doesn't follow a later install.
 */
#include "game/scene/GameLayerPlatform.h"

#include <atomic>

#include "cocos2d.h"

namespace {

// The program's window when the director draws into one.
cocos2d::CCEGLView *window() {
  return dynamic_cast<cocos2d::CCEGLView *>(cocos2d::CCDirector::sharedDirector()->getOpenGLView());
}

class WindowPlatform final : public GameLayerPlatform {
 public:
  bool isKeyDown(int virtualKey) override {
    cocos2d::CCEGLView *view = window();
    return view && view->isKeyDown(virtualKey);
  }
  void setCursorHidden(bool hidden) override {
    if (cocos2d::CCEGLView *view = window()) view->setCursorVisible(!hidden);
  }
};

WindowPlatform windowPlatform;
std::atomic<GameLayerPlatform *> installed{nullptr};

}  // namespace

GameLayerPlatform &gameLayerPlatform() {
  GameLayerPlatform *p = installed.load();
  return p ? *p : windowPlatform;
}

// Ownership stays with the caller, who must keep the platform alive while it is installed.
void installGameLayerPlatform(GameLayerPlatform *platform) { installed.store(platform); }
