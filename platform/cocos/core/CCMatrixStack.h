#pragma once

// The drawing matrices: a model-view and a projection stack of 4x4 column-major
// matrices, as the GL programs take them. Used by the node tree while it visits.

#include "platform/cocos/core/CCGeometry.h"

struct kmMat4 {
  float mat[16];
};

#define KM_GL_MODELVIEW 0x1700
#define KM_GL_PROJECTION 0x1701

kmMat4 *kmMat4Identity(kmMat4 *out);
// out = a * b (b applied first).
kmMat4 *kmMat4Multiply(kmMat4 *out, const kmMat4 *a, const kmMat4 *b);
kmMat4 *kmMat4OrthographicProjection(kmMat4 *out, float left, float right, float bottom, float top, float nearVal,
                                     float farVal);
kmMat4 *kmMat4Translation(kmMat4 *out, float x, float y, float z);
kmMat4 *kmMat4Scaling(kmMat4 *out, float x, float y, float z);
kmMat4 *kmMat4RotationZ(kmMat4 *out, float radians);

void kmGLMatrixMode(unsigned int mode);
void kmGLPushMatrix();
void kmGLPopMatrix();
void kmGLLoadIdentity();
void kmGLLoadMatrix(const kmMat4 *in);
void kmGLMultMatrix(const kmMat4 *in);
void kmGLTranslatef(float x, float y, float z);
void kmGLScalef(float x, float y, float z);
// Rotation about the z axis by angle degrees (the only axis 2D drawing uses).
void kmGLRotatef(float angle, float x, float y, float z);
void kmGLGetMatrix(unsigned int mode, kmMat4 *out);
// Empties both stacks back to one identity matrix each.
void kmGLFreeAll();

namespace cocos2d {
// The 4x4 form of a 2D affine transform.
void CGAffineToGL(const CCAffineTransform *t, float *m);
void GLToCGAffine(const float *m, CCAffineTransform *t);
}  // namespace cocos2d
