#pragma once

#include <functional>
#include <string>

// Long names in list rows are cut to a width: while the shown text is wider
// than the limit, the last whole UTF-8 character (its lead byte and the
// continuation bytes after it) is dropped and the text shows as the rest
// followed by "...". `width` measures a candidate text. Returns the text to
// show; a text that fits comes back unchanged.
std::string cutToWidth(const std::string &text, float limit, const std::function<float(const std::string &)> &width);

// The text without its last UTF-8 character (empty stays empty). A run of
// continuation bytes with no lead byte before it counts as one character.
std::string dropLastCharacter(const std::string &text);
