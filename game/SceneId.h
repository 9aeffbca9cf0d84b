#pragma once

// The ids by which screens ask SceneFactory::createScene for the next screen.
// Every other value creates nothing.
enum SceneId : int {
  kSceneTapToStart = 1,  // boots the emulator first
  kSceneMainMenu = 2,
  kSceneSettings = 3,
  kSceneLanguageSettings = 4,
  kSceneVideoOptions = 5,
  kSceneSelectMode = 9,
  kScenePlayerSelect = 11,
  kSceneMissionSelect = 12,
  kSceneGameFromVideoOptions = 13,  // the in-game scene
  kSceneGameFromKeySettings = 14,   // the in-game scene, the same as 13
  kSceneParty = 22,
  kSceneLobbyBrowser = 23,
  kSceneNbPlayers = 29,
};
