/*
 * Registers makers so that the code opening these screens needs no knowledge of their classes;
 * both scene ids share one maker.
 */
#include "game/scene/InGameRegistration.h"

#include "Cocos2DX/common/ShellSeams.h"
#include "game/SceneFactory.h"
#include "game/scene/BKVEmuScene.h"
#include "game/scene/CCGameLayer.h"

void registerInGameScenes() {
  SceneFactory::setMaker(kSceneGameFromVideoOptions, &BKVEmuScene::scene);
  SceneFactory::setMaker(kSceneGameFromKeySettings, &BKVEmuScene::scene);
  shell::createGameLayer = []() -> cocos2d::CCLayer * { return CCGameLayer::create(); };
}
