/*
 * Plays the menus' effects and music through a replaceable MenuAudio and pauses or resumes the
 * in-game layer. MusicState ties the music calls together: playMusic() sets 1, pauseMenuMusic()
 * moves 1 to 2, resumeMusic() moves 2 to 1 and stopMusic() sets 0. Attaching the game layer pauses
 * menu music first, and resuming the layer attaches one when the running scene has none.
 */
#include "Cocos2DX/common/SoundHelpers.h"

#include <SDL_mixer.h>

#include <mutex>

#include "Cocos2DX/common/ShellSeams.h"
#include "Emulator/AudioSystem.h"
#include "Emulator/sdl/AudioSystemSDLMixer.h"
#include "cocos2d.h"

USING_NS_CC;

std::atomic<int> MusicState{0};

namespace {

class MixerMenuAudio : public MenuAudio {
 public:
  bool isDeviceOpen() override { return mixerAudioSystem().isDeviceOpen(); }
  void playEffect(int channel, const char *path) override {
    // The lock is recursive, so a thread that already holds it can call in here.
    std::lock_guard<std::recursive_mutex> lock(audioLock());
    // The audio system keeps its own copy of the path for as long as it queues it.
    const AudioSystem<short>::SoundItem items[2] = {{path, false}, {nullptr, false}};
    mixerAudioSystem().playSounds(channel, items);
  }
  // Channel -1 addresses every mixer channel.
  void setChannelVolume(int volume) override { Mix_Volume(-1, volume); }
  void setMusicVolume(int volume) override { Mix_VolumeMusic(volume); }
  void pauseMusic() override { Mix_PauseMusic(); }
  void resumeMusic() override { Mix_ResumeMusic(); }
  void playMusic(const char *path) override {
    std::lock_guard<std::recursive_mutex> lock(audioLock());
    mixerAudioSystem().playMusic(path);
  }
  void stopMusic() override {
    std::lock_guard<std::recursive_mutex> lock(audioLock());
    mixerAudioSystem().stopMusic();
  }
};

MenuAudio *g_audio = nullptr;
int g_effectCounter = 0;
std::string g_musicPath;

}  // namespace

MenuAudio &menuAudio() {
  // Installing null leaves g_audio empty, and the next call here falls back to the mixer.
  if (!g_audio) {
    static MixerMenuAudio mixer;
    g_audio = &mixer;
  }
  return *g_audio;
}

void setMenuAudio(MenuAudio *audio) { g_audio = audio; }

void resetSoundHelpers() {
  g_effectCounter = 0;
  g_musicPath.clear();
  MusicState.store(0);
}

const std::string &currentMusicPath() { return g_musicPath; }

void playSound(const char *path) {
  if (!path || !*path) return;
  // Channels go round 0, 1, 2, 3, 4, 0, so a sixth effect lands on the channel of the first.
  const int channel = g_effectCounter % 5;
  ++g_effectCounter;
  menuAudio().playEffect(channel, path);
}

void setSoundVolume(float v) {
  MenuAudio &audio = menuAudio();
  // 0.5 gives 64 and 1 gives 128, SDL_mixer's full volume. The cast cuts the fraction, so 0.3
  // (38.4) gives 38.
  if (audio.isDeviceOpen()) audio.setChannelVolume(static_cast<int>(v * 128.0f));
}

void setMusicVolume(float v) {
  MenuAudio &audio = menuAudio();
  if (audio.isDeviceOpen()) audio.setMusicVolume(static_cast<int>(v * 128.0f));
}

void playMusic(const char *path) {
  if (!path || !*path) return;
  // The same path starts again after a pause or a stop, because only state 1 counts as playing.
  if (g_musicPath == path && MusicState.load() == 1) return;
  g_musicPath = path;
  menuAudio().playMusic(path);
  MusicState.store(1);
}

void stopMusic() {
  MenuAudio &audio = menuAudio();
  if (audio.isDeviceOpen()) audio.stopMusic();
  MusicState.store(0);
}

void resumeMusic() {
  int paused = 2;
  // The exchange lets one of several resuming threads through; the rest find 1 and return.
  if (!MusicState.compare_exchange_strong(paused, 1)) return;
  MenuAudio &audio = menuAudio();
  if (audio.isDeviceOpen()) audio.resumeMusic();
}

void pauseMenuMusic() {
  int playing = 1;
  if (MusicState.load() == 1) {
    MenuAudio &audio = menuAudio();
    if (audio.isDeviceOpen()) audio.pauseMusic();
    // Goes to 2 only if the state is still 1, so a stop made meanwhile on another thread is not
    // overwritten.
    MusicState.compare_exchange_strong(playing, 2);
  }
}

void attachGameLayer() {
  pauseMenuMusic();
  CCScene *scene = CCDirector::sharedDirector()->getRunningScene();
  if (!scene || scene->getChildByTag(kGameLayerTag)) return;
  CCLayer *layer = shell::createGameLayer ? shell::createGameLayer() : nullptr;
  // A layer whose init failed is not there to add.
  if (!layer) return;
  layer->setTag(kGameLayerTag);
  scene->addChild(layer, 2);
}

void pauseGameLayer() {
  CCScene *scene = CCDirector::sharedDirector()->getRunningScene();
  CCNode *layer = scene ? scene->getChildByTag(kGameLayerTag) : nullptr;
  if (!layer) return;
  // The layer stays in the scene, so its exit callbacks are run by hand to halt its schedule and
  // touches. The running check avoids a second exit.
  if (layer->isRunning()) {
    layer->onExitTransitionDidStart();
    layer->onExit();
  }
  if (shell::gameManagerPause) shell::gameManagerPause();
  layer->setVisible(false);
}

void resumeGameLayer() {
  CCScene *scene = CCDirector::sharedDirector()->getRunningScene();
  CCNode *layer = scene ? scene->getChildByTag(kGameLayerTag) : nullptr;
  if (!layer) {
    attachGameLayer();
    return;
  }
  if (!layer->isRunning()) {
    layer->onEnter();
    layer->onEnterTransitionDidFinish();
  }
  if (shell::gameManagerResume) shell::gameManagerResume();
  layer->setVisible(true);
}
