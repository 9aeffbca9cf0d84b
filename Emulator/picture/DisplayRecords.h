#pragma once

#include <cstdint>

// The window sizes for the picture shaders: a portrait and a landscape pair, written by
// start-up and by the display-mode code.
struct ScreenSizes {
  int32_t deviceKind = 0;
  int32_t portraitWidth = 768;
  int32_t portraitHeight = 1024;
  int32_t landscapeWidth = 1024;
  int32_t landscapeHeight = 768;

  static ScreenSizes &getInstance();
};

// Whether start-up has filled ScreenSizes (until then the defaults above stand).
extern bool screenSizesSet;

// The process-wide record of build values.
struct PlatformProfile {
  int32_t productId = 0;
  int32_t secondValue = 0;  // read by nothing
  int32_t gameId = 0;
  int32_t fourthValue = 1;  // read by nothing
  int32_t landscapeLayout = 1;
  int32_t landscapeWindow = 1;  // the window is wider than tall

  // The values of this build, the only ones supported.
  static constexpr int32_t kProductId = 7;
  static constexpr int32_t kGameId = 8;

  // Start-up's build values: 7, 2, 8, 1, 1 and a landscape window.
  void setBuildValues();

  static PlatformProfile &getInstance();
};
