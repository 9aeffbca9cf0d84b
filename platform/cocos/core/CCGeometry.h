/*
 * Gives the 2D value types the rest of the code measures with: points that double as vectors,
 * sizes, rectangles stored as an origin plus a size, and affine transforms. They are plain floats
 * with no ownership, so they can be copied freely. The vector arithmetic lives in the point's own
 * methods, and most of the free functions only forward to them. Angles are in radians throughout,
 * and positive ones turn counter-clockwise when y points up.
 */
#pragma once

#include <cmath>

#include "platform/cocos/core/CCPlatformMacros.h"

NS_CC_BEGIN

class CCPoint {
 public:
  float x = 0.0f;
  float y = 0.0f;

  CCPoint() = default;
  CCPoint(float px, float py) : x(px), y(py) {}

  void setPoint(float px, float py) { x = px; y = py; }
  // The tolerance is absolute and strict. Once both values are 1 or more, neighbouring floats are
  // at least this far apart, so the test then amounts to exact equality; use fuzzyEquals for
  // larger coordinates.
  bool equals(const CCPoint &target) const {
    return std::fabs(x - target.x) < 1.192092896e-07f && std::fabs(y - target.y) < 1.192092896e-07f;
  }
  // Tests a square box with its edges included, not a circle: with variance 1, (0, 0) and (1, 1)
  // match although they are about 1.41 apart.
  bool fuzzyEquals(const CCPoint &target, float variance) const {
    return x - variance <= target.x && target.x <= x + variance && y - variance <= target.y &&
           target.y <= y + variance;
  }

  CCPoint operator+(const CCPoint &r) const { return CCPoint(x + r.x, y + r.y); }
  CCPoint operator-(const CCPoint &r) const { return CCPoint(x - r.x, y - r.y); }
  CCPoint operator-() const { return CCPoint(-x, -y); }
  CCPoint operator*(float a) const { return CCPoint(x * a, y * a); }
  CCPoint operator/(float a) const { return CCPoint(x / a, y / a); }
  // Exact comparison, unlike equals: the smallest rounding difference makes two points unequal.
  bool operator==(const CCPoint &r) const { return x == r.x && y == r.y; }

  float getLength() const { return std::sqrt(x * x + y * y); }
  // Saves the square root when lengths are only compared; the limit must then be squared too.
  float getLengthSq() const { return x * x + y * y; }
  float getDistance(const CCPoint &other) const { return (*this - other).getLength(); }
  float getDistanceSq(const CCPoint &other) const { return (*this - other).getLengthSq(); }
  float dot(const CCPoint &other) const { return x * other.x + y * other.y; }
  // Positive when other lies counter-clockwise from this vector with y up: (1, 0) with (0, 1)
  // gives 1, and swapping them gives -1.
  float cross(const CCPoint &other) const { return x * other.y - y * other.x; }
  float getAngle() const { return std::atan2(y, x); }
  // A zero vector has no direction, so (1, 0) is returned instead of dividing by zero. Otherwise
  // (3, 4) becomes (0.6, 0.8).
  CCPoint normalize() const {
    float l = getLength();
    return l == 0.0f ? CCPoint(1.0f, 0.0f) : *this / l;
  }
  // alpha is not clamped: 0 gives this point, 1 gives other, and 1.5 runs past other by half the
  // distance.
  CCPoint lerp(const CCPoint &other, float alpha) const { return *this * (1.0f - alpha) + other * alpha; }
  // Multiplies the two as complex numbers, which adds their angles but also multiplies their
  // lengths. For a pure turn other must have length 1, as ccpForAngle returns.
  CCPoint rotate(const CCPoint &other) const { return CCPoint(x * other.x - y * other.y, x * other.y + y * other.x); }
  CCPoint rotateByAngle(const CCPoint &pivot, float angle) const;
};

class CCSize {
 public:
  float width = 0.0f;
  float height = 0.0f;

