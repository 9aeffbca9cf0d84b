#pragma once

#include <vector>

// One video mode of the primary monitor.
struct DisplayMode {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
  int refreshRate = 0;
};

// What the display-mode code needs of the monitor and the window. Full screen
// never changes the desktop's mode: the window covers the monitor and the
// frame is scaled into it; the rotated display turns only our own drawing.
class DisplayBackend {
 public:
  virtual ~DisplayBackend() = default;
  // The primary monitor's current mode; false when it cannot be read.
  virtual bool currentMode(DisplayMode &mode) = 0;
  // The primary monitor's modes in the order the system reports them.
  virtual std::vector<DisplayMode> modes() = 0;
  virtual bool hasWindow() = 0;
  // Covers the monitor (on) or goes back to a window (off); false on failure.
  virtual bool setFullscreen(bool on) = 0;
  // The window's client area for an upright frame of width x height.
  virtual void resizeWindow(int width, int height) = 0;
  virtual void centerWindow() = 0;
  virtual void showWindow() = 0;
  virtual void iconifyWindow() = 0;
  virtual void raiseWindow() = 0;
  virtual void setCursorVisible(bool visible) = 0;
  // 1: our drawing turns a quarter counter-clockwise; 0: upright.
  virtual void setDrawingRotation(int quarterTurns) = 0;
  virtual int drawingRotation() = 0;
  // The key state: whether a virtual key (generic or side code) is down.
  virtual bool isKeyDown(int virtualKey) = 0;
};

// The backend over the engine's GLFW window.
DisplayBackend &windowDisplayBackend();
