/*
 * Both directions run two stateless XOR passes over the caller's 16-byte block.
 */
#include "link/handshake_codec.h"

namespace zlink {
namespace {
void Chain(std::uint8_t* b) {
  for (int i = 0; i < 8; ++i) b[8 + i] ^= b[i];
}
void ApplyTable(std::uint8_t* b, const Table& table, std::uint8_t s) {
  // The index wraps: s = 250 with i = 6 reads table[0].
  for (int i = 0; i < 16; ++i) b[i] ^= table[(s + i) % 256];
}
}  // namespace

void DecodeReply(std::uint8_t* b, const Table& table, std::uint8_t s) {
  Chain(b);
  ApplyTable(b, table, s);
}

void EncodeAnswer(std::uint8_t* b, const Table& table, std::uint8_t s) {
  Chain(b);
  ApplyTable(b, table, s);
}

}  // namespace zlink
