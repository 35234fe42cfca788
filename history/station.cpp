/*
 * Makes random UUIDs and keeps one of them in a file, so that later calls for the same folder
 * return the same id. StationId reads that file first; only when this gives no id does it draw one
 * from NewUuid, write it to a temporary file and move that into place. IsUuid decides whether what
 * was read counts. Nothing is cached in memory: the file system settles which of several processes
 * wins.
 */
#include "history/station.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/input_file.h"
#include "platform/unique.h"

namespace history {

using platform::Text;

namespace {

constexpr const char* kStationFile = "station-id";

// 16 random bytes from the kernel (a clock-seeded generator should it fail).
void RandomBytes(unsigned char* out, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::getrandom(out + got, n - got, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  if (got == n) return;
  std::mt19937_64 fallback(
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      static_cast<std::uint64_t>(::getpid()));
  // Bytes the kernel did deliver are kept; only the rest is filled here.
  for (; got < n; ++got) out[got] = static_cast<unsigned char>(fallback());
}

bool ReadStationFile(const std::string& path, std::string* id) {
  const platform::UniqueFd fd(platform::OpenRegularFile(path));
  if (!fd) return false;
  char buf[64] = {};
  // An id and its line end take 37 bytes; a longer text is cut at 63 and then fails the length
  // check in IsUuid.
  const ssize_t n = ::read(fd.get(), buf, sizeof buf - 1);
  if (n <= 0) return false;
  std::string text(buf, static_cast<std::size_t>(n));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  if (!IsUuid(text)) return false;
  *id = text;
  return true;
}

}  // namespace

std::string NewUuid() {
  unsigned char b[16];
  RandomBytes(b, sizeof b);
  // Only the high four bits change: 0xAB becomes 0x4B, so the third group starts with "4".
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (int i = 0; i < 16; ++i) {
    // Two digits a byte put the dashes at text positions 8, 13, 18 and 23, where IsUuid expects
    // them.
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kHex[b[i] >> 4];
    out += kHex[b[i] & 15];
  }
  return out;
}

bool IsUuid(const std::string& text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return true;
}

std::string StationId(const std::string& folder, Text* why) {
  const std::string path = folder + "/" + kStationFile;
  std::string id;
  if (ReadStationFile(path, &id)) return id;
  // Made under a name of its own and then put in place: two processes that
  // start at once agree on the one that came first.
  id = NewUuid();
  // In the same folder as the final file, because link and rename do not work across file systems.
  const std::string temp = path + ".tmp-" + std::to_string(::getpid()) + "-" + id.substr(0, 8);
  {
    const platform::UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    const std::string line = id + "\n";
    if (!fd || ::write(fd.get(), line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      if (why) *why = Text::translate("History", "cannot make %1: %2").Arg({path, std::strerror(errno)});
      ::unlink(temp.c_str());
      return "";
    }
  }
  // Unlike rename, link fails when the name exists, so an id already in place is not overwritten,
  // and readers find the finished line under that name.
  if (::link(temp.c_str(), path.c_str()) == 0) {
    ::unlink(temp.c_str());
    return id;
  }
  std::string other;
  if (errno == EEXIST && ReadStationFile(path, &other)) {
    ::unlink(temp.c_str());
    return other;
  }
  // One that holds no id is replaced (as is a file system without links).
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    if (why) *why = Text::translate("History", "cannot make %1: %2").Arg({path, std::strerror(errno)});
    ::unlink(temp.c_str());
    return "";
  }
  return id;
}

}  // namespace history
