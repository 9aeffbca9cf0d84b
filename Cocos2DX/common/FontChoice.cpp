/*
 * Maps a language number to a font; Russian (10) differs by purpose, with the title font for
 * titles but the wide font for running text.
 */
#include "Cocos2DX/common/FontChoice.h"

namespace kes {
namespace fonts {

bool usesCJKFontForLanguage(int language) {
  return language == 3 || language == 4 || language == 10 || language == 11;
}

const char *fontNameForLanguage(int language) {
  return (language == 3 || language == 4 || language == 11) ? kWideFont : kTitleFont;
}

const char *textFontNameForLanguage(int language) {
  return usesCJKFontForLanguage(language) ? kWideFont : fontNameForLanguage(language);
}

}  // namespace fonts
}  // namespace kes
