// Fuzzes the Intel HEX reader of header generation. When the first byte is
// odd, every line that looks like a record gets its byte count and checksum
// made right first, so that the fuzzer reaches the address, base and overlap
// rules instead of stopping at the checksum.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "tools/intel_hex.h"

namespace {

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

std::string Hex2(unsigned v) {
  static const char kDigits[] = "0123456789ABCDEF";
  return {kDigits[(v >> 4) & 15], kDigits[v & 15]};
}

// ':' and an even number (at least 10) of hex digits: count and checksum
// set to fit the line.
std::string Repaired(std::string_view line) {
  if (line.size() < 11 || line[0] != ':' || (line.size() - 1) % 2 != 0) return std::string(line);
  for (char c : line.substr(1))
    if (!IsHex(c)) return std::string(line);
  std::string s(line);
  const std::size_t bytes = (s.size() - 1) / 2;
  if (bytes - 5 > 255) return s;
  s.replace(1, 2, Hex2(static_cast<unsigned>(bytes - 5)));
  unsigned sum = 0;
  for (std::size_t i = 0; i + 1 < bytes; ++i)
    sum += static_cast<unsigned>(tools::HexPairToByte(s[1 + 2 * i], s[2 + 2 * i]));
  s.replace(s.size() - 2, 2, Hex2((0x100 - (sum & 0xFF)) & 0xFF));
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool repair = data[0] & 1;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  // One reader for all runs (a fresh 128 KiB image per run is slow under
  // AddressSanitizer); Reset gives the state of a new one.
  static tools::IntelHexReader reader;
  reader.Reset();
  if (repair) {
    std::string fixed;
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      fixed += Repaired(text.substr(0, end));
      if (end == std::string_view::npos) break;
      fixed += '\n';
      text.remove_prefix(end + 1);
    }
    tools::ReadIntelHexText(fixed, &reader);
  } else {
    tools::ReadIntelHexText(text, &reader);
  }
  // The image never grows: every byte lies below 0x20000, and the converted
  // binary is a whole number of KiB inside it.
  if (reader.image().size() != tools::kHexImageSize) std::abort();
  if (reader.HighWater() > tools::kHexImageSize) std::abort();
  if (reader.Length() > tools::kHexImageSize || reader.Length() % tools::kHexLengthUnit != 0) std::abort();
  if (reader.Length() < reader.HighWater()) std::abort();
  static const std::uint8_t kZeros[tools::kHexImageSize] = {};
  if (std::memcmp(reader.image().data() + reader.HighWater(), kZeros,
                  tools::kHexImageSize - reader.HighWater()) != 0)
    std::abort();
  return 0;
}
