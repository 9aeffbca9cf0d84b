#pragma once

#include <string>

#include "platform/cocos/core/CCGeometry.h"

NS_CC_BEGIN

class CCSet;

enum ResolutionPolicy {
  // Both axes scaled separately to fill the frame.
  kResolutionExactFit,
  // One scale for both axes, large enough to fill the frame; the rest is cut off.
  kResolutionNoBorder,
  // One scale for both axes, small enough to show everything; bars fill the rest.
  kResolutionShowAll,
  kResolutionFixedHeight,
  kResolutionFixedWidth,
  kResolutionUnKnown,
};

// What the director needs of the window: the frame size in pixels, the design
// resolution and its policy, the viewport and scale between them, the view's name,
// and the turning of window touches (pixels from the top left of the frame) into
// touches in design units. A plain protocol object is a view without a window,
// used by the headless director.
class CCEGLViewProtocol {
 public:
  CCEGLViewProtocol();
  virtual ~CCEGLViewProtocol();

  virtual void end() {}
  virtual bool isOpenGLReady() { return false; }
  virtual void swapBuffers() {}
  virtual void setIMEKeyboardState(bool open) { (void)open; }

  virtual const CCSize &getFrameSize() const { return m_obScreenSize; }
  virtual void setFrameSize(float width, float height);
  virtual CCSize getVisibleSize() const;
  virtual CCPoint getVisibleOrigin() const;
  virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
  virtual const CCSize &getDesignResolutionSize() const { return m_obDesignResolutionSize; }
  ResolutionPolicy getResolutionPolicy() const { return m_eResolutionPolicy; }

  // glViewport and glScissor of a rectangle in design units (no-ops without GL).
  virtual void setViewPortInPoints(float x, float y, float w, float h);
  virtual void setScissorInPoints(float x, float y, float w, float h);
  virtual bool isScissorEnabled();
  virtual CCRect getScissorRect();

  virtual void setViewName(const char *viewName);
  const char *getViewName() const { return m_szViewName.c_str(); }

  // Window touches, positions in frame pixels from the top left.
  virtual void handleTouchesBegin(int num, int ids[], float xs[], float ys[]);
  virtual void handleTouchesMove(int num, int ids[], float xs[], float ys[]);
  virtual void handleTouchesEnd(int num, int ids[], float xs[], float ys[]);
  virtual void handleTouchesCancel(int num, int ids[], float xs[], float ys[]);

  // A key of the window (Windows virtual-key code). The back key (Escape) raises
  // the keypad's back message once per press: repeats are ignored.
  virtual void handleKeypadKey(int keyCode, bool down, bool repeat);

  const CCRect &getViewPortRect() const { return m_obViewPortRect; }
  float getScaleX() const { return m_fScaleX; }
  float getScaleY() const { return m_fScaleY; }
  virtual float getFrameZoomFactor() { return 1.0f; }

  // Quarter turns counter-clockwise applied to the drawing (0 or 1): the rotated
  // display draws the scene turned, the frame size stays the scene's upright size.
  virtual int getDrawingRotation() const { return m_nRotation; }

  // From a rectangle of the frame (pixels, origin bottom left) to the drawable
  // surface: turned when the drawing is rotated, then scaled by the surface scale
  // and moved by the surface offset (a full-screen window shows the frame scaled
  // into the monitor).
  CCRect frameRectToSurface(const CCRect &rect) const;
  // From a point of the surface (pixels, origin top left) to the frame (origin top left).
  CCPoint surfacePointToFrame(const CCPoint &point) const;

  // Drops the touches in progress without ending them (the director's reset).
  static void forgetTouches();

 protected:
  void updateDesignResolution();
  void getSetOfTouchesEndOrCancel(CCSet &set, int num, int ids[], float xs[], float ys[]);

  CCSize m_obScreenSize;
  CCSize m_obDesignResolutionSize;
  CCRect m_obViewPortRect;
  std::string m_szViewName;
  float m_fScaleX = 1.0f;
  float m_fScaleY = 1.0f;
  ResolutionPolicy m_eResolutionPolicy = kResolutionUnKnown;
  // The frame's place on the drawable surface.
  int m_nRotation = 0;
  float m_fSurfaceScale = 1.0f;
  CCPoint m_obSurfaceOffset;
};

NS_CC_END
