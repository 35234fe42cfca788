#include "cli/image_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/command.h"
#include "update/download_image.h"

namespace cli {

bool TakePositionals(const std::string& command, const std::vector<std::string>& args,
                     std::vector<std::string>* positionals) {
  bool optionsEnded = false;
  for (const auto& a : args) {
    if (!optionsEnded && a == "--") {
      optionsEnded = true;
      continue;
    }
    if (!optionsEnded && a.size() > 1 && a[0] == '-') {
      Usage(command, "unknown option '" + a + "'");
      return false;
    }
    positionals->push_back(a);
  }
  return true;
}

ImageTextResult DescribeImageFile(const std::string& path, std::vector<std::string>* lines,
                                  std::string* reason) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    *reason = "cannot open " + path + ": " + std::strerror(errno);
    return ImageTextResult::kUnreadable;
  }
  unsigned char bytes[update::DOWNLOAD_HEADER_SIZE];
  const std::size_t n = std::fread(bytes, 1, sizeof bytes, f);
  const bool readError = std::ferror(f) != 0;
  const int e = errno;
  std::fclose(f);
  if (readError) {
    *reason = "cannot read " + path + ": " + std::strerror(e);
    return ImageTextResult::kUnreadable;
  }
  update::DownloadHeader header;
  const update::HeaderStatus status = update::DecodeDownloadHeader(bytes, n, &header);
  if (status != update::HeaderStatus::kOk) {
    *reason = update::HeaderRejectionText(status);
    return ImageTextResult::kRejected;
  }
  *lines = update::ListDownloadHeader(header);
  return ImageTextResult::kListed;
}

bool ParseAddress(const std::string& text, unsigned* value) {
  if (text.empty()) return false;
  int base = 10;
  std::size_t i = 0;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    i = 2;
  }
  unsigned long long v = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    v = v * base + d;
    if (v > 0xFFFFFFFFull) return false;
  }
  *value = static_cast<unsigned>(v);
  return true;
}

}  // namespace cli
