/*
 * Fills an image object with RGBA pixels, four bytes each, from a file, an encoded buffer or raw
 * pixels. File and encoded input both end in decode, while raw pixels are checked and copied
 * directly. The members are written only once the input has been accepted, so a failed load leaves
 * the earlier picture in place. The bold switch is one flag for the whole process, not tied to an
 * image.
 */
#include "platform/cocos/visual/CCImage.h"

#include <memory>

#include "platform/cocos/support/CCFileUtils.h"
#include "platform/cocos/visual/CCTexture2D.h"
#include "platform/cocos/visual/ImageCodec.h"

NS_CC_BEGIN

namespace {
bool g_boldText = false;
}

CCImage::CCImage() = default;
CCImage::~CCImage() = default;

void CCImage::enableBold(bool enabled) { g_boldText = enabled; }
bool CCImage::isBoldEnabled() { return g_boldText; }

bool CCImage::decode(const unsigned char *bytes, unsigned long size, EImageFormat format) {
  visual::EncodedFormat wanted = visual::EncodedFormat::Unknown;
  // kFmtUnKnown goes to the decoder as Unknown; TIFF, WebP and raw pixels are refused here, before
  // any decoding.
  if (format == kFmtPng) wanted = visual::EncodedFormat::Png;
  else if (format == kFmtJpg) wanted = visual::EncodedFormat::Jpeg;
  else if (format != kFmtUnKnown) return false;
  visual::DecodedImage img;
  if (!visual::decodeImage(bytes, size, wanted, img, CCTexture2D::maxTextureSize())) return false;
  m_nWidth = static_cast<unsigned short>(img.width);
  m_nHeight = static_cast<unsigned short>(img.height);
  m_bHasAlpha = img.hasAlpha;
  m_bPreMulti = false;
  m_data = std::move(img.rgba);
  return true;
}

bool CCImage::initWithImageFile(const char *path, EImageFormat format) {
  if (!path || !*path) return false;
  unsigned long size = 0;
  // The buffer belongs to this function from here on, and is freed on every return, after decode
  // has read it.
  std::unique_ptr<unsigned char[]> data(
      CCFileUtils::sharedFileUtils()->getFileData(path, "rb", &size));
  if (!data || size == 0) return false;
  return decode(data.get(), size, format);
}

bool CCImage::initWithImageFileThreadSafe(const char *fullPath, EImageFormat format) {
  return initWithImageFile(fullPath, format);
}

bool CCImage::initWithImageData(void *data, int dataLen, EImageFormat format, int width, int height,
                                int bitsPerComponent) {
  if (!data || dataLen <= 0) return false;
  if (format == kFmtRawData) {
    const int limit = CCTexture2D::maxTextureSize();
    if (bitsPerComponent != 8 || width <= 0 || height <= 0 || width > limit || height > limit)
      return false;
    // Multiplied as size_t, not int. A 2 x 3 picture needs 24 bytes: 20 are refused, and of 30
    // only the first 24 are copied.
    const size_t need = static_cast<size_t>(width) * height * 4;
    if (static_cast<size_t>(dataLen) < need) return false;
    const auto *p = static_cast<const unsigned char *>(data);
    m_data.assign(p, p + need);
    m_nWidth = static_cast<unsigned short>(width);
    m_nHeight = static_cast<unsigned short>(height);
    m_bHasAlpha = true;
    m_bPreMulti = false;
    return true;
  }
  return decode(static_cast<const unsigned char *>(data), static_cast<unsigned long>(dataLen), format);
}

NS_CC_END
