/*
 * Stands in for the board behind the EmulatorBase interface: calls from the runtime become
 * counters and recorded arguments, and public fields set what the board answers. A frame run goes
 * through runFrame, which counts the frame, checks that buttons were set since the last one, feeds
 * the modelled audio ring and then calls the test's own onFrame action. Audio questions are
 * answered from plain flags until enableAudioModel switches them to the ring level.
 */
#pragma once

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "Emulator/EmulatorBase.h"

// A board stand-in: counts what the runtime asks of it, can run a scripted
// action inside each frame, and models an audio ring drained by a device
// clock so that pacing can be observed on a fake clock.
class FakeEmulator : public EmulatorBase {
 public:
  // Picture.
  int bytesPerPixel() const override { return 2; }
  int frameHeight(int) const override { return 224; }
  int frameWidth(int) const override { return 304; }
  unsigned pixelFormat() const override { return 0x1907; }
  unsigned pixelType() const override { return 0x8363; }
  float framesPerSecond() const override { return 59.185608f; }

  void onPause() override { ++pauses; }
  void pauseAudio() override { ++audioPauses; }
  void resetAudio() override {
    ++audioResets;
    // The calling thread is kept so that a test can check which thread made the reset.
    resetAudioThread = std::this_thread::get_id();
  }
  void onRunStart() override { ++runStarts; }
  // With the model on, the ring starts at exactly 2048, so there is a reserve until the clock
  // first moves. The full mark is 12288: with the clock standing still, seven frames of about 1490
  // samples take 2048 to about 12480 and pass it.
  bool hasAudioReserve() override { return audioModel ? ringLevel() >= 2048 : audioReserve.load(); }
  bool isAudioBufferFull() override { return audioModel ? ringLevel() >= 2 * 6144 : audioFull.load(); }
  bool audioDeviceOpen() override { return deviceOpen.load(); }

  void clearInput() override {
    ++inputClears;
    clearInputThread = std::this_thread::get_id();
  }

  void loadGame(const char *, int sampleRate) override {
    // The delay comes before the records and the count is raised last, so a test that sees
    // loadGameCalls go up also sees the new loadedRate.
    if (loadDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(loadDelayMs));
    loadedRate = sampleRate;
    ++loadGameCalls;
  }
  void shutdown() override { ++shutdowns; }
  void reloadRomExtras() override {
    ++romReloads;
    // Sticky: one reload during a frame keeps this true for the rest of the object's life.
    romReloadInsideFrame = romReloadInsideFrame || insideFrame;
  }

  int analogRange() const override { return 512; }
  void preInputHook(uint32_t *) override {}
  void postInputHook(int16_t *) override {}
  void setPlayerButtons(int player, uint32_t mask) override {
    // Players are numbered from 1, so slot 0 stays unused and other numbers are dropped. The call
    // still counts as applied inputs whatever the player number.
    if (player == 1 || player == 2) buttons[player] = mask;
    inputsApplied = true;
  }
  void touchHook(int, int16_t, int16_t) override {}

  void runFrame(bool, bool, bool giveAudio) override {
    insideFrame = true;
    ++framesRun;
    if (giveAudio) ++framesGivingAudio;
    if (!inputsApplied) ++framesWithoutInputs;  // a frame run outside the game mode
    // Cleared after the check, so the next frame needs a setPlayerButtons call of its own or it is
    // counted in framesWithoutInputs.
    inputsApplied = false;
    if (audioModel) pushFrameAudio();
    // Called while insideFrame is still true, so a reloadRomExtras made by the action is noticed
    // as one inside the frame. The frame number passed starts at 1.
    if (onFrame) onFrame(framesRun.load());
    insideFrame = false;
  }
  void copyPicture(uint16_t *destination, int pitch) override {
    ++pictureCopies;
    lastPitch = pitch;
    // Marks the first pixel with the low 16 bits of the frame count and leaves the rest of the
    // picture untouched; frame 65537 would give 1.
    destination[0] = static_cast<uint16_t>(framesRun.load());
  }

