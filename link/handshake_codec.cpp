#include "link/handshake_codec.h"

namespace zlink {
namespace {
void Chain(std::uint8_t* b) {
  for (int i = 0; i < 8; ++i) b[8 + i] ^= b[i];
}
void ApplyTable(std::uint8_t* b, const Table& table, std::uint8_t s) {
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

void EncodeReply(const std::uint8_t* r, const Table& table, std::uint8_t s, std::uint8_t* b) {
  for (int i = 0; i < 8; ++i) b[i] = r[i] ^ table[(s + i) % 256];
  for (int i = 0; i < 8; ++i) b[8 + i] = r[8 + i] ^ table[(s + 8 + i) % 256] ^ b[i];
}

void DecodeAnswer(std::uint8_t* b, const Table& table, std::uint8_t s) {
  ApplyTable(b, table, s);
  Chain(b);
}

}  // namespace zlink
