/*
 * Lets a test play the network: push queues a packet as if a peer had sent it, the two read
 * methods hand it to the code under test, and sent records what that code sends out. The channel
 * argument is ignored, so all channels share one queue.
 */
#pragma once

// The online service's peer-to-peer networking as a queue in memory: packets
// wait in order and are read whole (cut to the reader's capacity).

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

#include "platform/galaxy/GalaxyApi.h"

struct FakeNetworking : galaxy::api::INetworking {
  struct Packet {
    uint64_t sender;
    std::vector<uint8_t> bytes;
  };
  std::deque<Packet> waiting;
  std::vector<std::pair<std::vector<uint8_t>, bool>> sent;  // bytes, reliable

  void push(std::vector<uint8_t> bytes, uint64_t sender) { waiting.push_back({sender, std::move(bytes)}); }

  bool IsP2PPacketAvailable(uint32_t *outSize, uint8_t) override {
    // With nothing waiting, outSize is left untouched.
    if (waiting.empty()) return false;
    *outSize = static_cast<uint32_t>(waiting.front().bytes.size());
    return true;
  }
  bool ReadP2PPacket(void *destination, uint32_t destinationSize, uint32_t *outSize,
                     galaxy::api::GalaxyID &sender, uint8_t) override {
    if (waiting.empty()) return false;
    Packet p = std::move(waiting.front());
    waiting.pop_front();
    // The packet has already left the queue, so bytes beyond the reader's capacity are lost.
    const uint32_t n = std::min<uint32_t>(destinationSize, static_cast<uint32_t>(p.bytes.size()));
    if (n) std::memcpy(destination, p.bytes.data(), n);
    *outSize = n;
    sender = galaxy::api::GalaxyID(p.sender);
    return true;
  }
  bool SendP2PPacket(const galaxy::api::GalaxyID &, const void *data, uint32_t dataSize,
                     galaxy::api::P2PSendType type, uint8_t) override {
    const auto *b = static_cast<const uint8_t *>(data);
    // The bytes are copied, so the caller may reuse its buffer.
    sent.push_back({std::vector<uint8_t>(b, b + dataSize), type == galaxy::api::P2P_SEND_RELIABLE});
    return true;
  }
};
