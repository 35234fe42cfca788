#include "platform/input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

int OpenRegularFile(const std::string& path, struct stat* st, bool* notRegular) {
  if (notRegular) *notRegular = false;
  struct stat own;
  if (!st) st = &own;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  if (::fstat(fd, st) != 0) {
    const int e = errno;
    ::close(fd);
    errno = e;
    return -1;
  }
  if (!S_ISREG(st->st_mode)) {
    ::close(fd);
    if (notRegular) *notRegular = true;
    errno = S_ISDIR(st->st_mode) ? EISDIR : EINVAL;
    return -1;
  }
  return fd;
}

std::FILE* OpenRegularStream(const std::string& path, struct stat* st, bool* notRegular) {
  const int fd = OpenRegularFile(path, st, notRegular);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    const int e = errno;
    ::close(fd);
    errno = e;
  }
  return f;
}

}  // namespace platform
