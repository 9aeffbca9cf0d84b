/*
 * Holds a picture as CPU pixels and turns it into a GL texture the first time its name is asked
 * for. The init methods prepare pixels in their own way and hand them to adopt, which checks the
 * size, records the measurements and marks the upload as pending. getName then creates the
 * texture, uploads, applies the stored parameters and frees the CPU copy. The size limit is shared
 * by the whole process and is read from GL once a context exists.
 */
#include "platform/cocos/visual/CCTexture2D.h"

#include <algorithm>
#include <cstring>

#include "platform/cocos/core/CCDirector.h"
#include "platform/cocos/visual/CCImage.h"
#include "platform/cocos/visual/TextRasterizer.h"
#include "platform/cocos/visual/ccGLStateCache.h"

NS_CC_BEGIN

namespace {

int g_maxTextureSize = 4096;

// Values without a case of their own, RGBA8888 among them, map to RGBA8888.
visual::PixelLayout layoutOf(CCTexture2DPixelFormat f) {
  switch (f) {
    case kCCTexture2DPixelFormat_RGB888: return visual::PixelLayout::RGB888;
    case kCCTexture2DPixelFormat_RGB565: return visual::PixelLayout::RGB565;
    case kCCTexture2DPixelFormat_A8: return visual::PixelLayout::A8;
    case kCCTexture2DPixelFormat_I8: return visual::PixelLayout::I8;
    case kCCTexture2DPixelFormat_AI88: return visual::PixelLayout::AI88;
    case kCCTexture2DPixelFormat_RGBA4444: return visual::PixelLayout::RGBA4444;
    default: return visual::PixelLayout::RGBA8888;
  }
}

}  // namespace

namespace {
// The GL limit replaces the default once a context exists.
void readLimitFromGL() {
  static bool read = false;
  // Without a context nothing is marked as read, so a later call tries again. After the one
  // successful pass GL is not asked again, and a limit given through setMaxTextureSize then stays
  // in force; one given earlier is replaced by a positive GL value.
  if (read || !CCDirector::sharedDirector()->hasGLContext()) return;
  GLint limit = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
  if (limit > 0) g_maxTextureSize = limit;
  read = true;
}
}  // namespace

int CCTexture2D::maxTextureSize() {
  readLimitFromGL();
  return g_maxTextureSize;
}
void CCTexture2D::setMaxTextureSize(int size) {
  if (size > 0) g_maxTextureSize = size;
}

CCTexture2D::CCTexture2D() = default;

CCTexture2D::~CCTexture2D() { ccGLDeleteTexture(m_uName); }

CCSize CCTexture2D::getContentSize() const {
  const float scale = CC_CONTENT_SCALE_FACTOR();
  // The negated test also catches a NaN scale, so the division below runs only with a positive
  // factor. 256 pixels at a scale of 2 make 128 points.
  if (!(scale > 0.0f) || scale == 1.0f) return m_tContentSize;
  return CCSize(m_tContentSize.width / scale, m_tContentSize.height / scale);
}

unsigned int CCTexture2D::bitsPerPixelForFormat() const {
  return static_cast<unsigned int>(visual::bytesPerPixel(layoutOf(m_ePixelFormat)) * 8);
}

// Common end of the init methods. It refuses an empty or oversized picture before changing any
// member, so after a failure the texture keeps its earlier picture and state.
bool CCTexture2D::adopt(visual::TexturePixels pixels, CCTexture2DPixelFormat format,
                        const CCSize &content, bool premultiplied) {
  if (pixels.width == 0 || pixels.height == 0) return false;
  const unsigned limit = static_cast<unsigned>(maxTextureSize());
  if (pixels.width > limit || pixels.height > limit) return false;
  m_uPixelsWide = pixels.width;
  m_uPixelsHigh = pixels.height;
  m_ePixelFormat = format;
  m_tContentSize = content;
  // The used share of the storage: content 100 pixels wide in 128 texels gives 0.78125.
  m_fMaxS = content.width / static_cast<float>(pixels.width);
  m_fMaxT = content.height / static_cast<float>(pixels.height);
  m_bHasPremultipliedAlpha = premultiplied;
  m_pixels = std::move(pixels);
  // From here getName has work to do. No GL call is needed to reach this point unless an earlier
  // upload has to be deleted or the size limit has yet to be read from an existing context.
  m_bPending = true;
  if (m_uName) {  // re-initialised after an upload: the next bind uploads again
    ccGLDeleteTexture(m_uName);
    m_uName = 0;
  }
  return true;
}

