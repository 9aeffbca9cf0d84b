#pragma once

#include <vector>

#include "Cocos2DX/common/DisplayBackend.h"
#include "cocos2d.h"

// Receives the mouse from the window (points in the view's coordinates, origin
// at the top left; masks are the mouse messages' button bits).
class KestroMouseDelegate {
 public:
  virtual ~KestroMouseDelegate() = default;
  virtual void mouseMoved(cocos2d::CCPoint point) { (void)point; }
  virtual void mouseButtonsPressed(int mask) { (void)mask; }
  virtual void mouseButtonsReleased(int mask) { (void)mask; }
};

// Receives keys and characters with a modifier mask (bit 0 Shift, bit 1 Ctrl, bit 2 Alt).
class KestroKeyboardListener {
 public:
  virtual ~KestroKeyboardListener() = default;
  virtual void keyDown(int code, int modifiers) = 0;
  virtual void keyUp(int code, int modifiers) = 0;
  virtual void character(int code, int modifiers) = 0;
};

// The owner of the display: the usable display modes, full screen, the rotated
// ("tate") display, window sizing, re-fitting the running scene, and the mouse
// and keyboard listeners the window hook feeds. UI thread only.
class DisplayModeManager {
 public:
  static DisplayModeManager &getInstance();
  // Replaces the process-wide manager (tests; null goes back to the window's).
  static void setInstance(DisplayModeManager *manager);

  DisplayModeManager(cocos2d::CCEGLViewProtocol *view, DisplayBackend *backend);
  ~DisplayModeManager() = default;

  std::vector<DisplayMode> listModes(bool refresh);
  bool isModeUsable(const DisplayMode &mode) const;
  // Whether the display is taller than wide, as the program sees it: the
  // monitor's shape, turned when our rotation is on. Also sets the platform
  // profile's landscape window flag.
  bool isPortraitDesktop();
  cocos2d::CCSize frameSize();
  bool enterFullscreen();
  bool applyFullscreenRequest();
  void toggleFullscreen();
  bool setTateMode(int state);
  void applyResolution(int width, int height);
  void resizeWindow(int width, int height);
  void setFrameSize(int width, int height);
  void refitScene();

  void onMouseMove(const cocos2d::CCPoint &point);
  void onMouseButtons(int mask);
  void onKeyDown(int code);
  void onKeyUp(int code);
  void onChar(int code);

  void setMouseListener(KestroMouseDelegate *listener) { mouseListener = listener; }
  KestroMouseDelegate *getMouseListener() const { return mouseListener; }
  void setKeyboardListener(KestroKeyboardListener *listener) { keyboardListener = listener; }

  cocos2d::CCEGLViewProtocol *getView() const { return view; }
  DisplayBackend *getBackend() const { return backend; }
  bool isFullscreenActive() const { return fullscreenActive; }
  bool isFullscreenRequested() const { return fullscreenRequested; }
  bool isTateActive() const { return tateActive; }

  cocos2d::CCSize minimumSize{640.0f, 480.0f};

 private:
  void relayout();
  void setDesignResolution(const cocos2d::CCSize &size);
  int modifierMask();

  cocos2d::CCEGLViewProtocol *view;
  DisplayBackend *backend;
  bool tateActive = false;
  bool fullscreenActive = false;
  bool fullscreenRequested = false;
  KestroMouseDelegate *mouseListener = nullptr;
  cocos2d::CCPoint lastMousePosition;
  int lastButtons = 0;
  KestroKeyboardListener *keyboardListener = nullptr;
  std::vector<DisplayMode> modeCache;
  bool modeCacheValid = false;
};

// The window hook: focus, Alt+Enter, the left and right modifier keys,
// characters and the mouse; keys go on to the director's keyboard dispatcher.
intptr_t AppWndProc(unsigned int message, uintptr_t wParam, intptr_t lParam, bool *processed);

// The director's keyboard dispatcher, then the display manager's key listener.
void dispatchKeyDown(int code);
void dispatchKeyUp(int code);

// Set once the application has bound the director to the window; until then a
// focus gain does not re-apply the resolution.
extern bool directorReadyForWindow;
// The six side-key flags (left/right Shift, Ctrl, Alt), cleared for tests.
void resetSideKeys();
