// Names cut to a width on UTF-8 character boundaries.
#include <gtest/gtest.h>

#include <string>

#include "online/NameCut.h"

namespace {

// One unit per byte, so the limits below are plain byte counts.
float bytes(const std::string &s) { return static_cast<float>(s.size()); }

TEST(NameCut, CutsWholeCharactersAndAddsAnEllipsis) {
  const std::string e = "\xC3\xA9";          // 2 bytes
  const std::string euro = "\xE2\x82\xAC";   // 3 bytes
  const std::string clef = "\xF0\x9D\x84\x9E";  // 4 bytes
  const struct {
    std::string text;
    float limit;
    std::string shown;
  } cases[] = {
      {std::string(200, 'a'), 200, std::string(200, 'a')},  // exactly the limit stays whole
      {std::string(201, 'a'), 200, std::string(197, 'a') + "..."},
      {"abc" + euro, 6, "abc" + euro},
      {"abcd" + euro, 6, "abc..."},               // the 3-byte character goes as one
      {"ab" + e + e + "cd", 7, "ab" + e + "..."},
      {clef + clef, 7, clef + "..."},
      {clef, 2, "..."},                           // nothing left but the ellipsis
      {"", 0, ""},
      {std::string("\x82\x82\x82"), 2, "..."},     // stray continuation bytes
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(cutToWidth(c.text, c.limit, bytes), c.shown);
  }
}

TEST(NameCut, DropsOneCharacter) {
  EXPECT_EQ(dropLastCharacter(""), "");
  EXPECT_EQ(dropLastCharacter("a"), "");
  EXPECT_EQ(dropLastCharacter("a\xE2\x82\xAC"), "a");
  EXPECT_EQ(dropLastCharacter("\xC3\xA9"), "");
}

}  // namespace
