/*
 * Gives each replaceable service its start-up default and derives the system language from the
 * locale variables. The first variable that is set and not empty decides alone, even when its
 * value yields no code.
 */
#include "Cocos2DX/common/FrontEndSeams.h"

#include <cstdio>
#include <cstdlib>

#include "platform/cocos/visual/CCImage.h"

namespace seams {

std::function<void(bool)> enableBold = [](bool on) { cocos2d::CCImage::enableBold(on); };

std::function<std::string()> currentLanguageCode = [] {
  return systemLanguageCode([](const char *name) -> const char * { return std::getenv(name); });
};

std::function<void(int, int)> submitLeaderboardScore = [](int, int) {};

std::function<void(const std::string &)> debugOutput = [](const std::string &line) {
  std::fputs(line.c_str(), stderr);
};

std::atomic<bool> windowFocused{true};

std::string systemLanguageCode(const std::function<const char *(const char *)> &getenv) {
  for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char *v = getenv(name);
    if (!v || !*v) continue;
    const std::string value = v;
    // Without this test "POSIX" would come out as the language code "po".
    if (value == "C" || value == "POSIX" || value.rfind("C.", 0) == 0) return "en";
    std::string code;
    for (size_t i = 0; i < value.size() && i < 2; ++i) {
      const char c = value[i];
      if (c >= 'A' && c <= 'Z') {
        code += static_cast<char>(c - 'A' + 'a');
      } else if (c >= 'a' && c <= 'z') {
        code += c;
      } else {
        break;
      }
    }
    // "fr_CA.UTF-8" gives "fr"; a value with fewer than two leading letters, such as "e_", gives
    // "en".
    return code.size() == 2 ? code : "en";
  }
  return "en";
}

}  // namespace seams
