/*
 * Checks a download image file and turns command line words and a folder name into values for the
 * image commands. An image passes three stages, each needing the one before: its first bytes are
 * read, the header is decoded, and the file's length is compared with what the header declares.
 * The functions share no state. They report failure through the return value, and the parsers
 * leave the caller's variable untouched when they refuse a text.
 */
#include "cli/image_text.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "link/comm.h"
#include "update/download_image.h"

namespace cli {

ImageTextResult DescribeImageFile(const std::string& path, std::vector<std::string>* lines,
                                  platform::Text* reason, update::DownloadHeader* decoded) {
  std::uint8_t bytes[update::DOWNLOAD_HEADER_SIZE];
  std::size_t n = 0;
  int e = 0;
  std::uint64_t length = 0;
  switch (update::ReadHeaderBytes(path, bytes, &n, &e, &length)) {
    case update::HeaderRead::kOpenFailed:
      *reason = platform::Text::translate("zentro-tool", "cannot open %1: %2").Arg({path, std::strerror(e)});
      return ImageTextResult::kUnreadable;
    case update::HeaderRead::kReadFailed:
      *reason = platform::Text::translate("zentro-tool", "cannot read %1: %2").Arg({path, std::strerror(e)});
      return ImageTextResult::kUnreadable;
    case update::HeaderRead::kNotRegular:
      *reason = platform::Text::translate("zentro-tool", "%1 is not a regular file").Arg({path});
      return ImageTextResult::kUnreadable;
    case update::HeaderRead::kOk: break;
  }
  update::DownloadHeader header;
  // A file shorter than a header still arrives here as kOk with a small n; passing n lets the
  // decoder reject it as short.
  const update::HeaderStatus status = update::DecodeDownloadHeader(bytes, n, &header);
  if (status != update::HeaderStatus::kOk) {
    *reason = platform::Text::Marked("DownloadImage", update::HeaderRejectionText(status));
    return ImageTextResult::kRejected;
  }
  if (!update::HoldsWholeImage(header, length)) {
    *reason = update::CutShortText(header, length);
    return ImageTextResult::kRejected;
  }
  *lines = update::ListDownloadHeader(header);
  // Filled for a listed image only, so callers must test the result before using it.
  if (decoded) *decoded = header;
  return ImageTextResult::kListed;
}

bool MakeOutputFolder(const std::string& dir, std::string* error) {
  // EEXIST is let through because the name may be a file as well as a folder; the stat below tells
  // them apart, and follows a link to a folder.
  if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
    // Taken at once, before other calls can change errno.
    const std::string why = std::strerror(errno);
    *error = platform::Arg(platform::translate("zentro-tool", "cannot make %1: %2"), {dir, why});
    return false;
  }
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *error = platform::Arg(platform::translate("zentro-tool", "%1 is not a folder"), {dir});
    return false;
  }
  return true;
}

bool ParseAddress(const std::string& text, unsigned* value) {
  const char* first = text.data();
  const char* const last = first + text.size();
  int base = 10;
  // from_chars doesn't accept the prefix itself. "0x1F" gives 31; a bare "0x" stays decimal, stops
  // at the x and is refused, as is 4294967296, which overflows 32 bits.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    first += 2;
  }
  std::uint32_t v = 0;
  const auto [end, ec] = std::from_chars(first, last, v, base);
  if (ec != std::errc() || end != last) return false;
  *value = v;
  return true;
}

bool ParseBaud(const std::string& text, std::uint32_t* baud) {
  std::uint32_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 10);
  if (ec != std::errc() || end != text.data() + text.size() || !zlink::IsLineSpeed(v)) return false;
  *baud = v;
  return true;
}

bool ParsePortName(const std::string& text, bool* uart) {
  if (text != "usb" && text != "USB" && text != "uart" && text != "UART") return false;
  *uart = text == "uart" || text == "UART";
  return true;
}

bool ParseFlashName(const std::string& text, bool* nand) {
  if (text != "serial" && text != "Serial" && text != "nand" && text != "NAND") return false;
  *nand = text == "nand" || text == "NAND";
  return true;
}

}  // namespace cli
