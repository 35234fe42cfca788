// The arithmetic of the host's side of the 64-byte USB handshake
// (DeviceHandshake): decoding the device's reply and encoding the answer.
#pragma once

#include <array>
#include <cstdint>

namespace zlink {

constexpr int kHandshakeSize = 64;
constexpr int kSeedOffset = 19;  // request byte s

using Table = std::array<std::uint8_t, 256>;

// Decodes a reply in place: chain, then table.
//   for i in 0..7: b[8+i] ^= b[i];  for i in 0..15: b[i] ^= table[(s+i)%256]
void DecodeReply(std::uint8_t* block16, const Table& table, std::uint8_t s);
// Encodes the answer in place: chain, then table (the same steps).
void EncodeAnswer(std::uint8_t* block16, const Table& table, std::uint8_t s);

}  // namespace zlink
