#pragma once

#include <cstddef>
#include <cstdint>

// The interface through which the runtime drives an emulated machine without
// knowing which one: picture size and format, frame rate, frames, audio
// control, input, snapshots and the title's hooks. GameManager owns the one
// instance, handed over by EmulatorBootCmd. Everything runs on the emulator
// thread except startStage (UI thread, while the emulator thread idles) and the
// picture-size queries (UI thread, shader set-up).
class EmulatorBase {
 public:
  virtual ~EmulatorBase() = default;

  // Picture.
  virtual int bytesPerPixel() const = 0;
  virtual int frameHeight(int unused = 0) const = 0;
  virtual int frameWidth(int unused = 0) const = 0;
  virtual unsigned pixelFormat() const = 0;  // GL enum
  virtual unsigned pixelType() const = 0;    // GL enum
  virtual float framesPerSecond() const = 0;

  // Run phase and audio.
  virtual void onPause() {}
  virtual void pauseAudio() = 0;
  virtual void resetAudio() = 0;
  virtual void onRunStart() {}
  virtual bool hasAudioReserve() = 0;    // the audio ring holds its reserve
  virtual bool isAudioBufferFull() = 0;  // the audio ring is nearly full
  // Whether a sound device takes the frames' sound. Without one nothing drains
  // the ring: the frames give no sound and the clock alone paces them.
  virtual bool audioDeviceOpen() { return true; }

  // Input.
  virtual void clearInput() = 0;

  // Machine.
  virtual void loadGame(const char *setName, int sampleRate) = 0;
  virtual void shutdown() {}
  virtual void reloadRomExtras() = 0;

  // Analog input range and input hooks.
  virtual int analogRange() const = 0;
  virtual int analogRangeX() const { return analogRange(); }
  virtual int analogRangeY() const { return analogRange(); }
  virtual void preInputHook(uint32_t *inputWord) = 0;
  virtual void postInputHook(int16_t *statusWord) = 0;
  // player 1 or 2; other players are ignored.
  virtual void setPlayerButtons(int player, uint32_t mask) = 0;
  virtual void touchHook(int player, int16_t x, int16_t y) = 0;
  virtual void touchHook2(int /*player*/, int /*value*/) {}

  // Frames.
  virtual void runFrame(bool render, bool produceAudio, bool giveAudio) = 0;
  // Copies the visible picture; pitch is in pixels.
  virtual void copyPicture(uint16_t *destination, int pitch) = 0;
  virtual void waitForNextFrame(int /*fps*/, int /*frameNumber*/, double /*startTime*/) {}

  // Title runs.
  virtual bool startIntro() { return false; }
  virtual bool startHowToPlay() { return false; }
  // False when the title refuses the values (nothing is started then).
  virtual bool startStage(int stage, int character1, int character2, int difficulty, int option,
                          int frameDelay) = 0;
  virtual void playerLeft(int player) = 0;

  // Snapshots.
  virtual int stateSize() const = 0;
  virtual bool loadState(const uint8_t *buffer, size_t length, bool compressed, int unused = 0) = 0;
  // length: capacity in, bytes written out.
  virtual bool saveState(uint8_t *buffer, size_t *length, bool compressed, int unused = 0) = 0;
  // The state both machines of an online match must share before it starts;
  // the cursor is advanced past what was read or written.
  virtual void loadMatchState(uint8_t **cursor) = 0;
  virtual void saveMatchState(uint8_t **cursor) = 0;
  // The title's own state that decides what its hooks report (events) but
  // that the board's snapshot does not hold. A rollback keeps it beside each
  // saved snapshot and restores it with that snapshot. None by default.
  virtual int rollbackStateSize() const { return 0; }
  virtual void saveRollbackState(uint8_t * /*out*/) {}
  virtual void loadRollbackState(const uint8_t * /*in*/) {}
  virtual void resumeFromSuspend() = 0;
  virtual void suspend() = 0;

  // Title hooks reached through the adapter.
  virtual void resetHook(int player, uint8_t kind) = 0;
  virtual bool hasAutofireHook() const = 0;
  // Returns true when the title handled autofire itself.
  virtual bool applyAutofire(uint32_t *inputWord, int *counter, int playerIndex) = 0;
};
