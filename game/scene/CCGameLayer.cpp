/*
 * Draws the emulator's picture with OpenGL and turns keys, pads and touches into input for the
 * GameManager. onEnter switches input on and then prepares shaders, textures, the picture
 * rectangle and the saved blend state; draw uses them, and onExit switches input off and puts the
 * blend state back. The GameManager carries the state shared with the rest of the game, and its
 * "changed" flags tell draw when the rectangle or the shader uniforms must be renewed. OpenGL work
 * depends on hasGL(), so input and settings also work without a context.
 */
#include "game/scene/CCGameLayer.h"

#include <GLES2/gl2.h>

#include <cstdlib>

#include "Cocos2DX/common/ControlsMapping.h"
#include "Cocos2DX/common/DisplayModeManager.h"
#include "Cocos2DX/common/SettingsKeys.h"
#include "Emulator/EmuEvent.h"
#include "Emulator/EmulatorBase.h"
#include "Emulator/EmulatorCommands.h"
#include "Emulator/FrameBuffer.h"
#include "Emulator/GameManager.h"
#include "Emulator/picture/DisplayRecords.h"
#include "game/GameLayerInput.h"
#include "game/UserDefaultSettings.h"
#include "game/scene/DirectStart.h"
#include "game/scene/GameLayerPlatform.h"

USING_NS_CC;

namespace {

UserDefaultSettings &settingsStore() {
  static UserDefaultSettings s;
  return s;
}

bool hasGL() { return CCDirector::sharedDirector()->hasGLContext(); }

}  // namespace

CCGameLayer *CCGameLayer::create() { return createInitialised<CCGameLayer>(); }

// devices_ starts from the number of devices present now; visit() hands it the later counts.
CCGameLayer::CCGameLayer() : gameManager_(&GameManager::getInstance()), devices_(deviceCount()) {
  setInputsLocked(true);
}

CCGameLayer::~CCGameLayer() {
  releaseTextures();
  deleteShaders();
}

bool CCGameLayer::init() {
  setTag(kTag);
  if (!KesCCLayer::init()) return false;
  setKeypadEnabled(true);
  backgroundTexture_ = frameTexture_ = nullptr;
  // Without an emulator the picture size keeps its defaults of 304 x 224.
  if (EmulatorBase *emu = gameManager_->emulator) {
    pictureWidth_ = emu->frameWidth(0);
    pictureHeight_ = emu->frameHeight(0);
  }
  // Forces the first computePictureRect to do its work. Otherwise it could return early and leave
  // this new layer with a window size of 0 x 0.
  gameManager_->pictureSettingsChanged = true;
  gameManager_->resume();
  return true;
}

// Besides onEnter and onExit, CommonEmuScene::activateGameLayer calls this on a layer that stays
// in the scene, so both branches must mirror each other completely.
void CCGameLayer::activate(bool on) {
  if (on) {
    setTouchEnabled(true);
    settingsStore().setBool("isInGame", true);
    // If Escape is already down, it counts as held from the start. onKey counts a pause only when
    // this flag goes from false to true, so the old press does not ask for another one.
    pauseKeyHeld_ = gameLayerPlatform().isKeyDown(game_input::kEscapeKey);
    if (settingsStore().getBool("fullScreen", true)) gameLayerPlatform().setCursorHidden(true);
    start();
    // The interval is far shorter than a frame, so the pads are pumped on every scheduler tick,
    // while the device count is polled once a second.
    schedule(schedule_selector(KesCCLayer::pumpJoysticks), 0.0001f);
    schedule(schedule_selector(KesCCLayer::pollJoystickCount), 1.0f);
    setKeyboardEnabled(true);
  } else {
    // The cursor comes back in window mode as well; only hiding it depends on the fullScreen
    // setting.
    gameLayerPlatform().setCursorHidden(false);
    stop();
    settingsStore().setBool("isInGame", false);
    unschedule(schedule_selector(KesCCLayer::pumpJoysticks));
    unschedule(schedule_selector(KesCCLayer::pollJoystickCount));
    setKeyboardEnabled(false);
    setTouchEnabled(false);
  }
}

