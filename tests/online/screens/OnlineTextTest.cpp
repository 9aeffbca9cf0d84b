// Texts from other users: cuts between whole UTF-8 characters, bounded
// copies, the party name and the lobby values read as numbers.
#include <gtest/gtest.h>

#include <string>

#include "online/screens/OnlineText.h"

using namespace onlinetext;

TEST(OnlineText, DropsWholeCharacters) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""}, {"a", ""}, {"ab", "a"}, {"a\xC3\xA9", "a"}, {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5"},
      {"x\xF0\x9F\x98\x80", "x"},
  };
  for (const auto &c : cases) EXPECT_EQ(dropLastCharacter(c.in), c.out) << c.in;
}

TEST(OnlineText, BoundedCopiesNeverSplitACharacter) {
  EXPECT_EQ(boundedCopy(nullptr), "");
  EXPECT_EQ(boundedCopy("short"), "short");
  const std::string longAscii(500, 'a');
  EXPECT_EQ(boundedCopy(longAscii.c_str()).size(), kNameLimit);
  // 198 bytes, then a two-byte character across the limit: the character goes whole.
  const std::string straddling = std::string(198, 'b') + "\xC3\xA9" + "tail";
  EXPECT_EQ(boundedCopy(straddling.c_str()), std::string(198, 'b'));
  const std::string exact = std::string(197, 'c') + "\xC3\xA9";
  EXPECT_EQ(boundedCopy(exact.c_str()), exact);
}

TEST(OnlineText, PartyNameIsUpperCasedAndBounded) {
  EXPECT_EQ(partyName("Anna"), "ANNA'S PARTY");
  EXPECT_EQ(partyName(""), "'S PARTY");
  EXPECT_EQ(partyName(nullptr), "'S PARTY");
  EXPECT_EQ(partyName("j\xC3\xA9r\xC3\xB4me"), "J\xC3\xA9R\xC3\xB4ME'S PARTY") << "only ASCII letters change";
  const std::string huge(10000, 'z');
  EXPECT_EQ(partyName(huge.c_str()).size(), kNameLimit + 8);
}

TEST(OnlineText, FitToWidthCutsUntilItFits) {
  auto bytes = [](const std::string &s) { return static_cast<float>(s.size()); };
  EXPECT_EQ(fitToWidth("abcdef", 6, bytes), "abcdef") << "exactly the width stays whole";
  EXPECT_EQ(fitToWidth("abcdefgh", 6, bytes), "abc...");
  // Multi-byte: each cut drops one whole character.
  const std::string shown = fitToWidth("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 7, bytes);
  EXPECT_EQ(shown, "\xE6\x97\xA5...");
  EXPECT_EQ(fitToWidth("abc", 1, bytes), "...") << "nothing left to cut";
}

TEST(OnlineText, LobbyNumbersOutsideTheirRangeTakeTheFallback) {
  const struct {
    const char *text;
    int lo, hi, fallback, expected;
  } cases[] = {
      {"0", 0, 1, -1, 0},     {"1", 0, 1, -1, 1},   {"2", 0, 1, -1, -1},   {"-1", 0, 3, -1, -1},
      {"3", 0, 3, -1, 3},     {"", 0, 3, -1, -1},   {nullptr, 0, 3, -1, -1}, {"abc", 0, 3, -1, -1},
      {"2x", 0, 3, -1, -1},   {"99999999999999999999", 0, 99, 0, 0},      {"98", 0, 99, 0, 98},
  };
  for (const auto &c : cases)
    EXPECT_EQ(lobbyNumber(c.text, c.lo, c.hi, c.fallback), c.expected) << (c.text ? c.text : "(null)");
}

// The leaderboard's long names: one unit per byte, so the widths below are
// plain byte counts.
TEST(OnlineText, FitToWidthCutsWholeCharactersAndAddsAnEllipsis) {
  auto bytes = [](const std::string &s) { return static_cast<float>(s.size()); };
  const std::string e = "\xC3\xA9";             // 2 bytes
  const std::string euro = "\xE2\x82\xAC";      // 3 bytes
  const std::string clef = "\xF0\x9D\x84\x9E";  // 4 bytes
  const struct {
    std::string text;
    float limit;
    std::string shown;
  } cases[] = {
      {std::string(200, 'a'), 200, std::string(200, 'a')},  // exactly the limit stays whole
      {std::string(201, 'a'), 200, std::string(197, 'a') + "..."},
      {"abc" + euro, 6, "abc" + euro},
      {"abcd" + euro, 6, "abc..."},  // the 3-byte character goes as one
      {"ab" + e + e + "cd", 7, "ab" + e + "..."},
      {clef + clef, 7, clef + "..."},
      {clef, 2, "..."},  // nothing left but the ellipsis
      {"", 0, ""},
      {std::string("\x82\x82\x82"), 2, "..."},  // stray continuation bytes
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(fitToWidth(c.text, c.limit, bytes), c.shown);
  }
}

TEST(OnlineText, DropsOneCharacter) {
  EXPECT_EQ(dropLastCharacter(""), "");
  EXPECT_EQ(dropLastCharacter("a"), "");
  EXPECT_EQ(dropLastCharacter("a\xE2\x82\xAC"), "a");
  EXPECT_EQ(dropLastCharacter("\xC3\xA9"), "");
}
