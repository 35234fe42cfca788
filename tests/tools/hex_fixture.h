// Intel HEX text written record by record for the header generation tests
// (independently of the reader under test), the fields of a download image,
// and a report that keeps every line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/files.h"
#include "tools/header_gen.h"

namespace hextest {

using testsupport::Bytes;

// One record: ':' count address type data checksum (upper-case digits).
inline std::string Record(int type, std::uint32_t address, const Bytes& data) {
  char buffer[16];
  unsigned sum = static_cast<unsigned>(data.size()) + ((address >> 8) & 0xFF) + (address & 0xFF) +
                 static_cast<unsigned>(type);
  std::snprintf(buffer, sizeof buffer, "%02X%04X%02X", static_cast<unsigned>(data.size()), address & 0xFFFF,
                static_cast<unsigned>(type));
  std::string line = std::string(":") + buffer;
  for (std::uint8_t b : data) {
    std::snprintf(buffer, sizeof buffer, "%02X", b);
    line += buffer;
    sum += b;
  }
  std::snprintf(buffer, sizeof buffer, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
  return line + buffer;
}
inline std::string Data(std::uint32_t address, const Bytes& data) { return Record(0, address, data); }
inline std::string Linear(std::uint16_t value) {
  return Record(4, 0, {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
}
inline std::string Segment(std::uint16_t value) {
  return Record(2, 0, {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
}
inline std::string EndOfFile() { return ":00000001FF"; }

// Data records of up to 16 bytes for bytes placed at address (16-aligned),
// with an extended segment address record wherever a 64 KiB boundary is
// crossed, as objcopy writes them.
inline std::vector<std::string> DataRecords(std::uint32_t address, const Bytes& bytes) {
  std::vector<std::string> lines;
  std::uint32_t segment = 0;
  for (std::size_t i = 0; i < bytes.size(); i += 16) {
    const std::size_t n = bytes.size() - i < 16 ? bytes.size() - i : 16;
    const std::uint32_t at = address + static_cast<std::uint32_t>(i);
    if ((at & ~0xFFFFu) != segment) {
      segment = at & ~0xFFFFu;
      lines.push_back(Segment(static_cast<std::uint16_t>(segment >> 4)));
    }
    lines.push_back(Data(
        at - segment, Bytes(bytes.begin() + static_cast<long>(i), bytes.begin() + static_cast<long>(i + n))));
  }
  return lines;
}

inline std::string Text(const std::vector<std::string>& lines, const char* end = "\n") {
  std::string s;
  for (const auto& l : lines) s += l + end;
  return s;
}

inline std::string WriteText(const std::string& path, const std::string& text) {
  testsupport::WriteText(path, text);
  return path;
}

struct Image {
  int marker = 0, port = -1, flash = -1;
  std::uint32_t start = 0, fileSize = 0, packets = 0;
  Bytes payload;  // everything after the header block
};

inline Image ReadImage(const std::string& path) {
  const Bytes b = testsupport::ReadBytes(path);
  Image image;
  if (b.size() < 1024) return image;
  auto le = [&](std::size_t o) {
    return static_cast<std::uint32_t>(b[o]) | (static_cast<std::uint32_t>(b[o + 1]) << 8) |
           (static_cast<std::uint32_t>(b[o + 2]) << 16) | (static_cast<std::uint32_t>(b[o + 3]) << 24);
  };
  image.marker = b[0];
  image.port = b[1];
  image.flash = b[2];
  image.start = le(3);
  image.fileSize = le(7);
  image.packets = le(11);
  image.payload.assign(b.begin() + 1024, b.end());
  return image;
}

// Bytes padded with zeros to a multiple of unit.
inline Bytes Padded(Bytes b, std::size_t unit) {
  b.resize((b.size() + unit - 1) / unit * unit, 0);
  return b;
}

class LinesReport : public tools::HeaderGenReport {
 public:
  void AppendReport(const std::string& text) override { lines.push_back(text); }
  std::string Last() const { return lines.empty() ? std::string() : lines.back(); }
  std::vector<std::string> lines;
};

}  // namespace hextest
