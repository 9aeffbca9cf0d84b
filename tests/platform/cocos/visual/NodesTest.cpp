/*
 * Runs sprites, the texture cache, colour cascading, text labels and content scale on a headless
 * director instead of a real display. Each test opens a Stage first, because that starts the
 * director, and its destructor empties the shared texture cache so that textures do not reach the
 * next test. Picture files are encoded in memory, written to a temporary folder and loaded by
 * path. Pixel checks read pendingPixels, the bytes a texture holds until it is drawn. The texture
 * limit, the bold switch and the content scale live outside the stage, so a test that changes one
 * puts it back itself.
 */
#include <gtest/gtest.h>

#include <iterator>

#include "TestImages.h"
#include "platform/cocos/visual/TextRasterizer.h"
#include "VisualStage.h"
#include "tests/support/TempFolder.h"

USING_NS_CC;
using visualtest::Stage;

namespace {

// The folder and the name are joined as they stand, so dir has to end in a separator. The four
// channels are fixed here, so rgba needs w * h * 4 bytes.
std::string writePng(const std::string &dir, const std::string &name, int w, int h,
                     const std::vector<uint8_t> &rgba) {
  const std::string path = dir + name;
  visualtest::writeBytes(path, testimages::encodePng(w, h, 4, rgba));
  return path;
}

}  // namespace

TEST(Sprites, FileSpritesKeepTheirPixelsUntilDrawnAndShareTheCachedTexture) {
  Stage stage;
  const filetest::TempFolder folder;
  const std::string &dir = folder.path();
  const std::string png = writePng(dir, "a.png", 3, 5, testimages::solid(3, 5, 4, {255, 0, 0, 128}));
  visualtest::writeBytes(dir + "b.jpg", testimages::encodeJpeg(4, 4, testimages::solid(4, 4, 3, {0, 0, 255})));

  CCSprite *a = CCSprite::create(png.c_str());
  ASSERT_NE(a, nullptr);
  EXPECT_FLOAT_EQ(a->getContentSize().width, 3);
  EXPECT_FLOAT_EQ(a->getContentSize().height, 5);
  EXPECT_FLOAT_EQ(a->getAnchorPoint().x, 0.5f);
  CCTexture2D *t = a->getTexture();
  // Storage grows to powers of two, so a 3x5 picture lies in 4x8 texels and its far corner is at
  // 3/4 = 0.75 and 5/8 = 0.625. The content size above stays 3x5.
  EXPECT_EQ(t->getPixelsWide(), 4u);
  EXPECT_EQ(t->getPixelsHigh(), 8u);
  EXPECT_FLOAT_EQ(t->getMaxS(), 0.75f);
  EXPECT_FLOAT_EQ(t->getMaxT(), 0.625f);
  ASSERT_NE(t->pendingPixels(), nullptr);
  EXPECT_EQ(t->pendingPixels()->bytes[0], 128);  // premultiplied red
  EXPECT_EQ(t->pendingPixels()->bytes[3], 128);
  EXPECT_TRUE(t->hasPremultipliedAlpha());

  CCSprite *again = CCSprite::create(png.c_str());
  // The second sprite has to get the very same texture object, which shows that the path was found
  // in the cache and not loaded again.
  EXPECT_EQ(again->getTexture(), t);
  EXPECT_NE(CCSprite::create((dir + "b.jpg").c_str()), nullptr);

  struct Missing {
    const char *what;
    std::string path;
  } missing[] = {{"no such file", dir + "none.png"},
                 {"jpeg bytes named png", dir + "b.jpg.png"},
                 {"empty name", ""}};
  // These bytes are a valid JPEG, like those of b.jpg that loaded above, so it is the .png ending
  // that makes the load fail. The file must exist before the loop, or the case would only repeat
  // the missing file.
  visualtest::writeBytes(dir + "b.jpg.png", testimages::encodeJpeg(4, 4, testimages::solid(4, 4, 3, {1, 2, 3})));
  for (const auto &m : missing) EXPECT_EQ(CCSprite::create(m.path.c_str()), nullptr) << m.what;
}

