/*
 * Takes the process from its entry to the cocos2d-x run loop and back. appMain prepares the
 * working folder, file utilities, crash handler and engine services, then has
 * settleStartupSettings turn stored settings and the listed display modes into one window size.
 * That size travels through shared singletons: ScreenSizes holds both orientations and the
 * platform profile's landscapeWindow says which one applies, so the settings must be settled
 * before the window gets its frame size. The run loop then calls into AppDelegate, and its result
 * becomes the return value.
 */
#include "Cocos2DX/common/AppMain.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "Cocos2DX/common/AppDelegate.h"
#include "Cocos2DX/common/CrashHandler.h"
#include "Cocos2DX/common/FileOperation.h"
#include "Cocos2DX/common/KesFileUtilsLinux.h"
#include "Cocos2DX/common/SettingsKeys.h"
#include "Cocos2DX/common/ShellSeams.h"
#include "Emulator/ResourcePaths.h"
#include "Emulator/picture/DisplayRecords.h"
#include "platform/cocos/support/CocosEngineServices.h"

USING_NS_CC;

char versionText[256] = "";

namespace {

// The engine's services for the runtime: settings and the writable folder, and
// the director's time of the last scene draw.
class ShellEngineServices : public engine::CocosEngineServices {
 public:
  double drawSceneTime() override { return CCDirector::sharedDirector()->getDrawSceneTime(); }
};

}  // namespace

