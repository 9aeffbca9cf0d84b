#pragma once

#include <map>
#include <string>

#include "platform/cocos/core/CCObject.h"
#include "platform/cocos/visual/CCTexture2D.h"

NS_CC_BEGIN

class CCImage;

// The process's textures by file name: a file is decoded once and shared by every sprite.
class CCTextureCache : public CCObject {
 public:
  static CCTextureCache *sharedTextureCache();
  static void purgeSharedTextureCache();

  CCTextureCache();
  ~CCTextureCache() override;

  // The texture of a PNG or JPEG file, decoded on first request; null when the file is
  // missing or does not decode (nothing is cached then).
  CCTexture2D *addImage(const char *path);
  // A texture made from an image under a key (or returned when the key is known).
  CCTexture2D *addUIImage(CCImage *image, const char *key);
  CCTexture2D *textureForKey(const char *key);

  void removeAllTextures();
  // Drops every texture that nothing but the cache holds.
  void removeUnusedTextures();
  void removeTexture(CCTexture2D *texture);
  void removeTextureForKey(const char *key);

  unsigned int count() const { return static_cast<unsigned int>(m_textures.size()); }

 private:
  std::map<std::string, CCTexture2D *> m_textures;
};

NS_CC_END