// Copies the texels, so the caller may free data afterwards. data must hold width x height x bytes
// per pixel without row padding: 64 x 32 at 2 bytes is 4096 bytes. Null data gives zeroed texels,
// and the result is marked as not premultiplied.
bool CCTexture2D::initWithData(const void *data, CCTexture2DPixelFormat pixelFormat,
                               unsigned int pixelsWide, unsigned int pixelsHigh,
                               const CCSize &contentSize) {
  if (pixelsWide == 0 || pixelsHigh == 0) return false;
  visual::TexturePixels px;
  px.layout = layoutOf(pixelFormat);
  px.width = pixelsWide;
  px.height = pixelsHigh;
  const size_t size =
      static_cast<size_t>(pixelsWide) * pixelsHigh * visual::bytesPerPixel(px.layout);
  if (data) {
    const auto *p = static_cast<const uint8_t *>(data);
    px.bytes.assign(p, p + size);
  } else {
    px.bytes.assign(size, 0);
  }
  return adopt(std::move(px), pixelFormat, contentSize, false);
}

bool CCTexture2D::initWithImage(CCImage *image) {
  if (!image || !image->getData()) return false;
  const unsigned w = image->getWidth(), h = image->getHeight();
  // The last argument asks for premultiplication only when the image doesn't have it yet, since
  // applying it twice would darken translucent pixels. That is why the texture can be marked
  // premultiplied in both cases.
  visual::TexturePixels px = visual::packPicture(image->getData(), w, h,
                                                 visual::PixelLayout::RGBA8888,
                                                 !image->isPremultipliedAlpha());
  // The content size is the picture's own size, while the storage in px may be larger.
  return adopt(std::move(px), kCCTexture2DPixelFormat_RGBA8888,
               CCSize(static_cast<float>(w), static_cast<float>(h)), true);
}

bool CCTexture2D::initWithString(const char *text, const char *fontName, float fontSize,
                                 const CCSize &dimensions, CCTextAlignment hAlignment,
                                 CCVerticalTextAlignment vAlignment) {
  if (!text) return false;
  visual::TextRequest req;
  req.text = text;
  req.fontName = fontName ? fontName : "";
  // Rounds to whole pixels: 17.5 becomes 18, while 0.4 becomes 0 and so falls back to 12, as
  // negative sizes do.
  const int size = static_cast<int>(fontSize + 0.5f);
  req.fontSize = static_cast<float>(size > 0 ? size : 12);
  req.bold = CCImage::isBoldEnabled();
  // Negative dimensions become 0, the same value the short overload passes when it has no box to
  // give.
  req.boxWidth = std::max(static_cast<int>(dimensions.width), 0);
  req.boxHeight = std::max(static_cast<int>(dimensions.height), 0);
  req.hAlign = hAlignment == kCCTextAlignmentLeft
                   ? visual::TextHAlign::Left
                   : (hAlignment == kCCTextAlignmentRight ? visual::TextHAlign::Right : visual::TextHAlign::Center);
  req.vAlign = vAlignment == kCCVerticalTextAlignmentTop
                   ? visual::TextVAlign::Top
                   : (vAlignment == kCCVerticalTextAlignmentBottom ? visual::TextVAlign::Bottom
                                                                   : visual::TextVAlign::Center);
  visual::TextBitmap bm;
  if (!visual::TextRasterizer::shared().render(req, bm)) return false;
  // Rejects unusable sizes while they are still signed, before the conversion to unsigned below;
  // adopt then applies the texture limit.
  if (bm.width <= 0 || bm.height <= 0 || bm.width > 0xffff || bm.height > 0xffff) return false;
  const unsigned w = static_cast<unsigned>(bm.width), h = static_cast<unsigned>(bm.height);
  return adopt(visual::packCoverage(bm.alpha.data(), w, h), kCCTexture2DPixelFormat_RGBA8888,
               CCSize(static_cast<float>(w), static_cast<float>(h)), true);
}

