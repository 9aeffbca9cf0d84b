#pragma once

// Where the emulated picture goes in the window, by aspect mode, and the
// power-of-two texture that holds it.

struct PictureArea {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  friend bool operator==(const PictureArea &, const PictureArea &) = default;
};

struct PictureGeometry {
  int windowWidth = 0;
  int windowHeight = 0;
  int pictureWidth = 304;
  int pictureHeight = 224;
  bool portraitDesktop = false;  // the desktop is taller than wide
  bool landscapeLayout = true;   // the platform profile lays screens out in landscape
  float pictureScale = 1.0f;
};

// The smallest power of two not below value; 0 (or less) gives 1.
int nextPowerOfTwo(int value);

// The rectangle of the picture in window pixels for aspect mode
//   1 keep the picture's proportions (background and frame around it),
//   2 fill the window when the layout matches the desktop's orientation,
//   3 whole-pixel fit, 4 full height with rotated proportions,
// any other mode: the proportional fit to the window's height (or width on a
// portrait desktop). fullFrame is written in mode 1 only: true when the
// picture starts at the window's corner, so no frame is drawn.
PictureArea computePictureRect(int aspectMode, const PictureGeometry &g, bool &fullFrame);

// Modes 1, 3 and 4 draw the background, and the frame unless fullFrame.
bool drawsBackground(int aspectMode);
bool drawsFrame(int aspectMode, bool fullFrame);

// Where the picture itself is drawn: inset by the frame's 12 pixels when the
// frame is drawn.
PictureArea pictureDrawRect(const PictureArea &rect, int aspectMode, bool fullFrame);