  CCSize() = default;
  CCSize(float w, float h) : width(w), height(h) {}
  // Explicit, so that a point is not silently taken where a size is expected.
  explicit CCSize(const CCPoint &p) : width(p.x), height(p.y) {}

  void setSize(float w, float h) { width = w; height = h; }
  bool equals(const CCSize &target) const {
    return std::fabs(width - target.width) < 1.192092896e-07f &&
           std::fabs(height - target.height) < 1.192092896e-07f;
  }
  CCSize operator+(const CCSize &r) const { return CCSize(width + r.width, height + r.height); }
  CCSize operator-(const CCSize &r) const { return CCSize(width - r.width, height - r.height); }
  CCSize operator*(float a) const { return CCSize(width * a, height * a); }
  CCSize operator/(float a) const { return CCSize(width / a, height / a); }
  bool operator==(const CCSize &r) const { return width == r.width && height == r.height; }
};

// The edges are derived from origin and size, and nothing normalises a negative size. With a
// negative width getMaxX lies below getMinX, and containsPoint is then false for every point.
class CCRect {
 public:
  CCPoint origin;
  CCSize size;

  CCRect() = default;
  CCRect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}

  void setRect(float x, float y, float w, float h) { origin.setPoint(x, y); size.setSize(w, h); }
  float getMinX() const { return origin.x; }
  float getMidX() const { return origin.x + size.width * 0.5f; }
  float getMaxX() const { return origin.x + size.width; }
  float getMinY() const { return origin.y; }
  float getMidY() const { return origin.y + size.height * 0.5f; }
  float getMaxY() const { return origin.y + size.height; }
  bool equals(const CCRect &rect) const { return origin.equals(rect.origin) && size.equals(rect.size); }
  // Edges included.
  bool containsPoint(const CCPoint &point) const {
    return point.x >= getMinX() && point.x <= getMaxX() && point.y >= getMinY() && point.y <= getMaxY();
  }
  // Looks for a gap on either axis and negates the result. Touching edges count as an
  // intersection: (0, 0, 1, 1) and (1, 0, 1, 1) share x = 1, and 1 < 1 is false.
  bool intersectsRect(const CCRect &rect) const {
    return !(getMaxX() < rect.getMinX() || rect.getMaxX() < getMinX() || getMaxY() < rect.getMinY() ||
             rect.getMaxY() < getMinY());
  }
};

// These macros cast each argument to float, so integers and doubles can be passed without
// narrowing warnings, and name the namespace in full, so they also work outside it.
#define ccp(__X__, __Y__) cocos2d::CCPoint((float)(__X__), (float)(__Y__))
#define CCPointMake(x, y) cocos2d::CCPoint((float)(x), (float)(y))
#define CCSizeMake(width, height) cocos2d::CCSize((float)(width), (float)(height))
#define CCRectMake(x, y, width, height) cocos2d::CCRect((float)(x), (float)(y), (float)(width), (float)(height))

// Defined in one source file. A static initialiser in another one may run before they are set, so
// don't rely on them there.
extern const CCPoint CCPointZero;
extern const CCSize CCSizeZero;
extern const CCRect CCRectZero;