void CCGameLayer::deleteShaders() {
  // The shaders belong to the GameManager and not to one layer, so shadersBuilt decides whether
  // there is anything to delete. That makes a repeated call harmless, as when the destructor
  // follows an earlier delete. Without a context the names and the flag stay as they are.
  if (!gameManager_->shadersBuilt || !hasGL()) return;
  glDeleteProgram(gameManager_->pictureProgram);
  glDeleteProgram(gameManager_->hudProgram);
  glDeleteTextures(1, &gameManager_->scanlineTexture);
  gameManager_->pictureProgram = gameManager_->hudProgram = gameManager_->scanlineTexture = 0;
  gameManager_->shadersBuilt = false;
}

void CCGameLayer::releaseTextures() {
  if (hasGL()) renderer_.release();
  CCTextureCache *cache = CCTextureCache::sharedTextureCache();
  // The cache holds the reference to both pictures, so the pointers must be cleared once they are
  // removed. Null pointers are skipped, which lets this run before the first createTextures.
  for (CCTexture2D *t : {backgroundTexture_, frameTexture_})
    if (t && cache) cache->removeTexture(t);
  backgroundTexture_ = frameTexture_ = nullptr;
}

void CCGameLayer::createTextures() {
  EmulatorBase *emu = gameManager_->emulator;
  const unsigned type = emu ? emu->pixelType() : GL_UNSIGNED_SHORT_5_6_5;
  const bool filtering = settingsStore().getBool("enableFiltering", true);
  // Two pixel types are supported, and any other ends the program before the renderer sees it.
  // Without an emulator the 5_6_5 type chosen above applies.
  if (type != GL_UNSIGNED_BYTE && type != GL_UNSIGNED_SHORT_5_6_5) std::exit(-1);
  if (hasGL()) renderer_.create(pictureWidth_, pictureHeight_, type, filtering);
  CCTextureCache *cache = CCTextureCache::sharedTextureCache();
  backgroundTexture_ = cache->addImage("bg_modefenetre.png");
  frameTexture_ = cache->addImage("bg_cadre_fenetre.png");
}

void CCGameLayer::saveBlendState() {
  if (hasGL()) {
    GLint src = GL_ONE, dst = GL_ZERO;
    savedBlendEnabled_ = glIsEnabled(GL_BLEND) == GL_TRUE;
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &src);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &dst);
    savedBlendSource_ = src;
    savedBlendDest_ = dst;
  }
  // Stored as settings because CommonEmuScene::restoreBlendState reads them back from there.
  // Without a context the member defaults are written: blending off, source 1 (GL_ONE) and
  // destination 0 (GL_ZERO).
  settingsStore().setBool("blendEnabled", savedBlendEnabled_);
  settingsStore().setInt("blendSource", savedBlendSource_);
  settingsStore().setInt("blendDest", savedBlendDest_);
}

void CCGameLayer::onEnter() {
  KesCCLayer::onEnter();
  activate(true);
  if (hasGL()) {
    // The old programs must go first, while the GameManager still holds their names; after
    // createShaders they could no longer be deleted. The textures below follow the same order.
    deleteShaders();
    gameManager_->createShaders();
  }
  releaseTextures();
  createTextures();
  computePictureRect();
  saveBlendState();
}

void CCGameLayer::onExit() {
  activate(false);
  if (hasGL()) {
    // The blend state found at entry is restored for whatever is drawn next, and the clear removes
    // the last game picture from the buffer.
    if (savedBlendEnabled_)
      glEnable(GL_BLEND);
    else
      glDisable(GL_BLEND);
    glBlendFunc(static_cast<GLenum>(savedBlendSource_), static_cast<GLenum>(savedBlendDest_));
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }
  setEnabled(false);
  KesCCLayer::onExit();
}

