/*
 * Switches the display between window, full screen and rotated drawing, and turns window messages
 * into key and mouse events. AppWndProc receives the messages and calls the shared manager, which
 * drives the view and the backend. A switch is described by two flags: fullscreenRequested says
 * that one is pending, and fullscreenActive gives its direction. After a switch the frame size,
 * window size and design resolution are set before the running scene is refitted, because the
 * refit reads the design resolution. The settings store keeps the full-screen, rotation and
 * resolution choices.
 */
#include "Cocos2DX/common/DisplayModeManager.h"

#include <algorithm>

#include "Cocos2DX/common/FrontEndSeams.h"
#include "Cocos2DX/common/ShellSeams.h"
#include "Emulator/picture/DisplayRecords.h"

USING_NS_CC;

namespace {

DisplayModeManager *g_instance = nullptr;

// A missing setting counts as full screen, so a first start requests it.
bool settingFullScreen() { return CCUserDefault::sharedUserDefault()->getBoolForKey("fullScreen", true); }

bool settingInGame() { return CCUserDefault::sharedUserDefault()->getBoolForKey("isInGame", false); }

}  // namespace

// The built-in manager is created only when no other has been set. After setInstance(nullptr) the
// next call returns to that same static object with its state kept.
DisplayModeManager &DisplayModeManager::getInstance() {
  if (!g_instance) {
    static DisplayModeManager manager(CCEGLView::sharedOpenGLView(), &windowDisplayBackend());
    g_instance = &manager;
  }
  return *g_instance;
}

void DisplayModeManager::setInstance(DisplayModeManager *manager) { g_instance = manager; }

// The order matters: listModes swaps width and height according to tateActive, so the desktop's
// shape must be known first. The full-screen request is only recorded here; enterFullscreen
// carries it out.
DisplayModeManager::DisplayModeManager(CCEGLViewProtocol *v, DisplayBackend *b) : view(v), backend(b) {
  fullscreenRequested = settingFullScreen();
  tateActive = isPortraitDesktop();
  listModes(false);
}

// A 1920x1080 mode has a ratio of about 1.78 and is landscape; with our rotation on, the result
// flips to portrait and landscapeWindow becomes 0. An unreadable mode counts as landscape before
// the flip. applyResolution reads the flag this call leaves behind.
bool DisplayModeManager::isPortraitDesktop() {
  DisplayMode mode;
  bool portrait = false;
  if (backend->currentMode(mode) && mode.height > 0) {
    portrait = static_cast<float>(mode.width) / static_cast<float>(mode.height) < 1.0f;
  }
  // Our rotation turns the display as the program sees it.
  if (backend->drawingRotation() == 1) portrait = !portrait;
  PlatformProfile::getInstance().landscapeWindow = portrait ? 0 : 1;
  return portrait;
}

CCSize DisplayModeManager::frameSize() {
  const ScreenSizes &sizes = ScreenSizes::getInstance();
  if (isPortraitDesktop())
    return CCSize(static_cast<float>(sizes.portraitWidth), static_cast<float>(sizes.portraitHeight));
  return CCSize(static_cast<float>(sizes.landscapeWidth), static_cast<float>(sizes.landscapeHeight));
}

// The minimum turns with the mode: at 640x480, a 480x640 mode passes. A square mode takes the
// second test, so 600x600 fails because its height is below 640.
bool DisplayModeManager::isModeUsable(const DisplayMode &mode) const {
  const float w = static_cast<float>(mode.width), h = static_cast<float>(mode.height);
  if (w > h) return w >= minimumSize.width && h >= minimumSize.height;
  return w >= minimumSize.height && h >= minimumSize.width;
}

