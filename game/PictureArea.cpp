/*
 * Works out, in window pixels, where the emulated picture goes and whether a background and a
 * frame surround it. computePictureRect starts from a proportional fit that the aspect mode may
 * replace; its rectangle and fullFrame then go into pictureDrawRect, which leaves room for the
 * frame. Nothing is stored between calls.
 */
#include "game/PictureArea.h"

int nextPowerOfTwo(int value) {
  // The cap at 2^30 stops the shift before it overflows int; 304 gives 512 and 224 gives 256.
  int p = 1;
  while (p < value && p < (1 << 30)) p <<= 1;
  return p;
}

// fullFrame keeps the caller's value outside mode 1, so it must be set before the call.
PictureArea computePictureRect(int aspectMode, const PictureGeometry &g, bool &fullFrame) {
  const int W = g.windowWidth;
  const int H = g.windowHeight;
  const int w = g.pictureWidth > 0 ? g.pictureWidth : 1;
  const int h = g.pictureHeight > 0 ? g.pictureHeight : 1;

  float fw, fh;
  if (!g.portraitDesktop) {
    fh = static_cast<float>(H);
    fw = static_cast<float>(H) * static_cast<float>(w) / static_cast<float>(h);
  } else {
    fw = static_cast<float>(W);
    fh = static_cast<float>(W) * static_cast<float>(h) / static_cast<float>(w);
  }
  PictureArea r{(static_cast<float>(W) - fw) * 0.5f, (static_cast<float>(H) - fh) * 0.5f, fw, fh};

  switch (aspectMode) {
    case 1: {
      // Cross products in 64 bits compare the proportions without rounding. A 1024x768 window and
      // a 304x224 picture give 229376 < 233472, so the width is filled, the height is 229376 / 304
      // = 754 and y is 7.
      const long long across = static_cast<long long>(W) * h;
      const long long down = static_cast<long long>(H) * w;
      if (across < down) {
        const long long height = across / w;
        r = {0.0f, static_cast<float>(H - height) * 0.5f, static_cast<float>(W), static_cast<float>(height)};
      } else if (across > down) {
        const long long width = down / h;
        r = {static_cast<float>(W - width) * 0.5f, 0.0f, static_cast<float>(width), static_cast<float>(H)};
      }
      fullFrame = r.x == 0.0f && r.y == 0.0f;
      break;
    }
    case 2:
      // The flags differ exactly when layout and desktop agree: landscape on landscape is true !=
      // false.
      if (g.landscapeLayout != g.portraitDesktop) r = {0.0f, 0.0f, static_cast<float>(W), static_cast<float>(H)};
      break;
    case 3: {
      const float s = g.pictureScale;
      const float Wf = static_cast<float>(W);
      const float Hf = static_cast<float>(H);
      float width = r.width, height = r.height;
      if (Hf * fw > Wf * fh) {
        height = static_cast<float>(static_cast<int>(Wf * fh / fw)) * s;
        width = s * Wf;
      } else if (Wf * fh > Hf * fw) {
        height = s * Hf;
        width = static_cast<float>(static_cast<int>(Hf * fw / fh)) * s;
      }
      r = {(Wf - width) * 0.5f, (Hf - height) * 0.5f, width, height};
      break;
    }
    case 4: {
      const float width = static_cast<float>(H) * static_cast<float>(h) / static_cast<float>(w);
      r = {(static_cast<float>(W) - width) * 0.5f, 0.0f, width, static_cast<float>(H)};
      break;
    }
    default:
      break;
  }
  return r;
}

bool drawsBackground(int aspectMode) { return aspectMode == 1 || aspectMode == 3 || aspectMode == 4; }

bool drawsFrame(int aspectMode, bool fullFrame) { return drawsBackground(aspectMode) && !fullFrame; }

PictureArea pictureDrawRect(const PictureArea &rect, int aspectMode, bool fullFrame) {
  if (!drawsFrame(aspectMode, fullFrame)) return rect;
  return {rect.x + 12.0f, rect.y + 12.0f, rect.width - 24.0f, rect.height - 24.0f};
}
