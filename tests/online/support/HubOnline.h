#pragma once

// The online service of this program against the in-process hub: its user's
// profile, the emulator thread's pump, and an in-game host on the real save file.

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "Cocos2DX/common/FileOperation.h"
#include "online/GalaxyManager.h"
#include "platform/galaxy/client/Profile.h"
#include "platform/galaxy/hub/InProcessHub.h"
#include "tests/game/RecordingInGameHost.h"

namespace hubonline {

// Adds the user to the hub and writes its profile at `path`, where the service
// will look for it when it starts; with rightToken false, the profile's token
// is not the user's, so the sign-in is refused.
inline void writeHubProfile(hubwire::InProcessHub &hub, uint64_t user, const std::string &name,
                            const std::string &path, bool rightToken = true) {
  const std::string token = hub.addUser(user, name);
  std::ofstream(path) << hub.profileText(user, rightToken ? token : "0000");
  setenv(galaxy::client::kProfileVariable, path.c_str(), 1);
}

// The emulator thread's pump, then `step` (the UI thread's frame, say), until
// cond holds (a bound, not a timing).
template <typename F, typename S>
bool pumpUntil(GalaxyManager &gm, F cond, S step) {
  for (int i = 0; i < 5000; ++i) {
    gm.pumpFromEmulatorThread();
    step();
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return cond();
}
template <typename F>
bool pumpUntil(GalaxyManager &gm, F cond) {
  return pumpUntil(gm, cond, [] {});
}

// The recording in-game host with the real save file's high scores and the
// manager's log-on.
struct SaveFileHost : ingametest::Host {
  GalaxyManager *manager = nullptr;
  void saveHighScore(int32_t score, int index) override { FileOperation::saveHighScore(score, index); }
  bool loggedOn() override { return manager->loggedOn.load(); }
  std::array<int32_t, 8> readHighScores() override {
    FileOperation::readHighScores();
    std::array<int32_t, 8> s{};
    for (int i = 0; i < 8; ++i) s[static_cast<size_t>(i)] = FileOperation::highScores[i];
    return s;
  }
};

}  // namespace hubonline
