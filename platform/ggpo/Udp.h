#pragma once

#include <cstdint>

// The transport a session sends and receives its messages through. The program
// implements it over its own peer-to-peer channel; messages are unreliable
// datagrams (they may be lost, duplicated or reordered) of at most
// GGPO_MAX_MESSAGE_BYTES bytes.
class Udp {
 public:
  // Receiver of incoming messages, handed to pollPackets.
  struct Callbacks {
    virtual ~Callbacks() = default;
    virtual void onMsg(int endpointKey, const uint8_t *data, int length) = 0;
  };

  virtual ~Udp() = default;

  // Sends one message to the endpoint known under destinationKey.
  virtual void sendPacket(const uint8_t *message, int length, int destinationKey) = 0;

  // Delivers every message that has arrived since the last poll to sink.
  virtual bool pollPackets(Callbacks &sink) = 0;
};