// Returns a copy of the cached list and builds it only on the first call or on a refresh. If the
// current mode cannot be read, the empty list is cached until the next refresh.
std::vector<DisplayMode> DisplayModeManager::listModes(bool refresh) {
  if (refresh) {
    modeCache.clear();
    modeCacheValid = false;
  } else if (modeCacheValid) {
    return modeCache;
  }
  DisplayMode current;
  if (!backend->currentMode(current)) {
    modeCacheValid = true;
    return modeCache;
  }
  for (DisplayMode mode : backend->modes()) {
    if (mode.bitsPerPixel != current.bitsPerPixel || mode.refreshRate != current.refreshRate) continue;
    // Turned before the size and duplicate checks, so both see the shape the program will use:
    // 1920x1080 becomes 1080x1920.
    if (tateActive && mode.width > mode.height) std::swap(mode.width, mode.height);
    if (!isModeUsable(mode)) continue;
    const bool known = std::any_of(modeCache.begin(), modeCache.end(), [&](const DisplayMode &m) {
      return m.width == mode.width && m.height == mode.height;
    });
    if (!known) modeCache.push_back(mode);
  }
  modeCacheValid = true;
  return modeCache;
}

void DisplayModeManager::relayout() {
  if (shell::gameManagerRelayout) shell::gameManagerRelayout();
}

void DisplayModeManager::setDesignResolution(const CCSize &size) {
  view->setDesignResolutionSize(size.width, size.height, kResolutionNoBorder);
}

// Does nothing unless a request is pending and full screen is off, and returns the resulting
// state.
bool DisplayModeManager::enterFullscreen() {
  if (fullscreenActive || !fullscreenRequested) return fullscreenActive;
  DisplayMode current;
  if (!backend->currentMode(current)) return false;  // the request stays pending
  // Set before the switch because refitScene picks its scale by this flag, and because the failure
  // branch below needs it to reach the leaving path of applyFullscreenRequest.
  fullscreenActive = true;
  const CCSize size = frameSize();
  if (backend->setFullscreen(true)) {
    setFrameSize(static_cast<int>(size.width), static_cast<int>(size.height));
    resizeWindow(static_cast<int>(size.width), static_cast<int>(size.height));
    setDesignResolution(size);
    // A true result means the rotation was applied again, and setTateMode has then already done
    // the layout, the refit and the raise.
    if (!setTateMode(-1)) {
      relayout();
      refitScene();
      backend->raiseWindow();
    }
    CCUserDefault::sharedUserDefault()->setBoolForKey("fullScreen", true);
    if (settingInGame()) backend->setCursorVisible(false);
  } else {
    // Both flags are true here, so this call takes the leaving path and restores the window. That
    // path returns without calling enterFullscreen, so the two methods cannot recurse endlessly.
    applyFullscreenRequest();
    CCUserDefault::sharedUserDefault()->setBoolForKey("fullScreen", false);
    fullscreenActive = false;
  }
  fullscreenRequested = false;
  return fullscreenActive;
}

// With both flags set it leaves full screen; with only the request set it enters. Full screen
// without a request is left alone and gives false. Otherwise the result tells whether the display
// ended up windowed.
bool DisplayModeManager::applyFullscreenRequest() {
  if (fullscreenActive && fullscreenRequested) {
    if (!backend->hasWindow()) return false;
    backend->setFullscreen(false);
    // Cleared before the refit, which would otherwise use the full-screen scale.
    fullscreenActive = fullscreenRequested = false;
    const CCSize size = frameSize();
    resizeWindow(static_cast<int>(size.width), static_cast<int>(size.height));
    setFrameSize(static_cast<int>(size.width), static_cast<int>(size.height));
    setDesignResolution(size);
    if (!setTateMode(-1)) {
      refitScene();
      relayout();
      backend->raiseWindow();
    }
    CCUserDefault::sharedUserDefault()->setBoolForKey("fullScreen", false);
    backend->setCursorVisible(true);
    return true;
  }
  if (fullscreenActive) return false;
  if (fullscreenRequested) enterFullscreen();
  return !fullscreenActive;
}

// The setting is written before the switch because setFrameSize reads it to decide whether to
// centre the window.
void DisplayModeManager::toggleFullscreen() {
  fullscreenRequested = true;
  if (fullscreenActive) {
    CCUserDefault::sharedUserDefault()->setBoolForKey("fullScreen", false);
    applyFullscreenRequest();
  } else {
    CCUserDefault::sharedUserDefault()->setBoolForKey("fullScreen", true);
    enterFullscreen();
  }
}

