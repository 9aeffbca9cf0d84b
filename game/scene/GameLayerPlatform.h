#pragma once

// What the game layer asks of the window: whether a key is held right now, and
// the mouse cursor's visibility. By default the program's window answers (no
// key held and nothing changed without one); tests install their own.
class GameLayerPlatform {
 public:
  virtual ~GameLayerPlatform() = default;
  virtual bool isKeyDown(int virtualKey) { (void)virtualKey; return false; }
  virtual void setCursorHidden(bool hidden) { (void)hidden; }
};

GameLayerPlatform &gameLayerPlatform();
void installGameLayerPlatform(GameLayerPlatform *platform);  // null restores the stand-in
