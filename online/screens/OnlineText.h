#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Texts the online screens build from what other users chose: persona names,
// lobby names and lobby data. All of it is bounded and cut only between whole
// UTF-8 characters.
namespace onlinetext {

// At most this many bytes of a name taken from another user.
constexpr size_t kNameLimit = 199;

// The text without its last UTF-8 character (the last lead byte and the
// continuation bytes 10xxxxxx after it); empty stays empty.
std::string dropLastCharacter(const std::string &text);
// The text cut to at most limit bytes, between whole characters.
std::string boundedCopy(const char *text, size_t limit = kNameLimit);
// "<NAME>'S PARTY": the persona name (bounded) with "'s Party", upper-cased.
std::string partyName(const char *personaName);

// Shortens text while width(shown) exceeds maxWidth: the shown text is the
// cut text followed by "...". Returns what is shown; a text that fits stays whole.
std::string fitToWidth(const std::string &text, float maxWidth, const std::function<float(const std::string &)> &width);

// A decimal lobby value as a number within [lo, hi], or fallback when the text
// is empty, not a number or out of range.
int lobbyNumber(const char *text, int lo, int hi, int fallback);

}  // namespace onlinetext
