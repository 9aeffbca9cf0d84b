#pragma once

#include <cstdint>
#include <string>

#include "platform/cocos/core/CCEGLViewProtocol.h"
#include "platform/cocos/platform/WindowMessages.h"

struct GLFWwindow;
struct GLFWmonitor;

NS_CC_BEGIN

// The program's window and its OpenGL ES 2.0 context (GLFW over EGL). The window
// is made by the first setFrameSize. GLFW's callbacks become the window messages
// of WindowMessages.h: the hook set with setWndProc sees each message first, and
// the view's own handling (Escape as the back key, the left mouse button as touch
// 0, background and foreground on iconify and restore) is skipped when the hook
// says it processed the message.
//
// Keys: the desktop's virtual-key codes; a held key repeats as further key-downs
// and one key-up; with Alt held keys arrive as system keys (context bit set);
// Alt+Enter arrives as WM_SYSCOMMAND SC_KEYMENU with Enter down in the key
// state, after the Enter key-down that the hook is expected to swallow.
class CCEGLView : public CCEGLViewProtocol {
 public:
  // The view of the process; GLFW is started on the first call.
  static CCEGLView *sharedOpenGLView();

  CCEGLView();
  ~CCEGLView() override;

  bool isOpenGLReady() override;
  // Asks the window to close: the run loop ends.
  void end() override;
  void swapBuffers() override;
  // The frame is the scene's window size in pixels (upright). The first call
  // makes the window; later calls only record the size (resize() changes it).
  void setFrameSize(float width, float height) override;
  void setViewName(const char *viewName) override;
  float getFrameZoomFactor() override { return m_fFrameZoomFactor; }
  void setFrameZoomFactor(float zoom);

  void setWndProc(CUSTOM_WND_PROC proc) { m_wndProc = proc; }
  CUSTOM_WND_PROC getWndProc() const { return m_wndProc; }

  // The window's client size for a frame of width x height (turned when rotated).
  void resize(int width, int height);
  void centerWindow();
  GLFWwindow *getWindow() const { return m_window; }
  bool windowShouldClose();
  void setWindowShouldClose(bool close);
  // Handles window events; waits at most timeout seconds for one (0: no wait).
  void pollEvents(double timeout);

  // Full screen: the window covers the primary monitor at the monitor's current
  // mode (the desktop's mode never changes) and the frame is scaled into it.
  // false when there is no window or no monitor.
  bool setFullscreen(bool on);
  bool isFullscreen() const { return m_bFullscreen; }
  // 1: the drawing turns a quarter counter-clockwise (the window is turned too).
  void setDrawingRotation(int quarterTurns);
  void setCursorVisible(bool visible);
  bool isCursorVisible() const { return m_bCursorVisible; }
  void showWindow();
  void iconifyWindow();
  void raiseWindow();
  bool setIconFromFile(const std::string &pngPath);
  // The primary monitor's current mode (false without one).
  bool primaryMonitorMode(int &width, int &height, int &bitsPerPixel, int &refreshRate);

  // The key state: whether a virtual key (generic or side code) is down.
  bool isKeyDown(int virtualKey) const;

  // ---- GLFW events, public so tests can feed them without a window
  void handleKey(int glfwKey, int action, int mods);
  void handleChar(unsigned int codepoint);
  void handleFocus(bool focused);
  void handleIconify(bool iconified);
  void handleClose();
  void handleMouseButton(int button, int action);
  // Window coordinates (pixels from the top left of the client area).
  void handleCursorPos(double x, double y);
  void handleFramebufferSize(int width, int height);

  // The message to the hook and then to the view's own handling.
  intptr_t sendMessage(unsigned int message, uintptr_t wParam, intptr_t lParam);

 protected:
  bool createWindow(int width, int height);
  void updateSurface();
  void defaultHandling(unsigned int message, uintptr_t wParam, intptr_t lParam);
  void surfaceSizeForFrame(int &width, int &height) const;

  GLFWwindow *m_window = nullptr;
  bool m_bGlfwReady = false;
  CUSTOM_WND_PROC m_wndProc = nullptr;
  float m_fFrameZoomFactor = 1.0f;
  bool m_bFullscreen = false;
  bool m_bCursorVisible = true;
  bool m_bIconified = false;
  int m_windowedX = 0, m_windowedY = 0;
  int m_framebufferWidth = 0, m_framebufferHeight = 0;
  bool m_keyState[256] = {};
  bool m_bCaptured = false;  // the left button is down: touch 0 is in progress
  unsigned int m_buttons = 0;
  double m_cursorX = 0.0, m_cursorY = 0.0;
};

NS_CC_END
