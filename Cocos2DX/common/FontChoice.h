#pragma once

// Fonts and font sizes by language number (1 English ... 11 Korean).
namespace kes {
namespace fonts {

constexpr const char *kWideFont = "fonts/SourceHanSans-Regular.ttf";
constexpr const char *kTitleFont = "fonts/OldSansBlack.ttf";
constexpr const char *kDescriptionFont = "Thonburi";

// Japanese, Chinese, Russian and Korean texts need the wide-coverage font.
bool usesCJKFontForLanguage(int language);
// The font of titles and buttons: the wide font for Japanese, Chinese and Korean only.
const char *fontNameForLanguage(int language);
// The font of running texts.
const char *textFontNameForLanguage(int language);

constexpr int kFontSizeNormal = 20;
constexpr int kFontSizeSmall = 16;
constexpr int kFontSizeLarge = 24;

}  // namespace fonts
}  // namespace kes
