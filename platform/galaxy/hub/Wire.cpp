/*
 * Encodes and decodes the hub's frames and checks the names, texts and lobby data that travel in
 * them. A Writer appends fields behind a reserved length slot that frame() fills in at the end. On
 * the receiving side FrameAssembler::add takes raw stream bytes and checks frame lengths, next()
 * hands out whole bodies, and a Reader walks one body. Reader failures are sticky, so a caller can
 * read all fields and test ok() once.
 */
#include "platform/galaxy/hub/Wire.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace hubwire {

Writer::Writer(Msg type) {
  bytes_.reserve(64);
  // Holds the place of the length prefix, which is unknown until frame() runs.
  bytes_.resize(4);
  bytes_.push_back(static_cast<uint8_t>(type));
}

Writer &Writer::u8(uint8_t v) {
  bytes_.push_back(v);
  return *this;
}

// The low byte goes first: 0x1234 is written as 34 12.
Writer &Writer::u16(uint16_t v) {
  bytes_.push_back(static_cast<uint8_t>(v));
  bytes_.push_back(static_cast<uint8_t>(v >> 8));
  return *this;
}

Writer &Writer::u32(uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return *this;
}

Writer &Writer::u64(uint64_t v) {
  for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return *this;
}

Writer &Writer::text(std::string_view s) {
  const size_t n = s.size() > 0xFFFF ? 0xFFFF : s.size();
  u16(static_cast<uint16_t>(n));
  bytes_.insert(bytes_.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
  return *this;
}

Writer &Writer::blob(const void *data, uint32_t size) {
  u32(size);
  const auto *b = static_cast<const uint8_t *>(data);
  if (size) bytes_.insert(bytes_.end(), b, b + size);
  return *this;
}

// The length excludes its own 4 bytes: a message with just a type byte and one u32 has body length
// 5 and is 9 bytes long. The caller must keep the body within kMaxFrame, as FrameAssembler refuses
// more. The reference lasts only as long as the Writer.
const std::vector<uint8_t> &Writer::frame() {
  const uint32_t body = static_cast<uint32_t>(bytes_.size() - 4);
  for (int i = 0; i < 4; ++i) bytes_[i] = static_cast<uint8_t>(body >> (8 * i));
  return bytes_;
}

bool Reader::need(size_t n) {
  // Compares against the bytes left instead of forming p_ + n, which could point past the buffer
  // for a large n.
  if (!ok_ || static_cast<size_t>(end_ - p_) < n) {
    ok_ = false;
    return false;
  }
  return true;
}

uint8_t Reader::u8() {
  if (!need(1)) return 0;
  return *p_++;
}

uint16_t Reader::u16() {
  if (!need(2)) return 0;
  const uint16_t v = static_cast<uint16_t>(p_[0] | (p_[1] << 8));
  p_ += 2;
  return v;
}

uint32_t Reader::u32() {
  if (!need(4)) return 0;
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p_[i]) << (8 * i);
  p_ += 4;
  return v;
}

uint64_t Reader::u64() {
  if (!need(8)) return 0;
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(p_[i]) << (8 * i);
  p_ += 8;
  return v;
}

std::string Reader::text(uint32_t maxBytes) {
  const uint16_t n = u16();
  if (!ok_ || n > maxBytes || !need(n)) {
    ok_ = false;
    return {};
  }
  std::string s(reinterpret_cast<const char *>(p_), n);
  p_ += n;
  return s;
}

// The pointer leads into the message itself, so it lives no longer than that buffer. An empty blob
// gives a non-null pointer with size 0; null means failure.
const uint8_t *Reader::blob(uint32_t maxBytes, uint32_t *size) {
  *size = 0;
  const uint32_t n = u32();
  if (!ok_ || n > maxBytes || !need(n)) {
    ok_ = false;
    return nullptr;
  }
  const uint8_t *at = p_;
  p_ += n;
  *size = n;
  return at;
}

