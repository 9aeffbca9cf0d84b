/*
 * Supplies the default start scene: one opaque colour layer, or an empty scene when the layer
 * cannot be created.
 */
#include "Cocos2DX/common/FirstScene.h"

#include "cocos2d.h"

USING_NS_CC;

CCScene *standInFirstScene() {
  CCScene *scene = CCScene::create();
  if (CCLayerColor *layer = CCLayerColor::create(ccc4(kStandInColour[0], kStandInColour[1], kStandInColour[2], 255)))
    scene->addChild(layer);
  return scene;
}

std::function<CCScene *()> firstScene = standInFirstScene;
