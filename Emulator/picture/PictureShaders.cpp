/*
 * Builds the GL programs and the scanline texture for drawing the emulated picture. createProgram
 * loads a vertex and a fragment source, compiles and links them, and hands the linked program to a
 * callback, for which setUniforms fits. The caller's desktop flag runs through these calls: a
 * failed compile sets it, and sources loaded afterwards are rewritten before compiling. The
 * failure paths delete the GL objects made so far, so a zero result leaves nothing to release.
 */
#include "Emulator/picture/PictureShaders.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Emulator/ResourcePaths.h"

namespace picture {

// Modes 1 and 2 share a program and can differ just by the pattern texture; other values fall back
// to the default.
const char *programNameForScanlineMode(int mode) {
  return mode == 1 || mode == 2 ? "scanline" : "default";
}

void toDesktopSource(std::string &source) {
  for (const char *marker : {"#if GL_ES", "precision highp float;", "#endif"}) {
    const size_t at = source.find(marker);
    if (at != std::string::npos) {
      // Overwriting two characters keeps the length and line count: "#endif" becomes "//ndif". The
      // marker no longer matches, so a second pass over the same text would hit the next
      // occurrence instead.
      source[at] = '/';
      source[at + 1] = '/';
    }
  }
}

bool readShaderSource(const char *fileName, std::string &source) {
  // The path is released with free() on both returns.
  std::unique_ptr<char, decltype(&std::free)> path(ResourcePaths::gameFile(fileName), &std::free);
  FILE *f = std::fopen(path.get(), "rb");
  if (!f) {
    return false;
  }
  source.clear();
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
    source.append(chunk, n);
  }
  std::fclose(f);
  return true;
}

// A missing file returns 0 without touching desktop; a failed compile also sets it. loadWithRetry
// relies on that difference.
GLuint loadShader(GLenum type, const char *fileName, bool &desktop) {
  std::string source;
  if (!readShaderSource(fileName, source)) {
    return 0;
  }
  if (desktop) {
    toDesktopSource(source);
  }
  const GLuint shader = glCreateShader(type);
  if (!shader) {
    return 0;
  }
  const GLchar *text = source.c_str();
  // The null length array makes GL read the text up to its terminating zero.
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint compiled = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (compiled == GL_TRUE) {
    return shader;
  }
  GLint logLength = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
  if (logLength > 0) {
    std::vector<GLchar> log(size_t(logLength) + 1);
    glGetShaderInfoLog(shader, logLength, nullptr, log.data());
  }
  glDeleteShader(shader);
  desktop = true;
  return 0;
}

namespace {

GLuint loadWithRetry(GLenum type, const std::string &fileName, bool &desktop) {
  GLuint shader = loadShader(type, fileName.c_str(), desktop);
  // With desktop clear at first, a missing file is not retried, while a failed compile is retried
  // from a freshly read, rewritten source.
  if (!shader && desktop) {
    shader = loadShader(type, fileName.c_str(), desktop);
  }
  return shader;
}

}  // namespace

GLuint createProgram(const char *name, bool &desktop, const std::function<void(GLuint)> &onLinked) {
  const GLuint program = glCreateProgram();
  if (!program) {
    return 0;
  }
  const GLuint vertex = loadWithRetry(GL_VERTEX_SHADER, std::string(name) + ".vsh", desktop);
  // Skipped when the vertex shader failed, so the cleanup below has at most one shader to delete.
  const GLuint fragment =
      vertex ? loadWithRetry(GL_FRAGMENT_SHADER, std::string(name) + ".fsh", desktop) : 0;
  if (!vertex || !fragment) {
    if (vertex) {
      glDeleteShader(vertex);
    }
    glDeleteProgram(program);
    return 0;
  }
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  // Attribute locations take effect at link time, so both bindings must come before glLinkProgram.
  glBindAttribLocation(program, kPositionAttribute, "position");
  glBindAttribLocation(program, kTexcoordAttribute, "texcoord");
  glLinkProgram(program);
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked == GL_TRUE) {
    if (onLinked) {
      // Uniforms can be set only on a linked program, so the callback has to wait until here.
      onLinked(program);
    }
    // Attached shaders are merely marked for deletion; GL frees them once the program goes.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    return program;
  }
  GLint logLength = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &logLength);
  if (logLength > 0) {
    std::vector<GLchar> log(size_t(logLength) + 1);
    glGetProgramInfoLog(program, logLength, nullptr, log.data());
  }
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  glDeleteProgram(program);
  return 0;
}

