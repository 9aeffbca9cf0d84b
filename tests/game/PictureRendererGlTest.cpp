// The game layer's picture drawing on an offscreen GL context: where the
// picture, the background and the frame land, read back from the pixels.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "Emulator/FrameBuffer.h"
#include "Emulator/picture/PictureShaders.h"
#include "game/PictureArea.h"
#include "game/PictureRenderer.h"
#include "tests/Emulator/audio/GlTestFixture.h"

namespace {
// Initialised at compile time, so it can already count allocations that other static objects make
// before main().
std::atomic<long> allocations{0};
}  // namespace

// The sanitizer builds keep their own allocator: the count is taken in the
// plain build only.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define COUNTS_ALLOCATIONS 0
#else
#define COUNTS_ALLOCATIONS 1
// Replaces the global operator for the whole test program. The default array form calls it too, so
// containers and arrays are counted, while direct malloc calls are not. A request for 0 bytes asks
// for 1, because malloc(0) may return null and that would be taken for a failure.
void *operator new(std::size_t n) {
  ++allocations;
  if (void *p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// The memory above comes from malloc, so both the plain and the sized form must hand it to free.
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
#endif

namespace {

// The five red bits are set and the green and blue bits clear, so the picture reads back as pure
// red.
constexpr uint16_t kRed565 = 0xF800;

// glReadPixels writes four bytes straight into this struct, so the order and size of its fields
// must match GL_RGBA with unsigned bytes.
struct Rgba {
  uint8_t r, g, b, a;
};

// Draws into a texture through a framebuffer object. target() must come first, because the
// program's uniforms, the viewport and drawFrame() depend on its size.
class PictureRendererGlTest : public DemoFolderGlTest {
 protected:
  void target(int w, int h) {
    width = w;
    height = h;
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    glViewport(0, 0, w, h);
  }
  // The zero checks let a test delete its own target or program early, provided it sets the names
  // back to 0. The base class is torn down last, after the GL objects made here are gone.
  void TearDown() override {
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (colour) glDeleteTextures(1, &colour);
    for (GLuint t : solids)
      if (t) glDeleteTextures(1, &t);
    if (program) glDeleteProgram(program);
    DemoFolderGlTest::TearDown();
  }
  GLuint solid(uint8_t r, uint8_t g, uint8_t b) {
    const uint8_t texel[16] = {r, g, b, 255, r, g, b, 255, r, g, b, 255, r, g, b, 255};
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    // The default minifying filter expects mipmaps, and without them this texture would be
    // incomplete and not sample as its colour. Nearest filtering also keeps the colour exact.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    solids.push_back(t);
    return t;
  }
  // GL counts rows from the bottom, so a larger y is higher up in the picture.
  Rgba at(int x, int y) {
    Rgba p{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
    return p;
  }
  void pictureProgram() {
    bool desktop = false;
    program = picture::createProgram(picture::programNameForScanlineMode(0), desktop);
    ASSERT_NE(program, 0u);
    picture::setUniforms(program, picture::PictureUniforms{304, 224, width, height});
  }
  // One UI frame as the game layer draws it.
  void drawFrame(int mode, FrameBuffer<unsigned short> &frames, GLuint background, GLuint frame) {
    bool fullFrame = false;
    PictureGeometry g;
    g.windowWidth = width;
    g.windowHeight = height;
    const PictureArea rect = computePictureRect(mode, g, fullFrame);
    renderer.uploadNewestFrame(frames);
    if (drawsBackground(mode)) {
      // With blending off, the background replaces whatever the previous frame left in the window.
      glDisable(GL_BLEND);
      renderer.drawTexture(background, 1, 1, {0, 0, float(width), float(height)}, float(width), float(height));
      if (drawsFrame(mode, fullFrame)) renderer.drawTexture(frame, 1, 1, rect, float(width), float(height));
    }
    glUseProgram(program);
    // Drawn last, over the middle of the frame, so that only the frame's 12 pixel band stays
    // visible around the picture.
    renderer.drawPicture(program, pictureDrawRect(rect, mode, fullFrame));
  }
  void writeFrame(FrameBuffer<unsigned short> &frames, uint16_t colour565) {
    unsigned short *p = frames.beginWrite();
    for (int i = 0; i < 304 * 224; ++i) p[i] = colour565;
    frames.endWrite();
  }

  int width = 0, height = 0;
  GLuint fbo = 0, colour = 0, program = 0;
  std::vector<GLuint> solids;
  PictureRenderer renderer;
};

bool isRed(Rgba p) { return p.r > 200 && p.g < 40 && p.b < 40; }
bool isGreen(Rgba p) { return p.g > 200 && p.r < 40 && p.b < 40; }
bool isBlue(Rgba p) { return p.b > 200 && p.r < 40 && p.g < 40; }

TEST_F(PictureRendererGlTest, TheTextureIsAPowerOfTwoAndOnlyANewFrameUploads) {
  target(64, 64);
  ASSERT_TRUE(renderer.create(304, 224, GL_UNSIGNED_SHORT_5_6_5, true));
  EXPECT_EQ(renderer.textureWidth(), 512);
  EXPECT_EQ(renderer.textureHeight(), 256);
  // The picture covers only part of the texture, so its coordinates end at 304 / 512 = 0.59375 and
  // 224 / 256 = 0.875. Going on to 1 would show the unused texels.
  EXPECT_FLOAT_EQ(renderer.maxS(), 304.0f / 512.0f);
  EXPECT_FLOAT_EQ(renderer.maxT(), 224.0f / 256.0f);
  EXPECT_EQ(renderer.bytesPerPixel(), 2);
  FrameBuffer<unsigned short> frames;
  frames.allocate(304, 224);
  // Nothing has been written yet, so there is no frame to upload.
  EXPECT_FALSE(renderer.uploadNewestFrame(frames));
  writeFrame(frames, kRed565);
  EXPECT_TRUE(renderer.uploadNewestFrame(frames));
  EXPECT_FALSE(renderer.uploadNewestFrame(frames)) << "no new frame, no upload";
  PictureRenderer other;
  // A pixel type that the renderer does not handle makes create() fail. The same object can then
  // still be created with a valid type.
  EXPECT_FALSE(other.create(304, 224, GL_FLOAT, true));
  EXPECT_TRUE(other.create(304, 224, GL_UNSIGNED_BYTE, false));
  EXPECT_EQ(other.bytesPerPixel(), 4);
}

TEST_F(PictureRendererGlTest, PicturesLandWhereTheRectangleSays) {
  const struct {
    int w, h, mode;
  } cases[] = {{1024, 768, 1}, {1280, 720, 1}, {1024, 768, 2}, {1280, 720, 2}};
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " mode " << c.mode);
    target(c.w, c.h);
    pictureProgram();
    ASSERT_TRUE(renderer.create(304, 224, GL_UNSIGNED_SHORT_5_6_5, false));
    FrameBuffer<unsigned short> frames;
    frames.allocate(304, 224);
    writeFrame(frames, kRed565);
    const GLuint background = solid(0, 255, 0), frame = solid(0, 0, 255);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    drawFrame(c.mode, frames, background, frame);

    bool fullFrame = false;
    PictureGeometry g;
    g.windowWidth = c.w;
    g.windowHeight = c.h;
    const PictureArea r = computePictureRect(c.mode, g, fullFrame);
    const int cx = int(r.x + r.width / 2), cy = int(r.y + r.height / 2);
    EXPECT_TRUE(isRed(at(cx, cy)));
    if (c.mode == 1) {
      const PictureArea inner = pictureDrawRect(r, 1, fullFrame);
      // One pixel inside the inset corner, to keep clear of rounding at the edge.
      EXPECT_TRUE(isRed(at(int(inner.x) + 1, int(inner.y) + 1)));
      // Five pixels in from the rectangle's edge falls within the 12 pixel band that the picture
      // leaves uncovered.
      EXPECT_TRUE(isBlue(at(int(r.x) + 5, cy))) << "the frame's left band";
      EXPECT_TRUE(isBlue(at(cx, int(r.y + r.height) - 5))) << "the frame's top band";
      // Each window has spare room in one direction only: 1280x720 leaves 151 pixels beside the
      // picture, 1024x768 leaves 7 below it. The guards skip the side where the sample would fall
      // outside the window.
      if (r.x >= 2) {
        EXPECT_TRUE(isGreen(at(int(r.x) - 2, cy))) << "the background beside";
      }
      if (r.y >= 2) {
        EXPECT_TRUE(isGreen(at(cx, int(r.y) - 2))) << "the background below";
      }
    } else {
      // Mode 2 fills the window, so even the four corner pixels belong to the picture.
      for (auto [x, y] : {std::pair{0, 0}, {c.w - 1, 0}, {0, c.h - 1}, {c.w - 1, c.h - 1}})
        EXPECT_TRUE(isRed(at(x, y))) << x << "," << y;
    }
    // The next row builds everything again at another size, so this row's objects go first.
    // Zeroing the names keeps TearDown() from deleting them a second time; the solid textures are
    // left for it.
    renderer.release();
    glDeleteProgram(program);
    program = 0;
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &colour);
    fbo = colour = 0;
  }
}

TEST_F(PictureRendererGlTest, AFrameOfUploadAndDrawAllocatesNothing) {
  if (!COUNTS_ALLOCATIONS) GTEST_SKIP() << "allocations are counted in the plain build";
  target(1920, 1080);
  bool desktop = false;
  program = picture::createProgram(picture::programNameForScanlineMode(2), desktop);
  ASSERT_NE(program, 0u);
  picture::setUniforms(program, picture::PictureUniforms{304, 224, 1920, 1080});
  const GLuint scanlines = picture::createScanlineTexture(picture::darkScanlines());
  ASSERT_TRUE(renderer.create(304, 224, GL_UNSIGNED_SHORT_5_6_5, true));
  FrameBuffer<unsigned short> frames;
  frames.allocate(304, 224);
  const GLuint background = solid(0, 255, 0), frame = solid(0, 0, 255);
  // Warm-up frames, so that what is allocated once on first use is not counted below.
  for (int i = 0; i < 5; ++i) {
    writeFrame(frames, static_cast<uint16_t>(i));
    drawFrame(1, frames, background, frame);
  }
  // Waits for the GL work of the warm-up to complete before the starting count is taken; the
  // second glFinish() does the same for the measured frames.
  glFinish();
  const long before = allocations.load();
  // A frame is written before every draw, so each round includes a real upload. Odd rounds use
  // mode 1 with background and frame, even rounds mode 2 with the picture alone, so both paths are
  // measured.
  for (int i = 0; i < 60; ++i) {
    writeFrame(frames, static_cast<uint16_t>(i * 37));
    drawFrame(i % 2 ? 1 : 2, frames, background, frame);
  }
  glFinish();
  EXPECT_EQ(allocations.load() - before, 0);
  glDeleteTextures(1, &scanlines);
}

}  // namespace
