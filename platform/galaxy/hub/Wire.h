#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The hub's wire format, spoken by the hub and its clients over a stream
// socket. A frame is a little-endian uint32 body length followed by the body:
// one message-type byte and the message's fields. Numbers are little-endian,
// a text is a uint16 length and its bytes, a blob a uint32 length and its
// bytes. Every size is bounded below; a frame that breaks a bound is malformed.
namespace hubwire {

inline constexpr uint32_t kMaxFrame = 72 * 1024;     // body bytes
inline constexpr uint32_t kMaxPacket = 65535;        // one peer-to-peer packet
inline constexpr uint32_t kMaxLobbyText = 2047;      // lobby data key or value
inline constexpr uint32_t kMaxLobbyEntries = 64;     // data entries per lobby
inline constexpr uint32_t kMaxLobbyDataBytes = 32 * 1024;  // keys and values of one lobby together
inline constexpr uint32_t kMaxLobbyMembers = 16;
inline constexpr uint32_t kMaxName = 64;             // persona name bytes
inline constexpr uint32_t kMaxToken = 128;
inline constexpr uint32_t kMaxConnectText = 255;     // invitation text
inline constexpr uint32_t kMaxBoardName = 64;
inline constexpr uint32_t kMaxListedLobbies = 50;
inline constexpr uint32_t kMaxEntriesPerAnswer = 100;
inline constexpr uint32_t kMaxUsersPerRequest = 100;
inline constexpr uint32_t kMaxAchievements = 30;
inline constexpr uint32_t kMaxFriends = 200;
inline constexpr uint16_t kProtocolVersion = 1;

enum class Msg : uint8_t {
  // client to hub
  Hello = 1,            // u16 version, u64 user, text token
  FriendList = 2,
  CreateLobby = 3,      // u8 type, u32 max members, u8 joinable
  ListLobbies = 4,      // u8 allow full
  JoinLobby = 5,        // u64 lobby
  LeaveLobby = 6,       // u64 lobby
  SetJoinable = 7,      // u64 lobby, u8 joinable
  SetLobbyData = 8,     // u64 lobby, text key, text value (empty removes)
  GetLobbyData = 9,     // u64 lobby
  Invite = 10,          // text connection text
  SendPacket = 11,      // u64 to, u8 reliable, u8 channel, blob
  GetAchievements = 12, // u64 user (0 = self)
  StoreAchievements = 13,  // u16 count, texts
  GetLeaderboards = 14,
  EntriesGlobal = 15,   // text board, u32 first, u32 last
  EntriesAround = 16,   // text board, u32 before, u32 after, u64 user
  EntriesForUsers = 17, // text board, u16 count, u64 users
  SetScore = 18,        // text board, i32 score, u8 force
  // hub to client
  AuthResult = 0x81,    // u8 ok, u64 user, text persona
  Friends = 0x82,       // u16 count, (u64 id, text name)
  LobbyCreated = 0x83,  // u8 result, u64 lobby
  LobbyEntered = 0x84,  // u64 lobby, u8 result
  LobbyState = 0x85,    // u8 why (LobbyStateWhy), lobby snapshot
  LobbyList = 0x86,     // u8 result, u16 count, snapshots
  Member = 0x87,        // u64 lobby, u64 member, u8 change, text name
  LobbyLeft = 0x88,     // u64 lobby, u8 reason
  JoinRequest = 0x89,   // u64 from, text connection text
  Packet = 0x8A,        // u64 from, u8 reliable, u8 channel, blob
  Achievements = 0x8B,  // u64 user, u8 ok, u16 count, texts
  Stored = 0x8C,        // u8 ok, u16 count newly unlocked, texts
  Leaderboards = 0x8D,  // u8 ok
  Entries = 0x8E,       // text board, u8 ok, u8 reason, u32 board size, u16 count, (u32 rank, i32 score, u64 user, text name)
  ScoreUpdated = 0x8F,  // text board, i32 score, u8 ok, u8 reason, u32 old rank, u32 new rank
};

enum class LobbyStateWhy : uint8_t { Snapshot = 0, DataUpdated = 1, Quiet = 2 };

// Builds one frame.
class Writer {
 public:
  explicit Writer(Msg type);
  Writer &u8(uint8_t v);
  Writer &u16(uint16_t v);
  Writer &u32(uint32_t v);
  Writer &u64(uint64_t v);
  Writer &i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
  Writer &text(std::string_view s);  // cut at 65535 bytes
  Writer &blob(const void *data, uint32_t size);
  // The finished frame, length prefix included.
  const std::vector<uint8_t> &frame();

 private:
  std::vector<uint8_t> bytes_;
};

// Reads one message body; every read checks what is left, and a failed read
// leaves the reader failed (ok() false) with zero values.
class Reader {
 public:
  Reader(const uint8_t *data, size_t size) : p_(data), end_(data + size) {}
  uint8_t u8();
  uint16_t u16();
  uint32_t u32();
  uint64_t u64();
  int32_t i32() { return static_cast<int32_t>(u32()); }
  // A text of at most maxBytes bytes; longer fails the reader.
  std::string text(uint32_t maxBytes);
  // A blob of at most maxBytes bytes: pointer into the message and size.
  const uint8_t *blob(uint32_t maxBytes, uint32_t *size);
  bool ok() const { return ok_; }
  bool atEnd() const { return ok_ && p_ == end_; }
  void fail() { ok_ = false; }

 private:
  bool need(size_t n);
  const uint8_t *p_;
  const uint8_t *end_;
  bool ok_ = true;
};

// Gathers frames out of a byte stream. Bytes beyond one frame's worth are
// never held: a frame whose length is 0 or above kMaxFrame is malformed.
class FrameAssembler {
 public:
  // Adds bytes; false when the stream is malformed (then nothing is kept).
  bool add(const uint8_t *data, size_t size);
  // The next whole frame's body, or false. The body stays valid until the
  // next call of next() or add().
  bool next(const uint8_t **body, uint32_t *size);

 private:
  std::vector<uint8_t> buffer_;
  size_t start_ = 0;
  bool broken_ = false;
};

// The hub's Unix socket when none is given: in $XDG_RUNTIME_DIR, else in a
// private folder (mode 0700) under the temporary folder.
std::string defaultSocketPath();

// The leaderboards the hub keeps: "leaderboard_1" to "leaderboard_4".
bool validBoard(std::string_view name);
// The achievements the hub keeps: "BKV_001" to "BKV_030".
bool validAchievement(std::string_view name);

// A lobby's data, key to value in the order of first writing.
using LobbyData = std::vector<std::pair<std::string, std::string>>;
// Writes one entry the way the hub does: an empty value removes the key.
// False, and the data unchanged, when the result would break a bound
// (kMaxLobbyEntries entries, kMaxLobbyDataBytes of keys and values).
bool applyLobbyData(LobbyData &data, std::string key, std::string value);

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF) and hold no NUL.
bool validUtf8(std::string_view s);

}  // namespace hubwire
