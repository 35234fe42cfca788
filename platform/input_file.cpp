/*
 * Opens input files and reads them whole, refusing whatever is not a regular file. Both the stream
 * opener and the whole-file reader go through OpenRegularFile, and UniqueFd closes the descriptor
 * on their early returns. Failures are told through errno, so cleanup must not disturb it.
 */
#include "platform/input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/unique.h"

namespace platform {

int OpenRegularFile(const std::string& path, struct stat* st, bool* notRegular) {
  if (notRegular) *notRegular = false;
  struct stat own;
  if (!st) st = &own;
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd) return -1;
  if (::fstat(fd.get(), st) != 0) return -1;  // UniqueFd keeps errno as it was
  // The type is taken from the open descriptor, so it holds for the very file that will be read.
  if (!S_ISREG(st->st_mode)) {
    if (notRegular) *notRegular = true;
    errno = S_ISDIR(st->st_mode) ? EISDIR : EINVAL;
    return -1;
  }
  return fd.release();
}

std::FILE* OpenRegularStream(const std::string& path, struct stat* st, bool* notRegular) {
  UniqueFd fd(OpenRegularFile(path, st, notRegular));
  if (!fd) return nullptr;
  std::FILE* f = ::fdopen(fd.get(), "rb");
  // Released only once fdopen has succeeded; before that, UniqueFd still has to close it.
  if (f) fd.release();  // the stream owns it now
  return f;
}

bool ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string* data, bool* notRegular) {
  data->clear();
  struct stat st;
  const UniqueFd fd(OpenRegularFile(path, &st, notRegular));
  if (!fd) return false;
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
    errno = EFBIG;
    return false;
  }
  // The size it has now, and one byte more to see that it grew.
  data->resize(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t got = 0;
  for (;;) {
    if (got == data->size()) {
      // A full buffer above the limit proves the file too large; otherwise it doubles, up to
      // maxBytes + 1.
      if (got > maxBytes) break;
      data->resize(std::min(maxBytes + 1, std::max<std::size_t>(got * 2, 4096)));
    }
    const ssize_t n = ::read(fd.get(), data->data() + got, data->size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved because clearing the string comes between the failed read and the caller's look at
      // errno.
      const int e = errno;
      data->clear();
      errno = e;
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > maxBytes) {
    data->clear();
    errno = EFBIG;
    return false;
  }
  data->resize(got);
  return true;
}

}  // namespace platform