inline CCPoint ccpNeg(const CCPoint &v) { return -v; }
inline CCPoint ccpAdd(const CCPoint &a, const CCPoint &b) { return a + b; }
inline CCPoint ccpSub(const CCPoint &a, const CCPoint &b) { return a - b; }
inline CCPoint ccpMult(const CCPoint &v, float s) { return v * s; }
inline CCPoint ccpMidpoint(const CCPoint &a, const CCPoint &b) { return (a + b) * 0.5f; }
inline float ccpDot(const CCPoint &a, const CCPoint &b) { return a.dot(b); }
inline float ccpCross(const CCPoint &a, const CCPoint &b) { return a.cross(b); }
// A quarter turn counter-clockwise: (1, 0) becomes (0, 1).
inline CCPoint ccpPerp(const CCPoint &v) { return CCPoint(-v.y, v.x); }
inline float ccpLength(const CCPoint &v) { return v.getLength(); }
inline float ccpLengthSQ(const CCPoint &v) { return v.getLengthSq(); }
inline float ccpDistance(const CCPoint &a, const CCPoint &b) { return a.getDistance(b); }
inline float ccpDistanceSQ(const CCPoint &a, const CCPoint &b) { return a.getDistanceSq(b); }
inline CCPoint ccpNormalize(const CCPoint &v) { return v.normalize(); }
inline CCPoint ccpLerp(const CCPoint &a, const CCPoint &b, float alpha) { return a.lerp(b, alpha); }
inline CCPoint ccpCompMult(const CCPoint &a, const CCPoint &b) { return CCPoint(a.x * b.x, a.y * b.y); }
inline CCPoint ccpForAngle(float a) { return CCPoint(std::cos(a), std::sin(a)); }
inline float ccpToAngle(const CCPoint &v) { return std::atan2(v.y, v.x); }
inline CCPoint ccpFromSize(const CCSize &s) { return CCPoint(s.width, s.height); }
inline CCPoint ccpRotateByAngle(const CCPoint &v, const CCPoint &pivot, float angle) {
  return v.rotateByAngle(pivot, angle);
}
// Bounds given in the wrong order are swapped first, so clampf(12, 10, 0) gives 10. A NaN value
// fails both comparisons and comes out as the upper bound.
inline float clampf(float value, float minInclusive, float maxInclusive) {
  if (minInclusive > maxInclusive) {
    float t = minInclusive;
    minInclusive = maxInclusive;
    maxInclusive = t;
  }
  return value < minInclusive ? minInclusive : value < maxInclusive ? value : maxInclusive;
}

// A 2D affine transform: x' = a x + c y + tx, y' = b x + d y + ty.
struct CCAffineTransform {
  // (a, b) is where the unit x vector lands and (c, d) where the unit y vector lands. There are no
  // default values, so a local transform must be filled before it is read.
  float a, b, c, d;
  float tx, ty;
};

CCAffineTransform __CCAffineTransformMake(float a, float b, float c, float d, float tx, float ty);
// Callers use the name without underscores, and the preprocessor replaces it with the real
// function; the point and size versions below work the same way.
#define CCAffineTransformMake __CCAffineTransformMake
CCPoint __CCPointApplyAffineTransform(const CCPoint &point, const CCAffineTransform &t);
#define CCPointApplyAffineTransform __CCPointApplyAffineTransform
CCSize __CCSizeApplyAffineTransform(const CCSize &size, const CCAffineTransform &t);
#define CCSizeApplyAffineTransform __CCSizeApplyAffineTransform
CCAffineTransform CCAffineTransformMakeIdentity();
// The smallest upright rectangle around the transformed corners.
CCRect CCRectApplyAffineTransform(const CCRect &rect, const CCAffineTransform &t);
// These three return a transform that applies the new step first and t afterwards. Their order
// therefore matters: scaling by 2 and then translating by 3 moves by 6, while the reverse moves by
// 3.
CCAffineTransform CCAffineTransformTranslate(const CCAffineTransform &t, float tx, float ty);
CCAffineTransform CCAffineTransformRotate(const CCAffineTransform &t, float angle);
CCAffineTransform CCAffineTransformScale(const CCAffineTransform &t, float sx, float sy);
// t1 applied first, then t2.
CCAffineTransform CCAffineTransformConcat(const CCAffineTransform &t1, const CCAffineTransform &t2);
// Compares all six numbers exactly, so transforms reached by different calculations may differ
// through rounding alone.
bool CCAffineTransformEqualToTransform(const CCAffineTransform &t1, const CCAffineTransform &t2);
CCAffineTransform CCAffineTransformInvert(const CCAffineTransform &t);

extern const CCAffineTransform CCAffineTransformIdentity;

NS_CC_END
