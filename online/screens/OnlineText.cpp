/*
 * Turns text from other users into something the screens can show: names are bounded in bytes,
 * lines are shortened until a measuring function passed in says they fit, and numbers are parsed
 * with a fallback. Both cutting functions step back over UTF-8 continuation bytes, so a cut does
 * not split a character.
 */
#include "online/screens/OnlineText.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "game/Labels.h"

namespace onlinetext {

namespace {
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
}  // namespace

std::string dropLastCharacter(const std::string &text) {
  size_t n = text.size();
  while (n > 0 && isContinuation(static_cast<unsigned char>(text[n - 1]))) --n;
  if (n > 0) --n;  // the lead byte (or a lone ASCII byte)
  return text.substr(0, n);
}

std::string boundedCopy(const char *text, size_t limit) {
  if (!text) return std::string();
  // Looking one byte past limit is enough to tell a text that fits from one that is too long,
  // without scanning the rest.
  const size_t length = strnlen(text, limit + 1);
  if (length <= limit) return std::string(text, length);
  // Too long: cut at limit, then back to the start of the character cut in two.
  size_t n = limit;
  while (n > 0 && isContinuation(static_cast<unsigned char>(text[n]))) --n;
  // With limit 4 and "abc" followed by a two-byte character, text[4] is a continuation byte, so n
  // drops to 3 and "abc" remains.
  return std::string(text, n);
}

std::string partyName(const char *personaName) { return toUpperLabel(boundedCopy(personaName) + "'s Party"); }

std::string fitToWidth(const std::string &text, float maxWidth,
                       const std::function<float(const std::string &)> &width) {
  std::string cut = text;
  std::string shown = text;
  // The dots count towards the width: "Player" may become "Play...", then "Pla...". Once cut is
  // empty the loop ends, even if "..." is still too wide.
  while (!cut.empty() && width(shown) > maxWidth) {
    cut = dropLastCharacter(cut);
    shown = cut + "...";
  }
  return shown;
}

int lobbyNumber(const char *text, int lo, int hi, int fallback) {
  if (!text || !*text) return fallback;
  errno = 0;
  char *end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // errno catches values too large for long, and the end pointer catches text without digits and
  // trailing characters: "12" gives 12 within range, "12a" gives fallback.
  if (errno != 0 || end == text || *end != '\0' || v < lo || v > hi) return fallback;
  return static_cast<int>(v);
}

}  // namespace onlinetext
