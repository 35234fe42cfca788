#include "update/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>

namespace update {

namespace {

// The file that writing to path replaces: path itself when nothing or a
// regular file stands there, the regular file a symbolic link names.
// False with *error set for anything else.
bool ReplaceableTarget(const std::string& path, std::string* target, std::string* error) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    *target = path;  // nothing there (or unreachable: the create says why)
    return true;
  }
  if (S_ISREG(st.st_mode)) {
    *target = path;
    return true;
  }
  if (S_ISLNK(st.st_mode)) {
    char* real = ::realpath(path.c_str(), nullptr);
    struct stat rst;
    const bool regular = real && ::stat(real, &rst) == 0 && S_ISREG(rst.st_mode);
    if (regular) *target = real;
    std::free(real);
    if (regular) return true;
    if (error) *error = path + " is a symbolic link to something that is not a regular file (not replaced)";
    return false;
  }
  if (error) *error = path + " exists and is not a regular file (not replaced)";
  return false;
}

}  // namespace

std::string RandomTempSuffix() {
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  thread_local std::mt19937_64 generator{std::random_device{}()};
  std::string suffix = ".tmp";
  for (int i = 0; i < 8; ++i) suffix += kDigits[generator() % 36];
  return suffix;
}

AtomicFile::~AtomicFile() { Abort(); }

bool AtomicFile::Open(const std::string& finalPath, std::string* error) {
  Abort();
  if (!ReplaceableTarget(finalPath, &finalPath_, error)) return false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = finalPath_ + RandomTempSuffix();
    int fd;
    {
      // No ending signal between making the file and registering it.
      EndingSignalsBlocked blocked;
      fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd >= 0) removal_.Arm(path);
    }
    if (fd < 0) {
      if (errno == EEXIST) continue;
      if (error) *error = "cannot create " + path + ": " + std::strerror(errno);
      return false;
    }
    tempPath_ = path;
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
      const int e = errno;
      ::close(fd);
      Discard();
      if (error) *error = "cannot create " + path + ": " + std::strerror(e);
      return false;
    }
    return true;
  }
  if (error) *error = "cannot create a temporary file beside " + finalPath_;
  return false;
}

bool AtomicFile::Close(std::string* error) {
  if (!file_) return !tempPath_.empty();
  const bool flushed = std::fflush(file_) == 0;
  int e = flushed ? 0 : errno;
  const bool closed = std::fclose(file_) == 0;
  if (flushed && !closed) e = errno;
  file_ = nullptr;
  if (flushed && closed) return true;
  Discard();
  if (error) *error = "cannot write " + finalPath_ + ": " + std::strerror(e);
  return false;
}

bool AtomicFile::Commit(std::string* error, bool sync) {
  if (tempPath_.empty()) {
    if (error) *error = "no file is open";
    return false;
  }
  bool ok = true;
  int e = 0;
  if (file_) {
    ok = std::fflush(file_) == 0 && (!sync || ::fsync(::fileno(file_)) == 0);
    e = errno;
    if (std::fclose(file_) != 0 && ok) {
      ok = false;
      e = errno;
    }
    file_ = nullptr;
  } else if (sync) {
    // Written by another writer after Close.
    const int fd = ::open(tempPath_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    ok = fd >= 0 && ::fsync(fd) == 0;
    e = errno;
    if (fd >= 0) ::close(fd);
  }
  if (!ok) {
    Discard();
    if (error) *error = "cannot write " + finalPath_ + ": " + std::strerror(e);
    return false;
  }
  // Whatever appeared under the name meanwhile must still be replaceable.
  std::string target;
  if (!ReplaceableTarget(finalPath_, &target, error)) {
    Discard();
    return false;
  }
  if (::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) {
    e = errno;
    Discard();
    if (error) *error = "cannot create " + finalPath_ + ": " + std::strerror(e);
    return false;
  }
  tempPath_.clear();
  removal_.Release();
  return true;
}

void AtomicFile::Abort() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  Discard();
}

void AtomicFile::Discard() {
  if (!tempPath_.empty()) {
    ::unlink(tempPath_.c_str());
    tempPath_.clear();
  }
  removal_.Release();
}

}  // namespace update
