/*
 * Maps between three spaces: design units used by scenes, the frame in which the view is laid out,
 * and the surface GL draws on. The resolution policy yields a scale and a viewport rectangle for
 * the first step; offset, surface scale and an optional quarter turn give the second. Viewport and
 * scissor calls go from design units to surface pixels, while touches go from the frame back to
 * design units. Touches are tracked by id from press to end or cancel and passed to the director's
 * dispatcher in sets.
 */
#include "platform/cocos/core/CCEGLViewProtocol.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/cocos/core/CCDirector.h"
#include "platform/cocos/core/CCKeypadDispatcher.h"
#include "platform/cocos/core/CCSet.h"
#include "platform/cocos/core/CCTouch.h"
#include "platform/cocos/core/CCTouchDispatcher.h"

NS_CC_BEGIN

namespace {

// Touches in progress, by the window's touch id.
std::map<int, CCTouch *> &touchesInProgress() {
  // One map serves all views. Each entry owns the reference from the touch's creation until the
  // touch ends, is cancelled or is forgotten.
  static std::map<int, CCTouch *> touches;
  return touches;
}

constexpr int kVkEscape = 27;

}  // namespace

CCEGLViewProtocol::CCEGLViewProtocol() = default;

// Later moves and ends for these ids find no entry and are ignored; a new press starts a new
// touch.
void CCEGLViewProtocol::forgetTouches() {
  std::map<int, CCTouch *> &touches = touchesInProgress();
  for (auto &entry : touches) entry.second->release();
  touches.clear();
}

CCEGLViewProtocol::~CCEGLViewProtocol() = default;

void CCEGLViewProtocol::setFrameSize(float width, float height) {
  m_obScreenSize = CCSize(width, height);
  // Until a design resolution is chosen the first frame size serves as one, giving a scale of 1.
  // Later frame sizes leave it alone and change only the scale.
  if (m_obDesignResolutionSize.width == 0.0f || m_obDesignResolutionSize.height == 0.0f) {
    m_obDesignResolutionSize = m_obScreenSize;
  }
  updateDesignResolution();
}

void CCEGLViewProtocol::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
  if (width == 0.0f || height == 0.0f) return;
  m_obDesignResolutionSize = CCSize(width, height);
  m_eResolutionPolicy = policy;
  updateDesignResolution();
}

void CCEGLViewProtocol::updateDesignResolution() {
  const CCSize &design = m_obDesignResolutionSize;
  if (design.width == 0.0f || design.height == 0.0f || m_obScreenSize.width == 0.0f ||
      m_obScreenSize.height == 0.0f) {
    m_fScaleX = m_fScaleY = 1.0f;
    m_obViewPortRect = CCRect(0, 0, m_obScreenSize.width, m_obScreenSize.height);
    return;
  }
  m_fScaleX = m_obScreenSize.width / design.width;
  m_fScaleY = m_obScreenSize.height / design.height;
  // For a 960x640 design on a 1280x720 frame the raw scales are 1.333 and 1.125.
  // kResolutionNoBorder takes 1.333 and fills the frame, with a viewport about 853 high starting
  // near y -67, cut off above and below. kResolutionShowAll takes 1.125 and gives 1080x720
  // starting at x 100, with bars at the sides. The default case keeps both scales and stretches
  // the picture.
  switch (m_eResolutionPolicy) {
    case kResolutionNoBorder: m_fScaleX = m_fScaleY = std::max(m_fScaleX, m_fScaleY); break;
    case kResolutionShowAll: m_fScaleX = m_fScaleY = std::min(m_fScaleX, m_fScaleY); break;
    case kResolutionFixedHeight: m_fScaleX = m_fScaleY; break;
    case kResolutionFixedWidth: m_fScaleY = m_fScaleX; break;
    default: break;
  }
  const float vpW = design.width * m_fScaleX;
  const float vpH = design.height * m_fScaleY;
  m_obViewPortRect = CCRect((m_obScreenSize.width - vpW) / 2, (m_obScreenSize.height - vpH) / 2, vpW, vpH);
  // The director's projection and viewport follow the view it draws into.
  CCDirector *director = CCDirector::sharedDirector();
  // Another view must not alter the GL state of the bound one; it gets its turn in
  // setOpenGLView().
  if (director->getOpenGLView() == this) director->setGLDefaultValues();
}

