/*
 * Lets a test script and inspect the display through plain fields. FakeBackend answers queries
 * from its members and records commands in them, while DisplayFixture swaps the shell's runtime
 * hooks for counters and puts the process-wide sizes, profile, side keys and flags into a known
 * state. The manager is created by the first display() call and removed by the fixture's
 * destructor, which also restores the hooks. Because all this state is shared by the process, the
 * lifetimes of two fixtures must not overlap.
 */
#pragma once

// A display backend without a monitor or window, and the fixture that makes it
// the process's display for a test, with a temporary settings store.

#include <set>
#include <string>
#include <vector>

#include "Cocos2DX/common/DisplayModeManager.h"
#include "Cocos2DX/common/FrontEndSeams.h"
#include "Cocos2DX/common/ShellSeams.h"
#include "Emulator/picture/DisplayRecords.h"
#include "platform/cocos/core/CCHeadlessDirector.h"
#include "tests/Cocos2DX/common/WritableFolder.h"

namespace kestest {

class FakeBackend : public DisplayBackend {
 public:
  // On failure mode is left untouched, so a caller must look at the result before using it.
  bool currentMode(DisplayMode &mode) override {
    if (!modeReadable) return false;
    mode = current;
    return true;
  }
  std::vector<DisplayMode> modes() override { return list; }
  bool hasWindow() override { return window; }
  // The attempt is logged before it can fail, so a refused enter still appears in calls. Only
  // entering can be made to fail.
  bool setFullscreen(bool on) override {
    calls.push_back(on ? "fullscreen on" : "fullscreen off");
    if (on && failFullscreen) return false;
    fullscreen = on;
    return true;
  }
  // Like centring and cursor changes, a resize is not entered in calls, so calls.back() remains
  // the last full-screen, show or iconify command.
  void resizeWindow(int width, int height) override {
    windowWidth = width;
    windowHeight = height;
  }
  void centerWindow() override { ++centred; }
  void showWindow() override { calls.push_back("show"); }
  void iconifyWindow() override { calls.push_back("iconify"); }
  void raiseWindow() override {}
  void setCursorVisible(bool visible) override { cursorVisible = visible; }
  void setDrawingRotation(int quarterTurns) override { rotation = quarterTurns; }
  int drawingRotation() override { return rotation; }
  // A view set in keyView takes precedence, and the keys set is then ignored.
  bool isKeyDown(int virtualKey) override {
    if (keyView) return keyView->isKeyDown(virtualKey);
    return keys.count(virtualKey) > 0;
  }

  bool modeReadable = true;
  DisplayMode current{1920, 1080, 24, 60};
  std::vector<DisplayMode> list;
  bool window = true;
  bool fullscreen = false;
  bool failFullscreen = false;
  int rotation = 0;
  bool cursorVisible = true;
  int windowWidth = 0, windowHeight = 0;
  int centred = 0;
  std::vector<std::string> calls;
  std::set<int> keys;
  // When set, the key state is this view's (fed through its GLFW events).
  cocos2d::CCEGLView *keyView = nullptr;
};

// The runtime calls the shell makes, counted instead of reaching GameManager.
struct RuntimeCalls {
  int relayouts = 0;
  int pauseRequests = 0;
  int inputClears = 0;
  int pauses = 0;
  int resumes = 0;
  int gameManagers = 0;
};

// The installed hooks capture this, so a fixture has to stay where it was constructed and must not
// be copied or moved.
class DisplayFixture {
 public:
  explicit DisplayFixture(std::vector<DisplayMode> modes = standardModes()) {
    backend.list = std::move(modes);
    // The order here is the order of the indices in the destructor; a new hook needs its place in
    // both.
    saved = {shell::gameManagerRelayout, shell::gameManagerRequestPause, shell::gameManagerClearInputs,
             shell::gameManagerPause,    shell::gameManagerResume,       shell::createGameManagerEarly};
    shell::gameManagerRelayout = [this] { ++runtime.relayouts; };
    shell::gameManagerRequestPause = [this] { ++runtime.pauseRequests; };
    shell::gameManagerClearInputs = [this] { ++runtime.inputClears; };
    shell::gameManagerPause = [this] { ++runtime.pauses; };
    shell::gameManagerResume = [this] { ++runtime.resumes; };
    shell::createGameManagerEarly = [this] { ++runtime.gameManagers; };
    // Assigns a fresh value to the singleton in place, which removes sizes left by an earlier test
    // and keeps references to it valid.
    ScreenSizes::getInstance() = ScreenSizes();
    screenSizesSet = false;
    PlatformProfile::getInstance() = PlatformProfile();
    // Has to follow the reset, which would otherwise wipe the build values.
    PlatformProfile::getInstance().setBuildValues();
    directorReadyForWindow = false;
    resetSideKeys();
    seams::windowFocused = true;
  }
  // Clears the instance before deleting the manager, so the global pointer never refers to a
  // deleted object. The body runs before the members are destroyed, so the view and backend
  // outlive the manager. If display() was never called, manager is null and the delete does
  // nothing.
  ~DisplayFixture() {
    DisplayModeManager::setInstance(nullptr);
    delete manager;
    shell::gameManagerRelayout = saved[0];
    shell::gameManagerRequestPause = saved[1];
    shell::gameManagerClearInputs = saved[2];
    shell::gameManagerPause = saved[3];
    shell::gameManagerResume = saved[4];
    shell::createGameManagerEarly = saved[5];
    directorReadyForWindow = false;
    resetSideKeys();
  }

  // The manager over the fake backend and the headless view (made on first use,
  // after the test has set the backend and the settings up).
  DisplayModeManager &display() {
    if (!manager) {
      manager = new DisplayModeManager(headless.view(), &backend);
      DisplayModeManager::setInstance(manager);
    }
    return *manager;
  }

  // All modes share the depth 24 and rate 60 of the default current mode, so none is dropped for
  // those reasons.
  static std::vector<DisplayMode> standardModes() {
    return {{640, 480, 24, 60},   {800, 600, 24, 60},   {1024, 768, 24, 60}, {1280, 768, 24, 60},
            {1280, 1024, 24, 60}, {1366, 768, 24, 60},  {1920, 1080, 24, 60}};
  }

  // Declared first, so it exists before the director is built and is destroyed after it.
  WritableFolder folder;
  cocos2d::CCHeadlessDirector headless{1024, 768};
  FakeBackend backend;
  RuntimeCalls runtime;
  DisplayModeManager *manager = nullptr;

 private:
  std::vector<std::function<void()>> saved;
};

}  // namespace kestest
