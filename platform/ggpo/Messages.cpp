/*
 * Converts between Message values and the bytes of one datagram. Both directions walk a cursor
 * over a bounded buffer; the first access that does not fit clears ok and sets left to zero, so
 * the callers can read or write a run of fields and test the result once. The type byte selects
 * which fields follow the header, and the two switches must list those fields in the same order
 * and widths, or the peers misread each other.
 */
#include "platform/ggpo/Messages.h"

#include <cstring>

namespace ggpo {
namespace {

struct Reader {
  const uint8_t *p;
  size_t left;
  bool ok = true;

  // Builds the number from its lowest byte up, whatever the machine's byte order: bytes 34 12
  // (hex) give 0x1234. A short read yields 0 and leaves p where it was.
  uint32_t take(int bytes) {
    if (left < static_cast<size_t>(bytes)) {
      ok = false;
      left = 0;
      return 0;
    }
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
    p += bytes;
    left -= static_cast<size_t>(bytes);
    return v;
  }
  uint8_t u8() { return static_cast<uint8_t>(take(1)); }
  uint16_t u16() { return static_cast<uint16_t>(take(2)); }
  uint32_t u32() { return take(4); }
  int32_t i32() { return static_cast<int32_t>(take(4)); }
};

struct Writer {
  uint8_t *p;
  size_t left;
  bool ok = true;

  void put(uint32_t v, int bytes) {
    if (left < static_cast<size_t>(bytes)) {
      ok = false;
      left = 0;
      return;
    }
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
    p += bytes;
    left -= static_cast<size_t>(bytes);
  }
  void bytes(const uint8_t *src, size_t n) {
    if (left < n) {
      ok = false;
      left = 0;
      return;
    }
    if (n) std::memcpy(p, src, n);
    p += n;
    left -= n;
  }
};

}  // namespace

bool parseMessage(const uint8_t *data, size_t length, Message &out) {
  if (!data || length < static_cast<size_t>(kHeaderBytes)) return false;
  Reader r{data, length};
  // Fields that the message type does not carry keep their defaults. After a false return, out may
  // be partly filled.
  out = Message{};
  out.tag = r.u16();
  out.sequence = r.u16();
  const uint8_t type = r.u8();
  switch (type) {
    case static_cast<uint8_t>(MsgType::SyncRequest):
    case static_cast<uint8_t>(MsgType::SyncReply):
      out.random = r.u32();
      break;
    case static_cast<uint8_t>(MsgType::Input): {
      out.startFrame = r.i32();
      out.ackFrame = r.i32();
      out.senderFrame = r.i32();
      out.inputCount = r.u8();
      out.inputSize = r.u8();
      // The counts are meaningful only if every read so far succeeded, so ok is tested before they
      // are used.
      if (!r.ok || out.inputCount > kMaxInputsPerMessage || out.startFrame < 0) return false;
      const size_t n = static_cast<size_t>(out.inputCount) * out.inputSize;
      if (r.left < n) return false;
      // The records are not copied: out.inputs is valid only as long as the datagram buffer is.
      out.inputs = r.p;
      r.p += n;
      r.left -= n;
      break;
    }
    case static_cast<uint8_t>(MsgType::InputAck):
      out.ackFrame = r.i32();
      break;
    case static_cast<uint8_t>(MsgType::QualityReport):
      out.frameAdvantage = static_cast<int8_t>(r.u8());
      out.timestamp = r.u32();
      break;
    case static_cast<uint8_t>(MsgType::QualityReply):
      out.timestamp = r.u32();
      break;
    case static_cast<uint8_t>(MsgType::KeepAlive):
      break;
    default:
      return false;
  }
  out.type = static_cast<MsgType>(type);
  return r.ok;
}

size_t writeMessage(const Message &msg, uint8_t *out, size_t capacity) {
  Writer w{out, capacity};
  w.put(msg.tag, 2);
  w.put(msg.sequence, 2);
  w.put(static_cast<uint8_t>(msg.type), 1);
  switch (msg.type) {
    case MsgType::SyncRequest:
    case MsgType::SyncReply:
      w.put(msg.random, 4);
      break;
    case MsgType::Input:
      // The same limit as in parseMessage, which would reject a larger count.
      if (msg.inputCount > kMaxInputsPerMessage) return 0;
      w.put(static_cast<uint32_t>(msg.startFrame), 4);
      w.put(static_cast<uint32_t>(msg.ackFrame), 4);
      w.put(static_cast<uint32_t>(msg.senderFrame), 4);
      w.put(msg.inputCount, 1);
      w.put(msg.inputSize, 1);
      w.bytes(msg.inputs, static_cast<size_t>(msg.inputCount) * msg.inputSize);
      break;
    case MsgType::InputAck:
      w.put(static_cast<uint32_t>(msg.ackFrame), 4);
      break;
    case MsgType::QualityReport:
      w.put(static_cast<uint8_t>(msg.frameAdvantage), 1);
      w.put(msg.timestamp, 4);
      break;
    case MsgType::QualityReply:
      w.put(msg.timestamp, 4);
      break;
    case MsgType::KeepAlive:
      break;
  }
  // A failed write also leaves left at zero, which would look like a full buffer; ok tells the two
  // apart.
  return w.ok ? capacity - w.left : 0;
}

}  // namespace ggpo
