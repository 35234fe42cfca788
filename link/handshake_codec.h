// The arithmetic of the 64-byte USB handshake, shared by the host
// (DeviceHandshake) and the device stand-in.
#pragma once

#include <array>
#include <cstdint>

namespace zlink {

constexpr int kHandshakeSize = 64;
constexpr int kSeedOffset = 19;  // request byte s

using Table = std::array<std::uint8_t, 256>;

// Host side, decoding a reply in place: chain, then table.
//   for i in 0..7: b[8+i] ^= b[i];  for i in 0..15: b[i] ^= table[(s+i)%256]
void DecodeReply(std::uint8_t* block16, const Table& table, std::uint8_t s);
// Host side, encoding the answer in place: chain, then table (same steps).
void EncodeAnswer(std::uint8_t* block16, const Table& table, std::uint8_t s);

// Device side: the reply block for identity R (16 bytes), so that
// DecodeReply gives R back.
void EncodeReply(const std::uint8_t* identity16, const Table& table, std::uint8_t s,
                 std::uint8_t* block16);
// Device side: decodes an answer in place (table first, then the chain).
void DecodeAnswer(std::uint8_t* block16, const Table& table, std::uint8_t s);

}  // namespace zlink
