/*
 * Checks the parts that hub and client build on, without a connection: digests and tokens, the
 * checks of text and names, the framing of messages and the parsing of a profile. Messages go the
 * whole way from Writer through FrameAssembler to Reader, the others are tables of input and
 * expected answer. Most of the bad inputs sit just outside a limit.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/galaxy/client/Profile.h"
#include "platform/galaxy/hub/Token.h"
#include "platform/galaxy/hub/Wire.h"

namespace {

using namespace hubwire;

std::string hex(const Digest &d) { return toHex(d.data(), d.size()); }

TEST(HubWire, Sha256KnownVectors) {
  // The lengths matter. 56 bytes leave no room for the padding and length in the first 64-byte
  // block, so a second one is needed; 1000 bytes run through sixteen blocks.
  const std::pair<std::string, const char *> cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000, 'a'), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
  };
  for (const auto &[text, digest] : cases) EXPECT_EQ(hex(sha256(text)), digest) << text.size();
}

TEST(HubWire, TokensAreRandomHexAndDigestsCompare) {
  const std::string a = newToken(), b = newToken();
  // 32 bytes written as two hex digits each.
  EXPECT_EQ(a.size(), 64u);
  EXPECT_NE(a, b);
  EXPECT_TRUE(sameDigest(sha256(a), sha256(a)));
  EXPECT_FALSE(sameDigest(sha256(a), sha256(b)));
}

TEST(HubWire, Utf8Validation) {
  // Among the refused: C0 AF is an overlong slash, ED A0 80 a surrogate, F4 90 80 80 lies just
  // above U+10FFFF. A zero byte is refused too, although it is valid UTF-8; its length is given
  // because the literal would otherwise end there.
  const std::pair<std::string, bool> cases[] = {
      {"plain", true},          {"caf\xC3\xA9", true},       {"\xE2\x82\xAC", true},   {"\xF0\x9F\x98\x80", true},
      {"\xC3", false},          {"\xC0\xAF", false},         {"\xED\xA0\x80", false},  {"\xF4\x90\x80\x80", false},
      {"\x80", false},          {std::string("a\0b", 3), false}, {"\xE2\x82", false}, {"", true},
  };
  for (const auto &[s, ok] : cases) EXPECT_EQ(validUtf8(s), ok) << s;
}

TEST(HubWire, BoardAndAchievementNames) {
  for (const char *ok : {"leaderboard_1", "leaderboard_4"}) EXPECT_TRUE(validBoard(ok)) << ok;
  for (const char *bad : {"leaderboard_0", "leaderboard_5", "leaderboard_10", "leaderboard", ""})
    EXPECT_FALSE(validBoard(bad)) << bad;
  for (const char *ok : {"BKV_001", "BKV_010", "BKV_030"}) EXPECT_TRUE(validAchievement(ok)) << ok;
  // The characters / and : stand directly before 0 and after 9 in ASCII. Plain digit arithmetic
  // would read "01/" as 10 - 1 = 9, a number in range.
  for (const char *bad : {"BKV_000", "BKV_031", "BKV_01/", "BKV_0:1", "BKV_1", "BKV_0010", "bkv_001", ""})
    EXPECT_FALSE(validAchievement(bad)) << bad;
}

TEST(HubWire, FramesRoundTripAndReadsStayInsideTheMessage) {
  Writer w(Msg::SetScore);
  w.text("leaderboard_1").i32(-5).u8(1);
  const auto frame = w.frame();
  FrameAssembler fa;
  // Byte by byte, as a slow link would give them.
  for (uint8_t b : frame) ASSERT_TRUE(fa.add(&b, 1));
  const uint8_t *body;
  uint32_t size;
  ASSERT_TRUE(fa.next(&body, &size));
  Reader r(body, size);
  EXPECT_EQ(static_cast<Msg>(r.u8()), Msg::SetScore);
  EXPECT_EQ(r.text(64), "leaderboard_1");
  EXPECT_EQ(r.i32(), -5);
  EXPECT_EQ(r.u8(), 1);
  EXPECT_TRUE(r.atEnd());
  EXPECT_EQ(r.u32(), 0u);  // past the end: a failed read, not a read outside
  EXPECT_FALSE(r.ok());

  // Starts after the type byte, at the name. Its 13 characters exceed the limit of 5, which gives
  // an empty text and a failed reader, not a shortened name.
  Reader tooLong(body + 1, size - 1);
  EXPECT_EQ(tooLong.text(5), "");
  EXPECT_FALSE(tooLong.ok());
}

TEST(HubWire, MalformedFrameLengthsBreakTheStream) {
  // Zero leaves no room even for the type byte; kMaxFrame + 1 is the first length over the limit.
  const uint32_t lengths[] = {0, kMaxFrame + 1, 0xFFFFFFFF};
  for (uint32_t len : lengths) {
    FrameAssembler fa;
    uint8_t bytes[4];
    std::memcpy(bytes, &len, 4);
    // The refusal comes with the four length bytes alone, before any body is waited for.
    EXPECT_FALSE(fa.add(bytes, 4)) << len;
    const uint8_t *body;
    uint32_t size;
    EXPECT_FALSE(fa.next(&body, &size));
  }
}

TEST(HubProfile, ParsesAndRefuses) {
  using galaxy::client::parseProfile;
  auto p = parseProfile("# me\nhub = unix:/run/x.sock\nuser=18446744073709551615\ntoken=abc\n");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->hub, "unix:/run/x.sock");
  EXPECT_EQ(p->user, 18446744073709551615ull);
  EXPECT_EQ(p->token, "abc");
  // In turn: no token, no user, user 0, a sign, trailing letters, one more than 64 bits hold, and
  // a line without an equals sign.
  for (const char *bad : {"user=1\n", "token=a\n", "user=0\ntoken=a\n", "user=-1\ntoken=a\n", "user=12x\ntoken=a\n",
                          "user=18446744073709551616\ntoken=a\n", "garbage\nuser=1\ntoken=a\n"})
    EXPECT_FALSE(parseProfile(bad)) << bad;
}

}  // namespace
