/*
 * Owns the GLFW window and its OpenGL ES context, and turns GLFW callbacks into window messages. A
 * callback finds the view through the window's user pointer and calls the matching handle method.
 * Key, character, focus and mouse events go through sendMessage, which asks the hook first and
 * then defaultHandling, where they become keypad keys or touches. Iconify events go to the
 * application, and framebuffer changes to updateSurface. Changes of size, rotation or full-screen
 * state also end in updateSurface, which refits the frame to the framebuffer.
 */
#include "platform/cocos/platform/CCEGLView.h"

#define GLFW_INCLUDE_ES2
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/cocos/core/CCDirector.h"
#include "platform/cocos/platform/CCApplication.h"
#include "platform/cocos/platform/KeyCodes.h"
#include "platform/cocos/visual/ImageCodec.h"

NS_CC_BEGIN

namespace {

// createWindow stores the view in the window before it registers any callback, so the pointer is
// set whenever a callback runs.
CCEGLView *viewOf(GLFWwindow *window) { return static_cast<CCEGLView *>(glfwGetWindowUserPointer(window)); }

void onKey(GLFWwindow *w, int key, int, int action, int mods) { viewOf(w)->handleKey(key, action, mods); }
void onChar(GLFWwindow *w, unsigned int codepoint) { viewOf(w)->handleChar(codepoint); }
void onFocus(GLFWwindow *w, int focused) { viewOf(w)->handleFocus(focused == GLFW_TRUE); }
void onIconify(GLFWwindow *w, int iconified) { viewOf(w)->handleIconify(iconified == GLFW_TRUE); }
void onClose(GLFWwindow *w) { viewOf(w)->handleClose(); }
void onMouseButton(GLFWwindow *w, int button, int action, int) { viewOf(w)->handleMouseButton(button, action); }
void onCursorPos(GLFWwindow *w, double x, double y) { viewOf(w)->handleCursorPos(x, y); }
void onFramebufferSize(GLFWwindow *w, int width, int height) { viewOf(w)->handleFramebufferSize(width, height); }

void onGlfwError(int code, const char *text) { fprintf(stderr, "GLFW error %d: %s\n", code, text); }

// Packs a point with x in the low 16 bits and y in the high 16. The step through uint16_t keeps a
// negative x from spreading its sign bits over y: (-1, 5) becomes 0x0005FFFF. Coordinates are
// rounded and must fit a signed 16-bit value.
intptr_t pointParam(const CCPoint &p) {
  const auto x = static_cast<uint16_t>(static_cast<int16_t>(std::lround(p.x)));
  const auto y = static_cast<uint16_t>(static_cast<int16_t>(std::lround(p.y)));
  return static_cast<intptr_t>(static_cast<uint32_t>(x) | (static_cast<uint32_t>(y) << 16));
}

// Undoes pointParam. The int16_t casts bring the sign back, so 0x0005FFFF gives (-1, 5); positions
// left of or above the frame survive the trip.
CCPoint paramPoint(intptr_t lParam) {
  return CCPoint(static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF));
}

}  // namespace

CCEGLView *CCEGLView::sharedOpenGLView() {
  // Held by pointer, so program exit does not run this view's destructor by itself.
  static CCEGLView *view = new CCEGLView();
  return view;
}

CCEGLView::CCEGLView() {
  // Installed before glfwInit, which GLFW allows, so that a failed start is reported too.
  glfwSetErrorCallback(onGlfwError);
  m_bGlfwReady = glfwInit() == GLFW_TRUE;
  m_szViewName = "cocos2d";
}

CCEGLView::~CCEGLView() {
  // The window must go first: after glfwTerminate its handle is no longer valid.
  if (m_window) glfwDestroyWindow(m_window);
  if (m_bGlfwReady) glfwTerminate();
}

bool CCEGLView::isOpenGLReady() { return m_window != nullptr; }

void CCEGLView::end() {
  if (m_window) glfwSetWindowShouldClose(m_window, GLFW_TRUE);
}

void CCEGLView::swapBuffers() {
  if (m_window) glfwSwapBuffers(m_window);
}

// Gives the upright frame's size as the window needs it. With rotation 1 the sides swap: a 960x640
// frame needs a 640x960 window.
void CCEGLView::surfaceSizeForFrame(int &width, int &height) const {
  width = static_cast<int>(m_obScreenSize.width);
  height = static_cast<int>(m_obScreenSize.height);
  if (m_nRotation == 1) std::swap(width, height);
}

