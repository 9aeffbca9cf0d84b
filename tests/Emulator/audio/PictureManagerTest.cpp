// GameManager's picture operations, with an offscreen GL context where they need one.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <filesystem>

#include "Emulator/GameManager.h"
#include "Emulator/picture/DisplayRecords.h"
#include "Emulator/picture/PictureShaders.h"
#include "tests/Emulator/audio/GlProbe.h"
#include "tests/Emulator/audio/GlTestFixture.h"

namespace {

namespace fs = std::filesystem;

// The process-wide mode memory makes the order matter: one test walks the whole story.
TEST(PictureSettings, ScanlineModeAppliesEachNewValueOnce) {
  GameManager &gm = GameManager::getInstance();
  // Every call is compared with the last value passed in, not with the scanlineMode field, which
  // is why the field can be overwritten below without the setter noticing.
  gm.setScanlineMode(2);
  EXPECT_EQ(gm.scanlineMode, 2);
  gm.scanlineMode = 0;    // a marker: a second (2) must not touch it
  gm.setScanlineMode(2);
  EXPECT_EQ(gm.scanlineMode, 0);
  gm.setScanlineMode(3);  // remembered, changes nothing
  EXPECT_EQ(gm.scanlineMode, 0);
  gm.setScanlineMode(2);  // differs from the remembered 3: applied
  EXPECT_EQ(gm.scanlineMode, 2);
  gm.setScanlineMode(1);
  EXPECT_EQ(gm.scanlineMode, 1);
  gm.setScanlineMode(0);
  EXPECT_EQ(gm.scanlineMode, 0);
}

TEST(PictureSettings, FilteringMarksAChangeOnlyWhenItChanges) {
  GameManager &gm = GameManager::getInstance();
  // The singleton keeps its values between tests, so both fields start from known ones.
  gm.filtering = false;
  gm.pictureSettingsChanged = false;
  gm.setFiltering(false);
  EXPECT_FALSE(gm.pictureSettingsChanged);
  gm.setFiltering(true);
  EXPECT_TRUE(gm.filtering);
  EXPECT_TRUE(gm.pictureSettingsChanged);
  // Cleared by hand, so that the repeated true is judged by itself.
  gm.pictureSettingsChanged = false;
  gm.setFiltering(true);
  EXPECT_FALSE(gm.pictureSettingsChanged);
}

TEST(PictureSettings, ScreenSizeFollowsTheWindowOrientation) {
  GameManager &gm = GameManager::getInstance();
  ScreenSizes &sizes = ScreenSizes::getInstance();
  PlatformProfile &profile = PlatformProfile::getInstance();
  // Four different numbers, so that a swapped side or orientation can't pass unnoticed.
  sizes.portraitWidth = 600;
  sizes.portraitHeight = 900;
  sizes.landscapeWidth = 1600;
  sizes.landscapeHeight = 1000;
  profile.landscapeWindow = 1;
  gm.refreshScreenSize();
  EXPECT_EQ(gm.screenWidth, 1600);
  EXPECT_EQ(gm.screenHeight, 1000);
  profile.landscapeWindow = 0;
  gm.refreshScreenSize();
  EXPECT_EQ(gm.screenWidth, 600);
  EXPECT_EQ(gm.screenHeight, 900);
  // Puts the shared profile back to landscape for whatever runs next in this process.
  profile.landscapeWindow = 1;
}

class PictureManagerGl : public DemoFolderGlTest {
protected:
  // Returns the singleton to its unbuilt state. GL ignores the name 0 on deletion, so this also
  // works before anything was built. Clearing shadersBuilt matters most, since createShaders does
  // nothing while it is set. Tests call it first to drop leftovers and last so that no names
  // outlive their context.
  static void deleteShaders(GameManager &gm) {
    glDeleteProgram(gm.pictureProgram);
    glDeleteProgram(gm.hudProgram);
    glDeleteTextures(1, &gm.scanlineTexture);
    gm.pictureProgram = gm.hudProgram = gm.scanlineTexture = 0;
    gm.shadersBuilt = false;
  }
};

TEST_F(PictureManagerGl, CreateShadersBuildsTheProgramsAndTextureOnce) {
  GameManager &gm = GameManager::getInstance();
  deleteShaders(gm);
  ScreenSizes::getInstance().landscapeWidth = 1280;
  ScreenSizes::getInstance().landscapeHeight = 720;
  PlatformProfile::getInstance().landscapeWindow = 1;
  // A repeated mode is ignored, so passing 0 first makes sure that the 2 is applied whatever an
  // earlier test left behind.
  gm.setScanlineMode(0);
  gm.setScanlineMode(2);  // dark scanlines
  gm.createShaders();
  ASSERT_TRUE(gm.shadersBuilt);
  ASSERT_NE(gm.pictureProgram, 0u);
  ASSERT_NE(gm.hudProgram, 0u);
  ASSERT_NE(gm.scanlineTexture, 0u);
  EXPECT_FALSE(gm.desktopShaderSource);
  // Only ScreenSizes was given 1280, so createShaders must have refreshed the screen size itself
  // before setting the uniforms.
  EXPECT_EQ(gm.screenWidth, 1280);
  // The picture program is the scanline one: it samples the pattern on unit 1.
  EXPECT_NE(glGetUniformLocation(gm.pictureProgram, "scanline_sampler"), -1);
  EXPECT_EQ(uniformFloat(gm.pictureProgram, "screenSize", 0), 1280.0f);
  EXPECT_EQ(uniformFloat(gm.pictureProgram, "screenSize", 1), 720.0f);
  EXPECT_EQ(uniformFloat(gm.pictureProgram, "textureSize", 0), 512.0f);
  EXPECT_EQ(uniformFloat(gm.pictureProgram, "sourceSize", 1), 224.0f);
  EXPECT_EQ(uniformFloat(gm.hudProgram, "screenSize", 0), 1280.0f);
  EXPECT_EQ(readScanlineTexture(),
            std::vector<uint8_t>(picture::darkScanlines().begin(), picture::darkScanlines().end()));

  // The first program still exists, so a rebuild would have to return a different name.
  const unsigned program = gm.pictureProgram;
  gm.createShaders();  // already built: nothing changes
  EXPECT_EQ(gm.pictureProgram, program);

  // The layer resets the flag when it enters; scanlines off give the default program.
  deleteShaders(gm);
  // The mode has to change before createShaders, which picks the program by it at build time.
  gm.setScanlineMode(0);
  gm.createShaders();
  ASSERT_NE(gm.pictureProgram, 0u);
  EXPECT_EQ(glGetUniformLocation(gm.pictureProgram, "scanline_sampler"), -1);
  deleteShaders(gm);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(PictureManagerGl, UniformsFollowAWindowChange) {
  GameManager &gm = GameManager::getInstance();
  deleteShaders(gm);
  gm.createShaders();
  ASSERT_NE(gm.pictureProgram, 0u);
  // Written after createShaders, which would otherwise replace them with the window's size.
  // setShaderUniforms takes the fields as they are.
  gm.screenWidth = 800;
  gm.screenHeight = 600;
  gm.setShaderUniforms(gm.pictureProgram);
  EXPECT_EQ(uniformFloat(gm.pictureProgram, "screenSize", 0), 800.0f);
  EXPECT_EQ(uniformFloat(gm.pictureProgram, "screenSize", 1), 600.0f);
  deleteShaders(gm);
}

TEST_F(PictureManagerGl, OverlaysLeaveBlendingOff) {
  GameManager &gm = GameManager::getInstance();
  const GameManager::PlayState state = gm.playState.load();
  // This blend function and the enabled state are markers: the menu call must leave both alone,
  // and the playing call must change both.
  glBlendFunc(GL_ONE, GL_ZERO);
  glEnable(GL_BLEND);
  gm.playState = GameManager::PlayState(0);
  gm.drawOverlays();  // menus: nothing happens
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  GLint source = 0;
  glGetIntegerv(GL_BLEND_SRC_RGB, &source);
  EXPECT_EQ(source, GL_ONE);

  gm.playState = GameManager::kPlayStatePlaying;
  gm.anyKeyPressed = false;
  gm.drawOverlays();
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  // Blending ends up off, yet the changed function shows that the overlay code did run and set up
  // alpha blending.
  glGetIntegerv(GL_BLEND_SRC_RGB, &source);
  EXPECT_EQ(source, GL_SRC_ALPHA);
  GLint destination = 0;
  glGetIntegerv(GL_BLEND_DST_RGB, &destination);
  EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);
  // The play state is shared by the whole process, so the saved one goes back.
  gm.playState = state;
}

}  // namespace
