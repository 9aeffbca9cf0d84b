#pragma once

#include <string>
#include <vector>

#include "platform/cocos/core/CCObject.h"

NS_CC_BEGIN

// A decoded picture or a rasterised text in memory: RGBA8888 rows, top row first.
class CCImage : public CCObject {
 public:
  enum EImageFormat { kFmtJpg = 0, kFmtPng, kFmtTiff, kFmtWebp, kFmtRawData, kFmtUnKnown };

  // Text alignment inside a box: horizontal in the low nibble (1 left, 2 right, 3 centre),
  // vertical in the high nibble (1 top, 2 bottom, 3 centre).
  enum ETextAlign {
    kAlignCenter = 0x33,
    kAlignTop = 0x13,
    kAlignTopRight = 0x12,
    kAlignRight = 0x32,
    kAlignBottomRight = 0x22,
    kAlignBottom = 0x23,
    kAlignBottomLeft = 0x21,
    kAlignLeft = 0x31,
    kAlignTopLeft = 0x11,
  };

  CCImage();
  ~CCImage() override;

  // Reads the file through the shared file utilities (archive first) and decodes it.
  // False for a missing file, bytes of another format, or a picture larger than the
  // texture limit.
  bool initWithImageFile(const char *path, EImageFormat format = kFmtPng);
  bool initWithImageFileThreadSafe(const char *fullPath, EImageFormat format = kFmtPng);
  // Encoded bytes (PNG or JPEG), or with kFmtRawData width x height RGBA8888 pixels.
  bool initWithImageData(void *data, int dataLen, EImageFormat format = kFmtUnKnown, int width = 0,
                         int height = 0, int bitsPerComponent = 8);
  // A text rasterised in white with its coverage as alpha (premultiplied). size is in
  // pixels; width and height 0 take the text's own size. Bold when enableBold is on.
  bool initWithString(const char *text, int width = 0, int height = 0,
                      ETextAlign alignMask = kAlignCenter, const char *fontName = nullptr,
                      int size = 0);

  unsigned char *getData() { return m_data.empty() ? nullptr : m_data.data(); }
  int getDataLen() const { return static_cast<int>(m_data.size()); }
  bool hasAlpha() const { return m_bHasAlpha; }
  bool isPremultipliedAlpha() const { return m_bPreMulti; }
  unsigned short getWidth() const { return m_nWidth; }
  unsigned short getHeight() const { return m_nHeight; }
  int getBitsPerComponent() const { return 8; }

  // Bold rendering of every text rasterised from now on.
  static void enableBold(bool enabled);
  static bool isBoldEnabled();

 protected:
  unsigned short m_nWidth = 0;
  unsigned short m_nHeight = 0;
  bool m_bHasAlpha = false;
  bool m_bPreMulti = false;
  std::vector<unsigned char> m_data;

 private:
  bool decode(const unsigned char *bytes, unsigned long size, EImageFormat format);
};

NS_CC_END
