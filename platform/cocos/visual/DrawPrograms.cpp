/*
 * Draws single quads in immediate style through two small GLSL programs, one textured and one with
 * plain per-corner colours. Each draw call first asks build for its program, which is compiled and
 * linked on first use and then kept in a file-level Program, so a GL context must be current by
 * then. The draw then makes the program current with the matrix stack's product, sets blending,
 * points the attributes at the caller's own memory and issues a four-vertex strip. When a program
 * could not be built, its draw call returns without touching any other state.
 */
#include "platform/cocos/visual/DrawPrograms.h"

#include <cstddef>

#include "platform/cocos/core/CCMatrixStack.h"
#include "platform/cocos/visual/ccGLStateCache.h"

NS_CC_BEGIN
namespace visual {

namespace {

const char *kTexturedVertex =
    "attribute vec4 a_position;\n"
    "attribute vec4 a_color;\n"
    "attribute vec2 a_texCoord;\n"
    "uniform mat4 u_MVPMatrix;\n"
    "varying vec4 v_color;\n"
    "varying vec2 v_texCoord;\n"
    "void main() {\n"
    "  gl_Position = u_MVPMatrix * a_position;\n"
    "  v_color = a_color;\n"
    "  v_texCoord = a_texCoord;\n"
    "}\n";
const char *kTexturedFragment =
    "precision mediump float;\n"
    "varying vec4 v_color;\n"
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D u_texture;\n"
    "void main() { gl_FragColor = v_color * texture2D(u_texture, v_texCoord); }\n";
const char *kColouredVertex =
    "attribute vec4 a_position;\n"
    "attribute vec4 a_color;\n"
    "uniform mat4 u_MVPMatrix;\n"
    "varying vec4 v_color;\n"
    "void main() { gl_Position = u_MVPMatrix * a_position; v_color = a_color; }\n";
const char *kColouredFragment =
    "precision mediump float;\n"
    "varying vec4 v_color;\n"
    "void main() { gl_FragColor = v_color; }\n";

struct Program {
  GLuint id = 0;
  GLint mvp = -1;
  GLint sampler = -1;
  bool tried = false;
};

// Tries the build once per Program: tried is set before any work, so a failed compile or link is
// not repeated on each draw, and later calls just report whether id is nonzero.
bool build(Program &p, const char *vsh, const char *fsh) {
  if (p.tried) return p.id != 0;
  p.tried = true;
  GLuint v = compileShader(GL_VERTEX_SHADER, vsh), f = compileShader(GL_FRAGMENT_SHADER, fsh);
  // One shader may have compiled while the other failed, so whichever handle is nonzero is
  // released here.
  if (!v || !f) {
    if (v) glDeleteShader(v);
    if (f) glDeleteShader(f);
    return false;
  }
  GLuint id = glCreateProgram();
  glAttachShader(id, v);
  glAttachShader(id, f);
  // Attribute slots take effect at link time, so they must be bound before glLinkProgram. Binding
  // a_texCoord is harmless for the coloured program, which has no such attribute.
  glBindAttribLocation(id, kCCVertexAttrib_Position, "a_position");
  glBindAttribLocation(id, kCCVertexAttrib_Color, "a_color");
  glBindAttribLocation(id, kCCVertexAttrib_TexCoords, "a_texCoord");
  glLinkProgram(id);
  // GL keeps an attached shader until its program is deleted, so the handles can be given up right
  // after linking.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(id, GL_LINK_STATUS, &ok);
  if (!ok) {
    glDeleteProgram(id);
    return false;
  }
  p.id = id;
  p.mvp = glGetUniformLocation(id, "u_MVPMatrix");
  p.sampler = glGetUniformLocation(id, "u_texture");
  return true;
}

Program g_textured, g_coloured;

// The program has to be current before the matrix is uploaded, because glUniform calls act on the
// program in use.
void useWithMatrix(const Program &p) {
  ccGLUseProgram(p.id);
  float mvp[16];
  currentMVP(mvp);
  glUniformMatrix4fv(p.mvp, 1, GL_FALSE, mvp);
}

}  // namespace

GLuint compileShader(GLenum type, const char *source) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    glDeleteShader(s);
    return 0;
  }
  return s;
}


void currentMVP(float out[16]) {
  kmMat4 projection, modelview, result;
  kmGLGetMatrix(KM_GL_PROJECTION, &projection);
  kmGLGetMatrix(KM_GL_MODELVIEW, &modelview);
  // Projection stands on the left, so a vertex goes through the modelview matrix first.
  kmMat4Multiply(&result, &projection, &modelview);
  for (int i = 0; i < 16; ++i) out[i] = result.mat[i];
}

void drawTexturedQuad(const ccV3F_C4B_T2F_Quad &quad, GLuint texture, const ccBlendFunc &blend) {
  if (!build(g_textured, kTexturedVertex, kTexturedFragment)) return;
  useWithMatrix(g_textured);
  // Sampler value 0 means texture unit 0, the unit ccGLBindTexture2D binds to.
  glUniform1i(g_textured.sampler, 0);
  ccGLBlendFunc(blend.src, blend.dst);
  ccGLBindTexture2D(texture);
  ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
  const GLsizei stride = sizeof(ccV3F_C4B_T2F);
  const auto *base = reinterpret_cast<const char *>(&quad);
  // With no buffer bound, GL takes the attribute pointers as client memory addresses instead of
  // buffer offsets. The quad must therefore stay alive until glDrawArrays returns.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride,
                        base + offsetof(ccV3F_C4B_T2F, vertices));
  // Normalised bytes reach the shader as 0 to 1, so 255 becomes 1.0.
  glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        base + offsetof(ccV3F_C4B_T2F, colors));
  glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                        base + offsetof(ccV3F_C4B_T2F, texCoords));
  // The strip forms triangles from vertices 0, 1, 2 and 1, 2, 3, which cover the quad when the
  // corners run in a zigzag.
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void drawColouredQuad(const ccVertex2F corners[4], const ccColor4F colours[4], const ccBlendFunc &blend) {
  if (!build(g_coloured, kColouredVertex, kColouredFragment)) return;
  useWithMatrix(g_coloured);
  ccGLBlendFunc(blend.src, blend.dst);
  ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  // Two floats per corner; GL fills in z = 0 and w = 1. Stride 0 means tightly packed.
  glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, corners);
  glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_FLOAT, GL_FALSE, 0, colours);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

}  // namespace visual
NS_CC_END
