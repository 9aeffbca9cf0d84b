#include "Cocos2DX/common/FirstScene.h"

#include "cocos2d.h"

USING_NS_CC;

namespace {

// The stand-in first scene's one layer.
class StandInLayer : public CCPlainColorLayer {
 public:
  static StandInLayer *create() {
    auto *layer = new StandInLayer();
    if (layer->initWithColor(ccc4(kStandInColour[0], kStandInColour[1], kStandInColour[2], 255),
                             CCDirector::sharedDirector()->getWinSize().width,
                             CCDirector::sharedDirector()->getWinSize().height)) {
      layer->autorelease();
      return layer;
    }
    delete layer;
    return nullptr;
  }
};

}  // namespace

CCScene *standInFirstScene() {
  CCScene *scene = CCScene::create();
  if (StandInLayer *layer = StandInLayer::create()) scene->addChild(layer);
  return scene;
}

std::function<CCScene *()> firstScene = standInFirstScene;