CCSize CCEGLViewProtocol::getVisibleSize() const {
  // Only this policy pushes part of the design off the frame. A 960x640 design on 1280x720 shows
  // 960x540 units, and getVisibleOrigin() then gives (0, 50), half of the hidden height.
  if (m_eResolutionPolicy == kResolutionNoBorder && m_fScaleX > 0.0f && m_fScaleY > 0.0f) {
    return CCSize(m_obScreenSize.width / m_fScaleX, m_obScreenSize.height / m_fScaleY);
  }
  return m_obDesignResolutionSize;
}

CCPoint CCEGLViewProtocol::getVisibleOrigin() const {
  if (m_eResolutionPolicy == kResolutionNoBorder) {
    CCSize visible = getVisibleSize();
    return CCPoint((m_obDesignResolutionSize.width - visible.width) / 2,
                   (m_obDesignResolutionSize.height - visible.height) / 2);
  }
  return CCPointZero;
}

CCRect CCEGLViewProtocol::frameRectToSurface(const CCRect &r) const {
  CCRect turned = r;
  if (m_nRotation == 1) {
    // A quarter turn counter-clockwise: the frame's top edge becomes the surface's left.
    turned = CCRect(m_obScreenSize.height - r.origin.y - r.size.height, r.origin.x, r.size.height, r.size.width);
  }
  return CCRect(m_obSurfaceOffset.x + turned.origin.x * m_fSurfaceScale,
                m_obSurfaceOffset.y + turned.origin.y * m_fSurfaceScale, turned.size.width * m_fSurfaceScale,
                turned.size.height * m_fSurfaceScale);
}

CCPoint CCEGLViewProtocol::surfacePointToFrame(const CCPoint &p) const {
  const float qx = (p.x - m_obSurfaceOffset.x) / m_fSurfaceScale;
  const float qy = (p.y - m_obSurfaceOffset.y) / m_fSurfaceScale;
  // Here y counts down from the top, unlike in frameRectToSurface(). With no offset, scale 1 and
  // an 800x480 frame, surface point (10, 700) is frame point (100, 10).
  if (m_nRotation == 1) return CCPoint(m_obScreenSize.width - qy, qx);
  return CCPoint(qx, qy);
}

namespace {
// The surface's pixel rectangle of a rectangle in design units, rounded so
// abutting rectangles leave no gap.
struct PixelRect {
  GLint x, y;
  GLsizei w, h;
};
}  // namespace

static PixelRect surfacePixels(const CCEGLViewProtocol &view, float x, float y, float w, float h) {
  const CCRect &vp = view.getViewPortRect();
  const float sx = view.getScaleX(), sy = view.getScaleY();
  const CCRect r = view.frameRectToSurface(CCRect(x * sx + vp.origin.x, y * sy + vp.origin.y, w * sx, h * sy));
  PixelRect p;
  p.x = static_cast<GLint>(std::floor(r.origin.x + 0.5f));
  p.y = static_cast<GLint>(std::floor(r.origin.y + 0.5f));
  // The far edge is rounded and the near one subtracted, rather than rounding the width. A
  // rectangle from 0.4 to 10.7 covers pixels 0 to 11, and its neighbour starting at 10.7 begins at
  // 11.
  p.w = static_cast<GLsizei>(std::floor(r.origin.x + r.size.width + 0.5f)) - p.x;
  p.h = static_cast<GLsizei>(std::floor(r.origin.y + r.size.height + 0.5f)) - p.y;
  return p;
}

void CCEGLViewProtocol::setViewPortInPoints(float x, float y, float w, float h) {
  if (!CCDirector::sharedDirector()->hasGLContext()) return;
  const PixelRect p = surfacePixels(*this, x, y, w, h);
  glViewport(p.x, p.y, p.w, p.h);
}

void CCEGLViewProtocol::setScissorInPoints(float x, float y, float w, float h) {
  if (!CCDirector::sharedDirector()->hasGLContext()) return;
  const PixelRect p = surfacePixels(*this, x, y, w, h);
  glScissor(p.x, p.y, p.w, p.h);
}

bool CCEGLViewProtocol::isScissorEnabled() {
  if (!CCDirector::sharedDirector()->hasGLContext()) return false;
  return glIsEnabled(GL_SCISSOR_TEST) != GL_FALSE;
}