TEST(Sprites, PicturesLargerThanTheTextureLimitCountAsMissing) {
  Stage stage;
  const filetest::TempFolder folder;
  const std::string &dir = folder.path();
  const std::string png = writePng(dir, "big.png", 16, 4, testimages::solid(16, 4, 4, {1, 1, 1, 255}));
  // The limit is shared by the whole process. The checks before it is restored are EXPECTs, which
  // do not return early, so a failure cannot leave the small limit behind.
  const int saved = CCTexture2D::maxTextureSize();
  CCTexture2D::setMaxTextureSize(8);
  // The width of 16 is over the limit of 8 while the height of 4 is within it, so one side that is
  // too long is enough.
  EXPECT_EQ(CCSprite::create(png.c_str()), nullptr);
  CCImage image;
  EXPECT_FALSE(image.initWithImageFile(png.c_str(), CCImage::kFmtPng));
  CCTexture2D::setMaxTextureSize(saved);
  // The same path loads once the limit is back, so the earlier failure was neither the file's
  // doing nor remembered.
  EXPECT_NE(CCSprite::create(png.c_str()), nullptr);
}

TEST(Sprites, TextureCacheDropsOnlyUnusedTextures) {
  Stage stage;
  const filetest::TempFolder folder;
  const std::string &dir = folder.path();
  const std::string a = writePng(dir, "a.png", 2, 2, testimages::solid(2, 2, 4, {9, 9, 9, 255}));
  const std::string b = writePng(dir, "b.png", 2, 2, testimages::solid(2, 2, 4, {8, 8, 8, 255}));
  CCTextureCache *cache = CCTextureCache::sharedTextureCache();
  // The counts below are absolute, so the cache has to start empty.
  cache->removeAllTextures();
  CCSprite *kept = CCSprite::create(a.c_str());
  // The scene keeps the sprite and the sprite keeps its texture, so a.png has a user besides the
  // cache. The texture of b.png is added to the cache alone and is the one that goes.
  stage.scene->addChild(kept);
  cache->addImage(b.c_str());
  EXPECT_EQ(cache->count(), 2u);
  cache->removeUnusedTextures();
  EXPECT_EQ(cache->count(), 1u);
  EXPECT_NE(cache->textureForKey(a.c_str()), nullptr);
  EXPECT_EQ(cache->textureForKey(b.c_str()), nullptr);
}

TEST(Sprites, FlipSwapsTextureCoordinatesAndColoursFollowOpacity) {
  Stage stage;
  auto *texture = new CCTexture2D();
  std::vector<uint8_t> px(4 * 4 * 4, 255);
  // The storage is 4 wide but the content only 2, which puts the right edge at u = 2/4 = 0.5. A
  // flip can then be told from a plain 0 to 1 swap.
  ASSERT_TRUE(texture->initWithData(px.data(), kCCTexture2DPixelFormat_RGBA8888, 4, 4, CCSize(2, 4)));
  CCSprite *s = CCSprite::createWithTexture(texture);
  // The sprite holds its own reference by now, so the one that came from new is given up here.
  texture->release();
  ASSERT_NE(s, nullptr);
  EXPECT_FLOAT_EQ(s->getQuad().br.texCoords.u, 0.5f);
  s->setFlipX(true);
  EXPECT_FLOAT_EQ(s->getQuad().br.texCoords.u, 0.0f);
  EXPECT_FLOAT_EQ(s->getQuad().bl.texCoords.u, 0.5f);
  s->setFlipY(true);
  EXPECT_FLOAT_EQ(s->getQuad().bl.texCoords.v, 0.0f);
  s->setColor(ccc3(200, 100, 0));
  s->setOpacity(128);
  ccColor4B c = s->getQuad().tl.colors;
  EXPECT_EQ(c.a, 128);
  EXPECT_EQ(c.r, 200);  // raw pixels are not premultiplied, nor is their colour
  // With this on, the vertex colour is scaled by the opacity: 200 * 128 / 255 gives 100 and 100 *
  // 128 / 255 gives 50.
  s->setOpacityModifyRGB(true);
  c = s->getQuad().tl.colors;
  EXPECT_EQ(c.r, 100);
  EXPECT_EQ(c.g, 50);
}