void CCGameLayer::computePictureRect() {
  // draw() calls this every frame, so the flag limits the work to real changes. Code that changes
  // the aspect ratio or the window size must set it, or the old rectangle stays in use.
  if (!gameManager_->pictureSettingsChanged) return;
  const CCSize frame = DisplayModeManager::getInstance().frameSize();
  windowWidth_ = static_cast<int>(frame.width);
  windowHeight_ = static_cast<int>(frame.height);
  PictureGeometry g;
  g.windowWidth = windowWidth_;
  g.windowHeight = windowHeight_;
  g.pictureWidth = pictureWidth_;
  g.pictureHeight = pictureHeight_;
  g.portraitDesktop = DisplayModeManager::getInstance().isPortraitDesktop();
  g.landscapeLayout = PlatformProfile::getInstance().landscapeLayout;
  aspectMode_ = settingsStore().getInt("aspectRatioState", 2);
  // The leading :: selects the free function; without it the name would mean this method.
  pictureRect_ = ::computePictureRect(aspectMode_, g, fullFrame_);
  PictureRect forManager;
  // The manager gets whole numbers, cut towards zero, so an x of 12.75 becomes 12. The layer draws
  // with the uncut values.
  forManager.width = static_cast<int>(pictureRect_.width);
  forManager.height = static_cast<int>(pictureRect_.height);
  forManager.x = static_cast<int>(pictureRect_.x);
  forManager.y = static_cast<int>(pictureRect_.y);
  gameManager_->setPictureRect(forManager);
  gameManager_->pictureSettingsChanged = false;
}

void CCGameLayer::draw() {
  if (gameStartPending.load()) {
    // A failed start posts the network command and skips this frame's drawing. While
    // gameStartPending stays set, the next draw tries again.
    if (!gameManager_->startGame()) {
      EmulatorProcessNetworkEventsCmd::post();
      return;
    }
    gameManager_->resume();
  }
  if (!hasGL()) {
    KesCCLayer::draw();
    return;
  }
  computePictureRect();
  if (renderer_.pictureTexture()) {
    if (gameManager_->frameBuffer) renderer_.uploadNewestFrame(*gameManager_->frameBuffer);
    const float W = static_cast<float>(windowWidth_), H = static_cast<float>(windowHeight_);
    if (drawsBackground(aspectMode_)) {
      glDisable(GL_BLEND);
      if (backgroundTexture_)
        renderer_.drawTexture(backgroundTexture_->getName(), backgroundTexture_->getMaxS(),
                              backgroundTexture_->getMaxT(), {0, 0, W, H}, W, H);
      // The border picture is drawn only when the picture leaves room around it, and before the
      // game picture, which then covers its middle.
      if (!fullFrame_ && frameTexture_) {
        glDisable(GL_BLEND);
        renderer_.drawTexture(frameTexture_->getName(), frameTexture_->getMaxS(), frameTexture_->getMaxT(),
                              pictureRect_, W, H);
      }
    }
    const unsigned program = gameManager_->pictureProgram;
    glUseProgram(program);
    // Uniforms go to the program in use, so they are sent after glUseProgram and only when a
    // setting changed.
    if (gameManager_->pictureUniformsChanged) {
      gameManager_->setShaderUniforms(program);
      gameManager_->pictureUniformsChanged = false;
    }
    renderer_.drawPicture(program, pictureDrawRect(pictureRect_, aspectMode_, fullFrame_));
  }
  // The overlays are drawn even when there is no picture texture, and after the picture so that
  // they lie on top of it.
  glUseProgram(gameManager_->hudProgram);
  if (gameManager_->hudUniformsChanged) {
    gameManager_->setShaderUniforms(gameManager_->hudProgram);
    gameManager_->hudUniformsChanged = false;
  }
  gameManager_->drawOverlays();
  KesCCLayer::draw();
}

void CCGameLayer::visit() {
  const game_input::DeviceLoss loss =
      devices_.visit(deviceCount(), [] { return game_input::currentInputDevices(); });
  // An input word keeps its buttons until something changes it, so a device that vanishes would
  // leave them pressed. Controller 1 is the keyboard and 2 a pad. If a pad is lost while player 1
  // has 1 and player 2 has 2, only inputWords[1] is cleared.
  if (loss.pad || loss.keyboard) {
    for (int p = 1; p <= 2; ++p) {
      const int controller = settingsStore().getInt(makePlayerKey(p, "currentController").c_str(), 1);
      if ((loss.pad && controller == 2) || (loss.keyboard && controller == 1)) gameManager_->inputWords[p - 1] = 0;
    }
  }
  KesCCLayer::visit();
}

