#include "update/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace update {

AtomicFile::~AtomicFile() { Abort(); }

bool AtomicFile::Open(const std::string& finalPath, std::string* error) {
  Abort();
  finalPath_ = finalPath;
  std::random_device rd;
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string suffix = ".tmp";
    for (int i = 0; i < 8; ++i) suffix += kDigits[rd() % 36];
    std::string path = finalPath + suffix;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      if (error) *error = "cannot create " + path + ": " + std::strerror(errno);
      return false;
    }
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
      int e = errno;
      ::close(fd);
      ::unlink(path.c_str());
      if (error) *error = "cannot create " + path + ": " + std::strerror(e);
      return false;
    }
    tempPath_ = path;
    return true;
  }
  if (error) *error = "cannot create a temporary file beside " + finalPath;
  return false;
}

bool AtomicFile::Commit(std::string* error) {
  if (!file_) {
    if (error) *error = "no file is open";
    return false;
  }
  bool ok = std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0;
  int e = errno;
  if (std::fclose(file_) != 0 && ok) {
    ok = false;
    e = errno;
  }
  file_ = nullptr;
  if (!ok) {
    ::unlink(tempPath_.c_str());
    tempPath_.clear();
    if (error) *error = "cannot write " + finalPath_ + ": " + std::strerror(e);
    return false;
  }
  if (::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) {
    e = errno;
    ::unlink(tempPath_.c_str());
    tempPath_.clear();
    if (error) *error = "cannot create " + finalPath_ + ": " + std::strerror(e);
    return false;
  }
  tempPath_.clear();
  return true;
}

void AtomicFile::Abort() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!tempPath_.empty()) {
    ::unlink(tempPath_.c_str());
    tempPath_.clear();
  }
}

}  // namespace update
