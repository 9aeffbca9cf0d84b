#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <vector>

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
  glUniform1i(glGetUniformLocation(program, "scanline_sampler"), 1);

  GLuint target = 0, fbo = 0;
  glGenTextures(1, &target);
  glBindTexture(GL_TEXTURE_2D, target);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
  glViewport(0, 0, 8, 8);
  glDisable(GL_BLEND);
  const GLfloat quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  std::vector<uint8_t> rgba(8 * 8 * 4);
  glReadPixels(0, 0, 8, 8, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glDisableVertexAttribArray(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  glDeleteTextures(1, &target);
  glDeleteShader(v);
  glDeleteShader(f);
  glDeleteProgram(program);
  std::vector<uint8_t> la;
  for (size_t i = 0; i < rgba.size(); i += 4) {
    la.push_back(rgba[i]);
    la.push_back(rgba[i + 3]);
  }
  return la;
}