// State 1 turns the rotation on, -1 applies the present one again, and other values turn it off.
// The result is true only when the display was actually changed, which tells callers that the
// layout is already done.
bool DisplayModeManager::setTateMode(int state) {
  bool wanted;
  if (state == -1) {
    wanted = tateActive;
    tateActive = false;  // an active rotation is applied again
  } else {
    wanted = state == 1;
  }
  bool changed = false;
  if (wanted != tateActive) {
    DisplayMode current;
    if (!backend->currentMode(current)) return false;
    // Must come before frameSize, which reads the rotation through isPortraitDesktop: on a
    // 1920x1080 monitor, turning it on selects the portrait size.
    backend->setDrawingRotation(wanted ? 1 : 0);
    const CCSize size = frameSize();
    setFrameSize(static_cast<int>(size.width), static_cast<int>(size.height));
    resizeWindow(static_cast<int>(size.width), static_cast<int>(size.height));
    setDesignResolution(size);
    relayout();
    refitScene();
    tateActive = wanted;
    backend->raiseWindow();
    changed = true;
  }
  CCUserDefault::sharedUserDefault()->setBoolForKey("tateMode", tateActive);
  return changed;
}

// Takes the landscape size and derives the portrait one by swapping: 1280x720 also stores
// 720x1280. The landscapeWindow flag then picks which of the two applies now.
void DisplayModeManager::applyResolution(int width, int height) {
  ScreenSizes &sizes = ScreenSizes::getInstance();
  sizes.portraitWidth = height;
  sizes.portraitHeight = width;
  sizes.landscapeWidth = width;
  sizes.landscapeHeight = height;
  CCUserDefault *settings = CCUserDefault::sharedUserDefault();
  settings->setIntegerForKey("resolutionWidth", width);
  settings->setIntegerForKey("resolutionHeight", height);
  const bool landscape = PlatformProfile::getInstance().landscapeWindow != 0;
  const int w = landscape ? width : height, h = landscape ? height : width;
  setFrameSize(w, h);
  if (CCScene *scene = CCDirector::sharedDirector()->getRunningScene()) {
    scene->setContentSize(CCSize(static_cast<float>(w), static_cast<float>(h)));
  }
  if (fullscreenActive) {
    // enterFullscreen returns early while full screen is active, so the flag is dropped to make
    // the whole entry sequence run again at the new size.
    fullscreenActive = false;
    fullscreenRequested = true;
    enterFullscreen();
  } else {
    // Marks full screen as on with a switch pending, so that the leaving path runs and sizes the
    // window.
    fullscreenActive = fullscreenRequested = true;
    applyFullscreenRequest();
  }
}

void DisplayModeManager::resizeWindow(int width, int height) {
  // A window's client area is sized directly: no frame to add.
  if (backend->hasWindow()) backend->resizeWindow(width, height);
}

void DisplayModeManager::setFrameSize(int width, int height) {
  view->setFrameSize(static_cast<float>(width), static_cast<float>(height));
  backend->resizeWindow(width, height);
  if (settingFullScreen()) backend->centerWindow();
}

void DisplayModeManager::refitScene() {
  CCScene *scene = CCDirector::sharedDirector()->getRunningScene();
  if (!scene) return;
  const CCSize c = scene->getContentSize();
  const CCSize d = view->getDesignResolutionSize();
  // Sizes of zero would make the divisions below meaningless, so the scene then stays as it is.
  if (c.width <= 0.0f || c.height <= 0.0f || d.width <= 0.0f || d.height <= 0.0f) return;
  scene->setPosition(CCPoint((d.width - c.width) * 0.5f, (d.height - c.height) * 0.5f));
  // In full screen the smaller ratio keeps the whole scene inside the design area: 1280x720 in
  // 640x480 gives min(0.5, 0.67) = 0.5.
  const float scale = fullscreenActive ? std::min(d.width / c.width, d.height / c.height)
                                       : std::max(c.width / d.width, c.height / d.height);
  scene->setScale(scale);
}

