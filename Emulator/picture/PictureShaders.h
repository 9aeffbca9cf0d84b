#pragma once

#include <GLES2/gl2.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

// The shader programs, uniforms and scanline pattern texture the emulated picture is drawn
// with. Everything here runs on the UI thread with the GL context current.
namespace picture {

constexpr GLuint kPositionAttribute = 0;
constexpr GLuint kTexcoordAttribute = 2;
constexpr GLint kPictureTextureUnit = 0;
constexpr GLint kScanlineTextureUnit = 1;

// Program names by scanline mode (0 off, 1 light, 2 dark) and of the overlay.
const char *programNameForScanlineMode(int mode);
constexpr const char *kHudProgram = "hud";

// Desktop form of a source: the first "#if GL_ES", the first "precision highp float;" and
// the first "#endif" each get their first two characters replaced by "//".
void toDesktopSource(std::string &source);

// Reads the shader source file "resources/game/" + fileName whole. False when it is missing.
bool readShaderSource(const char *fileName, std::string &source);

// Compiles "resources/game/" + fileName as a shader of the given type, in desktop form when
// desktop is set. Returns the shader, or 0: the file is missing, or it did not compile, in
// which case desktop becomes true so that this and every later source loads in desktop form.
GLuint loadShader(GLenum type, const char *fileName, bool &desktop);

// Builds the program name + ".vsh" / name + ".fsh" with "position" on location 0 and
// "texcoord" on location 2. A shader that fails to compile is tried once more in desktop
// form. When the program links, onLinked runs on it (it sets the uniforms). Returns 0 when a
// shader is missing or does not compile, or the program does not link.
GLuint createProgram(const char *name, bool &desktop,
                     const std::function<void(GLuint)> &onLinked = {});

// The inputs of every picture program.
struct PictureUniforms {
  int sourceWidth;   // emulated picture, 304 x 224
  int sourceHeight;
  int screenWidth;   // window
  int screenHeight;
};

// Smallest power of two not below n (1 for n <= 1).
int roundUpToPowerOfTwo(int n);

// Makes program current and sets "sampler", "scanline_sampler", "textureSize" (the picture's
// size rounded up to powers of two), "sourceSize" and "screenSize".
void setUniforms(GLuint program, const PictureUniforms &u);

// 8 x 8 luminance-alpha texels, row by row, (luminance, alpha) per texel.
using ScanlinePattern = std::array<uint8_t, 8 * 8 * 2>;
const ScanlinePattern &lightScanlines();
const ScanlinePattern &darkScanlines();

// Creates the 8 x 8 scanline texture on texture unit 1 (nearest filtering) holding pattern;
// unit 0 is the active one again afterwards.
GLuint createScanlineTexture(const ScanlinePattern &pattern);

}  // namespace picture
