#pragma once

#include "cocos2d.h"

// Pumps the emulator's events into the UI on every frame.
class EventUpdater : public cocos2d::CCObject {
 public:
  void update(float dt) override;
};

// The application: binds the director to the window and starts the first scene.
class AppDelegate : public cocos2d::CCApplication {
 public:
  AppDelegate();
  ~AppDelegate() override;

  bool applicationDidFinishLaunching() override;
  void applicationDidEnterBackground() override;
  void applicationWillEnterForeground() override;
  // The main menu's confirmed quit: the director ends, the settings are written
  // and the window is asked to close.
  virtual int quit();
};

// Set once the emulator's audio stream has been opened (at most once per process).
extern bool audioStarted;
