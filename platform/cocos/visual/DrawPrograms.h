#pragma once

#include <GLES2/gl2.h>

#include "platform/cocos/core/ccTypes.h"

NS_CC_BEGIN
namespace visual {

// Compiles one shader from its source; 0 when it does not compile.
GLuint compileShader(GLenum type, const char *source);

// The current model-view-projection matrix of the node being drawn (column-major).
void currentMVP(float out[16]);

// Draws a textured, coloured quad (corners tl, bl, tr, br) with the engine's sprite
// program, the current matrices and the blend function.
void drawTexturedQuad(const ccV3F_C4B_T2F_Quad &quad, GLuint texture, const ccBlendFunc &blend);
// Draws a quad of four corners (bl, br, tl, tr) in per-corner colours.
void drawColouredQuad(const ccVertex2F corners[4], const ccColor4F colours[4], const ccBlendFunc &blend);

}  // namespace visual
NS_CC_END