  bool startStage(int stage, int c1, int c2, int difficulty, int option, int frameDelay) override {
    ++stageStarts;
    // The arguments are recorded even when the start is then refused.
    stageArgs = {stage, c1, c2, difficulty, option, frameDelay};
    return !refuseStageStart;
  }
  void playerLeft(int) override {}
  int stateSize() const override { return 64; }
  bool loadState(const uint8_t *buffer, size_t length, bool compressed, int) override {
    loadedState.assign(buffer, buffer + length);
    loadedCompressed = compressed;
    return true;
  }
  bool saveState(uint8_t *buffer, size_t *length, bool, int) override {
    // The caller sets *length to the room in its buffer; that many bytes are filled and the length
    // is left as it was.
    std::memset(buffer, 0xAB, *length);
    return true;
  }
  void loadMatchState(uint8_t **) override {}
  void saveMatchState(uint8_t **) override {}
  void resumeFromSuspend() override {}
  void suspend() override {}
  void resetHook(int, uint8_t) override {}
  bool hasAutofireHook() const override { return true; }
  bool applyAutofire(uint32_t *, int *, int) override { return false; }

  // Audio model: each frame pushes sampleRate / fps stereo samples; the device
  // drains 2 x sampleRate samples per second of `deviceClock`.
  void enableAudioModel(std::function<double()> deviceClock) {
    // The clock and the starting level must be in place before audioModel is set, because from
    // then on runFrame and the audio questions call clockFn. These writes take no lock, so enable
    // the model before frames run.
    clockFn = std::move(deviceClock);
    lastDrain = clockFn();
    level = 2048;
    audioModel = true;
  }
  double ringLevel() {
    std::lock_guard<std::mutex> lock(audioMutex);
    drain();
    return level;
  }

  // Atomic because the emulator thread changes these while a test may be reading them from its own
  // thread.
  std::atomic<int> framesRun{0}, pauses{0}, audioPauses{0}, audioResets{0}, runStarts{0}, inputClears{0},
      loadGameCalls{0}, shutdowns{0}, romReloads{0}, pictureCopies{0}, stageStarts{0};
  std::atomic<int> loadedRate{0}, lastPitch{0};
  std::atomic<bool> audioReserve{false}, audioFull{false}, deviceOpen{true};
  std::atomic<int> framesWithoutInputs{0}, framesGivingAudio{0};
  std::atomic<bool> inputsApplied{false};
  std::atomic<bool> insideFrame{false}, romReloadInsideFrame{false};
  std::atomic<uint32_t> buttons[3] = {0, 0, 0};
  std::atomic<std::thread::id> clearInputThread{}, resetAudioThread{};
  // Unlike the counters, the vectors and plain fields below have no protection of their own: set
  // them before the emulator thread uses them, and read results after synchronising with it.
  std::vector<int> stageArgs;
  std::vector<uint8_t> loadedState;
  bool loadedCompressed = false;
  int loadDelayMs = 0;
  bool refuseStageStart = false;  // startStage reports the values refused
  std::function<void(int frame)> onFrame;  // runs on the emulator thread inside each frame

 private:
  // Must be called with audioMutex held, since it changes level and lastDrain. The level is
  // brought up to date on demand from the time passed: 10 ms takes off 882 samples, and an empty
  // ring stays at zero.
  void drain() {
    const double t = clockFn();
    level -= (t - lastDrain) * 2 * 44100.0;
    if (level < 0) level = 0;
    lastDrain = t;
  }
  void pushFrameAudio() {
    std::lock_guard<std::mutex> lock(audioMutex);
    drain();
    // One frame adds about 1490.2 values, both channels counted. Draining first matters: otherwise
    // the cap below could cut samples for which the elapsed time had already made room.
    level += 2 * 44100.0 / 59.185608;
    if (level > 16384) level = 16384;  // a full ring drops the frame's samples
  }

  std::atomic<bool> audioModel{false};
  std::mutex audioMutex;
  std::function<double()> clockFn;
  double lastDrain = 0;
  double level = 0;
};
