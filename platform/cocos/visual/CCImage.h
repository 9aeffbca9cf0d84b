#pragma once

#include <string>
#include <vector>

#include "platform/cocos/core/CCObject.h"

NS_CC_BEGIN

// A decoded picture in memory: RGBA8888 rows, top row first.
class CCImage : public CCObject {
 public:
  enum EImageFormat { kFmtJpg = 0, kFmtPng, kFmtTiff, kFmtWebp, kFmtRawData, kFmtUnKnown };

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
  unsigned char *getData() { return m_data.empty() ? nullptr : m_data.data(); }
  int getDataLen() const { return static_cast<int>(m_data.size()); }
  bool hasAlpha() const { return m_bHasAlpha; }
  bool isPremultipliedAlpha() const { return m_bPreMulti; }
  unsigned short getWidth() const { return m_nWidth; }
  unsigned short getHeight() const { return m_nHeight; }
  int getBitsPerComponent() const { return 8; }

  // Bold rendering of every text rasterised from now on (texture strings, labels).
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
