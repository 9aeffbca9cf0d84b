/*
 * Upper-cases a label by a plain byte range test, independent of locale.
 */
#include "game/Labels.h"

std::string toUpperLabel(const std::string &text) {
  std::string out = text;
  for (char &c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}
