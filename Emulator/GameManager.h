#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <string>
#include <utility>

#include "Kestro/common/async/KS__Mutex.h"

class EmulatorBase;
class NetSession;
class InputRecorder;
template <typename T>
class FrameBuffer;

// The clock and the sleep the emulator thread paces its frames with. The
// default reads the engine's monotonic time of day and sleeps the thread;
// tests install a fake whose time moves only when it "sleeps".
class EmulatorClock {
 public:
  virtual ~EmulatorClock() = default;
  virtual double now() = 0;                    // seconds
  virtual void sleepMilliseconds(int ms) = 0;  // ms > 0
};

// What the frame loop sleeps after a frame that ran. remaining and the draw
// times are in seconds; the result is in milliseconds (0 = go on at once).
struct FramePacing {
  double period;         // seconds per frame
  double remaining;      // period minus the time the frame step took
  bool hasAudioReserve;  // the audio ring holds its reserve
  bool audioBufferFull;  // the audio ring is nearly full
  double drawTime;       // the UI thread's last scene-draw time
  double previousDraw;   // drawTime of the previous sleep (the clock reading at run start)
};
int frameSleepMilliseconds(const FramePacing &p);

// What the loop sleeps, with no sound device to pace it, to reach the frame's
// deadline (clock readings in seconds); 0 when it is reached already.
int deadlineSleepMilliseconds(double deadline, double now);

// What the loop sleeps after a frame that could not run (waiting for the peer,
// held-back frames, no inputs yet): the rest of the frame period, at least 1 ms.
int skippedFrameSleepMilliseconds(double period, double elapsed);

// A player's index: 0 for player 1, 1 for player 2. It is built only
// explicitly, so neither a flag nor a player number passes for it unnoticed.
struct PlayerIndex {
  constexpr explicit PlayerIndex(int index) : value(index) {}
  PlayerIndex(bool) = delete;
  static constexpr PlayerIndex fromNumber(int player) { return PlayerIndex(player - 1); }
  int value;
};

// Whether a player's A button repeats by itself while held.
enum class Autofire : bool { Off = false, On = true };
constexpr Autofire autofireFrom(bool on) { return on ? Autofire::On : Autofire::Off; }

// Bits of GameManager's option word.
constexpr uint32_t kGameOptionSoundHD = 0x100;  // start-up created the manager early ("SoundHD")

// Where the in-game layer draws the picture, in window pixels.
struct PictureRect {
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;
  bool operator==(const PictureRect &) const = default;
};

// The runtime's one process-wide object: the emulator thread and its run
// states, per-player input, frame-scheduled callbacks, picture settings and
// shaders, the emulator adapter and the frame buffer.
class GameManager {
 public:
  // The process-wide instance; the first call constructs it and starts the
  // emulator thread. The thread is shut down (quit, wake, join) at process
  // exit before any process-wide object it uses is destroyed.
  static GameManager &getInstance();

  // Stops the emulator thread and waits for it: sets the quit flag, wakes the
  // thread and joins it. Idempotent. Commands still queued are not run.
  void shutdown();
  bool threadRunning() const { return threadStarted_.load() && !threadExited_.load(); }
  bool onEmulatorThread() const;

  // --- run states -------------------------------------------------------
  void boot(const char *setName);             // thread, from EmulatorBootCmd
  bool startGame();                           // UI, from the game layer's draw
  void startStage(int stage, int character1, int character2, int difficulty, int option);  // UI
  void requestPause();                        // UI
  void pause();                               // UI and thread
  void resume();                              // UI and thread
  void stop(bool lockCallbacks);              // UI and thread
  bool loadStateFile(const char *path);       // caller's thread
  void reloadRomExtrasLater();                // thread
  bool saveStateFile();                      // thread; false when nothing was written

  // Body of the emulator thread and one frame step (giveAudio: its sound goes to the device).
  static void threadMain(GameManager *self);
  bool runFrame(bool render, bool giveAudio);

  // --- picture operations (defined with the frame buffer) ----------------
  void createShaders();
  void setShaderUniforms(unsigned program);
  void setScanlineMode(int mode);
  void setFiltering(bool on);
  void refreshScreenSize();
  void drawOverlays();

  // --- input and frame-scheduled callbacks --------------------------------
  void readInput();
  void applyAutofire(int playerIndex);
  void applyInputs(int player, const uint8_t *record);
  void buildInputRecords(uint8_t *out);
  // Indices other than 0 and 1 are ignored.
  void setAutofire(PlayerIndex player, Autofire state);
  void touchBegan(int id, float x, float y);
  void touchMoved(int id, float x, float y);  // caller holds inputLock
  void touchEnded(int id);
  void touchesCancelled();
  void scheduleGameOver(int frames);
  // A rollback undid the online session's frames from this one on: the
  // callbacks those frames scheduled go too (the re-run frames schedule again).
  void dropCallbacksScheduledFrom(int sessionFrame);
  void advanceFrame();

