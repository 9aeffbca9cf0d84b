/*
 * Shows a placeholder for a screen: create() builds the layer, and initWithName() fills it with a
 * coloured plate and the name centred over it.
 */
#include "game/StandInScreen.h"

USING_NS_CC;

StandInScreen *StandInScreen::create(const char *screenName) {
  StandInScreen *layer = new StandInScreen();
  if (layer->initWithName(screenName)) {
    layer->autorelease();
    return layer;
  }
  delete layer;
  return nullptr;
}

bool StandInScreen::initWithName(const char *screenName) {
  if (!KesCCLayer::init()) return false;
  // Constructing a std::string from null is undefined, so a null name becomes an empty one.
  name_ = screenName ? screenName : "";
  const CCSize size = CCDirector::sharedDirector()->getWinSize();
  if (CCLayerColor *plate = CCLayerColor::create(ccc4(24, 24, 64, 255), size.width, size.height)) addChild(plate, 0);
  if (CCLabelTTF *label = CCLabelTTF::create(name_.c_str(), "fonts/OldSansBlack.ttf", 32)) {
    label->setPosition(ccp(size.width / 2, size.height / 2));
    addChild(label, 1);
  }
  return true;
}
