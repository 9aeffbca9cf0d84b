/*
 * Declares the class that answers the generic emulator interface for one board with a fixed 304 x
 * 224 picture. Fixed properties are answered inline from constants, while input, frame, sound and
 * state calls are declared here without bodies. The picture getters describe one layout and have
 * to change together: two bytes per pixel make a packed row 608 bytes and a whole picture 136192
 * bytes.
 */
#pragma once

#include "Emulator/EmulatorBase.h"

struct TitleHooks;

// The emulator interface over the arcade board and a title's hook table
// (this title's by default; null runs the board without hooks). Apart from the
// table it keeps no state of its own: the board's state is process-wide.
class TavrilEmulator : public EmulatorBase {
 public:
  TavrilEmulator();
  // The pointer is kept as given and this class declares nothing that frees it, so the table has
  // to outlive the emulator.
  explicit TavrilEmulator(const TitleHooks *hooks) : hooks_(hooks) {}

  static constexpr int kWidth = 304;
  static constexpr int kHeight = 224;
  // GL_RGB and GL_UNSIGNED_SHORT_5_6_5 as plain numbers, so no OpenGL header is needed here. 5 + 6
  // + 5 = 16 bits is why bytesPerPixel() answers 2.
  static constexpr unsigned kGlRgb = 0x1907;
  static constexpr unsigned kGlUnsignedShort565 = 0x8363;
  static constexpr int kStateSize = 310000;
  static constexpr int kAnalogRange = 512;

  int bytesPerPixel() const override { return 2; }
  int frameHeight(int = 0) const override { return kHeight; }
  int frameWidth(int = 0) const override { return kWidth; }
  unsigned pixelFormat() const override { return kGlRgb; }
  unsigned pixelType() const override { return kGlUnsignedShort565; }
  // About 16.9 ms per frame; pacing at 60 would run roughly 1.4% fast.
  float framesPerSecond() const override { return 59.185608f; }

  void pauseAudio() override;
  void resetAudio() override;
  bool hasAudioReserve() override;
  bool isAudioBufferFull() override;
  bool audioDeviceOpen() override;

  void clearInput() override;
  void loadGame(const char *setName, int sampleRate) override;
  void reloadRomExtras() override;

  int analogRange() const override { return kAnalogRange; }
  void preInputHook(uint32_t *inputWord) override;
  void postInputHook(int16_t *statusWord) override;
  void setPlayerButtons(int player, uint32_t mask) override;
  void touchHook(int player, int16_t x, int16_t y) override;

  void runFrame(bool render, bool produceAudio, bool giveAudio) override;
  void copyPicture(uint16_t *destination, int pitch) override;

  bool startHowToPlay() override;
  bool startStage(int stage, int character1, int character2, int difficulty, int option,
                  int frameDelay) override;
  void playerLeft(int player) override;

  int stateSize() const override { return kStateSize; }
  bool loadState(const uint8_t *buffer, size_t length, bool compressed, int unused = 0) override;
  bool saveState(uint8_t *buffer, size_t *length, bool compressed, int unused = 0) override;
  void loadMatchState(uint8_t **cursor) override;
  void saveMatchState(uint8_t **cursor) override;
  // The rollback calls below take no length, so a buffer has to be sized from this first.
  int rollbackStateSize() const override;
  void saveRollbackState(uint8_t *out) override;
  void loadRollbackState(const uint8_t *in) override;
  void resumeFromSuspend() override;
  void suspend() override;

  void resetHook(int player, uint8_t kind) override;
  bool hasAutofireHook() const override { return true; }
  bool applyAutofire(uint32_t *, int *, int) override { return false; }

 private:
  const TitleHooks *hooks_;
};