bool CCEGLView::createWindow(int width, int height) {
  if (!m_bGlfwReady) return false;
  // GLFW hints persist from one window creation to the next, so they are reset first.
  glfwDefaultWindowHints();
  glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
  glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_EGL_CONTEXT_API);
  glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
  // Only the window hook decides when a full-screen window goes away.
  glfwWindowHint(GLFW_AUTO_ICONIFY, GLFW_FALSE);
  glfwWindowHint(GLFW_DEPTH_BITS, 24);
  m_window = glfwCreateWindow(width, height, m_szViewName.c_str(), nullptr, nullptr);
  if (!m_window) {
    // Some drivers offer GL ES only through the native context interface.
    glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_NATIVE_CONTEXT_API);
    // The other hints are still in force, so the retry differs just in the context interface.
    m_window = glfwCreateWindow(width, height, m_szViewName.c_str(), nullptr, nullptr);
  }
  if (!m_window) {
    fprintf(stderr, "The window could not be created.\n");
    return false;
  }
  glfwSetWindowUserPointer(m_window, this);
  glfwMakeContextCurrent(m_window);
  // Buffer swaps do not wait for the display's refresh; CCApplication::run paces the frames.
  glfwSwapInterval(0);
  glfwSetKeyCallback(m_window, onKey);
  glfwSetCharCallback(m_window, onChar);
  glfwSetWindowFocusCallback(m_window, onFocus);
  glfwSetWindowIconifyCallback(m_window, onIconify);
  glfwSetWindowCloseCallback(m_window, onClose);
  glfwSetMouseButtonCallback(m_window, onMouseButton);
  glfwSetCursorPosCallback(m_window, onCursorPos);
  glfwSetFramebufferSizeCallback(m_window, onFramebufferSize);
  glfwGetFramebufferSize(m_window, &m_framebufferWidth, &m_framebufferHeight);
  glfwGetWindowPos(m_window, &m_windowedX, &m_windowedY);
  updateSurface();
  return true;
}

// A size that is not positive is recorded but makes no window. If creation fails, m_window stays
// null and the next call tries again.
void CCEGLView::setFrameSize(float width, float height) {
  CCEGLViewProtocol::setFrameSize(width, height);
  if (!m_window) {
    int w, h;
    surfaceSizeForFrame(w, h);
    if (w > 0 && h > 0) createWindow(w, h);
  }
  updateSurface();  // sets the director's GL defaults for the new surface
}

void CCEGLView::setViewName(const char *viewName) {
  CCEGLViewProtocol::setViewName(viewName);
  if (m_window) glfwSetWindowTitle(m_window, m_szViewName.c_str());
}

void CCEGLView::setFrameZoomFactor(float zoom) {
  if (zoom > 0.0f) m_fFrameZoomFactor = zoom;
}

// Recomputes the scale and offset that fit the frame into the framebuffer. A 960x640 frame in
// 1920x1080 takes min(2, 1.6875) = 1.6875, fills 1620x1080 and gets an offset of (150, 0).
void CCEGLView::updateSurface() {
  int w, h;
  surfaceSizeForFrame(w, h);
  if (m_window) glfwGetFramebufferSize(m_window, &m_framebufferWidth, &m_framebufferHeight);
  if (w <= 0 || h <= 0 || m_framebufferWidth <= 0 || m_framebufferHeight <= 0) {
    // Without a usable size the division could fail or yield a zero scale, so a neutral mapping is
    // kept until real sizes arrive.
    m_fSurfaceScale = 1.0f;
    m_obSurfaceOffset = CCPointZero;
  } else {
    // The frame fits the surface with its shape kept, centred.
    m_fSurfaceScale = std::min(static_cast<float>(m_framebufferWidth) / w, static_cast<float>(m_framebufferHeight) / h);
    m_obSurfaceOffset = CCPoint((m_framebufferWidth - w * m_fSurfaceScale) / 2,
                                (m_framebufferHeight - h * m_fSurfaceScale) / 2);
  }
  CCDirector *director = CCDirector::sharedDirector();
  // The GL defaults are refreshed only once the director has adopted this view.
  if (director->getOpenGLView() == this) director->setGLDefaultValues();
}