  // The option word (kGameOption* bits); set and read from any thread.
  void setOptions(uint32_t bits) { optionWord.fetch_or(bits); }
  bool hasOption(uint32_t bit) const { return (optionWord.load() & bit) != 0; }

  // The picture rectangle the in-game layer computed last (UI thread).
  void setPictureRect(const PictureRect &rect) { pictureRect = rect; }

  // Replaces the pacing clock (null restores the default). Call it while the
  // thread idles; it takes effect at the next run-phase entry.
  void setClock(EmulatorClock *clock);
  // The clock the runtime counts its seconds on (the pacing clock).
  EmulatorClock &clock();

  // A frame-scheduled callback: a member operation and the frame that
  // scheduled it.
  using Callback = void (GameManager::*)();
  struct ScheduledCallback {
    Callback callback;
    int scheduledAtFrame;
    int sessionFrame = -1;  // the online session's frame that scheduled it; -1 offline
  };

  // --- members ---------------------------------------------------------
  std::atomic<int> inputRecordSize{10};
  // What the player is doing, as the title's hooks follow it (the picture's
  // overlays skip states 0 and 5, which this title never sets).
  enum PlayState : int { kPlayStateMenus = 1, kPlayStatePlaying = 2, kPlayStateCharacterSelect = 3 };
  // Whether the emulator thread runs a game's frames.
  enum RunMode : int { kRunModeNoGame = 0, kRunModeGame = 2 };

  std::atomic<PlayState> playState{kPlayStateMenus};
  std::atomic<bool> anyKeyPressed{false};
  uint32_t frameInputs[2] = {0, 0};
  std::atomic<uint32_t> inputWords[2] = {0, 0};
  int16_t statusWords[2] = {0, 0};
  int16_t touchX[2] = {0, 0};
  int16_t touchY[2] = {0, 0};
  pthread_mutex_t inputLock;
  std::map<int, std::pair<float, float>> touches;
  std::atomic<bool> paused{true};
  std::atomic<bool> stopped{true};
  std::atomic<RunMode> runMode{kRunModeNoGame};
  std::atomic<int> frameCounter{0};
  std::map<int, ScheduledCallback> scheduledCallbacks;

  // Picture settings.
  bool filtering = false;
  bool pictureSettingsChanged = false;
  int aspectMode = 0;
  int scanlineMode = 0;
  unsigned hudProgram = 0;
  unsigned pictureProgram = 0;
  unsigned scanlineTexture = 0;
  bool shadersBuilt = false;
  bool pictureUniformsChanged = false;
  bool hudUniformsChanged = false;
  bool desktopShaderSource = false;
  int screenWidth = 768;
  int screenHeight = 1024;
  PictureRect pictureRect;
  std::atomic<uint32_t> optionWord{0};

  int autofireCounters[2] = {0, 0};
  std::atomic<bool> autofire[2] = {false, false};
  int frameDelay = 1;
  NetSession *netSession = nullptr;
  std::atomic<int> waitFrames{0};
  InputRecorder *inputRecorder = nullptr;
  FrameBuffer<unsigned short> *frameBuffer = nullptr;
  EmulatorBase *emulator = nullptr;
  const char *setName = nullptr;
  int productId = 7;
  std::atomic<bool> booted{false};
  KS__Mutex callbacksLock;

  GameManager(const GameManager &) = delete;
  GameManager &operator=(const GameManager &) = delete;

 private:
  GameManager();
  ~GameManager();

  void pumpOnlineService();
  void applyDeferredResets();
  // Drops every held key and touch, here and on the board.
  void releaseInput();
  void clearBoardInput();
  void runPhase();
  void gameOverCallback();
  // One frame of the board (first run or re-run), with the frame marked.
  void runBoardFrame(bool render, bool giveAudio);
  void reloadPendingRomExtras();
  // frameCounter's value for the frame being run (re-run frames included),
  // given the session frame being run (-1 without a session).
  int scheduleBaseFrame(int sessionFrame);

  std::thread thread_;
  std::atomic<std::thread::id> threadId_{};
  std::mutex shutdownMutex_;
  std::atomic<bool> threadStarted_{false};
  std::atomic<bool> threadExited_{false};
  std::atomic<bool> quit_{false};
  std::atomic<bool> inRunPhase_{false};
  std::atomic<EmulatorClock *> clock_{nullptr};
  // Work that a pause or stop on another thread leaves for the emulator
  // thread to do before its next frame, so no board state changes under a
  // running frame.
  std::atomic<bool> clearInputPending_{false};
  std::atomic<bool> resetAudioPending_{false};
  // ROM extras are re-read between frames only (emulator thread state).
  bool inFrame_ = false;
  bool romExtrasPending_ = false;
  // The newest online frame run: its frameCounter and its session frame.
  struct FrameAnchor {
    int frameCounter = 0;
    int sessionFrame = -1;
  };
  FrameAnchor frameAnchor_;
  double romExtrasT0_ = -1.0;
  std::string setNameStorage_;
};
