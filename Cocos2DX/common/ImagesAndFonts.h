#pragma once

#include "cocos2d.h"

// Images of the front end in their aspect-ratio variants, full-window backgrounds and
// splash pictures, image-backed menu items, fonts per language and the textured-rectangle
// drawer of the overlays. Names are relative paths without extension ("backgrounds/bg_x");
// the variant that suits the window is found through the file utilities.

// base + suffix + ".png", else base + suffix + ".jpg"; null when neither loads.
cocos2d::CCSprite *createSpriteWithSuffix(const char *base, const char *suffix);
// The variant for the window's ratio, then the others, then the unsuffixed name; a name
// with an extension is loaded as it is. Null when nothing loads.
cocos2d::CCSprite *loadSpriteForAspectRatio(const char *name);

// The same lookups for raw images (one reference, released by the caller); no
// extension shortcut.
cocos2d::CCImage *createImageWithSuffix(const char *base, const char *suffix);
cocos2d::CCImage *loadImageForAspectRatio(const char *name);

// "backgrounds/" + name, scaled to the window and centred; null when no variant exists.
cocos2d::CCSprite *loadBackground(const char *name);
// "backgrounds/bg_empty" fitted inside the window and centred; null when it is missing.
cocos2d::CCSprite *loadEmptyBackground();
// "splashes/" + name fitted inside the window and centred; null when it is missing.
cocos2d::CCSprite *loadSplash(const char *name);

// Initialises item from "menus/" + name and its "_roll" and "_disabled" variants (a name
// with an extension: that file alone). Null, with the item left as it was, when the normal
// image is missing.
cocos2d::CCMenuItemSprite *createMenuItemSprite(cocos2d::CCMenuItemSprite *item, const char *name,
                                                cocos2d::CCObject *target,
                                                cocos2d::SEL_MenuHandler selector);
// A new autoreleased item showing "menus/" + name; null when the image is missing (callers
// skip the item).
cocos2d::CCMenuItemSprite *createMenuImageItem(const char *name, cocos2d::CCObject *target,
                                               cocos2d::SEL_MenuHandler selector);

// Fonts by the stored "language".
bool usesCJKFont();
const char *fontName();
const char *textFontName();
int fontSizeNormal();
int fontSizeSmall();
int fontSizeLarge();

// This build starts with the tap-to-start screen, never with the intro.
bool startsWithIntro();

// Draws the whole texture into rect with the program the caller has made current:
// positions on attribute 0, texture coordinates on attribute 2, a 4-vertex strip.
void drawTexturedQuad(cocos2d::CCTexture2D *texture, const cocos2d::CCRect &rect);

namespace kes {
namespace images {
// The window ratio the lookups use: ScreenSizes' landscape width / height.
float currentWindowRatio();
}  // namespace images
}  // namespace kes