int roundUpToPowerOfTwo(int n) {
  int p = 1;
  // 304 gives 512 and 224 gives 256. The cap at 1 << 30 stops the shift before it overflows int.
  while (p < n && p < (1 << 30)) {
    p <<= 1;
  }
  return p;
}

void setUniforms(GLuint program, const PictureUniforms &u) {
  // glUniform calls act on the current program, so this comes first. A name the program lacks
  // gives location -1, which GL ignores, so programs need not use every uniform.
  glUseProgram(program);
  glUniform1i(glGetUniformLocation(program, "sampler"), kPictureTextureUnit);
  glUniform1i(glGetUniformLocation(program, "scanline_sampler"), kScanlineTextureUnit);
  glUniform2f(glGetUniformLocation(program, "textureSize"),
              GLfloat(roundUpToPowerOfTwo(u.sourceWidth)),
              GLfloat(roundUpToPowerOfTwo(u.sourceHeight)));
  glUniform2f(glGetUniformLocation(program, "sourceSize"), GLfloat(u.sourceWidth),
              GLfloat(u.sourceHeight));
  glUniform2f(glGetUniformLocation(program, "screenSize"), GLfloat(u.screenWidth),
              GLfloat(u.screenHeight));
}

namespace {

struct Texel {
  uint8_t luminance, alpha;
};

// Fills columns 0 to 2 of rows 0 to 5, with rows 0 and 3 as the dark lines. The remaining texels
// keep luminance 0 and alpha 0 from the value initialisation.
ScanlinePattern makePattern(Texel dark) {
  ScanlinePattern p{};
  auto set = [&](int row, int column, Texel t) {
    // Two bytes per texel: row 4, column 1 is texel 33, stored at bytes 66 and 67.
    p[size_t(row * 8 + column) * 2] = t.luminance;
    p[size_t(row * 8 + column) * 2 + 1] = t.alpha;
  };
  const Texel clear{255, 0}, soft{230, 32};
  const Texel rows[4][3] = {
      {clear, clear, soft},              // row 1
      {clear, soft, Texel{255, 16}},     // row 2
      {soft, clear, clear},              // row 4
      {clear, soft, Texel{255, 8}},      // row 5
  };
  const int rowNumbers[4] = {1, 2, 4, 5};
  for (int c = 0; c < 3; ++c) {
    set(0, c, dark);
    set(3, c, dark);
    for (int r = 0; r < 4; ++r) {
      set(rowNumbers[r], c, rows[r][c]);
    }
  }
  return p;
}

}  // namespace

const ScanlinePattern &lightScanlines() {
  static const ScanlinePattern pattern = makePattern(Texel{0, 96});
  return pattern;
}

const ScanlinePattern &darkScanlines() {
  static const ScanlinePattern pattern = makePattern(Texel{0, 255});
  return pattern;
}

GLuint createScanlineTexture(const ScanlinePattern &pattern) {
  GLuint texture = 0;
  // Binding affects the active unit, so the scanline unit is selected before the texture is bound.
  glActiveTexture(GL_TEXTURE0 + kScanlineTextureUnit);
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, 8, 8, 0, GL_LUMINANCE_ALPHA,
               GL_UNSIGNED_BYTE, pattern.data());
  // 4 is GL's initial alignment, put back for later uploads.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // Just level 0 is uploaded, and GL's default minifying filter needs mipmaps, so without this the
  // texture would be incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glActiveTexture(GL_TEXTURE0 + kPictureTextureUnit);
  return texture;
}

}  // namespace picture
