#pragma once

#include "Emulator/FrameBuffer.h"
#include "game/PictureArea.h"

// The GL side of the game layer: the emulated picture's texture, its upload
// from the frame buffer, and the quads of the background, the frame and the
// picture. Positions are window pixels from the bottom-left corner. Nothing
// here allocates after create().
class PictureRenderer {
 public:
  PictureRenderer() = default;
  ~PictureRenderer();
  PictureRenderer(const PictureRenderer &) = delete;
  PictureRenderer &operator=(const PictureRenderer &) = delete;

  // The picture texture (power-of-two size, zero-filled, picture-sized
  // content) and the program the plain quads are drawn with. pixelType is
  // GL_UNSIGNED_BYTE (RGBA8888) or GL_UNSIGNED_SHORT_5_6_5 (RGB565); any other
  // type gives false and creates nothing.
  bool create(int pictureWidth, int pictureHeight, unsigned pixelType, bool filtering);
  void release();
  void setFiltering(bool linear);

  // Uploads the newest frame when there is one (one sub-image upload, the
  // slot's lock held only for it) and then clears the colour, depth and
  // stencil buffers. True when a frame was uploaded.
  bool uploadNewestFrame(FrameBuffer<unsigned short> &frames);
  // The same from a caller's pixels (pictureWidth x pictureHeight).
  void uploadPixels(const void *pixels);

  // A texture over where, with texture coordinates up to maxS, maxT.
  void drawTexture(unsigned texture, float maxS, float maxT, const PictureArea &where, float screenWidth,
                   float screenHeight);
  // The picture with program (already in use with its uniforms set).
  void drawPicture(unsigned program, const PictureArea &where);

  unsigned pictureTexture() const { return texture_; }
  int textureWidth() const { return textureWidth_; }
  int textureHeight() const { return textureHeight_; }
  float maxS() const { return maxS_; }
  float maxT() const { return maxT_; }
  int bytesPerPixel() const { return bytesPerPixel_; }

 private:
  void quad(const PictureArea &where, float maxS, float maxT);

  unsigned texture_ = 0;
  unsigned quadProgram_ = 0;
  int quadScreenSize_ = -1;
  int quadSampler_ = -1;
  int pictureWidth_ = 0;
  int pictureHeight_ = 0;
  int textureWidth_ = 0;
  int textureHeight_ = 0;
  unsigned pixelFormat_ = 0;
  unsigned pixelType_ = 0;
  int bytesPerPixel_ = 0;
  float maxS_ = 1.0f;
  float maxT_ = 1.0f;
};
