#pragma once

// A menu mixer that is always open and does nothing; recording ones override
// what they note.

#include "Cocos2DX/common/SoundHelpers.h"

namespace kestest {

class NullMenuAudio : public MenuAudio {
 public:
  bool isDeviceOpen() override { return true; }
  void playEffect(int, const char *) override {}
  void setChannelVolume(int) override {}
  void setMusicVolume(int) override {}
  void pauseMusic() override {}
  void resumeMusic() override {}
  void playMusic(const char *) override {}
  void stopMusic() override {}
};

}  // namespace kestest
