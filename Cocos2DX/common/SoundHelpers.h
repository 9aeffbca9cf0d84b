#pragma once

#include <atomic>
#include <string>

// The menus' sound effects and music, on the mixer device that also carries the
// emulator's sound, and the helpers that attach, pause and resume the in-game
// layer (pausing the game pauses the menu music with it).

// 0 stopped (the emulator's sound owns the music stream), 1 playing, 2 paused.
extern std::atomic<int> MusicState;

// Plays an effect (nothing for an empty path) on the next of the channels 0 to 4.
void playSound(const char *path);
// v from 0 to 1: every channel's volume v x 128.
void setSoundVolume(float v);
// Starts path as looping music unless it is the track already playing.
void playMusic(const char *path);
// Halts the menu music and gives the music stream back to the emulator.
void stopMusic();
void setMusicVolume(float v);
// Playing menu music pauses (state 2); anything else is left as it is.
void pauseMenuMusic();
// Paused menu music plays again (any thread; one resume wins).
void resumeMusic();
// Pauses playing menu music and adds the in-game layer (tag 99, z 2) to the
// running scene when it has none.
void attachGameLayer();
void pauseGameLayer();
void resumeGameLayer();

// The path of the last music started.
const std::string &currentMusicPath();

// What the helpers ask of the mixer. The default goes to the process's SDL_mixer
// audio system; tests install a recording one.
class MenuAudio {
 public:
  virtual ~MenuAudio() = default;
  virtual bool isDeviceOpen() = 0;
  // Queues path (not looping) on channel, under the audio lock.
  virtual void playEffect(int channel, const char *path) = 0;
  virtual void setChannelVolume(int volume) = 0;
  virtual void setMusicVolume(int volume) = 0;
  virtual void pauseMusic() = 0;
  virtual void resumeMusic() = 0;
  virtual void playMusic(const char *path) = 0;
  virtual void stopMusic() = 0;
};
MenuAudio &menuAudio();
// Null restores the mixer's.
void setMenuAudio(MenuAudio *audio);
// The effect counter back to 0, the music stopped and forgotten (tests).
void resetSoundHelpers();

// The in-game layer's tag in the running scene.
constexpr int kGameLayerTag = 99;
