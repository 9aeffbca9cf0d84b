/*
 * Starts the game inside cocos2d-x once the run loop calls in. Launching ties the director to the
 * window's view, schedules the event pump, settles tate mode and the search paths, opens the audio
 * stream and hands the first scene to the director. From then on the scheduler drives
 * EventUpdater, which passes queued emulator events to the UI once a frame. Going to the
 * background stops the director's animation and pauses the menu music, and coming back undoes
 * both.
 */
#include "Cocos2DX/common/AppDelegate.h"
#include "Cocos2DX/common/ShellSeams.h"

#include <cstdlib>
#include <mutex>

#include "Cocos2DX/common/DisplayModeManager.h"
#include "Cocos2DX/common/FirstScene.h"
#include "Cocos2DX/common/SoundHelpers.h"
#include "Emulator/AudioSystem.h"
#include "Emulator/EmuEvent.h"
#include "Emulator/ResourcePaths.h"
#include "Emulator/picture/DisplayRecords.h"
#include "Emulator/tavril/board/AudioHost.h"

USING_NS_CC;

bool audioStarted = false;

void EventUpdater::update(float) { EventQueue::dispatchAll(); }

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate() = default;

bool AppDelegate::applicationDidFinishLaunching() {
  CCFileUtils *files = CCFileUtils::sharedFileUtils();
  char *writable = ResourcePaths::writableFile("");
  // The path is copied before its C buffer is freed. Null becomes an empty folder, because
  // building a std::string from null is undefined.
  const std::string writableFolder = writable ? writable : "";
  std::free(writable);

  CCDirector *director = CCDirector::sharedDirector();
  DisplayModeManager &display = DisplayModeManager::getInstance();
  CCEGLViewProtocol *view = display.getView();
  director->setOpenGLView(view);
  const CCSize winSize = view->getFrameSize();
  // The design size equals the frame size, so the view's scale is 1 and one design unit is one
  // window pixel.
  view->setDesignResolutionSize(winSize.width, winSize.height, kResolutionNoBorder);
  directorReadyForWindow = true;

  // A texture's size in points is its pixel size divided by this factor: a 200-pixel image
  // measures 100 points.
  director->setContentScaleFactor(2.0f);
  director->setDepthTest(false);

  // Scheduled for good: never released.
  auto *updater = new EventUpdater();
  director->getScheduler()->scheduleUpdateForTarget(updater, 0, false);
  updater->release();  // the scheduler holds it from here on

  director->setAnimationInterval(1.0 / 60.0);

  // Either the stored flag or a portrait window is enough; settleStartupSettings marks the latter
  // by setting landscapeWindow to 0.
  const bool tate = CCUserDefault::sharedUserDefault()->getBoolForKey("tateMode", false) ||
                    PlatformProfile::getInstance().landscapeWindow == 0;
  display.setTateMode(tate ? 1 : 0);
  display.applyFullscreenRequest();
  display.isPortraitDesktop();

  files->setSearchPaths({"resources", writableFolder, ""});

  if (auto *window = dynamic_cast<CCEGLView *>(view)) {
    // The icon is looked up through the search paths, so this has to follow setSearchPaths.
    const std::string icon = files->fullPathForFilename("icon.png");
    window->setIconFromFile(icon);
  }

  if (!audioStarted) {
    std::lock_guard<std::recursive_mutex> lock(audioLock());
    audioSystem().startStream(44100, 44100, 735, SampleGenerator(), TAVRIL_AUDIO_RING_FRAMES);
    audioStarted = true;
  }
  setMusicResumer(resumeMusic);

  CCScene *scene = firstScene ? firstScene() : nullptr;
  // The hook may be unset or return null, and the director needs a real scene to run.
  if (!scene) scene = standInFirstScene();
  director->runWithScene(scene);
  return true;
}

void AppDelegate::applicationDidEnterBackground() {
  CCDirector::sharedDirector()->stopAnimation();
  pauseMenuMusic();
}

void AppDelegate::applicationWillEnterForeground() {
  CCDirector::sharedDirector()->startAnimation();
  resumeMusic();
}

// The hook runs first, while the director and the window still exist, and the settings are flushed
// before the view is told to end.
int AppDelegate::quit() {
  if (shell::beforeQuit) shell::beforeQuit();
  CCDirector::sharedDirector()->end();
  CCUserDefault::sharedUserDefault()->flush();
  CCEGLView::sharedOpenGLView()->end();
  return 0;
}
