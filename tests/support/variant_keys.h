// A generated variants.ini for tests: identities made of printable
// characters and a random table, unlike the build's development keys; the
// file's text is built from its lines.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace testsupport {

struct RandomVariantKeys {
  std::vector<std::string> ids;  // identity strings 1 to 8
  std::string tableHex;          // the handshake table, 512 hexadecimal digits
  // 0 comment, 1 [identities], 2..9 ids 1..8, 10 blank, 11 [handshake], 12 table
  std::vector<std::string> lines;

  explicit RandomVariantKeys(std::uint32_t seed) {
    std::mt19937 gen(seed);
    for (int k = 0; k < 8; ++k) {
      std::string id;
      for (int i = 0; i < 15; ++i) id += static_cast<char>(0x21 + gen() % 94);
      ids.push_back(id);
    }
    static const char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 512; ++i) tableHex += kHex[gen() % 16];
    lines.push_back("; test keys");
    lines.push_back("[identities]");
    for (int k = 0; k < 8; ++k) lines.push_back(std::to_string(k + 1) + "=" + ids[k]);
    lines.push_back("");
    lines.push_back("[handshake]");
    lines.push_back("table=" + tableHex);
  }
  std::string Text(const char* eol = "\n") const {
    std::string t;
    for (const auto& l : lines) t += l + eol;
    return t;
  }
};

}  // namespace testsupport
