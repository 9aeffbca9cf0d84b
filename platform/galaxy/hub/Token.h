#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Sign-in tokens: random, shown once to the operator, and kept by the hub
// only as their SHA-256 digest.
namespace hubwire {

using Digest = std::array<uint8_t, 32>;

Digest sha256(const void *data, size_t size);
inline Digest sha256(std::string_view s) { return sha256(s.data(), s.size()); }

// Lower-case hex digits of the bytes.
std::string toHex(const uint8_t *data, size_t size);

// 32 random bytes from the kernel as 64 lower-case hex digits; empty when the
// kernel gives no randomness.
std::string newToken();

// Compares two digests in time that does not depend on where they differ.
bool sameDigest(const Digest &a, const Digest &b);

}  // namespace hubwire
