/*
 * Supplies the shared zero and identity constants and the affine arithmetic behind them. Each
 * operation reads its transforms by const reference and returns a new value, so calls can be
 * chained without changing their inputs. Translate, rotate and scale put their step before the
 * given transform, while concat runs its first argument first.
 */
#include "platform/cocos/core/CCGeometry.h"

NS_CC_BEGIN

const CCPoint CCPointZero(0.0f, 0.0f);
const CCSize CCSizeZero(0.0f, 0.0f);
const CCRect CCRectZero(0.0f, 0.0f, 0.0f, 0.0f);
const CCAffineTransform CCAffineTransformIdentity = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

// Turns the offset from the pivot, then adds the pivot back. (2, 1) about (1, 1) by a quarter
// turn: the offset (1, 0) becomes (0, 1), giving (1, 2).
CCPoint CCPoint::rotateByAngle(const CCPoint &pivot, float angle) const {
  return pivot + (*this - pivot).rotate(ccpForAngle(angle));
}

CCAffineTransform __CCAffineTransformMake(float a, float b, float c, float d, float tx, float ty) {
  return CCAffineTransform{a, b, c, d, tx, ty};
}

CCPoint __CCPointApplyAffineTransform(const CCPoint &p, const CCAffineTransform &t) {
  return CCPoint(t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty);
}

// Leaves out tx and ty, as a size has no position. A rotation can make a side negative: (2, 1)
// under a quarter turn gives (-1, 2).
CCSize __CCSizeApplyAffineTransform(const CCSize &s, const CCAffineTransform &t) {
  return CCSize(t.a * s.width + t.c * s.height, t.b * s.width + t.d * s.height);
}

CCAffineTransform CCAffineTransformMakeIdentity() { return CCAffineTransformIdentity; }

// All four corners are mapped because a rotation or a negative scale can make any of them the
// extreme one.
CCRect CCRectApplyAffineTransform(const CCRect &rect, const CCAffineTransform &t) {
  const float left = rect.getMinX(), right = rect.getMaxX();
  const float bottom = rect.getMinY(), top = rect.getMaxY();
  const CCPoint corners[4] = {
      CCPointApplyAffineTransform(CCPoint(left, bottom), t), CCPointApplyAffineTransform(CCPoint(right, bottom), t),
      CCPointApplyAffineTransform(CCPoint(left, top), t), CCPointApplyAffineTransform(CCPoint(right, top), t)};
  float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
  for (const CCPoint &c : corners) {
    minX = std::fmin(minX, c.x);
    maxX = std::fmax(maxX, c.x);
    minY = std::fmin(minY, c.y);
    maxY = std::fmax(maxY, c.y);
  }
  return CCRect(minX, minY, maxX - minX, maxY - minY);
}

// The move is measured in t's own units: with a = 2 and b = 0, a tx of 3 adds 6.
CCAffineTransform CCAffineTransformTranslate(const CCAffineTransform &t, float tx, float ty) {
  return CCAffineTransform{t.a, t.b, t.c, t.d, t.tx + t.a * tx + t.c * ty, t.ty + t.b * tx + t.d * ty};
}

CCAffineTransform CCAffineTransformRotate(const CCAffineTransform &t, float angle) {
  const float s = std::sin(angle), c = std::cos(angle);
  return CCAffineTransform{t.a * c + t.c * s, t.b * c + t.d * s, t.c * c - t.a * s, t.d * c - t.b * s, t.tx, t.ty};
}

CCAffineTransform CCAffineTransformScale(const CCAffineTransform &t, float sx, float sy) {
  return CCAffineTransform{t.a * sx, t.b * sx, t.c * sy, t.d * sy, t.tx, t.ty};
}

CCAffineTransform CCAffineTransformConcat(const CCAffineTransform &t1, const CCAffineTransform &t2) {
  return CCAffineTransform{t1.a * t2.a + t1.b * t2.c, t1.a * t2.b + t1.b * t2.d,
                           t1.c * t2.a + t1.d * t2.c, t1.c * t2.b + t1.d * t2.d,
                           t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

bool CCAffineTransformEqualToTransform(const CCAffineTransform &t1, const CCAffineTransform &t2) {
  return t1.a == t2.a && t1.b == t2.b && t1.c == t2.c && t1.d == t2.d && t1.tx == t2.tx && t1.ty == t2.ty;
}

// A zero determinant has no inverse, so t itself comes back. Scale 2 with tx 6 inverts to scale
// 0.5 with tx -3: x = 1 maps to 8 and back to 1.
CCAffineTransform CCAffineTransformInvert(const CCAffineTransform &t) {
  const float det = t.a * t.d - t.b * t.c;
  if (det == 0.0f) return t;
  const float inv = 1.0f / det;
  return CCAffineTransform{inv * t.d, -inv * t.b, -inv * t.c, inv * t.a, inv * (t.c * t.ty - t.d * t.tx),
                           inv * (t.b * t.tx - t.a * t.ty)};
}

NS_CC_END
