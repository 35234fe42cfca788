// Known answers of the USB handshake, worked out by hand from the rule, for
// the host's code (link/) and the device's (edog-sim) alike: a wrong step
// made the same way on both sides still misses these bytes.
//
// The rule, seen from the device, for reference identity R, answer identity
// A, table T and seed s (request byte 19), indices of T modulo 256:
//   reply[i]     = R[i] ^ T[s+i]                    i = 0..7
//   reply[8+i]   = R[8+i] ^ T[s+8+i] ^ reply[i]     i = 0..7
//   answer: bytes 0..15 = A, bytes 16..63 = the request's; then
//   answer[8+i] ^= answer[i] (i = 0..7), then answer[i] ^= T[s+i] (i = 0..15).
//
// Fixed inputs: T[k] = (37k + 11) mod 256; R = "ZENTRO-REF-0007"; A =
// "ANSWER-ID-D-008" (both with their zero byte); request = 'A' 'C' 'Q' 0,
// then byte i = (11i + 5) mod 256 for i = 4..63, except byte 19 = s.
//
// Worked for s = 0x13: T[19] = 714 mod 256 = 0xCA, T[27] = 1010 mod 256 = 0xF2;
//   reply[0]  = 'Z' 0x5A ^ 0xCA = 0x90
//   reply[8]  = 'E' 0x45 ^ 0xF2 ^ 0x90 = 0x27
//   answer[0] = 'A' 0x41 ^ 0xCA = 0x8B
//   answer[8] = ('D' 0x44 ^ 'A' 0x41) ^ 0xF2 = 0xF7
// For s = 0xFA the table positions run 250..255, then 0..9.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace testsupport {

using HandshakeBlock = std::array<std::uint8_t, 16>;

inline std::array<std::uint8_t, 256> HandshakeVectorTable() {
  std::array<std::uint8_t, 256> t{};
  for (int k = 0; k < 256; ++k) t[k] = static_cast<std::uint8_t>((37 * k + 11) % 256);
  return t;
}

inline constexpr char kVectorReference[] = "ZENTRO-REF-0007";
inline constexpr char kVectorAnswerIdentity[] = "ANSWER-ID-D-008";

inline std::array<std::uint8_t, 64> HandshakeVectorRequest(std::uint8_t s) {
  std::array<std::uint8_t, 64> r{'A', 'C', 'Q', 0};
  for (int i = 4; i < 64; ++i) r[i] = static_cast<std::uint8_t>((11 * i + 5) % 256);
  r[19] = s;
  return r;
}

struct HandshakeVector {
  std::uint8_t s;
  HandshakeBlock reply;   // bytes 0..15 of the device's reply (16..63 are free)
  HandshakeBlock answer;  // bytes 0..15 of the host's answer (16..63: the request's)
};

inline const std::array<HandshakeVector, 2>& HandshakeVectors() {
  static const std::array<HandshakeVector, 2> v{{
      {0x13,
       {0x90, 0xAA, 0x5A, 0x6D, 0x0C, 0xCC, 0x85, 0x9F, 0x27, 0xFB, 0x4B, 0x3C, 0xBA, 0x57, 0x62, 0x6A},
       {0x8B, 0xA1, 0x47, 0x6E, 0x1B, 0xD1, 0x85, 0x84, 0xF7, 0x74, 0x2B, 0x1B, 0xF3, 0xC9, 0xC5, 0xBC}},
      {0xFA,
       {0x77, 0x17, 0x39, 0xC8, 0x93, 0xA9, 0x26, 0x62, 0x67, 0x2B, 0x8B, 0x3C, 0x4A, 0x97, 0x22, 0x3A},
       {0x6C, 0x1C, 0x24, 0xCB, 0x84, 0xB4, 0x26, 0x79, 0x50, 0x19, 0x88, 0xBE, 0x9C, 0x6C, 0x26, 0x11}},
  }};
  return v;
}

// A variants.ini whose variant D (strings 7 and 8) has the vectors'
// identities and whose table is the vectors' table; the other strings are
// distinct filler.
inline std::string HandshakeVectorKeysText() {
  std::string text = "[identities]\n";
  for (int k = 1; k <= 6; ++k) text += std::to_string(k) + "=FILLER-STRING-" + std::to_string(k) + "\n";
  text += std::string("7=") + kVectorReference + "\n8=" + kVectorAnswerIdentity + "\n[handshake]\ntable=";
  static const char kHex[] = "0123456789abcdef";
  for (std::uint8_t b : HandshakeVectorTable()) {
    text += kHex[b >> 4];
    text += kHex[b & 15];
  }
  return text + "\n";
}

}  // namespace testsupport
