#pragma once

// Wire format of the session's messages. Every message starts with a 5-byte
// header: the sender's session tag (uint16), a sequence number (uint16) and
// the message type (uint8); numbers are little-endian. A parsed message never
// refers to bytes outside the datagram it came from.

#include <cstddef>
#include <cstdint>

namespace ggpo {

enum class MsgType : uint8_t {
  SyncRequest = 1,
  SyncReply = 2,
  Input = 3,
  InputAck = 4,
  QualityReport = 5,
  QualityReply = 6,
  KeepAlive = 7,
};

constexpr int kHeaderBytes = 5;
constexpr int kMaxInputsPerMessage = 64;

struct Message {
  uint16_t tag = 0;
  uint16_t sequence = 0;
  MsgType type = MsgType::KeepAlive;

  uint32_t random = 0;       // SyncRequest, SyncReply
  int32_t startFrame = 0;    // Input: frame of the first record
  int32_t ackFrame = -1;     // Input, InputAck: last frame of the receiver's input the sender has
  int32_t senderFrame = 0;   // Input: the frame the sender is simulating
  uint8_t inputCount = 0;    // Input: number of records
  uint8_t inputSize = 0;     // Input: bytes per record
  const uint8_t *inputs = nullptr;  // Input: inputCount * inputSize bytes inside the datagram
  int8_t frameAdvantage = 0; // QualityReport
  uint32_t timestamp = 0;    // QualityReport (ping), QualityReply (pong)
};

// Parses one datagram; false when it is malformed (too short, unknown type,
// counts that do not fit the datagram).
bool parseMessage(const uint8_t *data, size_t length, Message &out);

// Serialises msg into out (capacity bytes); returns the length, or 0 when it
// does not fit.
size_t writeMessage(const Message &msg, uint8_t *out, size_t capacity);

}  // namespace ggpo
