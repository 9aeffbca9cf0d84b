#include "game/SceneFactory.h"


#include "Emulator/EmulatorCommands.h"
#include "Emulator/GameManager.h"
#include "Emulator/TavrilEmulator.h"
#include "game/StandInScreen.h"
#include "game/flow/BKVMainMenu.h"
#include "game/flow/BKVMissionSelect.h"
#include "game/flow/BKVPlayerSelect.h"
#include "game/flow/BKVSelectMode.h"
#include "game/flow/BKVSelectNbPlayers.h"
#include "game/flow/TapToStart.h"

USING_NS_CC;

namespace {

CCScene *standIn(const char *name) { return SceneFactory::wrap(StandInScreen::create(name)); }

struct Row {
  int id;
  const char *screen;
  bool built;  // false: the stand-in shows until the screen's own work lands
  SceneFactory::SceneMaker make;
  SceneFactory::SceneMaker override;
};

// Listed ids and the screens they give, in id order. A screen that exists
// takes its row with its own maker, e.g. {kSceneMainMenu, "BKVMainMenu", true,
// &sceneOf<BKVMainMenu>, nullptr}.
Row gTable[] = {
    {kSceneTapToStart, "TapToStart", true, &sceneOf<TapToStart>, nullptr},
    {kSceneMainMenu, "BKVMainMenu", true, &sceneOf<BKVMainMenu>, nullptr},
    {kSceneSettings, "BKVSettings", false, [] { return standIn("BKVSettings"); }, nullptr},
    {kSceneLanguageSettings, "BKVLanguageSettings", false, [] { return standIn("BKVLanguageSettings"); }, nullptr},
    {kSceneVideoOptions, "BKVVideoOptions", false, [] { return standIn("BKVVideoOptions"); }, nullptr},
    {kSceneSelectMode, "BKVSelectMode", true, &BKVSelectMode::scene, nullptr},
    {kScenePlayerSelect, "BKVPlayerSelect", true, &sceneOf<BKVPlayerSelect>, nullptr},
    {kSceneMissionSelect, "BKVMissionSelect", true, &sceneOf<BKVMissionSelect>, nullptr},
    {kSceneGameFromVideoOptions, "BKVEmuScene", false, [] { return standIn("BKVEmuScene"); }, nullptr},
    {kSceneGameFromKeySettings, "BKVEmuScene", false, [] { return standIn("BKVEmuScene"); }, nullptr},
    {kSceneParty, "BKVMultiplayerParty", false, [] { return standIn("BKVMultiplayerParty"); }, nullptr},
    {kSceneLobbyBrowser, "BKVMultiplayerLobby", false, [] { return standIn("BKVMultiplayerLobby"); }, nullptr},
    {kSceneNbPlayers, "BKVSelectNbPlayers", true, &sceneOf<BKVSelectNbPlayers>, nullptr},
};

Row *rowOf(int id) {
  for (Row &r : gTable) {
    if (r.id == id) return &r;
  }
  return nullptr;
}

EmulatorBase *makeTavrilEmulator() { return new TavrilEmulator(); }
SceneFactory::EmulatorMaker gEmulatorMaker = &makeTavrilEmulator;

}  // namespace

CCScene *SceneFactory::wrap(CCLayer *layer) {
  if (!layer) return nullptr;
  CCScene *scene = CCScene::create();
  if (!scene) return nullptr;
  scene->addChild(layer);
  return scene;
}

CCScene *SceneFactory::createScene(int id) {
  Row *row = rowOf(id);
  if (!row) return nullptr;
  if (id == kSceneTapToStart) {
    // Blocks until the emulator thread has loaded the ROM set and reset the
    // machine. The manager (and so its thread) exists first: a blocking post
    // with no thread to run it would never return.
    GameManager::getInstance();
    EmulatorBootCmd::post(gEmulatorMaker(), "brkvey");
  }
  SceneMaker make = row->override ? row->override : row->make;
  return make ? make() : nullptr;
}

const char *SceneFactory::screenName(int id) {
  const Row *row = rowOf(id);
  return row ? row->screen : nullptr;
}

bool SceneFactory::isBuilt(int id) {
  const Row *row = rowOf(id);
  return row && row->built;
}

void SceneFactory::setMaker(int id, SceneMaker maker) {
  if (Row *row = rowOf(id)) row->override = maker;
}

void SceneFactory::setEmulatorMaker(EmulatorMaker maker) { gEmulatorMaker = maker ? maker : &makeTavrilEmulator; }
