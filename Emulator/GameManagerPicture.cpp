// GameManager's picture operations: the shader programs the emulated picture is drawn with,
// their uniforms, the scanline pattern and the picture settings the screens change.
#include <GLES2/gl2.h>

#include "Emulator/EmulatorBase.h"
#include "Emulator/GameManager.h"
#include "Emulator/picture/DisplayRecords.h"
#include "Emulator/picture/PictureShaders.h"

namespace {

// The pattern the next scanline texture is built from; light until dark is chosen.
const picture::ScanlinePattern *currentScanlinePattern = &picture::lightScanlines();
// The last value given to setScanlineMode (none yet).
int lastScanlineModeRequest = -1;

}  // namespace

void GameManager::refreshScreenSize() {
  const ScreenSizes &sizes = ScreenSizes::getInstance();
  if (PlatformProfile::getInstance().landscapeWindow) {
    screenWidth = sizes.landscapeWidth;
    screenHeight = sizes.landscapeHeight;
  } else {
    screenWidth = sizes.portraitWidth;
    screenHeight = sizes.portraitHeight;
  }
}

void GameManager::createShaders() {
  if (shadersBuilt) {
    return;
  }
  refreshScreenSize();
  auto setUniforms = [this](GLuint program) { setShaderUniforms(program); };
  pictureProgram =
      picture::createProgram(picture::programNameForScanlineMode(scanlineMode), desktopShaderSource,
                             setUniforms);
  hudProgram = picture::createProgram(picture::kHudProgram, desktopShaderSource, setUniforms);
  scanlineTexture = picture::createScanlineTexture(*currentScanlinePattern);
  shadersBuilt = true;
}

void GameManager::setShaderUniforms(unsigned program) {
  // The emulated picture's size; 304 x 224 before an emulator is attached.
  const int width = emulator ? emulator->frameWidth(0) : 304;
  const int height = emulator ? emulator->frameHeight(0) : 224;
  picture::setUniforms(program, picture::PictureUniforms{width, height, screenWidth, screenHeight});
}

void GameManager::setScanlineMode(int mode) {
  if (mode == lastScanlineModeRequest) {
    return;
  }
  switch (mode) {
    case 0:
      scanlineMode = 0;
      break;
    case 1:
      currentScanlinePattern = &picture::lightScanlines();
      scanlineMode = 1;
      break;
    case 2:
      currentScanlinePattern = &picture::darkScanlines();
      scanlineMode = 2;
      break;
    default:
      break;
  }
  lastScanlineModeRequest = mode;
}

void GameManager::setFiltering(bool on) {
  if (on != filtering) {
    pictureSettingsChanged = true;
  }
  filtering = on;
}

void GameManager::drawOverlays() {
  // This title loads no on-screen control layout, so there is nothing to draw; the blend
  // state is set up and put back around the empty list as for any overlay.
  const int state = playState.load();
  if (state != 0 && state != 5 && !anyKeyPressed.load()) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_BLEND);
  }
}
