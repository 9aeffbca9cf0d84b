/*
 * Brings up an OpenGL ES 2 context in the constructor and tears it down in the destructor.
 * Display, config and surface each have a fallback; a stage that fails for good records a message
 * and returns early, leaving the ok flag false. Callers therefore test ok() before any GL call and
 * read error() for the reason. The context is current only on the thread that constructed the
 * object.
 */
#pragma once

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <string>

// An offscreen OpenGL ES 2 context for tests: EGL on Mesa's surfaceless platform, or a
// 16 x 16 pbuffer on the default display. No window is involved.
class OffscreenGlContext {
public:
  OffscreenGlContext() {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay) {
      display_ = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    // Still without a display when the extension function is absent or fails; the short circuit
    // then keeps eglInitialize from being called on it.
    if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr)) {
      display_ = eglGetDisplay(EGL_DEFAULT_DISPLAY);
      if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr)) {
        error_ = "no EGL display";
        // Clearing the handle makes the destructor skip its cleanup, as nothing was initialised.
        display_ = EGL_NO_DISPLAY;
        return;
      }
    }
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE,
                                 EGL_PBUFFER_BIT, EGL_NONE};
    EGLConfig config;
    EGLint count = 0;
    if (!eglChooseConfig(display_, attributes, &config, 1, &count) || count < 1) {
      const EGLint any[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
      if (!eglChooseConfig(display_, any, &config, 1, &count) || count < 1) {
        error_ = "no EGL config for OpenGL ES 2";
        return;
      }
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, contextAttributes);
    if (context_ == EGL_NO_CONTEXT) {
      error_ = "eglCreateContext failed";
      return;
    }
    // Binding with no surface needs driver support for surfaceless contexts; where it is refused,
    // the pbuffer gives the context something to bind.
    if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) {
      const EGLint pbuffer[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
      surface_ = eglCreatePbufferSurface(display_, config, pbuffer);
      if (surface_ == EGL_NO_SURFACE || !eglMakeCurrent(display_, surface_, surface_, context_)) {
        error_ = "eglMakeCurrent failed";
        return;
      }
    }
    ok_ = true;
  }
  ~OffscreenGlContext() {
    if (display_ != EGL_NO_DISPLAY) {
      // Unbind first: EGL defers destroying a context or surface that is still current.
      eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
      if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
      eglTerminate(display_);
    }
  }
  OffscreenGlContext(const OffscreenGlContext &) = delete;
  OffscreenGlContext &operator=(const OffscreenGlContext &) = delete;

  bool ok() const { return ok_; }
  const std::string &error() const { return error_; }

private:
  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
  EGLSurface surface_ = EGL_NO_SURFACE;
  bool ok_ = false;
  std::string error_;
};
