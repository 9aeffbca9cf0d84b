// The UI thread's frame in the game: upload the newest emulated picture and
// draw it with the scanline program and linear filtering at 1920 x 1080,
// background and frame around it and a layer of textured quads on top (the
// pause menu's sprites), on an offscreen GL context.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <filesystem>

#include "Emulator/FrameBuffer.h"
#include "Emulator/picture/PictureShaders.h"
#include "game/PictureArea.h"
#include "game/PictureRenderer.h"
#include "tests/Emulator/audio/GlContext.h"

namespace {

// Builds a 64 x 64 RGBA texture of one colour and leaves it bound. The caller owns the returned
// name and must delete it while the context is current.
GLuint solidTexture(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  uint8_t texels[64 * 64 * 4];
  for (int i = 0; i < 64 * 64; ++i) {
    texels[i * 4] = r;
    texels[i * 4 + 1] = g;
    texels[i * 4 + 2] = b;
    texels[i * 4 + 3] = a;
  }
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  // The default minifying filter expects mipmaps; with only level 0 uploaded, the texture would be
  // incomplete and sample as black.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  return t;
}

void BM_UiFrame(benchmark::State &state) {
  const int W = 1920, H = 1080;
  // Declared before the renderer, so it is destroyed after it; every GL call below needs this
  // context.
  OffscreenGlContext context;
  if (!context.ok()) {
    state.SkipWithError(context.error().c_str());
    return;
  }
  std::filesystem::current_path(TAVRIL_DEMO_DIR);
  GLuint colour = 0, fbo = 0;
  glGenTextures(1, &colour);
  glBindTexture(GL_TEXTURE_2D, colour);
  // A null pointer reserves the 1920 x 1080 storage without filling it; the framebuffer then draws
  // into this texture instead of a window.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, W, H, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
  glViewport(0, 0, W, H);

  bool desktop = false;
  const GLuint program = picture::createProgram(picture::programNameForScanlineMode(2), desktop);
  if (!program) {
    state.SkipWithError("no picture program (shader sources missing?)");
    return;
  }
  picture::setUniforms(program, picture::PictureUniforms{304, 224, W, H});
  const GLuint scanlines = picture::createScanlineTexture(picture::darkScanlines());
  PictureRenderer renderer;
  renderer.create(304, 224, GL_UNSIGNED_SHORT_5_6_5, true);
  const GLuint background = solidTexture(0, 90, 0, 255), frame = solidTexture(0, 0, 120, 255);
  const GLuint sprite = solidTexture(200, 200, 200, 160);
  FrameBuffer<unsigned short> frames;
  frames.allocate(304, 224);

  bool fullFrame = false;
  PictureGeometry g;
  g.windowWidth = W;
  g.windowHeight = H;
  const PictureArea rect = computePictureRect(1, g, fullFrame);
  const PictureArea inner = pictureDrawRect(rect, 1, fullFrame);
  uint16_t shade = 0;
  for (auto _ : state) {
    // Producing the picture is kept out of the measured time; the upload stays in.
    state.PauseTiming();
    unsigned short *p = frames.beginWrite();  // the emulator thread's part
    // Values wrap at 65536, so pixel 65536 of the 68096 repeats pixel 0. The rising shade makes
    // each picture differ from the last.
    for (int i = 0; i < 304 * 224; ++i) p[i] = static_cast<unsigned short>(shade + i);
    frames.endWrite();
    ++shade;
    state.ResumeTiming();

    renderer.uploadNewestFrame(frames);
    // The previous iteration left blending on for the sprites, so it is switched off again for the
    // layers beneath.
    glDisable(GL_BLEND);
    renderer.drawTexture(background, 1, 1, {0, 0, float(W), float(H)}, float(W), float(H));
    renderer.drawTexture(frame, 1, 1, rect, float(W), float(H));
    renderer.drawPicture(program, inner);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Rows are 60 high at a pitch of 70, so they never overlap; the last spans y 890 to 950.
    for (int i = 0; i < 12; ++i)
      renderer.drawTexture(sprite, 1, 1, {660.0f, 120.0f + i * 70.0f, 600.0f, 60.0f}, float(W), float(H));
    // Waits until the drawing is complete; otherwise the iteration could time little more than
    // queueing commands.
    glFinish();
  }
  glDeleteTextures(1, &scanlines);
  glDeleteTextures(1, &background);
  glDeleteTextures(1, &frame);
  glDeleteTextures(1, &sprite);
  glDeleteProgram(program);
  glDeleteFramebuffers(1, &fbo);
  glDeleteTextures(1, &colour);
}
// Wall-clock time counts the wait in glFinish, which CPU time could miss.
BENCHMARK(BM_UiFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
