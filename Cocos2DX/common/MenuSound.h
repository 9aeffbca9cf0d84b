#pragma once

// The menu sounds and music the screen bases ask for, through replaceable
// players so tests can hear what was played.
namespace menusound {

constexpr const char *kPreselect = "resources/sounds/brkvey_preselect.wav";
constexpr const char *kSelect = "resources/sounds/brkvey_select.wav";

using Player = void (*)(const char *path);
using Stopper = void (*)();

// Plays an effect through the installed player (the program's sound helpers
// by default).
void play(const char *path);
// Stops the menu music.
void stopMusic();

// Null restores the defaults.
void setPlayer(Player player);
void setMusicStopper(Stopper stopper);

}  // namespace menusound
