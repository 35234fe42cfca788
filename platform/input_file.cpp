#include "platform/input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/unique.h"

namespace platform {

int OpenRegularFile(const std::string& path, struct stat* st, bool* notRegular) {
  if (notRegular) *notRegular = false;
  struct stat own;
  if (!st) st = &own;
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd) return -1;
  if (::fstat(fd.get(), st) != 0) return -1;  // UniqueFd keeps errno as it was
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
  if (f) fd.release();  // the stream owns it now
  return f;
}

}  // namespace platform