TEST(Cascade, ColourAndOpacityReachChildrenOnlyWhenCascading) {
  Stage stage;
  struct Case {
    bool cascadeColour, cascadeOpacity;
    ccColor3B childColour;
    GLubyte childOpacity;
  } cases[] = {
      {false, false, {255, 255, 255}, 255},
      {true, false, {100, 50, 0}, 255},
      {false, true, {255, 255, 255}, 100},
      {true, true, {100, 50, 0}, 100},
  };
  for (const auto &c : cases) {
    CCNodeRGBA *parent = CCNodeRGBA::create();
    CCNodeRGBA *child = CCNodeRGBA::create();
    CCNodeRGBA *grandchild = CCNodeRGBA::create();
    // The tree is built before the flags and colours are set, so the setters have to push their
    // values down to children that are already there.
    parent->addChild(child);
    child->addChild(grandchild);
    parent->setCascadeColorEnabled(c.cascadeColour);
    parent->setCascadeOpacityEnabled(c.cascadeOpacity);
    parent->setColor(ccc3(100, 50, 0));
    parent->setOpacity(100);
    // The child is white and opaque itself, so multiplying by the parent's values gives exactly
    // those values, such as 255 * 100 / 255 = 100.
    EXPECT_TRUE(ccc3BEqual(child->getDisplayedColor(), c.childColour));
    EXPECT_EQ(child->getDisplayedOpacity(), c.childOpacity);
    // Cascading changes only the displayed colour. The child's own colour stays, so it can be
    // worked out afresh when the parent changes.
    EXPECT_TRUE(ccc3BEqual(child->getColor(), ccWHITE));
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 255);  // the child does not cascade
  }
  CCLayerRGBA *layer = CCLayerRGBA::create();
  EXPECT_TRUE(layer->isCascadeColorEnabled());
  EXPECT_TRUE(layer->isCascadeOpacityEnabled());
  CCLayerColor *dim = CCLayerColor::create(ccc4(10, 20, 30, 170));
  EXPECT_EQ(dim->getOpacity(), 170);
  // No size was given, so the layer takes the width of the stage.
  EXPECT_FLOAT_EQ(dim->getContentSize().width, 1024);
}

TEST(Labels, MeasuredAtOnceInTheFallbackFaceAndBoldWhenAsked) {
  Stage stage;
  CCLabelTTF *label = CCLabelTTF::create("Options", "fonts/NoSuchFace.ttf", 20);
  ASSERT_NE(label, nullptr);
  // This is a copy, since the setString calls below change the label's own size.
  const CCSize one = label->getContentSize();
  EXPECT_GT(one.width, 20);
  EXPECT_GT(one.height, 15);
  label->setString("Options Options");
  // Two words and the space between them are wider than twice one word.
  EXPECT_GT(label->getContentSize().width, 2 * one.width);
  label->setString("");
  EXPECT_FLOAT_EQ(label->getContentSize().width, 0);
  EXPECT_STREQ(label->getString(), "");

  CCLabelTTF *big = CCLabelTTF::create("Options", "fonts/NoSuchFace.ttf", 40);
  EXPECT_NEAR(big->getContentSize().height, 2 * one.height, 3);

  // Bold is a global switch, not an argument of the label, so it is on only while this one label
  // is made.
  CCImage::enableBold(true);
  CCLabelTTF *bold = CCLabelTTF::create("Options", "fonts/NoSuchFace.ttf", 20);
  CCImage::enableBold(false);
  EXPECT_GE(bold->getContentSize().width, one.width);
  EXPECT_TRUE(CCImage::isBoldEnabled() == false);

  // A height of 0 leaves the box open downwards. The width stays 30, the text wraps, and more than
  // one and a half line heights means at least two lines.
  CCLabelTTF *boxed = CCLabelTTF::create("a b c d e f", "Thonburi", 20, CCSize(30, 0), kCCTextAlignmentLeft);
  EXPECT_FLOAT_EQ(boxed->getContentSize().width, 30);
  EXPECT_GT(boxed->getContentSize().height, one.height * 1.5f);
  EXPECT_EQ(label->getTexture(), nullptr);  // an empty text has no picture
}