void CCEGLView::resize(int width, int height) {
  // Calls the base version because this class's own setFrameSize could create a window.
  CCEGLViewProtocol::setFrameSize(static_cast<float>(width), static_cast<float>(height));
  // In full screen the window keeps the monitor's size. The new frame size is applied to the
  // window when setFullscreen(false) restores it.
  if (m_window && !m_bFullscreen) {
    int w, h;
    surfaceSizeForFrame(w, h);
    glfwSetWindowSize(m_window, w, h);
  }
  updateSurface();
}

void CCEGLView::centerWindow() {
  if (!m_window || m_bFullscreen) return;
  GLFWmonitor *monitor = glfwGetPrimaryMonitor();
  if (!monitor) return;
  int mx = 0, my = 0, mw = 0, mh = 0;
  glfwGetMonitorWorkarea(monitor, &mx, &my, &mw, &mh);
  int ww = 0, wh = 0;
  glfwGetWindowSize(m_window, &ww, &wh);
  // A window larger than the work area is aligned to its left or top edge, so its corner stays
  // reachable: (1280 - 1600) / 2 = -160 is raised to 0.
  const int x = mx + std::max(0, (mw - ww) / 2);
  const int y = my + std::max(0, (mh - wh) / 2);
  glfwSetWindowPos(m_window, x, y);
  // Remembered as the position to return to from full screen.
  m_windowedX = x;
  m_windowedY = y;
}

// Having no window counts as closed; otherwise CCApplication::run would loop forever after a
// failed creation.
bool CCEGLView::windowShouldClose() { return !m_window || glfwWindowShouldClose(m_window); }

void CCEGLView::setWindowShouldClose(bool close) {
  if (m_window) glfwSetWindowShouldClose(m_window, close ? GLFW_TRUE : GLFW_FALSE);
}

void CCEGLView::pollEvents(double timeout) {
  if (!m_bGlfwReady) return;
  // A positive timeout sleeps until an event or the deadline; zero or less handles what is queued
  // and returns.
  if (timeout > 0.0)
    glfwWaitEventsTimeout(timeout);
  else
    glfwPollEvents();
}

bool CCEGLView::primaryMonitorMode(int &width, int &height, int &bitsPerPixel, int &refreshRate) {
  if (!m_bGlfwReady) return false;
  GLFWmonitor *monitor = glfwGetPrimaryMonitor();
  if (!monitor) return false;
  const GLFWvidmode *mode = glfwGetVideoMode(monitor);
  if (!mode) return false;
  width = mode->width;
  height = mode->height;
  // The sum of the colour channels, so 8 + 8 + 8 gives 24, not 32.
  bitsPerPixel = mode->redBits + mode->greenBits + mode->blueBits;
  refreshRate = mode->refreshRate;
  return true;
}

