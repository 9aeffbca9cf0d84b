#include "online/NameCut.h"

std::string dropLastCharacter(const std::string &text) {
  size_t n = text.size();
  if (n == 0) return text;
  --n;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  // A stray run of continuation bytes at the start goes as a whole.
  if (n == 0 && (static_cast<unsigned char>(text[0]) & 0xC0) == 0x80) return std::string();
  return text.substr(0, n);
}

std::string cutToWidth(const std::string &text, float limit, const std::function<float(const std::string &)> &width) {
  std::string shown = text;
  std::string kept = text;
  while (!kept.empty() && width(shown) > limit) {
    kept = dropLastCharacter(kept);
    shown = kept + "...";
  }
  return shown;
}
