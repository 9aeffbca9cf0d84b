#pragma once

// A running scene in the headless director for the visual tests, and small files.

#include <fstream>
#include <string>
#include <vector>

#include "platform/cocos/cocos2d.h"
#include "platform/cocos/core/CCHeadlessDirector.h"

namespace visualtest {

// Steps of an eighth of a second add up exactly.
constexpr float kStep = 0.125f;

struct Stage {
  cocos2d::CCHeadlessDirector headless;
  cocos2d::CCScene *scene = nullptr;
  explicit Stage(float w = 1024, float h = 768) : headless(w, h) {
    scene = cocos2d::CCScene::create();
    headless.director()->runWithScene(scene);
    headless.step(kStep);
  }
  ~Stage() { cocos2d::CCTextureCache::sharedTextureCache()->removeAllTextures(); }
  // Steps until an action run now has seen `seconds` (its first step counts as time 0).
  void runFor(float seconds) {
    const int steps = static_cast<int>(seconds / kStep + 0.5f) + 1;
    headless.stepFrames(steps, kStep);
  }
};

inline void writeBytes(const std::string &path, const std::vector<uint8_t> &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace visualtest
