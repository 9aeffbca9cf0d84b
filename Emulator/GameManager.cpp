#include "Emulator/GameManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <zlib.h>

#include "Emulator/AudioSystem.h"
#include "Emulator/EmuCommand.h"
#include "Emulator/EmuEvent.h"
#include "Emulator/EmulatorBase.h"
#include "Emulator/EmulatorCommands.h"
#include "Emulator/EmulatorSettings.h"
#include "Emulator/FrameBuffer.h"
#include "Emulator/InputRecorder.h"
#include "Emulator/NetSession.h"
#include "Emulator/OnlineService.h"
#include "Emulator/P2PChannel.h"
#include "Emulator/ResourcePaths.h"
#include "Emulator/StateFile.h"
#include "Emulator/picture/DisplayRecords.h"
#include "platform/cocos/EngineSeam.h"

namespace {

// The engine's monotonic time of day and a plain thread sleep.
class EngineClock final : public EmulatorClock {
 public:
  double now() override { return engine::services().timeOfDay(); }
  void sleepMilliseconds(int ms) override {
    if (ms > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    else
      std::this_thread::yield();
  }
};

EngineClock &engineClock() {
  static auto *c = new EngineClock();  // never destroyed: the thread may outlive statics
  return *c;
}

OnlineService *installedOnlineService = nullptr;  // guarded by onlineProcessingLock

// Interval (seconds) between the first boot and the first reload of the ROM extras.
constexpr double kRomExtrasDelay = 5.0;

// Frames a loop paced by deadlines may fall behind before it stops catching up.
constexpr double kDeadlineSlack = 4.0;

}  // namespace

// --- online service hook -------------------------------------------------------

std::recursive_mutex &onlineProcessingLock() {
  static auto *m = new std::recursive_mutex();  // never destroyed: the thread may outlive statics
  return *m;
}

OnlineService *onlineService() {
  std::lock_guard<std::recursive_mutex> lock(onlineProcessingLock());
  return installedOnlineService;
}

void installOnlineService(OnlineService *service) {
  // Taking the pump's lock means no pump is running on the old service once
  // this returns.
  std::lock_guard<std::recursive_mutex> lock(onlineProcessingLock());
  installedOnlineService = service;
}

// --- pacing ------------------------------------------------------------------

int frameSleepMilliseconds(const FramePacing &p) {
  if (p.remaining < 0.0001) return -1;
  if (!p.hasAudioReserve) return -1;  // let the emulation catch up with the device
  double sleep;
  if (p.audioBufferFull) {
    sleep = p.remaining / 0.7;
  } else {
    const double base = 0.9 * p.period;
    const double cap = p.drawTime > base + p.previousDraw ? base + p.drawTime : base + p.previousDraw;
    sleep = std::min(p.remaining, cap);
  }
  // Wake after about 80 % of the computed time.
  const double ms = sleep * 800.0;
  if (!(ms > 0.0)) return 0;
  return ms > 1000.0 ? 1000 : static_cast<int>(ms);
}

int deadlineSleepMilliseconds(double deadline, double now) {
  const double ms = (deadline - now) * 1000.0;
  if (!(ms >= 1.0)) return 0;
  return ms > 1000.0 ? 1000 : static_cast<int>(ms);
}

int skippedFrameSleepMilliseconds(double period, double elapsed) {
  const double ms = (period - elapsed) * 1000.0;
  if (!(ms >= 1.0)) return 1;
  return ms > 1000.0 ? 1000 : static_cast<int>(ms);
}

// --- construction and shutdown ----------------------------------------------

namespace {
void shutdownAtExit() { GameManager::getInstance().shutdown(); }
}  // namespace

GameManager &GameManager::getInstance() {
  static GameManager instance;
  // Registered once the instance is complete, so that it runs before the
  // instance (and everything built before it) is destroyed.
  static const bool registered = (std::atexit(shutdownAtExit) == 0);
  (void)registered;
  return instance;
}

GameManager::GameManager() {
  frameBuffer = new FrameBuffer<unsigned short>(1);
  // Start-up sets the build values before it creates this object; the record's
  // own defaults stand for the screen sizes when nobody has set them.
  const int profileProduct = PlatformProfile::getInstance().productId;
  productId = profileProduct ? profileProduct : 7;
  ScreenSizes::getInstance();
  netSession = &NetSession::getInstance();
  scanlineMode = std::clamp(engine::services().getIntegerForKey("scanlinesID", 0), 0, 2);
  pthread_mutex_init(&inputLock, nullptr);
  // Every process-wide object the thread uses exists before it starts, so it
  // is destroyed only after this object, whose destruction joins the thread.
  audioSystem();
  audioLock();
  P2PChannel::getInstance();
  engine::services();
  thread_ = std::thread(&GameManager::threadMain, this);
  threadStarted_ = true;
}

GameManager::~GameManager() {
  shutdown();
  delete inputRecorder;
  inputRecorder = nullptr;
  delete frameBuffer;
  frameBuffer = nullptr;
  delete emulator;
  emulator = nullptr;
  pthread_mutex_destroy(&inputLock);
}

bool GameManager::onEmulatorThread() const { return std::this_thread::get_id() == threadId_.load(); }

void GameManager::shutdown() {
  std::lock_guard<std::mutex> lock(shutdownMutex_);
  if (!threadStarted_ || !thread_.joinable()) return;
  quit_ = true;
  NoopCmd::post();  // ends an idle wait at once
  if (onEmulatorThread()) {
    // exit() called from the emulator thread itself: it cannot wait for itself.
    thread_.detach();
    return;
  }
  thread_.join();
}

void GameManager::setClock(EmulatorClock *clock) { clock_.store(clock); }

EmulatorClock &GameManager::clock() {
  EmulatorClock *c = clock_.load();
  return c ? *c : engineClock();
}

// --- the emulator thread ------------------------------------------------------

void GameManager::pumpOnlineService() {
  std::lock_guard<std::recursive_mutex> lock(onlineProcessingLock());
  if (installedOnlineService) installedOnlineService->pumpFromEmulatorThread();
}

void GameManager::applyDeferredResets() {
  if (!emulator) {
    clearInputPending_ = false;
    resetAudioPending_ = false;
    return;
  }
  if (clearInputPending_.exchange(false)) emulator->clearInput();
  if (resetAudioPending_.exchange(false)) emulator->resetAudio();
}

void GameManager::threadMain(GameManager *self) {
  self->threadId_ = std::this_thread::get_id();
  while (!self->quit_) {
    // Idle: run commands one at a time, waking at least every 100 ms.
    while (self->paused && !self->quit_) {
      if (EmuCommand *command = CommandQueue::popWait()) {
        // What was asked before the command (a stop's input clear) is done first.
        self->applyDeferredResets();
        command->execute();
        delete command;
      }
      self->applyDeferredResets();
      self->reloadPendingRomExtras();
      self->pumpOnlineService();
    }
    if (self->quit_) break;
    self->inRunPhase_ = true;
    self->runPhase();
    self->inRunPhase_ = false;
  }
  self->threadExited_ = true;
}

void GameManager::runPhase() {
  if (!emulator) {
    // Nothing to run: go back to idling.
    paused = true;
    return;
  }
  EmulatorClock &clk = clock();
  const double fps = emulator->framesPerSecond();
  const double period = fps > 0.0 ? 1.0 / fps : 1.0 / 60.0;
  double now = clk.now();
  double previousDraw = now;
  // Without a sound device: the deadline of the frame that runs next.
  bool pacedByDeadline = false;
  double deadline = 0.0;
  emulator->onRunStart();

  for (;;) {
    const double frameStart = now;
    applyDeferredResets();  // before the commands posted after it was asked
    CommandQueue::runPending();
    pumpOnlineService();
    if (quit_) return;
    if (paused || !emulator) {
      if (emulator) {
        emulator->onPause();
        emulator->pauseAudio();
      }
      applyDeferredResets();
      return;
    }
    applyDeferredResets();

    // With no device the ring is never drained: a frame's sound would only wait
    // for room and be dropped, so no frame gives it, and the clock sets the pace.
    // The sound chip still runs, so the machine's state does not depend on the device.
    const bool deviceOpen = emulator->audioDeviceOpen();
    const bool ran = runFrame(true, deviceOpen);
    reloadPendingRomExtras();  // also after a rollback in a frame that could not run
    if (!ran && paused) continue;  // paused meanwhile: leave at the loop's top
    if (!ran) emulator->pauseAudio();
    now = clk.now();
    if (!ran) {
      // Nothing could run (peer, held-back frames, inputs): wait for the next
      // period instead of spinning.
      pacedByDeadline = false;
      clk.sleepMilliseconds(skippedFrameSleepMilliseconds(period, now - frameStart));
      now = clk.now();
      continue;
    }

    if (!deviceOpen) {
      // No device drains the audio ring, so its level cannot set the pace:
      // each frame ends at its own deadline on the clock, one period after the
      // last (a loop that fell more than a few frames behind starts anew).
      if (!pacedByDeadline || now - deadline > kDeadlineSlack * period) deadline = frameStart;
      pacedByDeadline = true;
      deadline += period;
      const int ms = deadlineSleepMilliseconds(deadline, now);
      if (ms > 0) {
        clk.sleepMilliseconds(ms);
        now = clk.now();
      }
      continue;
    }
    pacedByDeadline = false;

    FramePacing pacing{period,
                       period - (now - frameStart),
                       emulator->hasAudioReserve(),
                       emulator->isAudioBufferFull(),
                       engine::services().drawSceneTime(),
                       previousDraw};
    const int ms = frameSleepMilliseconds(pacing);
    if (ms < 0) continue;
    clk.sleepMilliseconds(ms);
    now = clk.now();
    previousDraw = pacing.drawTime;
  }
}

bool GameManager::runFrame(bool render, bool giveAudio) {
  if (!emulator) return false;
  // One mode for the whole frame. A pause request stores paused before it
  // drops the mode, so a dropped mode seen here means the pause is on: the
  // frame is left to the next run.
  const RunMode mode = runMode.load();
  if (mode != kRunModeGame && paused) return false;
  if (mode == kRunModeGame) {
    inputRecordSize = 10;
    netSession->idle();
    if (!(peerStarted && sessionRunning && netSession->matchReady)) return false;
    if (waitFrames > 0) {
      --waitFrames;
      return false;
    }
    const int size = std::clamp(inputRecordSize.load(), 0, NetSession::kMaxInputSize);
    uint8_t records[2 * NetSession::kMaxInputSize] = {};
    uint8_t outputs[2 * NetSession::kMaxInputSize] = {};
    readInput();
    buildInputRecords(records);
    for (int p = 0; p < 2; ++p)
      if (!netSession->addLocalInput(records + p * size, p)) return false;
    if (!netSession->synchronizeInput(outputs)) return false;
    if (inputRecorder) inputRecorder->record(frameCounter, outputs);
    applyInputs(1, outputs);
    applyInputs(2, outputs + size);
  }

  if (mode == 2) frameAnchor_ = {frameCounter.load(), netSession->effectFrame()};
  {
    // The frame's hooks post their effects under the session lock, and the
    // session's own calls hold that lock while they save and load the board:
    // taking it first keeps one order (session, then board) on every path.
    std::lock_guard<std::recursive_mutex> lock(netSession->sessionLock);
    runBoardFrame(render, giveAudio);
  }

  if (render && frameBuffer && frameBuffer->allocated()) {
    if (unsigned short *picture = frameBuffer->beginWrite()) emulator->copyPicture(picture, frameBuffer->width());
    frameBuffer->endWrite();
  }
  ++frameCounter;

  if (mode == 2) {
    netSession->frameAdvanced();
    netSession->idle();
  }

  {
    KS__ScopedLock lock(&callbacksLock);
    auto it = scheduledCallbacks.find(frameCounter);
    if (it != scheduledCallbacks.end()) {
      // Copied first: the callback may clear the map (stop).
      const Callback callback = it->second.callback;
      (this->*callback)();
    }
  }
  return true;
}

void GameManager::runBoardFrame(bool render, bool giveAudio) {
  // Whatever a frame's hooks ask that needs the board's machine lock (which
  // the frame holds) waits until the frame is over; a re-run frame of a
  // rollback counts as a frame too.
  const bool outer = inFrame_;
  inFrame_ = true;
  emulator->runFrame(render, true, giveAudio);
  inFrame_ = outer;
}

void GameManager::reloadPendingRomExtras() {
  if (!romExtrasPending_ || inFrame_) return;
  romExtrasPending_ = false;
  if (emulator) emulator->reloadRomExtras();
}

int GameManager::scheduleBaseFrame(int sessionFrame) {
  // Offline, and in the first run of an online frame, the frame being run is
  // frameCounter. A rollback re-runs earlier session frames while frameCounter
  // stays at the newest one: the re-run frame's own count is found from the
  // newest frame run, which both counters numbered together.
  if (sessionFrame < 0 || frameAnchor_.sessionFrame < 0) return frameCounter;
  return frameAnchor_.frameCounter - (frameAnchor_.sessionFrame - sessionFrame);
}

// --- run states ------------------------------------------------------------

void GameManager::boot(const char *name) {
  playState = kPlayStateMenus;
  setNameStorage_ = name ? name : "";
  setName = setNameStorage_.c_str();
  if (emulator) emulator->loadGame(setName, kEmulatorOutputSampleRate);
  reloadRomExtrasLater();
  booted = true;
}

void GameManager::reloadRomExtrasLater() {
  const double now = clock().now();
  if (romExtrasT0_ < 0.0) romExtrasT0_ = now;
  if (now - romExtrasT0_ < kRomExtrasDelay || !emulator) return;
  romExtrasPending_ = true;
  reloadPendingRomExtras();  // at once between frames, else once the frame is over
}

bool GameManager::startGame() {
  if (!(sessionRunning && netSession->matchReady)) {
    EmulatorShowWaitEvent::postShow();
    return false;
  }
  EmulatorShowWaitEvent::postHide();
  if (!emulator) {
    std::fprintf(stderr, "GameManager::startGame: no ROM set booted\n");
    return false;
  }
  if (frameBuffer->allocated())
    frameBuffer->unlockAll();
  else
    frameBuffer->allocate(emulator->frameWidth(0), emulator->frameHeight(0));
  frameCounter = 0;
  {
    KS__ScopedLock lock(&callbacksLock);
    scheduledCallbacks.clear();
  }
  frameAnchor_ = {};
  EmulatorStartEvent::post();
  return true;
}

void GameManager::startStage(int stage, int character1, int character2, int difficulty, int option) {
  if (!emulator) {
    std::fprintf(stderr, "GameManager::startStage: no ROM set booted\n");
    return;
  }
  // The stage start writes the board's memory from this thread: a pause made
  // just before must have taken effect, so that no frame runs meanwhile.
  if (!onEmulatorThread() && threadRunning() && !quit_ && paused && inRunPhase_) {
    CommandQueue::postAndWait(nullptr);
    while (inRunPhase_) std::this_thread::yield();  // it is leaving: at most the rest of one loop
  }
  runMode = kRunModeGame;
  bool started = false;
  {
    // The stage start runs frames, whose hooks take the session lock inside
    // the board's: the session lock first, as on the emulator thread.
    std::lock_guard<std::recursive_mutex> lock(netSession->sessionLock);
    started = emulator->startStage(stage, character1, character2, difficulty, option, frameDelay);
  }
  if (!started) {
    // Refused (values out of range): the game stays stopped, and the in-game
    // scene, told to leave, goes back to the menus.
    runMode = kRunModeNoGame;
    playState = kPlayStateMenus;
    EmulatorExitEvent::post();
    return;
  }
  stopped = false;
  delete inputRecorder;
  inputRecorder = new InputRecorder(2 * inputRecordSize, stage, difficulty, character2 != -1, option, emulator);
  resume();
}

void GameManager::releaseInput() {
  inputWords[0] = 0;
  inputWords[1] = 0;
  touchesCancelled();
  clearBoardInput();
}

void GameManager::clearBoardInput() {
  if (onEmulatorThread()) {
    if (emulator) emulator->clearInput();
  } else {
    // The emulator thread clears it between frames (or at once when idle).
    clearInputPending_ = true;
    NoopCmd::post();
  }
}

void GameManager::pause() {
  if (paused.exchange(true)) return;
  releaseInput();
}

void GameManager::resume() {
  if (!paused || stopped) return;
  // The mode first, so that no frame runs in the old mode once paused clears.
  if (runMode == kRunModeNoGame) runMode = kRunModeGame;
  paused = false;
  NoopCmd::post();
}

void GameManager::stop(bool lockCallbacks) {
  if (stopped.exchange(true)) return;
  playState = kPlayStateMenus;
  waitFrames = 0;
  releaseInput();
  if (lockCallbacks) {
    KS__ScopedLock lock(&callbacksLock);
    scheduledCallbacks.clear();
  } else {
    scheduledCallbacks.clear();  // the caller holds callbacksLock
  }
  if (onEmulatorThread()) {
    if (emulator) emulator->resetAudio();
  } else {
    resetAudioPending_ = true;
    NoopCmd::post();
  }
  if (!paused) pause();
}

void GameManager::requestPause() {
  if (paused) return;
  if (runMode != kRunModeGame) return;
  pause();
  EmulatorPausePeerCmd::post();
  EmulatorPauseEvent::post();
  if (!isOnlineMatch()) runMode = kRunModeNoGame;
}

bool GameManager::loadStateFile(const char *path) {
  if (!emulator || !path) return false;
  const int stateBytes = emulator->stateSize();
  std::vector<uint8_t> data;
  // A file larger than the largest zlib stream of a state image is no snapshot.
  const StateFile::ReadResult read =
      StateFile::readWhole(path, compressBound(static_cast<uLong>(std::max(stateBytes, 0))), data);
  switch (read) {
    case StateFile::ReadResult::Ok:
      break;
    case StateFile::ReadResult::CannotOpen:
      std::fprintf(stderr, "GameManager::loadStateFile: cannot open %s\n", path);
      return false;
    case StateFile::ReadResult::TooLarge:
      std::fprintf(stderr, "GameManager::loadStateFile: %s is larger than any saved state\n", path);
      return false;
    case StateFile::ReadResult::ShortRead:
      std::fprintf(stderr, "GameManager::loadStateFile: short read of %s\n", path);
      return false;
  }
  return emulator->loadState(data.data(), data.size(), true);
}

bool GameManager::saveStateFile() {
  if (!emulator) return false;
  const int size = emulator->stateSize();
  if (size <= 0) return false;
  std::vector<uint8_t> data(static_cast<size_t>(size));
  size_t length = data.size();
  if (!emulator->saveState(data.data(), &length, true) || length > data.size()) {
    std::fprintf(stderr, "GameManager::saveStateFile: the machine's state could not be saved\n");
    return false;
  }
  char *path = ResourcePaths::writableFile("save_state");
  // Written beside the old save and renamed over it: a crash or a full disk
  // keeps the previous save.
  const bool ok = path && StateFile::writeReplacing(path, data.data(), length);
  if (!ok) std::fprintf(stderr, "GameManager::saveStateFile: cannot write %s\n", path ? path : "save_state");
  std::free(path);
  return ok;
}
