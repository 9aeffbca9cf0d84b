/*
 * Builds the picture programs and scanline textures on a live GL context, then asks GL for the
 * resulting state or pixels and compares them with expected values. PictureGl works on the demo
 * folder's shaders, while PictureGlSources moves to a temporary folder so a test can supply broken
 * or unusual sources. The last test joins the pieces: it creates a program, draws through it with
 * each pattern and inspects the red channel. Most tests finish with glGetError, so a GL error
 * raised along the way fails them even when the values match.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Emulator/picture/PictureShaders.h"
#include "tests/Emulator/audio/GlProbe.h"
#include "tests/Emulator/audio/GlTestFixture.h"

namespace {

namespace fs = std::filesystem;

// Runs each test inside the demo folder with an offscreen GL context current.
class PictureGl : public DemoFolderGlTest {
protected:
  // A name that is no active uniform has location -1; the query then raises a GL error and v keeps
  // its -1. A missing sampler therefore can't pass for unit 0.
  static GLint uniformInt(GLuint program, const char *name) {
    GLint v = -1;
    glGetUniformiv(program, glGetUniformLocation(program, name), &v);
    return v;
  }
};

TEST_F(PictureGl, ProgramsCompileAndLinkWithTheAttributeLocations) {
  for (const char *name : {"default", "scanline", "hud"}) {
    SCOPED_TRACE(name);
    bool desktop = false;
    int linkedCalls = 0;
    const GLuint program = picture::createProgram(name, desktop, [&](GLuint p) {
      // The callback must run once, and only after linking, because uniform locations don't exist
      // before that.
      ++linkedCalls;
      GLint linked = GL_FALSE;
      glGetProgramiv(p, GL_LINK_STATUS, &linked);
      EXPECT_EQ(linked, GL_TRUE);
    });
    ASSERT_NE(program, 0u);
    EXPECT_FALSE(desktop);
    EXPECT_EQ(linkedCalls, 1);
    // Attribute locations take effect at link time, so these have to be bound before createProgram
    // links. The drawing code passes its arrays by fixed location and never looks them up.
    EXPECT_EQ(glGetAttribLocation(program, "position"), 0);
    EXPECT_EQ(glGetAttribLocation(program, "texcoord"), 2);
    // The shader objects were released once linked.
    GLint attached = -1;
    glGetProgramiv(program, GL_ATTACHED_SHADERS, &attached);
    GLuint shaders[2] = {0, 0};
    GLsizei count = 0;
    glGetAttachedShaders(program, 2, &count, shaders);
    // Either outcome is accepted: detached shaders give a count of 0 and skip the loop, and
    // shaders still attached must be flagged for deletion, so that they go away with the program.
    for (GLsizei i = 0; i < count; ++i) {
      GLint deleting = GL_FALSE;
      glGetShaderiv(shaders[i], GL_DELETE_STATUS, &deleting);
      EXPECT_EQ(deleting, GL_TRUE);
    }
    glDeleteProgram(program);
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(PictureGl, UniformsReadBackAsSet) {
  struct Expect {
    const char *program;
    bool scanlineSampler;
    bool sizes;
  };
  for (Expect e : {Expect{"scanline", true, true}, Expect{"default", false, true},
                   Expect{"hud", false, false}}) {
    SCOPED_TRACE(e.program);
    bool desktop = false;
    // Setting the uniforms inside the callback covers the moment right after linking. The program
    // must still be current once createProgram returns.
    const GLuint program = picture::createProgram(e.program, desktop, [](GLuint p) {
      picture::setUniforms(p, picture::PictureUniforms{304, 224, 1280, 720});
    });
    ASSERT_NE(program, 0u);
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(GLuint(current), program);
    EXPECT_EQ(uniformInt(program, "sampler"), 0);
    if (e.scanlineSampler) {
      EXPECT_EQ(uniformInt(program, "scanline_sampler"), 1);
    }
    // The texture is larger than the picture, with each side rounded up to a power of two: 304
    // becomes 512 and 224 becomes 256. The hud case skips these checks.
    if (e.sizes) {
      EXPECT_EQ(uniformFloat(program, "textureSize", 0), 512.0f);
      EXPECT_EQ(uniformFloat(program, "textureSize", 1), 256.0f);
      EXPECT_EQ(uniformFloat(program, "sourceSize", 0), 304.0f);
      EXPECT_EQ(uniformFloat(program, "sourceSize", 1), 224.0f);
    }
    EXPECT_EQ(uniformFloat(program, "screenSize", 0), 1280.0f);
    EXPECT_EQ(uniformFloat(program, "screenSize", 1), 720.0f);
    glDeleteProgram(program);
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Shader sources written for one test into a folder of their own.
class PictureGlSources : public PictureGl {
protected:
  void SetUp() override {
    PictureGl::SetUp();
    // A skip in the base SetUp only returns from that function, so it has to be tested again here.
    // Leaving early keeps dir empty, which tells TearDown there is nothing to remove.
    if (IsSkipped()) {
      return;
    }
    // The process id keeps test processes running in parallel out of each other's folder.
    dir = fs::temp_directory_path() / ("picture_gl_" + std::to_string(getpid()));
    fs::create_directories(dir / "resources" / "game");
    fs::current_path(dir);
  }
  void TearDown() override {
    PictureGl::TearDown();
    if (!dir.empty()) {
      fs::remove_all(dir);
    }
  }
  void write(const char *name, const std::string &text) {
    FILE *f = std::fopen((dir / "resources" / "game" / name).c_str(), "wb");
    // A failed assertion leaves only this helper; the calling test carries on.
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  fs::path dir;
};

const char *kFragment =
    "#if GL_ES\nprecision highp float;\n#endif\n"
    "uniform sampler2D sampler;\nvarying vec2 v_texcoord;\n"
    "void main() { gl_FragColor = texture2D(sampler, v_texcoord); }\n";

// Only compiles with its embedded-GL lines disabled: the line that does not compile shares
// the precision line.
const char *kDesktopOnlyVertex =
    "#if GL_ES\nprecision highp float; this does not compile;\n#endif\n"
    "attribute vec2 position;\nattribute vec2 texcoord;\nvarying vec2 v_texcoord;\n"
    "void main() { v_texcoord = texcoord; gl_Position = vec4(position, 0.0, 1.0); }\n";

TEST_F(PictureGlSources, VertexShaderThatFailsIsRetriedInDesktopForm) {
  write("retry.vsh", kDesktopOnlyVertex);
  // Once the vertex shader has switched desktop on, the fragment source is rewritten too and loses
  // its highp line. The mediump line in front survives the rewrite and still gives floats a
  // default precision.
  write("retry.fsh", std::string("precision mediump float;\n") + kFragment);
  bool desktop = false;
  const GLuint program = picture::createProgram("retry", desktop);
  EXPECT_NE(program, 0u);
  EXPECT_TRUE(desktop);  // every later source loads in desktop form
  EXPECT_EQ(glGetAttribLocation(program, "texcoord"), 2);
  glDeleteProgram(program);
}

TEST_F(PictureGlSources, MissingOrBrokenSourcesGiveProgramZero) {
  bool desktop = false;
  EXPECT_EQ(picture::createProgram("absent", desktop), 0u);
  EXPECT_FALSE(desktop);  // a missing file is no compile error

  write("vonly.vsh", kDesktopOnlyVertex);
  EXPECT_EQ(picture::createProgram("vonly", desktop), 0u);  // no fragment source

  write("broken.vsh", "void main() { this is not a shader }\n");
  write("broken.fsh", kFragment);
  // Reset because the previous attempt may have set it; the true expected below must come from
  // this shader. It stays true even though the desktop form fails as well.
  desktop = false;
  EXPECT_EQ(picture::createProgram("broken", desktop), 0u);
  EXPECT_TRUE(desktop);

  // Varyings that do not match fail the link.
  write("nolink.vsh",
        "attribute vec2 position;\nvarying vec3 v_texcoord;\n"
        "void main() { v_texcoord = vec3(0.0); gl_Position = vec4(position, 0.0, 1.0); }\n");
  // Both shaders compile on their own, and only the vec3 and vec2 varyings clash. A link failure
  // must not trigger the desktop retry.
  write("nolink.fsh", kFragment);
  desktop = false;
  EXPECT_EQ(picture::createProgram("nolink", desktop), 0u);
  EXPECT_FALSE(desktop);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(PictureGl, ScanlineTextureHoldsThePatternOnUnitOne) {
  for (const picture::ScanlinePattern *pattern :
       {&picture::lightScanlines(), &picture::darkScanlines()}) {
    const GLuint texture = picture::createScanlineTexture(*pattern);
    ASSERT_NE(texture, 0u);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
    // The 2D binding is kept per texture unit, so unit 1 has to be active while it is queried.
    // Unit 0 is made active again afterwards, as createScanlineTexture itself leaves it.
    glActiveTexture(GL_TEXTURE1);
    GLint bound = 0, minFilter = 0, magFilter = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(GLuint(bound), texture);
    // GL's default minifying filter expects mipmaps, and a texture without them would sample as
    // black.
    EXPECT_EQ(minFilter, GL_NEAREST);
    EXPECT_EQ(magFilter, GL_NEAREST);
    EXPECT_EQ(readScanlineTexture(), std::vector<uint8_t>(pattern->begin(), pattern->end()));
    glDeleteTextures(1, &texture);
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace

namespace {

// Draws a white 16 x 16 corner of the picture through the scanline program into a 48 x 48
// target (each picture pixel covers 3 x 3 pixels) and returns the red channel, bottom row
// first.
std::vector<uint8_t> drawWhiteThroughScanlines(GLuint program, const picture::ScanlinePattern &p) {
  const GLuint pattern = picture::createScanlineTexture(p);
  GLuint picture = 0;
  glGenTextures(1, &picture);
  glBindTexture(GL_TEXTURE_2D, picture);
  // All bits set is white in the 5-6-5 format.
  std::vector<uint16_t> white(512 * 256, 0xFFFF);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 512, 256, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5,
               white.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  std::vector<uint8_t> rgba;
  {
    RgbaRenderTarget target(48, 48);
    // Nothing here calls glUseProgram, so the draw relies on the program being current after this
    // call.
    picture::setUniforms(program, picture::PictureUniforms{304, 224, 48, 48});
    glBindTexture(GL_TEXTURE_2D, picture);
    // The corner spans 16 texels each way, so s is 0.03125 and t is 0.0625. Stretched over 48
    // pixels, that gives 3 pixels per texel.
    const GLfloat s = 16.0f / 512, t = 16.0f / 256;
    const GLfloat position[] = {0, 0, 48, 0, 0, 48, 48, 48};
    const GLfloat texcoord[] = {0, 0, s, 0, 0, t, s, t};
    glEnableVertexAttribArray(picture::kPositionAttribute);
    glEnableVertexAttribArray(picture::kTexcoordAttribute);
    // The arrays are read from client memory when glDrawArrays runs, so they must live until then.
    // They are disabled after the draw because the pointers die with this block.
    glVertexAttribPointer(picture::kPositionAttribute, 2, GL_FLOAT, GL_FALSE, 0, position);
    glVertexAttribPointer(picture::kTexcoordAttribute, 2, GL_FLOAT, GL_FALSE, 0, texcoord);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    rgba = target.readPixels();
    glDisableVertexAttribArray(picture::kPositionAttribute);
    glDisableVertexAttribArray(picture::kTexcoordAttribute);
  }
  const GLuint textures[] = {picture, pattern};
  glDeleteTextures(2, textures);
  std::vector<uint8_t> red;
  for (size_t i = 0; i < rgba.size(); i += 4) red.push_back(rgba[i]);
  return red;
}

// The scanline program shades the picture on unit 0 with the pattern on unit 1: one line in
// three of the output is darkened, black with the dark pattern.
TEST_F(PictureGl, ScanlineProgramDarkensEveryThirdLine) {
  bool desktop = false;
  const GLuint program = picture::createProgram("scanline", desktop);
  ASSERT_NE(program, 0u);
  const auto dark = drawWhiteThroughScanlines(program, picture::darkScanlines());
  const auto light = drawWhiteThroughScanlines(program, picture::lightScanlines());
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 48; ++x) {
      const uint8_t d = dark[size_t(y * 48 + x)], l = light[size_t(y * 48 + x)];
      if (y % 3 == 0) {
        ASSERT_EQ(d, 0) << x << "," << y;
        // The light pattern's dark texel has alpha 96, which leaves 255 - 96 = 159 of white; the
        // margin of 3 absorbs rounding. The dark pattern's alpha of 255 leaves 0.
        ASSERT_NEAR(l, 255 - 96, 3) << x << "," << y;
      } else {
        ASSERT_GT(d, 220) << x << "," << y;
        // The two patterns differ only in their dark rows, so the other lines must come out
        // identical.
        ASSERT_EQ(d, l) << x << "," << y;
      }
    }
  }
  glDeleteProgram(program);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
