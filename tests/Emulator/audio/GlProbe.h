/*
 * Reads a texture back by drawing it, since OpenGL ES 2 has no call that fetches texels. A scoped
 * render target receives a quad covering the viewport, sampled from texture unit 1, and its pixels
 * are reduced to two bytes each. Everything acts on the current GL context, which must outlive the
 * target. The viewport, blend state and current program stay changed afterwards.
 */
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <vector>

// An RGBA texture of width x height made the framebuffer and the viewport, blending off; the
// default framebuffer is bound again and both are deleted with the object.
class RgbaRenderTarget {
public:
  RgbaRenderTarget(int width, int height) : width_(width), height_(height) {
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    glViewport(0, 0, width, height);
    glDisable(GL_BLEND);
  }
  ~RgbaRenderTarget() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo_);
    glDeleteTextures(1, &texture_);
  }
  RgbaRenderTarget(const RgbaRenderTarget &) = delete;
  RgbaRenderTarget &operator=(const RgbaRenderTarget &) = delete;

  // Reads whichever framebuffer is bound, so this target must still be the bound one. Rows run
  // from the bottom up.
  std::vector<uint8_t> readPixels() const {
    std::vector<uint8_t> rgba(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
  }

private:
  int width_, height_;
  GLuint texture_ = 0, fbo_ = 0;
};

// Draws the scanline texture into an 8 x 8 RGBA target through a probe program and reads the
// texels back as (luminance, alpha).
inline std::vector<uint8_t> readScanlineTexture() {
  const char *vs =
      "attribute vec2 position;\nvarying vec2 uv;\n"
      "void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }\n";
  const char *fs =
      "precision mediump float;\nuniform sampler2D scanline_sampler;\nvarying vec2 uv;\n"
      "void main() { gl_FragColor = texture2D(scanline_sampler, uv); }\n";
  auto compile = [](GLenum type, const char *src) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    return s;
  };
  GLuint program = glCreateProgram();
  GLuint v = compile(GL_VERTEX_SHADER, vs), f = compile(GL_FRAGMENT_SHADER, fs);
  glAttachShader(program, v);
  glAttachShader(program, f);
  glBindAttribLocation(program, 0, "position");
  glLinkProgram(program);
  glUseProgram(program);
  // The scanline texture must already be bound to unit 1 with another unit active, because the
  // render target binds its own texture to the active unit.
  glUniform1i(glGetUniformLocation(program, "scanline_sampler"), 1);

  std::vector<uint8_t> rgba;
  {
    RgbaRenderTarget target(8, 8);
    const GLfloat quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glEnableVertexAttribArray(0);
    // The pointer is taken as client memory only while no buffer is bound to GL_ARRAY_BUFFER.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    rgba = target.readPixels();
    glDisableVertexAttribArray(0);
  }
  glDeleteShader(v);
  glDeleteShader(f);
  glDeleteProgram(program);
  std::vector<uint8_t> la;
  // Sampling a luminance-alpha texture gives (L, L, L, A), so bytes 0 and 3 of each pixel are
  // enough: 64 pixels are 256 bytes in and 128 out.
  for (size_t i = 0; i < rgba.size(); i += 4) {
    la.push_back(rgba[i]);
    la.push_back(rgba[i + 3]);
  }
  return la;
}

