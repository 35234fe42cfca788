/*
 * Carries the handle calls out on POSIX descriptors; ReadFile and WriteFile make one successful
 * transfer at most, while WriteAll loops until everything is written or an error stops it.
 */
#include "platform/win.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

BOOL ReadFile(HANDLE h, void* buffer, DWORD toRead, DWORD* read) {
  if (read) *read = 0;
  if (h < 0) return 0;
  for (;;) {
    ssize_t n = ::read(static_cast<int>(h), buffer, toRead);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return 0;
    // End of file is a success with a count of 0, so callers must look at the count too.
    if (read) *read = static_cast<DWORD>(n);
    return 1;
  }
}

BOOL WriteFile(HANDLE h, const void* buffer, DWORD toWrite, DWORD* written) {
  if (written) *written = 0;
  if (h < 0) return 0;
  for (;;) {
    ssize_t n = ::write(static_cast<int>(h), buffer, toWrite);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return 0;
    if (written) *written = static_cast<DWORD>(n);
    return 1;
  }
}

BOOL CloseHandle(HANDLE h) {
  if (h < 0) return 0;
  return ::close(static_cast<int>(h)) == 0 ? 1 : 0;
}

DWORD GetTickCount() {
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  // Keeps the low 32 bits, which wrap after about 49.7 days; the unsigned difference of two ticks
  // stays right across one wrap.
  return static_cast<DWORD>(ms);
}

void Sleep(DWORD ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

namespace platform {

bool WriteAll(HANDLE h, const void* data, std::size_t size, int fullWaitMs) {
  if (h < 0) {
    errno = EBADF;
    return false;
  }
  const int fd = static_cast<int>(h);
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n > 0) {
      p += n;
      size -= static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) {
      // A write that returns 0 sets no errno, so one is chosen here.
      errno = ENOSPC;
      return false;
    }
    if (errno == EINTR) continue;
    if ((errno != EAGAIN && errno != EWOULDBLOCK) || fullWaitMs <= 0) return false;
    pollfd room{fd, POLLOUT, 0};
    const int ready = ::poll(&room, 1, fullWaitMs);
    if (ready == 0) errno = ETIMEDOUT;
    // An interrupted wait goes back to write and may then wait the full time again.
    if (ready <= 0 && errno != EINTR) return false;
  }
  return true;
}

void IgnoreSigpipe() { std::signal(SIGPIPE, SIG_IGN); }
}  // namespace platform