// Removes the viewport's offset and then its scale: x 420 with origin 20 and scale 2 becomes 200.
void DisplayModeManager::onMouseMove(const CCPoint &point) {
  const CCRect &vp = view->getViewPortRect();
  lastMousePosition = CCPoint((point.x - vp.origin.x) / view->getScaleX(), (point.y - vp.origin.y) / view->getScaleY());
  if (mouseListener) mouseListener->mouseMoved(lastMousePosition);
}

void DisplayModeManager::onMouseButtons(int mask) {
  if (mouseListener) {
    // Only changed bits are reported: going from mask 1 to mask 3 gives pressed 2 and released 0.
    const int pressed = mask & ~lastButtons;
    const int released = lastButtons & ~mask;
    if (pressed) mouseListener->mouseButtonsPressed(pressed);
    if (released) mouseListener->mouseButtonsReleased(released);
  }
  // Updated even without a listener, so one attached later does not get buttons already held as
  // new presses.
  lastButtons = mask;
}

int DisplayModeManager::modifierMask() {
  int mask = 0;
  if (backend->isKeyDown(VK_SHIFT)) mask |= 1;
  if (backend->isKeyDown(VK_CONTROL)) mask |= 2;
  if (backend->isKeyDown(VK_MENU)) mask |= 4;
  return mask;
}

void DisplayModeManager::onKeyDown(int code) {
  if (keyboardListener) keyboardListener->keyDown(code, modifierMask());
}

void DisplayModeManager::onKeyUp(int code) {
  if (keyboardListener) keyboardListener->keyUp(code, modifierMask());
}

void DisplayModeManager::onChar(int code) {
  if (keyboardListener) keyboardListener->character(code, modifierMask());
}

// ---- the window hook

bool directorReadyForWindow = false;

namespace {

// Left/right flags of Shift, Ctrl and Alt: index 0..5 = 160..165.
bool g_sideDown[6] = {};

// The message carries only the generic code, so the key state decides which side is meant. The
// generic code is sent when neither side reads as down. The right code is taken as left + 1, which
// holds for Shift, Ctrl and Alt.
void sideKeyDown(DisplayBackend *backend, int generic, int left) {
  const int right = left + 1;
  if (backend->isKeyDown(left)) {
    g_sideDown[left - VK_LSHIFT] = true;
    dispatchKeyDown(left);
  }
  if (backend->isKeyDown(right)) {
    g_sideDown[right - VK_LSHIFT] = true;
    dispatchKeyDown(right);
  }
  if (!backend->isKeyDown(left) && !backend->isKeyDown(right)) dispatchKeyDown(generic);
}

// Works from the flags set by sideKeyDown, since a released key no longer shows in the key state.
// The generic release goes out only when neither side was flagged, matching a generic press.
void sideKeyUp(int generic, int left) {
  const int right = left + 1;
  bool any = false;
  if (g_sideDown[left - VK_LSHIFT]) {
    g_sideDown[left - VK_LSHIFT] = false;
    dispatchKeyUp(left);
    any = true;
  }
  if (g_sideDown[right - VK_LSHIFT]) {
    g_sideDown[right - VK_LSHIFT] = false;
    dispatchKeyUp(right);
    return;
  }
  if (!any) dispatchKeyUp(generic);
}

// Zero means that the key has no left and right variants and is dispatched as it is.
int leftCodeOf(int generic) {
  switch (generic) {
    case VK_SHIFT: return VK_LSHIFT;
    case VK_CONTROL: return VK_LCONTROL;
    case VK_MENU: return VK_LMENU;
    default: return 0;
  }
}

bool isAltEnter(uintptr_t wParam, intptr_t lParam) {
  return (static_cast<uint32_t>(lParam) & kKeyContextAlt) != 0 && wParam == VK_RETURN;
}

}  // namespace

void resetSideKeys() {
  for (bool &b : g_sideDown) b = false;
}

