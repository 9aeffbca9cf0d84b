/*
 * Turns image names into sprites, raw images and menu items by handing cocos2d loaders to the
 * variant search, which tries one path after another until something loads. The search ratio comes
 * from ScreenSizes, while scaling and centring use the director's window size. Font names are
 * looked up from the stored language at each call, so a changed setting shows at the next one.
 */
#include "Cocos2DX/common/ImagesAndFonts.h"

#include <string>

#include "Cocos2DX/common/FontChoice.h"
#include "Cocos2DX/common/ImageVariants.h"
#include "Emulator/picture/DisplayRecords.h"

USING_NS_CC;
using namespace kes::images;

namespace {

// CCSprite::create returns autoreleased sprites, so whoever receives one must add or retain it
// before the pool drains.
Loader<CCSprite> spriteLoader() {
  return [](const std::string &path) { return CCSprite::create(path.c_str()); };
}

// The format follows the ending: only a lower-case ".png" is read as PNG, any other path as JPEG.
// On success the caller owns the reference that new gave.
CCImage *loadImageFile(const std::string &path) {
  const bool png = path.size() >= 4 && path.compare(path.size() - 4, 4, ".png") == 0;
  auto *image = new CCImage();
  if (image->initWithImageFile(path.c_str(), png ? CCImage::kFmtPng : CCImage::kFmtJpg)) return image;
  image->release();
  return nullptr;
}

CCSize winSize() { return CCDirector::sharedDirector()->getWinSize(); }

// The picture at its unscaled size (the content size at scale 1).
CCSize unscaledSize(CCSprite *sprite) { return sprite->getContentSize(); }

// Accepts null so that a lookup result can be passed straight in. An 800 x 600 picture in a 1600 x
// 900 window gets min(2, 1.5) = 1.5 and covers 1200 x 900, leaving room at both sides.
CCSprite *fitted(CCSprite *sprite) {
  if (!sprite) return nullptr;
  const CCSize win = winSize(), img = unscaledSize(sprite);
  sprite->setScale(fitInsideScale(win.width, win.height, img.width, img.height));
  sprite->setPosition(CCPoint(win.width / 2, win.height / 2));
  return sprite;
}

int language(int defaultValue) {
  return CCUserDefault::sharedUserDefault()->getIntegerForKey("language", defaultValue);
}

}  // namespace

float kes::images::currentWindowRatio() {
  const ScreenSizes &s = ScreenSizes::getInstance();
  return windowRatio(s.landscapeWidth, s.landscapeHeight);
}

CCSprite *createSpriteWithSuffix(const char *base, const char *suffix) {
  if (!base || !suffix) return nullptr;
  return loadWithSuffix<CCSprite>(base, suffix, spriteLoader());
}

CCSprite *loadSpriteForAspectRatio(const char *name) {
  if (!name) return nullptr;
  return loadVariantOrNamed<CCSprite>(name, currentWindowRatio(), spriteLoader());
}

CCImage *createImageWithSuffix(const char *base, const char *suffix) {
  if (!base || !suffix) return nullptr;
  return loadWithSuffix<CCImage>(base, suffix, loadImageFile);
}

// A name such as "a.png" still gets suffixes here and is tried as "a.png_4_3.png".
CCImage *loadImageForAspectRatio(const char *name) {
  if (!name) return nullptr;
  return loadForRatio<CCImage>(name, currentWindowRatio(), loadImageFile);
}

CCSprite *loadBackground(const char *name) {
  if (!name) return nullptr;
  CCSprite *sprite = loadSpriteForAspectRatio((std::string("backgrounds/") + name).c_str());
  if (!sprite) return nullptr;
  const CCSize win = winSize(), img = unscaledSize(sprite);
  sprite->setScale(backgroundScale(win.width, win.height, img.width, img.height));
  sprite->setPosition(CCPoint(win.width / 2, win.height / 2));
  return sprite;
}

CCSprite *loadEmptyBackground() { return fitted(loadSpriteForAspectRatio("backgrounds/bg_empty")); }

CCSprite *loadSplash(const char *name) {
  if (!name) return nullptr;
  return fitted(loadSpriteForAspectRatio((std::string("splashes/") + name).c_str()));
}

CCMenuItemSprite *createMenuItemSprite(CCMenuItemSprite *item, const char *name, CCObject *target,
                                       SEL_MenuHandler selector) {
  if (!item || !name) return nullptr;
  CCNode *normal = nullptr, *selected = nullptr, *disabled = nullptr;
  // A name with an extension is used without the "menus/" prefix, and the selected and disabled
  // images stay null.
  if (hasFileExtension(name)) {
    normal = CCSprite::create(name);
  } else {
    const std::string base = std::string("menus/") + name;
    normal = loadSpriteForAspectRatio(base.c_str());
    // Leaving here saves the lookups of the two optional images, either of which may be null.
    if (!normal) return nullptr;
    selected = loadSpriteForAspectRatio((base + "_roll").c_str());
    disabled = loadSpriteForAspectRatio((base + "_disabled").c_str());
  }
  if (!normal) return nullptr;
  if (!item->initWithNormalSprite(normal, selected, disabled, target, selector)) return nullptr;
  return item;
}

CCMenuItemSprite *createMenuImageItem(const char *name, CCObject *target, SEL_MenuHandler selector) {
  if (!name) return nullptr;
  CCSprite *image = loadSpriteForAspectRatio((std::string("menus/") + name).c_str());
  if (!image) return nullptr;
  return CCMenuItemSprite::create(image, nullptr, nullptr, target, selector);
}

// The defaults for a missing setting differ (1 here, 0 in fontName), but both lead to the title
// font.
bool usesCJKFont() { return kes::fonts::usesCJKFontForLanguage(language(1)); }
const char *fontName() { return kes::fonts::fontNameForLanguage(language(0)); }
const char *textFontName() { return usesCJKFont() ? kes::fonts::kWideFont : fontName(); }
int fontSizeNormal() { return kes::fonts::kFontSizeNormal; }
int fontSizeSmall() { return kes::fonts::kFontSizeSmall; }
int fontSizeLarge() { return kes::fonts::kFontSizeLarge; }

bool startsWithIntro() { return false; }

void drawTexturedQuad(CCTexture2D *texture, const CCRect &rect) {
  if (!texture) return;
  const float x = rect.origin.x, y = rect.origin.y, w = rect.size.width, h = rect.size.height;
  // A texture may be larger than its picture; these two bound the part that is used.
  const float maxS = texture->getMaxS(), maxT = texture->getMaxT();
  const GLfloat vertices[] = {x, y, x + w, y, x, y + h, x + w, y + h};
  // The edge at y gets maxT and the edge at y + h gets 0, because the picture's first row lies at
  // t = 0.
  const GLfloat coordinates[] = {0, maxT, maxS, maxT, 0, 0, maxS, 0};
  ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
  ccGLBindTexture2D(texture->getName());
  // With a buffer bound, the two pointers below would be taken as offsets into it instead of
  // addresses of the local arrays.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, vertices);
  glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, coordinates);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}
