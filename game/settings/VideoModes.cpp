/*
 * Lists the display modes to offer, either from the display manager or from a text in the
 * environment, which is parsed and then filtered by the same manager.
 */
#include "game/settings/VideoModes.h"

#include <cstdlib>

#include "Cocos2DX/common/DisplayModeManager.h"

std::vector<DisplayMode> parseModeList(const std::string &text) {
  std::vector<DisplayMode> out;
  size_t start = 0;
  // An empty text gives one empty item, which is skipped. After the last item start is size + 1,
  // which ends the loop.
  while (start <= text.size() && out.size() < 256) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    const std::string item = text.substr(start, end - start);
    const size_t x = item.find('x');
    auto number = [](const std::string &s, int &v) {
      // Five digits at most keep the value at 99999 or below, well within what atoi can return as
      // an int.
      if (s.empty() || s.size() > 5) return false;
      for (char c : s)
        if (c < '0' || c > '9') return false;
      v = std::atoi(s.c_str());
      return v > 0;
    };
    DisplayMode mode;
    // The item splits at its first x, so "800x600x2" leaves "600x2" as the height and is dropped.
    if (x != std::string::npos && number(item.substr(0, x), mode.width) && number(item.substr(x + 1), mode.height)) {
      out.push_back(mode);
    }
    start = end + 1;
  }
  return out;
}

std::vector<DisplayMode> videoModes(DisplayModeManager &display) {
  const char *fake = std::getenv("BRKVEY_FAKE_MODES");
  if (!fake) return display.listModes(true);
  std::vector<DisplayMode> out;
  for (const DisplayMode &m : parseModeList(fake)) {
    if (display.isModeUsable(m)) out.push_back(m);
  }
  return out;
}
