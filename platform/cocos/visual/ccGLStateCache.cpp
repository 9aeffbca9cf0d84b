/*
 * Thin wrappers that pass each request straight to GL and remember nothing between calls, so
 * direct GL calls elsewhere cannot make them out of date.
 */
#include "platform/cocos/visual/ccGLStateCache.h"

NS_CC_BEGIN

void ccGLEnableVertexAttribs(unsigned int flags) {
  static const struct {
    unsigned flag;
    GLuint slot;
  } kSlots[] = {{kCCVertexAttribFlag_Position, kCCVertexAttrib_Position},
                {kCCVertexAttribFlag_Color, kCCVertexAttrib_Color},
                {kCCVertexAttribFlag_TexCoords, kCCVertexAttrib_TexCoords}};
  // Slots whose flag is absent are switched off, so an array enabled by an earlier draw does not
  // stay on with an old pointer.
  for (const auto &s : kSlots) {
    if (flags & s.flag)
      glEnableVertexAttribArray(s.slot);
    else
      glDisableVertexAttribArray(s.slot);
  }
}

void ccGLBindTexture2D(GLuint textureId) { ccGLBindTexture2DN(0, textureId); }

void ccGLBindTexture2DN(GLuint textureUnit, GLuint textureId) {
  glActiveTexture(GL_TEXTURE0 + textureUnit);
  glBindTexture(GL_TEXTURE_2D, textureId);
  // Unit 0 is left active, so later direct texture calls act on it.
  if (textureUnit != 0) glActiveTexture(GL_TEXTURE0);
}

void ccGLDeleteTexture(GLuint textureId) {
  if (textureId) glDeleteTextures(1, &textureId);
}

void ccGLUseProgram(GLuint program) { glUseProgram(program); }

void ccGLDeleteProgram(GLuint program) {
  if (program) glDeleteProgram(program);
}

void ccGLBlendFunc(GLenum sfactor, GLenum dfactor) {
  // One times source plus zero times destination is a plain overwrite, so blending is turned off
  // instead.
  if (sfactor == GL_ONE && dfactor == GL_ZERO) {
    glDisable(GL_BLEND);
  } else {
    glEnable(GL_BLEND);
    glBlendFunc(sfactor, dfactor);
  }
}

NS_CC_END
