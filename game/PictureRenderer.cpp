/*
 * Keeps one texture for the emulated picture and draws it, or a caller's texture, as a four-vertex
 * strip. create() sets the format, sizes and texture coordinate limits that the uploads and draws
 * rely on; a frame then goes through uploadNewestFrame and uploadPixels into the texture, and
 * drawPicture shows it through quad(). Calls that touch GL need the context current, the
 * destructor included.
 */
#include "game/PictureRenderer.h"

#include <GLES2/gl2.h>

#include <vector>

#include "Emulator/picture/PictureShaders.h"
#include "platform/cocos/visual/DrawPrograms.h"

namespace {

// Maps window pixels to clip space with y upwards: on a 1024-wide screen x = 0 gives -1, 512 gives
// 0 and 1024 gives 1.
const char *kQuadVertex =
    "attribute vec2 position;\n"
    "attribute vec2 texcoord;\n"
    "uniform vec2 screenSize;\n"
    "varying vec2 v_texcoord;\n"
    "void main() {\n"
    "  v_texcoord = texcoord;\n"
    "  gl_Position = vec4(position / screenSize * 2.0 - 1.0, 0.0, 1.0);\n"
    "}\n";
const char *kQuadFragment =
    "precision mediump float;\n"
    "uniform sampler2D sampler;\n"
    "varying vec2 v_texcoord;\n"
    "void main() { gl_FragColor = texture2D(sampler, v_texcoord); }\n";

GLuint quadProgram() {
  GLuint vs = cocos2d::visual::compileShader(GL_VERTEX_SHADER, kQuadVertex);
  GLuint fs = cocos2d::visual::compileShader(GL_FRAGMENT_SHADER, kQuadFragment);
  GLuint p = 0;
  if (vs && fs) {
    p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    // Attribute locations take effect only at link time, and quad() feeds these two fixed slots.
    glBindAttribLocation(p, picture::kPositionAttribute, "position");
    glBindAttribLocation(p, picture::kTexcoordAttribute, "texcoord");
    glLinkProgram(p);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
      glDeleteProgram(p);
      p = 0;
    }
  }
  // A shader still attached to a live program is only marked for deletion and goes away with that
  // program.
  if (vs) glDeleteShader(vs);
  if (fs) glDeleteShader(fs);
  return p;
}

}  // namespace

PictureRenderer::~PictureRenderer() { release(); }

bool PictureRenderer::create(int pictureWidth, int pictureHeight, unsigned pixelType, bool filtering) {
  // Frees the objects of an earlier create(), so it can be called again; an unsupported type
  // therefore leaves no texture.
  release();
  if (pixelType == GL_UNSIGNED_BYTE) {
    bytesPerPixel_ = 4;
    pixelFormat_ = GL_RGBA;
  } else if (pixelType == GL_UNSIGNED_SHORT_5_6_5) {
    bytesPerPixel_ = 2;
    pixelFormat_ = GL_RGB;
  } else {
    return false;
  }
  pixelType_ = pixelType;
  pictureWidth_ = pictureWidth;
  pictureHeight_ = pictureHeight;
  textureWidth_ = nextPowerOfTwo(pictureWidth);
  textureHeight_ = nextPowerOfTwo(pictureHeight);
  // The picture fills only a corner of the texture: 304 of 512 texels gives maxS_ 0.59375, 224 of
  // 256 gives maxT_ 0.875.
  maxS_ = static_cast<float>(pictureWidth) / static_cast<float>(textureWidth_);
  maxT_ = static_cast<float>(pictureHeight) / static_cast<float>(textureHeight_);

  const std::vector<unsigned char> zeroes(
      static_cast<size_t>(textureWidth_) * static_cast<size_t>(textureHeight_) * static_cast<size_t>(bytesPerPixel_));
  glGenTextures(1, &texture_);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture_);
  // Rows are tightly packed. With GL's default alignment of 4, an RGB565 row of odd width, say 303
  // pixels or 606 bytes, would be read as 608.
  glPixelStorei(GL_UNPACK_ALIGNMENT, bytesPerPixel_ == 4 ? 4 : 2);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(pixelFormat_), textureWidth_, textureHeight_, 0, pixelFormat_,
               pixelType_, zeroes.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Needed even for nearest sampling: GL's default minifying filter wants mipmaps, and a texture
  // with level 0 alone would be incomplete.
  setFiltering(filtering);

  quadProgram_ = quadProgram();
  if (quadProgram_) {
    quadScreenSize_ = glGetUniformLocation(quadProgram_, "screenSize");
    quadSampler_ = glGetUniformLocation(quadProgram_, "sampler");
  }
  return true;
}

void PictureRenderer::release() {
  if (texture_) glDeleteTextures(1, &texture_);
  if (quadProgram_) glDeleteProgram(quadProgram_);
  // Zeroed names make a second release() harmless and let the draw calls return early.
  texture_ = 0;
  quadProgram_ = 0;
}

void PictureRenderer::setFiltering(bool linear) {
  if (!texture_) return;
  glBindTexture(GL_TEXTURE_2D, texture_);
  const GLint f = linear ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
}

void PictureRenderer::uploadPixels(const void *pixels) {
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, bytesPerPixel_ == 4 ? 4 : 2);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, pictureWidth_, pictureHeight_, pixelFormat_, pixelType_, pixels);
}

bool PictureRenderer::uploadNewestFrame(FrameBuffer<unsigned short> &frames) {
  if (!texture_ || !frames.allocated() || !frames.hasNewFrame()) return false;
  const unsigned short *pixels = frames.beginRead();
  if (pixels) uploadPixels(pixels);
  // Called even when beginRead() gave null, so that each beginRead() here is paired with an
  // endRead().
  frames.endRead();
  if (!pixels) return false;
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  return true;
}

void PictureRenderer::quad(const PictureArea &r, float maxS, float maxT) {
  // Bottom-left, bottom-right, top-left, top-right; the picture's first row is its top.
  const GLfloat positions[8] = {r.x, r.y, r.x + r.width, r.y, r.x, r.y + r.height, r.x + r.width, r.y + r.height};
  const GLfloat texcoords[8] = {0.0f, maxT, maxS, maxT, 0.0f, 0.0f, maxS, 0.0f};
  glEnableVertexAttribArray(picture::kPositionAttribute);
  glEnableVertexAttribArray(picture::kTexcoordAttribute);
  // With a buffer bound, the pointers below would be taken as offsets into it. The arrays can live
  // on the stack because glDrawArrays reads them before it returns.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glVertexAttribPointer(picture::kPositionAttribute, 2, GL_FLOAT, GL_FALSE, 0, positions);
  glVertexAttribPointer(picture::kTexcoordAttribute, 2, GL_FLOAT, GL_FALSE, 0, texcoords);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void PictureRenderer::drawTexture(unsigned texture, float maxS, float maxT, const PictureArea &where,
                                  float screenWidth, float screenHeight) {
  if (!quadProgram_ || !texture) return;
  glUseProgram(quadProgram_);
  glUniform2f(quadScreenSize_, screenWidth, screenHeight);
  glUniform1i(quadSampler_, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  quad(where, maxS, maxT);
}

void PictureRenderer::drawPicture(unsigned program, const PictureArea &where) {
  if (!texture_ || !program) return;
  // Uniform values belong to the program, so those set earlier survive this call.
  glUseProgram(program);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture_);
  quad(where, maxS_, maxT_);
}
