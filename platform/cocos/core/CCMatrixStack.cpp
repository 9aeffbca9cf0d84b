/*
 * Builds 4x4 matrices and keeps the two stacks that drawing multiplies them into. The kmMat4
 * functions fill a matrix given by the caller and return it, so calls can be nested; the kmGL
 * functions work on the top of whichever stack kmGLMatrixMode chose last. That choice and both
 * stacks are shared by all callers, so each push needs its pop and a mode switch lasts until the
 * next one.
 */
#include "platform/cocos/core/CCMatrixStack.h"

#include <cmath>
#include <cstring>
#include <vector>

kmMat4 *kmMat4Identity(kmMat4 *out) {
  std::memset(out->mat, 0, sizeof out->mat);
  out->mat[0] = out->mat[5] = out->mat[10] = out->mat[15] = 1.0f;
  return out;
}

kmMat4 *kmMat4Multiply(kmMat4 *out, const kmMat4 *a, const kmMat4 *b) {
  // The product is gathered in a local array so that out may be the same matrix as a or b, as in
  // kmGLMultMatrix.
  float r[16];
  for (int col = 0; col < 4; ++col) {
    for (int row = 0; row < 4; ++row) {
      float s = 0.0f;
      // Element (row, col) sits at col * 4 + row.
      for (int k = 0; k < 4; ++k) s += a->mat[k * 4 + row] * b->mat[col * 4 + k];
      r[col * 4 + row] = s;
    }
  }
  std::memcpy(out->mat, r, sizeof r);
  return out;
}

kmMat4 *kmMat4OrthographicProjection(kmMat4 *out, float left, float right, float bottom, float top, float nearVal,
                                     float farVal) {
  kmMat4Identity(out);
  // Maps each range onto -1 to 1: with left 0 and right 480, x = 480 gives 2 / 480 * 480 - 1 = 1.
  // The two bounds of a pair must differ, as their difference is the divisor.
  out->mat[0] = 2.0f / (right - left);
  out->mat[5] = 2.0f / (top - bottom);
  out->mat[10] = -2.0f / (farVal - nearVal);
  out->mat[12] = -(right + left) / (right - left);
  out->mat[13] = -(top + bottom) / (top - bottom);
  out->mat[14] = -(farVal + nearVal) / (farVal - nearVal);
  return out;
}

kmMat4 *kmMat4Translation(kmMat4 *out, float x, float y, float z) {
  kmMat4Identity(out);
  out->mat[12] = x;
  out->mat[13] = y;
  out->mat[14] = z;
  return out;
}

kmMat4 *kmMat4Scaling(kmMat4 *out, float x, float y, float z) {
  kmMat4Identity(out);
  out->mat[0] = x;
  out->mat[5] = y;
  out->mat[10] = z;
  return out;
}

kmMat4 *kmMat4RotationZ(kmMat4 *out, float radians) {
  kmMat4Identity(out);
  const float c = std::cos(radians), s = std::sin(radians);
  out->mat[0] = c;
  out->mat[1] = s;
  out->mat[4] = -s;
  out->mat[5] = c;
  return out;
}

namespace {

struct Stacks {
  std::vector<kmMat4> modelview{1};
  std::vector<kmMat4> projection{1};
  // Points into this same object, so a copied Stacks would still refer to the original.
  std::vector<kmMat4> *current = &modelview;
  Stacks() {
    kmMat4Identity(&modelview.back());
    kmMat4Identity(&projection.back());
    modelview.reserve(64);
    projection.reserve(8);
  }
};

Stacks &stacks() {
  static Stacks s;
  return s;
}

kmMat4 &top() { return stacks().current->back(); }

}  // namespace

void kmGLMatrixMode(unsigned int mode) {
  Stacks &s = stacks();
  s.current = mode == KM_GL_PROJECTION ? &s.projection : &s.modelview;
}

void kmGLPushMatrix() {
  std::vector<kmMat4> &stack = *stacks().current;
  kmMat4 copy = stack.back();
  stack.push_back(copy);
}

void kmGLPopMatrix() {
  std::vector<kmMat4> &stack = *stacks().current;
  // The bottom matrix stays, so top() has an element to return even after an unmatched pop.
  if (stack.size() > 1) stack.pop_back();
}

void kmGLLoadIdentity() { kmMat4Identity(&top()); }

void kmGLLoadMatrix(const kmMat4 *in) { top() = *in; }

// The new matrix goes on the right and so acts on points first: translating by 10 and then scaling
// by 2 takes x = 1 to 1 * 2 + 10 = 12.
void kmGLMultMatrix(const kmMat4 *in) { kmMat4Multiply(&top(), &top(), in); }

void kmGLTranslatef(float x, float y, float z) {
  kmMat4 m;
  kmGLMultMatrix(kmMat4Translation(&m, x, y, z));
}

void kmGLScalef(float x, float y, float z) {
  kmMat4 m;
  kmGLMultMatrix(kmMat4Scaling(&m, x, y, z));
}

void kmGLRotatef(float angle, float, float, float) {
  kmMat4 m;
  kmGLMultMatrix(kmMat4RotationZ(&m, angle * 3.14159265358979f / 180.0f));
}

void kmGLGetMatrix(unsigned int mode, kmMat4 *out) {
  Stacks &s = stacks();
  *out = mode == KM_GL_PROJECTION ? s.projection.back() : s.modelview.back();
}

void kmGLFreeAll() {
  Stacks &s = stacks();
  s.modelview.resize(1);
  s.projection.resize(1);
  kmMat4Identity(&s.modelview.back());
  kmMat4Identity(&s.projection.back());
  // Drawing starts again in model-view mode, whichever stack was selected before.
  s.current = &s.modelview;
}

namespace cocos2d {

void CGAffineToGL(const CCAffineTransform *t, float *m) {
  // The 2D transform fills columns 0, 1 and 3; z passes through unchanged.
  m[2] = m[3] = m[6] = m[7] = m[8] = m[9] = m[11] = m[14] = 0.0f;
  m[10] = m[15] = 1.0f;
  m[0] = t->a;
  m[4] = t->c;
  m[12] = t->tx;
  m[1] = t->b;
  m[5] = t->d;
  m[13] = t->ty;
}

void GLToCGAffine(const float *m, CCAffineTransform *t) {
  t->a = m[0];
  t->c = m[4];
  t->tx = m[12];
  t->b = m[1];
  t->d = m[5];
  t->ty = m[13];
}

}  // namespace cocos2d