bool FrameAssembler::add(const uint8_t *data, size_t size) {
  if (broken_) return false;
  // Consumed bytes are removed here and not in next(), so a body handed out stays in place until
  // more data arrives. A fully read buffer is simply cleared; otherwise the shift waits until over
  // 64 KiB have been read.
  if (start_ > 0 && start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  } else if (start_ > 64 * 1024) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
  }
  // Check the length of the frame that is being gathered before taking more.
  buffer_.insert(buffer_.end(), data, data + size);
  // Steps from header to header over the unread frames. A length of 5 moves 9 bytes on, and the
  // walk stops at the first incomplete frame. Since each header is checked here, next() can use
  // lengths unchecked.
  size_t at = start_;
  while (buffer_.size() - at >= 4) {
    uint32_t len = 0;
    std::memcpy(&len, buffer_.data() + at, 4);  // little-endian hosts only
    if (len == 0 || len > kMaxFrame) {
      // With a bad length there is no telling where the next frame starts, so the stream stays
      // broken for good and unread frames are dropped too.
      broken_ = true;
      buffer_.clear();
      buffer_.shrink_to_fit();
      start_ = 0;
      return false;
    }
    if (buffer_.size() - at - 4 < len) break;
    at += 4 + len;
  }
  return true;
}

bool FrameAssembler::next(const uint8_t **body, uint32_t *size) {
  if (broken_ || buffer_.size() - start_ < 4) return false;
  uint32_t len = 0;
  std::memcpy(&len, buffer_.data() + start_, 4);
  if (buffer_.size() - start_ - 4 < len) return false;
  *body = buffer_.data() + start_ + 4;
  *size = len;
  start_ += 4 + len;
  return true;
}

// Only builds the path and creates nothing. Relative values in the environment are ignored. With
// neither variable set, uid 1000 gets /tmp/brkvey-hub-1000/hub.sock.
std::string defaultSocketPath() {
  const char *runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') return std::string(runtime) + "/brkvey-hub.sock";
  const char *tmp = std::getenv("TMPDIR");
  std::string base = tmp && tmp[0] == '/' ? tmp : "/tmp";
  return base + "/brkvey-hub-" + std::to_string(getuid()) + "/hub.sock";
}

bool validBoard(std::string_view name) {
  return name.size() == 13 && name.substr(0, 12) == "leaderboard_" && name[12] >= '1' && name[12] <= '4';
}

bool validAchievement(std::string_view name) {
  if (name.size() != 7 || name.substr(0, 4) != "BKV_") return false;
  int n = 0;
  for (char c : name.substr(4)) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  return n >= 1 && n <= 30;
}

bool applyLobbyData(LobbyData &data, std::string key, std::string value) {
  auto pos = std::find_if(data.begin(), data.end(), [&](const auto &kv) { return kv.first == key; });
  // A lobby's data stays small enough that its snapshot always fits a frame.
  size_t bytes = key.size() + value.size();
  // The key's old value is left out of the sum, so a replacement is charged only for its new size.
  // In 32000 bytes of data, growing one value from 1000 to 1500 gives 32500, within the 32768
  // allowed; growing it to 2000 gives 33000 and is refused.
  for (const auto &[k, v] : data)
    if (k != key) bytes += k.size() + v.size();
  if (bytes > kMaxLobbyDataBytes) return false;
  if (value.empty()) {
    if (pos != data.end()) data.erase(pos);
  } else if (pos != data.end()) {
    // Replacing in place keeps the key's position and works even when all entry slots are taken.
    pos->second = std::move(value);
  } else if (data.size() < kMaxLobbyEntries) {
    data.emplace_back(std::move(key), std::move(value));
  } else {
    return false;
  }
  return true;
}

bool validUtf8(std::string_view s) {
  const auto *p = reinterpret_cast<const unsigned char *>(s.data());
  const auto *end = p + s.size();
  while (p < end) {
    const unsigned char c = *p;
    if (c == 0) return false;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int n;
    uint32_t cp;
    if ((c & 0xE0) == 0xC0) {
      n = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // The lead byte and n continuation bytes must all be present before p[i] is read.
    if (end - p <= n) return false;
    for (int i = 1; i <= n; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      // Each continuation byte adds 6 bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // kMin is the smallest code point that needs n continuation bytes. C0 AF decodes to 0x2F,
    // below 0x80, and is refused as overlong.
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    p += n + 1;
  }
  return true;
}

}  // namespace hubwire