// The trailing slash is kept: "/opt/game/run" gives "/opt/game/". A path without a slash gives an
// empty string, and appMain then leaves the current directory as it is.
std::string executableFolder() {
  const std::string p = CCFileUtils::executablePath();
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

StartupSettings settleStartupSettings(DisplayModeManager &display) {
  CCUserDefault *settings = CCUserDefault::sharedUserDefault();
  const std::vector<DisplayMode> modes = display.listModes(false);
  // With no usable mode at all the window is 800 x 600.
  const int firstWidth = modes.empty() ? 800 : modes.front().width;
  const int firstHeight = modes.empty() ? 600 : modes.front().height;

  if (!settings->getBoolForKey("doOnceAgain", false)) {
    // The wipe has to come before the writes below, or it would take the new resolution and the
    // "doOnceAgain" flag with it and the next start would count as a first run again.
    wipeSettings();
    int w = firstWidth, h = firstHeight;
    // There is no break, so the last match wins: with 1024 x 768 and then 1366 x 768 listed, 1366
    // x 768 is taken. Without a match the first listed mode stays.
    for (const DisplayMode &m : modes) {
      if (m.height == 768 && m.width > 768) {
        w = m.width;
        h = m.height;
      }
    }
    settings->setIntegerForKey("resolutionWidth", w);
    settings->setIntegerForKey("resolutionHeight", h);
    settings->setBoolForKey("fullScreen", true);
    settings->setBoolForKey("doOnceAgain", true);
  }

  StartupSettings result;
  result.width = settings->getIntegerForKey("resolutionWidth", firstWidth);
  result.height = settings->getIntegerForKey("resolutionHeight", firstHeight);
  bool rewrite = false;
  // One side below its minimum resets both, so 1024 x 500 becomes 800 x 600 and not 1024 x 600.
  if (result.width < 800 || result.height < 600) {
    result.width = 800;
    result.height = 600;
    rewrite = true;
  }
  // A hand-edited size is also kept within the largest listed mode, long side
  // against long side and short against short (so a portrait size stays valid).
  if (!modes.empty()) {
    // The two limits are gathered separately and may come from different modes: 1920 x 1080 and
    // 1600 x 1200 together allow 1920 by 1200.
    int maxLong = 0, maxShort = 0;
    for (const DisplayMode &m : modes) {
      maxLong = std::max(maxLong, std::max(m.width, m.height));
      maxShort = std::max(maxShort, std::min(m.width, m.height));
    }
    const bool portrait = result.width < result.height;
    int longSide = std::max(result.width, result.height), shortSide = std::min(result.width, result.height);
    // Sides are clamped by length and then put back in their orientation. With 1920 x 1080 as the
    // largest mode, a stored 1200 x 2000 is cut to 1920 long and 1080 short and ends as 1080 x
    // 1920.
    if (longSide > maxLong || shortSide > maxShort) {
      longSide = std::min(longSide, maxLong);
      shortSide = std::min(shortSide, maxShort);
      result.width = portrait ? shortSide : longSide;
      result.height = portrait ? longSide : shortSide;
      rewrite = true;
    }
  }
  if (rewrite) {
    settings->setIntegerForKey("resolutionWidth", result.width);
    settings->setIntegerForKey("resolutionHeight", result.height);
  }

  DisplayMode current;
  if (display.getBackend()->currentMode(current)) {
    settings->setIntegerForKey("defaultResolutionWidth", result.width);
    settings->setIntegerForKey("defaultResolutionHeight", result.height);
  }

  // A missing "SoundHD" counts as on, so the hook, when set, also runs on a first start.
  if (settings->getBoolForKey("SoundHD", true) && shell::createGameManagerEarly) {
    shell::createGameManagerEarly();
    result.gameManagerCreated = true;
  }

  settings->flush();

  ScreenSizes &sizes = ScreenSizes::getInstance();
  // The flag is cleared here but not set, so a landscape or square size keeps the value the
  // profile already had.
  if (result.width < result.height) PlatformProfile::getInstance().landscapeWindow = 0;
  // Both orientations come from the same pair of sides: 1080 x 1920 gives that as the portrait
  // size and 1920 x 1080 as the landscape one.
  const int longSide = std::max(result.width, result.height);
  const int shortSide = std::min(result.width, result.height);
  sizes.portraitWidth = shortSide;
  sizes.portraitHeight = longSide;
  sizes.landscapeWidth = longSide;
  sizes.landscapeHeight = shortSide;
  screenSizesSet = true;
  return result;
}

int appMain() {
  // The writable folder is known once the file utilities are in: the crash
  // report's path is worked out first, the handler installed with it.
  PlatformProfile::getInstance().setBuildValues();
  std::snprintf(versionText, sizeof versionText, "V%d.%02d ", 1, 0);

  const std::string folder = executableFolder();
  // A failed change of folder is reported and start-up goes on in the old one.
  if (!folder.empty() && chdir(folder.c_str()) != 0) perror("chdir");

  KesFileUtilsLinux *files = KesFileUtilsLinux::install();
  installCrashHandler(FileOperation::fullPath("crash.dmp"));
  ResourcePaths::initGamePath();
  files->archivePath = KesFileUtilsLinux::kArchiveName;
  files->absentNames.clear();
  // The runtime is handed a pointer, so the object is static and outlives this function.
  static ShellEngineServices services;
  engine::installServices(&services);

  // Constructing the delegate registers it as cocos2d-x's shared application; the run() call
  // further down reaches it through sharedApplication(), so it must stay alive until the loop
  // ends.
  AppDelegate app;
  CCEGLView *view = CCEGLView::sharedOpenGLView();

  DisplayModeManager &display = DisplayModeManager::getInstance();
  display.minimumSize = CCSize(800, 600);
  for (const DisplayMode &m : display.listModes(true)) {
    std::printf("Resolution: %d %d %d %d\n", m.width, m.height, m.bitsPerPixel, m.refreshRate);
  }

  view->setWndProc(AppWndProc);

  const StartupSettings settled = settleStartupSettings(display);
  (void)settled;

  view->setViewName("Brakka Vey");
  const ScreenSizes &sizes = ScreenSizes::getInstance();
  if (PlatformProfile::getInstance().landscapeWindow == 1)
    view->setFrameSize(static_cast<float>(sizes.landscapeWidth), static_cast<float>(sizes.landscapeHeight));
  else
    view->setFrameSize(static_cast<float>(sizes.portraitWidth), static_cast<float>(sizes.portraitHeight));
  // Without a GL context there is nothing to draw into, so the program leaves with 1 before the
  // run loop can launch the delegate.
  if (!view->isOpenGLReady()) {
    std::fputs("No window could be opened (is a display available?).\n", stderr);
    return 1;
  }

  const int result = CCApplication::sharedApplication()->run();

  // Closing the window is also a way out: what Alt+Enter chose is kept.
  CCUserDefault::sharedUserDefault()->flush();
  return result;
}