bool CCEGLView::setFullscreen(bool on) {
  if (!m_window) return false;
  // Asking for the current state succeeds without touching the window, which also protects the
  // saved windowed position from being overwritten while in full screen.
  if (on == m_bFullscreen) return true;
  if (on) {
    GLFWmonitor *monitor = glfwGetPrimaryMonitor();
    const GLFWvidmode *mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
    if (!mode) return false;
    // Must be read before the switch, because glfwSetWindowMonitor moves the window to the
    // monitor.
    glfwGetWindowPos(m_window, &m_windowedX, &m_windowedY);
    // The monitor's current mode: the window covers it, the mode stays.
    glfwSetWindowMonitor(m_window, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
    m_bFullscreen = true;
  } else {
    int w, h;
    // The size comes from the current frame and rotation, not from a saved copy, so changes made
    // during full screen take effect here.
    surfaceSizeForFrame(w, h);
    glfwSetWindowMonitor(m_window, nullptr, m_windowedX, m_windowedY, w, h, GLFW_DONT_CARE);
    m_bFullscreen = false;
  }
  updateSurface();
  return true;
}

void CCEGLView::setDrawingRotation(int quarterTurns) {
  // Values other than 1 mean upright.
  const int rotation = quarterTurns == 1 ? 1 : 0;
  if (rotation == m_nRotation) return;
  m_nRotation = rotation;
  if (m_window && !m_bFullscreen) {
    int w, h;
    surfaceSizeForFrame(w, h);
    glfwSetWindowSize(m_window, w, h);
  }
  updateSurface();
}

void CCEGLView::setCursorVisible(bool visible) {
  m_bCursorVisible = visible;
  if (m_window) glfwSetInputMode(m_window, GLFW_CURSOR, visible ? GLFW_CURSOR_NORMAL : GLFW_CURSOR_HIDDEN);
}

void CCEGLView::showWindow() {
  if (!m_window) return;
  if (m_bIconified) glfwRestoreWindow(m_window);
  glfwShowWindow(m_window);
}

void CCEGLView::iconifyWindow() {
  if (m_window) glfwIconifyWindow(m_window);
}

void CCEGLView::raiseWindow() {
  if (m_window) glfwFocusWindow(m_window);
}

bool CCEGLView::setIconFromFile(const std::string &pngPath) {
  if (!m_window) return false;
  std::ifstream in(pngPath, std::ios::binary);
  if (!in) return false;
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  visual::DecodedImage decoded;
  if (!visual::decodeImage(bytes.data(), bytes.size(), visual::EncodedFormat::Png, decoded)) return false;
  GLFWimage image{decoded.width, decoded.height, decoded.rgba.data()};
  // GLFW copies the pixels during the call, so decoded may be destroyed on return.
  glfwSetWindowIcon(m_window, 1, &image);
  return true;
}

bool CCEGLView::isKeyDown(int virtualKey) const {
  // Code 0 stands for "no virtual key" and is refused along with codes outside the table.
  return virtualKey > 0 && virtualKey < 256 && m_keyState[virtualKey];
}

// ---- events

intptr_t CCEGLView::sendMessage(unsigned int message, uintptr_t wParam, intptr_t lParam) {
  // The hook sets this flag through the pointer. Its result is returned even when it leaves the
  // message to defaultHandling, which adds no result of its own.
  bool processed = false;
  intptr_t result = 0;
  if (m_wndProc) result = m_wndProc(message, wParam, lParam, &processed);
  if (!processed) defaultHandling(message, wParam, lParam);
  return result;
}

void CCEGLView::handleKey(int glfwKey, int action, int) {
  const int vk = virtualKeyForGlfwKey(glfwKey);
  // Keys without a virtual code are dropped before they touch the key state or send a message.
  if (vk == 0) return;
  const int side = sideKeyForGlfwKey(glfwKey);
  // Press and repeat both count as down.
  const bool down = action != GLFW_RELEASE;
  const bool repeat = action == GLFW_REPEAT;
  if (side) {
    m_keyState[side] = down;
    // The codes pair an even left with an odd right: 161 gives left 160 and right 161.
    const int left = side & ~1, right = side | 1;  // 160/161, 162/163, 164/165
    // The generic key stays down until both sides are up, so releasing one Shift while holding the
    // other does not clear VK_SHIFT.
    m_keyState[vk] = m_keyState[left] || m_keyState[right];
  } else {
    m_keyState[vk] = down;
  }
  // Read after the state update. When the last Alt is released altDown is already false, so the
  // checks for VK_MENU are what keep that release a system key with the context bit.
  const bool altDown = m_keyState[VK_LMENU] || m_keyState[VK_RMENU];
  const bool system = altDown || vk == VK_MENU || vk == 0x79 /* F10 */;
  // Starts with a repeat count of 1; the flags are added to it.
  uint32_t lParam = 1;
  if (altDown || vk == VK_MENU) lParam |= kKeyContextAlt;
  if (repeat) lParam |= kKeyPreviousDown;
  // A released key was down before, so a key-up carries both flags.
  if (!down) lParam |= kKeyPreviousDown | kKeyTransitionUp;
  const unsigned int message =
      system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
  // Sent after m_keyState is updated, so a hook that calls isKeyDown sees the new state.
  sendMessage(message, static_cast<uintptr_t>(vk), static_cast<intptr_t>(lParam));
  // Alt+Enter: the keyboard's menu command, with Enter down, once per press.
  if (vk == VK_RETURN && down && !repeat && altDown) sendMessage(WM_SYSCOMMAND, SC_KEYMENU, VK_RETURN);
}

// The whole code point goes out in one message, even above 0xFFFF, not as a surrogate pair.
void CCEGLView::handleChar(unsigned int codepoint) { sendMessage(WM_CHAR, codepoint, 1); }

void CCEGLView::handleFocus(bool focused) {
  if (focused) {
    sendMessage(WM_SETFOCUS, 0, 0);
    sendMessage(WM_ACTIVATEAPP, 1, 0);
  } else {
    sendMessage(WM_KILLFOCUS, 0, 0);
    sendMessage(WM_ACTIVATEAPP, 0, 0);
  }
}

void CCEGLView::handleIconify(bool iconified) {
  // Repeated reports are ignored, so the application is told only of real changes. The state is
  // recorded even when there is no application.
  if (iconified == m_bIconified) return;
  m_bIconified = iconified;
  CCApplication *app = CCApplication::sharedApplication();
  if (!app) return;
  if (iconified)
    app->applicationDidEnterBackground();
  else
    app->applicationWillEnterForeground();
}

void CCEGLView::handleClose() {
  // Calls the hook directly because sendMessage does not return the processed flag, which decides
  // here whether the window stays. GLFW has already set the close flag, so doing nothing lets the
  // run loop end.
  bool processed = false;
  if (m_wndProc) m_wndProc(WM_CLOSE, 0, 0, &processed);
  // A hook that processed the close keeps the window open.
  if (processed) setWindowShouldClose(false);
}

void CCEGLView::handleMouseButton(int button, int action) {
  unsigned int bit = 0, downMessage = 0, upMessage = 0;
  switch (button) {
    case GLFW_MOUSE_BUTTON_LEFT: bit = MK_LBUTTON; downMessage = WM_LBUTTONDOWN; upMessage = WM_LBUTTONUP; break;
    case GLFW_MOUSE_BUTTON_RIGHT: bit = MK_RBUTTON; downMessage = WM_RBUTTONDOWN; upMessage = WM_RBUTTONUP; break;
    case GLFW_MOUSE_BUTTON_MIDDLE: bit = MK_MBUTTON; downMessage = WM_MBUTTONDOWN; upMessage = WM_MBUTTONUP; break;
    case GLFW_MOUSE_BUTTON_4: bit = MK_XBUTTON1; downMessage = WM_XBUTTONDOWN; upMessage = WM_XBUTTONUP; break;
    case GLFW_MOUSE_BUTTON_5: bit = MK_XBUTTON2; downMessage = WM_XBUTTONDOWN; upMessage = WM_XBUTTONUP; break;
    default: return;
  }
  // The mask changes before the message is sent, so wParam includes the button on its press and no
  // longer on its release.
  const bool down = action == GLFW_PRESS;
  if (down)
    m_buttons |= bit;
  else
    m_buttons &= ~bit;
  // GLFW reports no position with a button, so the last one from handleCursorPos is used.
  const CCPoint frame = surfacePointToFrame(CCPoint(static_cast<float>(m_cursorX), static_cast<float>(m_cursorY)));
  sendMessage(down ? downMessage : upMessage, m_buttons, pointParam(frame));
}

void CCEGLView::handleCursorPos(double x, double y) {
  m_cursorX = x;
  m_cursorY = y;
  const CCPoint frame = surfacePointToFrame(CCPoint(static_cast<float>(x), static_cast<float>(y)));
  sendMessage(WM_MOUSEMOVE, m_buttons, pointParam(frame));
}

void CCEGLView::handleFramebufferSize(int width, int height) {
  m_framebufferWidth = width;
  m_framebufferHeight = height;
  updateSurface();
}

void CCEGLView::defaultHandling(unsigned int message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // The previous-down bit set by handleKey becomes the repeat argument here.
      handleKeypadKey(static_cast<int>(wParam), true, (static_cast<uint32_t>(lParam) & kKeyPreviousDown) != 0);
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP: handleKeypadKey(static_cast<int>(wParam), false, false); break;
    // A touch starts only if the press gets this far. Moves and releases without one are ignored,
    // so a press the hook processed causes no stray touch move or end.
    case WM_LBUTTONDOWN: {
      if (m_bCaptured) break;
      m_bCaptured = true;
      CCPoint p = paramPoint(lParam);
      int id = 0;
      handleTouchesBegin(1, &id, &p.x, &p.y);
      break;
    }
    case WM_MOUSEMOVE: {
      if (!m_bCaptured) break;
      CCPoint p = paramPoint(lParam);
      int id = 0;
      handleTouchesMove(1, &id, &p.x, &p.y);
      break;
    }
    case WM_LBUTTONUP: {
      if (!m_bCaptured) break;
      // Cleared before the touch ends, so code called from handleTouchesEnd finds no touch in
      // progress.
      m_bCaptured = false;
      CCPoint p = paramPoint(lParam);
      int id = 0;
      handleTouchesEnd(1, &id, &p.x, &p.y);
      break;
    }
    default: break;
  }
}

NS_CC_END