bool CCTexture2D::initWithString(const char *text, const char *fontName, float fontSize) {
  return initWithString(text, fontName, fontSize, CCSize(0, 0), kCCTextAlignmentCenter,
                        kCCVerticalTextAlignmentTop);
}

// Keeps a copy of the parameters. They reach GL at once if the texture exists, otherwise getName
// applies them after the upload, so they can be set without a context.
void CCTexture2D::setTexParameters(ccTexParams *params) {
  if (!params) return;
  m_params = *params;
  if (m_uName) applyParameters();
}

void CCTexture2D::setAntiAliasTexParameters() {
  // Only the filters change; the wrap modes are carried over from the current parameters.
  ccTexParams p = {GL_LINEAR, GL_LINEAR, m_params.wrapS, m_params.wrapT};
  setTexParameters(&p);
}

void CCTexture2D::setAliasTexParameters() {
  ccTexParams p = {GL_NEAREST, GL_NEAREST, m_params.wrapS, m_params.wrapT};
  setTexParameters(&p);
}

void CCTexture2D::applyParameters() {
  ccGLBindTexture2D(m_uName);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(m_params.minFilter));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(m_params.magFilter));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(m_params.wrapS));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(m_params.wrapT));
}

GLuint CCTexture2D::getName() {
  // After the upload this returns the same name without touching GL. A texture that was never
  // given a picture returns 0.
  if (!m_bPending) return m_uName;
  // m_uName is 0 here, because adopt deletes any earlier texture when it marks new pixels as
  // pending; no name is lost by overwriting it.
  glGenTextures(1, &m_uName);
  ccGLBindTexture2D(m_uName);
  const int bpp = visual::bytesPerPixel(m_pixels.layout);
  // Rows are tightly packed, so the alignment must not exceed what the texel size guarantees. A
  // row of five RGB888 texels is 15 bytes, and an alignment of 4 would make GL step 16.
  glPixelStorei(GL_UNPACK_ALIGNMENT, bpp == 4 ? 4 : (bpp == 2 ? 2 : 1));
  GLenum format = GL_RGBA, type = GL_UNSIGNED_BYTE;
  switch (m_pixels.layout) {
    case visual::PixelLayout::RGBA8888: break;
    case visual::PixelLayout::RGB888: format = GL_RGB; break;
    case visual::PixelLayout::RGB565: format = GL_RGB; type = GL_UNSIGNED_SHORT_5_6_5; break;
    case visual::PixelLayout::RGBA4444: type = GL_UNSIGNED_SHORT_4_4_4_4; break;
    case visual::PixelLayout::A8: format = GL_ALPHA; break;
    case visual::PixelLayout::I8: format = GL_LUMINANCE; break;
    case visual::PixelLayout::AI88: format = GL_LUMINANCE_ALPHA; break;
  }
  // OpenGL ES 2 requires the internal format to equal the pixel format, hence format is passed
  // twice.
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), static_cast<GLsizei>(m_pixels.width),
               static_cast<GLsizei>(m_pixels.height), 0, format, type, m_pixels.bytes.data());
  applyParameters();
  // GL has copied the data by now, so the CPU memory can go. Another upload needs a new init call.
  m_pixels = visual::TexturePixels{};
  m_bPending = false;
  return m_uName;
}

NS_CC_END
