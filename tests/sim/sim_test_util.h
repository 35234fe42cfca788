// Host-side helpers for the simulator's tests: the USB library loaded with
// dlopen from the program folder, a raw serial port on the simulator's
// pseudo-terminal, and XMODEM packets made by hand. Every wait is bounded.
#pragma once

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/win.h"
#include "support/files.h"

namespace simtest {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// libZorvexUSB.so of the program folder.
class UsbLib {
 public:
  UsbLib() {
    handle_ = ::dlopen(ZENTRO_PROGRAM_DIR "/libZorvexUSB.so", RTLD_NOW | RTLD_LOCAL);
    if (!handle_) return;
    openDev_ = reinterpret_cast<OpenDevFn>(::dlsym(handle_, "open_dev"));
    openFile_ = reinterpret_cast<OpenFileFn>(::dlsym(handle_, "open_file"));
  }
  ~UsbLib() {
    if (handle_) ::dlclose(handle_);
  }
  bool Loaded() const { return openDev_ && openFile_; }
  std::intptr_t OpenDev() const { return openDev_(); }
  std::intptr_t OpenFile(const char* name) const { return openFile_(name); }

 private:
  using OpenDevFn = std::intptr_t (*)();
  using OpenFileFn = std::intptr_t (*)(const char*);
  void* handle_ = nullptr;
  OpenDevFn openDev_ = nullptr;
  OpenFileFn openFile_ = nullptr;
};

// Waits up to timeoutMs for fd to become readable; then reads one message /
// whatever is there. Returns -1 on time-out, else read()'s result.
inline ssize_t ReadWithin(int fd, void* buf, std::size_t size, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  int rc;
  do {
    rc = ::poll(&p, 1, timeoutMs);
  } while (rc < 0 && errno == EINTR);
  if (rc <= 0) return -1;
  ssize_t n;
  do {
    n = ::read(fd, buf, size);
  } while (n < 0 && errno == EINTR);
  return n;
}

// How long a write waits for room in a full socket or line.
constexpr int kFullWaitMs = 5000;

inline Bytes Pattern(std::size_t size, std::uint32_t seed) {
  Bytes b(size);
  testsupport::FillXorshift(b.data(), size, seed * 2654435761u + 1);
  return b;
}

// The host end of the simulator's serial line, raw 8N1.
class SerialPort {
 public:
  explicit SerialPort(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return;
    termios tio{};
    ::tcgetattr(fd_, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(fd_, TCSANOW, &tio);
    ::tcflush(fd_, TCIOFLUSH);
  }
  ~SerialPort() {
    if (fd_ >= 0) ::close(fd_);
  }
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  bool Write(const Bytes& b) { return platform::WriteAll(fd_, b.data(), b.size(), kFullWaitMs); }
  bool Write(const std::string& s) { return platform::WriteAll(fd_, s.data(), s.size(), kFullWaitMs); }

  // Reads until pred(all bytes so far) holds or timeoutMs passes; returns
  // every byte read.
  Bytes ReadUntil(const std::function<bool(const Bytes&)>& pred, int timeoutMs) {
    Bytes got;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred(got)) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) break;
      std::uint8_t buf[4096];
      ssize_t n = ReadWithin(fd_, buf, sizeof buf, static_cast<int>(left));
      if (n > 0) got.insert(got.end(), buf, buf + n);
    }
    return got;
  }
  // Reads until the byte `b` arrives (true) or the time is up (false);
  // *before gets the bytes that came first.
  bool WaitForByte(std::uint8_t b, int timeoutMs, Bytes* before = nullptr) {
    Bytes got = ReadUntil([b](const Bytes& g) { return !g.empty() && g.back() == b; }, timeoutMs);
    bool found = !got.empty() && got.back() == b;
    if (found) got.pop_back();
    if (before) *before = got;
    return found;
  }
  // The next byte within timeoutMs, or -1.
  int ReadByte(int timeoutMs) {
    std::uint8_t b;
    return ReadWithin(fd_, &b, 1, timeoutMs) == 1 ? b : -1;
  }

 private:
  int fd_ = -1;
};

inline std::uint16_t Crc16(const std::uint8_t* p, std::size_t n) {
  std::uint16_t crc = 0;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= static_cast<std::uint16_t>(p[i] << 8);
    for (int k = 0; k < 8; ++k)
      crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                           : static_cast<std::uint16_t>(crc << 1);
  }
  return crc;
}

// One XMODEM packet: start byte, block, complement, data (zero-padded to
// `size`), CRC high, CRC low.
inline Bytes Packet(std::uint8_t block, const std::uint8_t* data, std::size_t n, std::size_t size = 1024) {
  Bytes p;
  p.push_back(size == 1024 ? 0x02 : 0x01);
  p.push_back(block);
  p.push_back(static_cast<std::uint8_t>(255 - block));
  std::size_t at = p.size();
  p.resize(at + size, 0);
  std::memcpy(p.data() + at, data, n);
  std::uint16_t crc = Crc16(p.data() + at, size);
  p.push_back(static_cast<std::uint8_t>(crc >> 8));
  p.push_back(static_cast<std::uint8_t>(crc));
  return p;
}

constexpr std::uint8_t kAck = 0x06, kNak = 0x15, kEot = 0x04;

}  // namespace simtest
