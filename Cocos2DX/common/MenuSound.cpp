/*
 * Routes menu sounds through two replaceable function pointers, atomic so that a call loads a
 * whole pointer even while another thread installs one.
 */
#include "Cocos2DX/common/MenuSound.h"

#include <atomic>

#include "Cocos2DX/common/SoundHelpers.h"

namespace menusound {
namespace {

void defaultPlay(const char *path) { ::playSound(path); }
void defaultStop() { ::stopMusic(); }

std::atomic<Player> gPlayer{&defaultPlay};
std::atomic<Stopper> gStopper{&defaultStop};

}  // namespace

void play(const char *path) {
  // Null and empty paths end here and never reach a player.
  if (path && *path) gPlayer.load()(path);
}
void stopMusic() { gStopper.load()(); }
void setPlayer(Player player) { gPlayer = player ? player : &defaultPlay; }
void setMusicStopper(Stopper stopper) { gStopper = stopper ? stopper : &defaultStop; }

}  // namespace menusound