TEST(Labels, ATextTextureHoldsTheCoverageAsWhitePremultipliedPixels) {
  Stage stage;
  // This request spells out what initWithString has to derive from its own arguments below.
  // Rendering it directly gives the expected bytes without going through a texture.
  visual::TextRequest req;
  req.text = "a b c";
  req.fontName = "Thonburi";
  req.fontSize = 21;  // 20.6 rounds to 21
  req.boxWidth = 40;
  req.boxHeight = 60;
  req.hAlign = visual::TextHAlign::Right;
  req.vAlign = visual::TextVAlign::Bottom;
  visual::TextBitmap bm;
  ASSERT_TRUE(visual::TextRasterizer::shared().render(req, bm));
  const visual::TexturePixels want =
      visual::packCoverage(bm.alpha.data(), static_cast<unsigned>(bm.width), static_cast<unsigned>(bm.height));

  auto *texture = new CCTexture2D();
  ASSERT_TRUE(texture->initWithString("a b c", "Thonburi", 20.6f, CCSize(40, 60), kCCTextAlignmentRight,
                                      kCCVerticalTextAlignmentBottom));
  ASSERT_NE(texture->pendingPixels(), nullptr);
  EXPECT_EQ(texture->pendingPixels()->bytes, want.bytes);
  EXPECT_EQ(texture->getPixelsWide(), want.width);
  EXPECT_EQ(texture->getPixelsHigh(), want.height);
  // The content size is that of the bitmap, not of the padded power-of-two storage.
  EXPECT_FLOAT_EQ(texture->getContentSizeInPixels().width, static_cast<float>(bm.width));
  EXPECT_FLOAT_EQ(texture->getContentSizeInPixels().height, static_cast<float>(bm.height));
  EXPECT_TRUE(texture->hasPremultipliedAlpha());
  texture->release();
}

TEST(Labels, TtfNamesAreReadThroughTheFileUtilities) {
  Stage stage;
  const char *sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  std::ifstream in(sans, std::ios::binary);
  if (!in) GTEST_SKIP() << "DejaVu Sans is not installed";
  // The extra parentheses around the first iterator keep the line from being parsed as a function
  // declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const filetest::TempFolder folder;
  const std::string &dir = folder.path();
  const std::string font = dir + "Packaged.ttf";
  visualtest::writeBytes(font, bytes);
  CCLabelTTF *label = CCLabelTTF::create("Menu", font.c_str(), 20);
  ASSERT_NE(label, nullptr);
  EXPECT_GT(label->getContentSize().width, 10);
  // The copy has a path of its own in the temporary folder, so the File origin shows that it was
  // read from there and not matched to an installed face.
  EXPECT_EQ(visual::TextRasterizer::shared().originOf(font), visual::FaceOrigin::File);
}

TEST(ContentScale, TexturesAndLabelsMeasureInPointsAtTwicePixels) {
  Stage stage;
  const filetest::TempFolder folder;
  const std::string &dir = folder.path();
  const std::string png = writePng(dir, "wide.png", 40, 20, testimages::solid(40, 20, 4, {5, 5, 5, 255}));
  CCLabelTTF *one = CCLabelTTF::create("Scale", "Thonburi", 20);
  const CCSize atOne = one->getContentSize();
  // Sizes are worked out when a node is made, so the scale is set before the label and the sprite,
  // and put back before an ASSERT could leave the test.
  CCDirector::sharedDirector()->setContentScaleFactor(2.0f);
  CCLabelTTF *two = CCLabelTTF::create("Scale", "Thonburi", 20);
  CCSprite *sprite = CCSprite::create(png.c_str());
  CCDirector::sharedDirector()->setContentScaleFactor(1.0f);
  EXPECT_NEAR(two->getContentSize().width, atOne.width, 2);
  EXPECT_NEAR(two->getContentSize().height, atOne.height, 2);
  EXPECT_NEAR(two->getTexture()->getContentSizeInPixels().width, 2 * atOne.width, 4);
  ASSERT_NE(sprite, nullptr);
  // 40 pixels at scale 2 are 20 points. Texture coordinates are a share of the 64 texels of
  // storage, so they do not change with the scale.
  EXPECT_FLOAT_EQ(sprite->getContentSize().width, 20);
  EXPECT_FLOAT_EQ(sprite->getQuad().br.texCoords.u, 40.0f / 64);  // the whole picture still shows
}
