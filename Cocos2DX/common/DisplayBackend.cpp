/*
 * Implements the display interface over the engine's shared GLFW view. Calls are forwarded to that
 * view, which is fetched anew for each call; the mode list instead asks GLFW directly and copies
 * the result into DisplayMode values. The one backend object holds no state of its own.
 */
#include "Cocos2DX/common/DisplayBackend.h"

#include <GLFW/glfw3.h>

#include "cocos2d.h"

namespace {

class WindowDisplayBackend : public DisplayBackend {
 public:
  cocos2d::CCEGLView *view() { return cocos2d::CCEGLView::sharedOpenGLView(); }

  bool currentMode(DisplayMode &mode) override {
    return view()->primaryMonitorMode(mode.width, mode.height, mode.bitsPerPixel, mode.refreshRate);
  }
  std::vector<DisplayMode> modes() override {
    std::vector<DisplayMode> list;
    view();  // GLFW is started with the view
    GLFWmonitor *monitor = glfwGetPrimaryMonitor();
    if (!monitor) return list;
    int count = 0;
    // GLFW owns this array, so the entries are copied out and nothing is freed here. On failure it
    // returns null, which leaves the list empty.
    const GLFWvidmode *modes = glfwGetVideoModes(monitor, &count);
    for (int i = 0; modes && i < count; ++i) {
      // Colour depth is the sum of the channels: 8 + 8 + 8 gives 24.
      list.push_back(DisplayMode{modes[i].width, modes[i].height,
                                 modes[i].redBits + modes[i].greenBits + modes[i].blueBits, modes[i].refreshRate});
    }
    return list;
  }
  bool hasWindow() override { return view()->getWindow() != nullptr; }
  bool setFullscreen(bool on) override { return view()->setFullscreen(on); }
  void resizeWindow(int width, int height) override { view()->resize(width, height); }
  void centerWindow() override { view()->centerWindow(); }
  void showWindow() override { view()->showWindow(); }
  void iconifyWindow() override { view()->iconifyWindow(); }
  void raiseWindow() override { view()->raiseWindow(); }
  void setCursorVisible(bool visible) override { view()->setCursorVisible(visible); }
  void setDrawingRotation(int quarterTurns) override { view()->setDrawingRotation(quarterTurns); }
  int drawingRotation() override { return view()->getDrawingRotation(); }
  bool isKeyDown(int virtualKey) override { return view()->isKeyDown(virtualKey); }
};

}  // namespace

// Built on the first call; the reference stays valid until static objects are destroyed at exit.
DisplayBackend &windowDisplayBackend() {
  static WindowDisplayBackend backend;
  return backend;
}