void dispatchKeyDown(int code) {
  CCDirector::sharedDirector()->getKeyboardDispatcher()->dispatchKeyboardMSG(code, true, 0);
  DisplayModeManager::getInstance().onKeyDown(code);
}

void dispatchKeyUp(int code) {
  CCDirector::sharedDirector()->getKeyboardDispatcher()->dispatchKeyboardMSG(code, false, 0);
  DisplayModeManager::getInstance().onKeyUp(code);
}

// Sets processed to true for messages that are consumed here; the others are left for the caller
// after their side effects.
intptr_t AppWndProc(unsigned int message, uintptr_t wParam, intptr_t lParam, bool *processed) {
  *processed = false;
  DisplayModeManager &manager = DisplayModeManager::getInstance();
  DisplayBackend *backend = manager.getBackend();
  switch (message) {
    case WM_SETFOCUS:
    case WM_EXITMENULOOP: {
      seams::windowFocused = true;
      backend->showWindow();
      if (directorReadyForWindow) {
        const ScreenSizes &sizes = ScreenSizes::getInstance();
        manager.applyResolution(sizes.landscapeWidth, sizes.landscapeHeight);
      }
      break;
    }
    case WM_KILLFOCUS:
    case WM_ENTERMENULOOP:
      seams::windowFocused = false;
      // The desktop's mode never changed, so there is nothing to restore.
      if (settingInGame() && shell::gameManagerRequestPause)
        shell::gameManagerRequestPause();
      // Releases that happen while another window has the focus do not arrive here, so held inputs
      // are dropped now.
      if (shell::gameManagerClearInputs) shell::gameManagerClearInputs();
      break;
    case WM_CLOSE:
      // The sound engine has nothing to end: nothing else uses it.
      break;
    // A nonzero answer tells the system that the background needs no erasing.
    case WM_ERASEBKGND: return 1;
    case WM_ACTIVATEAPP:
      if (wParam == 0 && manager.isFullscreenActive()) backend->iconifyWindow();
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      // Swallowed before dispatch so that listeners do not see this Return; the toggle itself
      // happens under WM_SYSCOMMAND.
      if (isAltEnter(wParam, lParam)) {
        *processed = true;
        break;
      }
      const int left = leftCodeOf(static_cast<int>(wParam));
      if (left)
        sideKeyDown(backend, static_cast<int>(wParam), left);
      else
        dispatchKeyDown(static_cast<int>(wParam));
      break;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      if (isAltEnter(wParam, lParam)) {
        *processed = true;
        break;
      }
      const int left = leftCodeOf(static_cast<int>(wParam));
      if (left)
        sideKeyUp(static_cast<int>(wParam), left);
      else
        dispatchKeyUp(static_cast<int>(wParam));
      break;
    }
    case WM_CHAR: manager.onChar(static_cast<int>(wParam)); break;
    case WM_SYSCOMMAND:
      // The system uses the low four bits of this wParam internally, so they are masked off before
      // the comparison. The command is consumed even without Return, which keeps Alt from opening
      // the window menu.
      if ((wParam & 0xFFF0) == SC_KEYMENU) {
        if (backend->isKeyDown(VK_RETURN)) manager.toggleFullscreen();
        *processed = true;
      }
      break;
    case WM_MOUSEMOVE: {
      const float zoom = manager.getView()->getFrameZoomFactor();
      const float inv = zoom > 0.0f ? 1.0f / zoom : 1.0f;
      // The signed 16-bit cast keeps positions left of or above the client area negative: 0xFFFF
      // becomes -1.
      const auto x = static_cast<int16_t>(lParam & 0xFFFF);
      const auto y = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
      manager.onMouseMove(CCPoint(x * inv, y * inv));
      break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_XBUTTONDOWN:
    // Keeps bits 0, 1, 4, 5 and 6, so changes in other bits cannot look like a press or release in
    // onMouseButtons.
    case WM_XBUTTONUP: manager.onMouseButtons(static_cast<int>(wParam & 0x73)); break;
    default: break;
  }
  return 0;
}