void CCGameLayer::onKey(int key, int message) {
  if (message != kMessageKeyDown && message != kMessageKeyUp) return;
  const ControlsMapping &mapping = ControlsMapping::getInstance();
  const game_input::ActionMap *maps[2] = {&mapping.currentMap(0, ControlsMapping::kKeyboard),
                                          &mapping.currentMap(1, ControlsMapping::kKeyboard)};
  GameManagerKeyTarget target(*gameManager_, settingsStore());
  const bool heldBefore = pauseKeyHeld_;
  game_input::applyKey(maps, localPlayers(), key, message == kMessageKeyDown, pauseKeyHeld_, target);
  // applyKey updates pauseKeyHeld_, and only the step from released to held counts. Repeated
  // key-down messages of a held key add nothing.
  if (!heldBefore && pauseKeyHeld_) ++pauseRequests_;
  traceGameKey(key, message == kMessageKeyDown, gameManager_->inputWords[0].load(), gameManager_->inputWords[1].load(),
               pauseRequests_);
}

void CCGameLayer::onJoystick(int index) {
  if (index < 0 || !isValidIndex(index) || index >= deviceCount()) return;
  const SDLJoystickDevice *device = this->device(index);
  if (!device) return;
  const int ids[2] = {settingsStore().getInt(makePlayerKey(1, "joystickID").c_str(), -1),
                      settingsStore().getInt(makePlayerKey(2, "joystickID").c_str(), -1)};
  // The owner is 0 when no local player uses this pad, otherwise 1 or 2, hence the player - 1 for
  // the zero-based mapping.
  const int player = game_input::padOwner(localPlayers(), index, ids);
  if (player == 0) return;
  game_input::PadState pad;
  // Each count is capped at the size of PadState's array, and each loop also stops at the end of
  // the device's vector. Without the cap, a device with more inputs would write past the array.
  pad.hatCount = std::min<int>(device->hatCount, game_input::PadState::kMaxHats);
  for (int i = 0; i < pad.hatCount && i < static_cast<int>(device->hats.size()); ++i)
    pad.hats[i] = static_cast<uint8_t>(device->hats[static_cast<size_t>(i)]);
  pad.axisCount = std::min<int>(device->axisCount, game_input::PadState::kMaxAxes);
  for (int i = 0; i < pad.axisCount && i < static_cast<int>(device->axes.size()); ++i)
    pad.axes[i] = static_cast<int16_t>(device->axes[static_cast<size_t>(i)]);
  pad.buttonCount = std::min<int>(device->buttonCount, game_input::PadState::kMaxButtons);
  for (int i = 0; i < pad.buttonCount && i < static_cast<int>(device->buttons.size()); ++i)
    pad.buttons[i] = device->buttons[static_cast<size_t>(i)] != 0;
  const game_input::PadReading reading =
      game_input::padReading(pad, ControlsMapping::getInstance().currentMap(player - 1, ControlsMapping::kPad));
  GameManagerKeyTarget target(*gameManager_, settingsStore());
  target.applyPad(player, reading);
}

void CCGameLayer::ccTouchesBegan(CCSet *touches, CCEvent *) {
  if (!gameManager_ || !touches) return;
  for (auto it = touches->begin(); it != touches->end(); ++it) {
    auto *t = static_cast<CCTouch *>(*it);
    const CCPoint p = t->getLocationInView();
    // Coordinates are cut to whole points before they are passed on as floats: 99.7 becomes 99.0.
    gameManager_->touchBegan(t->getID(), static_cast<float>(static_cast<int>(p.x)), static_cast<float>(static_cast<int>(p.y)));
  }
}

void CCGameLayer::ccTouchesMoved(CCSet *touches, CCEvent *) {
  if (!gameManager_ || !touches) return;
  // One lock covers the whole set of touches, so no early return may be added before the unlock
  // below.
  pthread_mutex_lock(&gameManager_->inputLock);
  for (auto it = touches->begin(); it != touches->end(); ++it) {
    auto *t = static_cast<CCTouch *>(*it);
    const CCPoint p = t->getLocationInView();
    gameManager_->touchMoved(t->getID(), static_cast<float>(static_cast<int>(p.x)), static_cast<float>(static_cast<int>(p.y)));
  }
  pthread_mutex_unlock(&gameManager_->inputLock);
}

void CCGameLayer::ccTouchesEnded(CCSet *touches, CCEvent *) {
  if (!gameManager_ || !touches) return;
  for (auto it = touches->begin(); it != touches->end(); ++it)
    gameManager_->touchEnded(static_cast<CCTouch *>(*it)->getID());
}

void CCGameLayer::ccTouchesCancelled(CCSet *, CCEvent *) {
  if (gameManager_) gameManager_->touchesCancelled();
}
