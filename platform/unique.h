// Handles that close themselves: a file descriptor, a stdio stream, and a
// scope guard for whatever else must be undone on every way out.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <utility>

namespace platform {

// Owns a file descriptor (-1: none) and closes it when it goes.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  int release() { return std::exchange(fd_, -1); }
  // Closes the descriptor held (if any) and holds fd instead. errno is
  // kept as it was, so a return on failure may leave the closing to this.
  void reset(int fd = -1) {
    const int old = std::exchange(fd_, fd);
    if (old < 0) return;
    const int saved = errno;
    ::close(old);
    errno = saved;
  }
  // Closes it now and says how that went: 0, or the errno of close (a
  // written file whose close fails may not have reached the disk). errno
  // is kept as it was.
  int Close() {
    const int saved = errno;
    int error = 0;
    if (fd_ >= 0 && ::close(std::exchange(fd_, -1)) != 0) error = errno;
    errno = saved;
    return error;
  }

 private:
  int fd_ = -1;
};

struct FileCloser {
  // errno is kept as it was.
  void operator()(std::FILE* f) const {
    if (!f) return;
    const int saved = errno;
    std::fclose(f);
    errno = saved;
  }
};
// Owns a stdio stream and closes it when it goes (use fclose through
// release() where the result of closing matters).
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

// Runs a function when the scope ends, unless dismissed.
template <class F>
class ScopeExit {
 public:
  explicit ScopeExit(F f) : f_(std::move(f)) {}
  ~ScopeExit() {
    if (armed_) f_();
  }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  void Dismiss() { armed_ = false; }

 private:
  F f_;
  bool armed_ = true;
};

}  // namespace platform
