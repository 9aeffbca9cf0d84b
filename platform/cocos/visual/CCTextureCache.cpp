/*
 * Keeps one texture per key and hands out pointers that the cache owns. addImage and addUIImage
 * share the same map, so a key stored by one is found by the other. The cache holds one reference
 * per entry, and callers that keep a pointer must retain it, because the remove methods give that
 * reference up.
 */
#include "platform/cocos/visual/CCTextureCache.h"

#include <algorithm>

#include "platform/cocos/visual/CCImage.h"

NS_CC_BEGIN

namespace {
CCTextureCache *g_sharedCache = nullptr;

CCImage::EImageFormat formatOf(const std::string &path) {
  std::string lower = path;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // The length check comes first, since the unsigned subtraction would wrap for a name shorter
  // than the extension.
  auto ends = [&lower](const char *ext) {
    const size_t n = std::char_traits<char>::length(ext);
    return lower.size() >= n && lower.compare(lower.size() - n, n, ext) == 0;
  };
  if (ends(".png")) return CCImage::kFmtPng;
  if (ends(".jpg") || ends(".jpeg")) return CCImage::kFmtJpg;
  return CCImage::kFmtUnKnown;
}
}  // namespace

CCTextureCache *CCTextureCache::sharedTextureCache() {
  if (!g_sharedCache) g_sharedCache = new CCTextureCache();
  return g_sharedCache;
}

// The pointer is also cleared, so the next sharedTextureCache call builds a new, empty cache.
void CCTextureCache::purgeSharedTextureCache() { CC_SAFE_RELEASE_NULL(g_sharedCache); }

CCTextureCache::CCTextureCache() = default;

CCTextureCache::~CCTextureCache() { removeAllTextures(); }

CCTexture2D *CCTextureCache::addImage(const char *path) {
  if (!path || !*path) return nullptr;
  // The path is the key exactly as given: two spellings of one file make two entries.
  const std::string key = path;
  auto it = m_textures.find(key);
  if (it != m_textures.end()) return it->second;
  CCImage image;
  if (!image.initWithImageFile(path, formatOf(key))) return nullptr;
  auto *texture = new CCTexture2D();
  if (!texture->initWithImage(&image)) {
    texture->release();
    return nullptr;
  }
  m_textures[key] = texture;  // the cache holds the one reference
  return texture;
}

// A known key wins even when image is null or a different picture. Without a key the texture is
// autoreleased and not cached, so the caller must retain it to keep it.
CCTexture2D *CCTextureCache::addUIImage(CCImage *image, const char *key) {
  if (key) {
    auto it = m_textures.find(key);
    if (it != m_textures.end()) return it->second;
  }
  if (!image) return nullptr;
  auto *texture = new CCTexture2D();
  if (!texture->initWithImage(image)) {
    texture->release();
    return nullptr;
  }
  if (key) {
    m_textures[key] = texture;
  } else {
    texture->autorelease();
  }
  return texture;
}

CCTexture2D *CCTextureCache::textureForKey(const char *key) {
  if (!key) return nullptr;
  auto it = m_textures.find(key);
  return it == m_textures.end() ? nullptr : it->second;
}

void CCTextureCache::removeAllTextures() {
  // The entries move to a local map first, so code that runs during a release finds the cache
  // already empty.
  auto textures = std::move(m_textures);
  m_textures.clear();
  for (auto &entry : textures) entry.second->release();
}

void CCTextureCache::removeUnusedTextures() {
  for (auto it = m_textures.begin(); it != m_textures.end();) {
    // A count of 1 is the cache's own reference; a texture held by a sprite has more.
    if (it->second->retainCount() == 1) {
      it->second->release();
      it = m_textures.erase(it);
    } else {
      ++it;
    }
  }
}

void CCTextureCache::removeTexture(CCTexture2D *texture) {
  if (!texture) return;
  for (auto it = m_textures.begin(); it != m_textures.end();) {
    if (it->second == texture) {
      it->second->release();
      it = m_textures.erase(it);
    } else {
      ++it;
    }
  }
}

void CCTextureCache::removeTextureForKey(const char *key) {
  if (!key) return;
  auto it = m_textures.find(key);
  if (it == m_textures.end()) return;
  // The release needs the iterator, so it comes before the erase that invalidates it.
  it->second->release();
  m_textures.erase(it);
}

NS_CC_END