CCRect CCEGLViewProtocol::getScissorRect() {
  if (!CCDirector::sharedDirector()->hasGLContext()) return CCRectZero;
  GLint box[4];
  glGetIntegerv(GL_SCISSOR_BOX, box);
  return CCRect((box[0] - m_obViewPortRect.origin.x) / m_fScaleX, (box[1] - m_obViewPortRect.origin.y) / m_fScaleY,
                box[2] / m_fScaleX, box[3] / m_fScaleY);
}

void CCEGLViewProtocol::setViewName(const char *viewName) { m_szViewName = viewName ? viewName : ""; }

void CCEGLViewProtocol::handleTouchesBegin(int num, int ids[], float xs[], float ys[]) {
  CCSet set;
  std::map<int, CCTouch *> &touches = touchesInProgress();
  for (int i = 0; i < num; ++i) {
    if (touches.count(ids[i])) continue;  // already down: the window repeats a press
    auto *touch = new CCTouch();
    // Undoes the viewport's offset and scale: with origin (100, 0) and scale 1.125, frame point
    // (640, 360) is (480, 320) in design units.
    touch->setTouchInfo(ids[i], (xs[i] - m_obViewPortRect.origin.x) / m_fScaleX,
                        (ys[i] - m_obViewPortRect.origin.y) / m_fScaleY);
    touches[ids[i]] = touch;
    set.addObject(touch);
  }
  if (set.count() == 0) return;
  CCDirector::sharedDirector()->getTouchDispatcher()->touchesBegan(&set, nullptr);
}

void CCEGLViewProtocol::handleTouchesMove(int num, int ids[], float xs[], float ys[]) {
  CCSet set;
  std::map<int, CCTouch *> &touches = touchesInProgress();
  for (int i = 0; i < num; ++i) {
    auto it = touches.find(ids[i]);
    // An id without a recorded press, or one already forgotten, has no touch to move.
    if (it == touches.end()) continue;
    it->second->setTouchInfo(ids[i], (xs[i] - m_obViewPortRect.origin.x) / m_fScaleX,
                             (ys[i] - m_obViewPortRect.origin.y) / m_fScaleY);
    set.addObject(it->second);
  }
  if (set.count() == 0) return;
  CCDirector::sharedDirector()->getTouchDispatcher()->touchesMoved(&set, nullptr);
}

void CCEGLViewProtocol::getSetOfTouchesEndOrCancel(CCSet &set, int num, int ids[], float xs[], float ys[]) {
  std::map<int, CCTouch *> &touches = touchesInProgress();
  for (int i = 0; i < num; ++i) {
    auto it = touches.find(ids[i]);
    if (it == touches.end()) continue;
    CCTouch *touch = it->second;
    touch->setTouchInfo(ids[i], (xs[i] - m_obViewPortRect.origin.x) / m_fScaleX,
                        (ys[i] - m_obViewPortRect.origin.y) / m_fScaleY);
    set.addObject(touch);
    // Removed before the dispatch, so a handler that calls forgetTouches() cannot release this
    // touch again, and the id is free for a new press.
    touches.erase(it);
    touch->release();  // the set holds it until the dispatch is over
  }
}

void CCEGLViewProtocol::handleTouchesEnd(int num, int ids[], float xs[], float ys[]) {
  CCSet set;
  getSetOfTouchesEndOrCancel(set, num, ids, xs, ys);
  if (set.count() == 0) return;
  CCDirector::sharedDirector()->getTouchDispatcher()->touchesEnded(&set, nullptr);
}

void CCEGLViewProtocol::handleTouchesCancel(int num, int ids[], float xs[], float ys[]) {
  CCSet set;
  getSetOfTouchesEndOrCancel(set, num, ids, xs, ys);
  if (set.count() == 0) return;
  CCDirector::sharedDirector()->getTouchDispatcher()->touchesCancelled(&set, nullptr);
}

void CCEGLViewProtocol::handleKeypadKey(int keyCode, bool down, bool repeat) {
  // One press of Escape sends one message; auto-repeat and the key's release send none.
  if (keyCode == kVkEscape && down && !repeat) {
    CCDirector::sharedDirector()->getKeypadDispatcher()->dispatchKeypadMSG(kTypeBackClicked);
  }
}

NS_CC_END
