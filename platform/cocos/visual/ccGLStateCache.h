#pragma once

#include <GLES2/gl2.h>

#include "platform/cocos/core/CCPlatformMacros.h"

NS_CC_BEGIN

// Vertex attribute slots shared by every program of the engine and of the picture code.
enum {
  kCCVertexAttrib_Position = 0,
  kCCVertexAttrib_Color = 1,
  kCCVertexAttrib_TexCoords = 2,
  kCCVertexAttrib_MAX
};

enum {
  kCCVertexAttribFlag_None = 0,
  kCCVertexAttribFlag_Position = 1 << 0,
  kCCVertexAttribFlag_Color = 1 << 1,
  kCCVertexAttribFlag_TexCoords = 1 << 2,
  kCCVertexAttribFlag_PosColorTex =
      kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color | kCCVertexAttribFlag_TexCoords,
};

// Enables exactly the attribute arrays named by flags and disables the others of the three.
// GL is always told, so code that sets GL state directly never leaves these out of step.
void ccGLEnableVertexAttribs(unsigned int flags);
// Binds a 2D texture on texture unit 0 (the active unit becomes 0).
void ccGLBindTexture2D(GLuint textureId);
// Binds a 2D texture on the given unit and makes unit 0 active again.
void ccGLBindTexture2DN(GLuint textureUnit, GLuint textureId);
void ccGLDeleteTexture(GLuint textureId);
void ccGLUseProgram(GLuint program);
void ccGLDeleteProgram(GLuint program);
// Sets the blend function; (GL_ONE, GL_ZERO) switches blending off.
void ccGLBlendFunc(GLenum sfactor, GLenum dfactor);

NS_CC_END
