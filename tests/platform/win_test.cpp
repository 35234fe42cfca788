// The handle I/O of the platform layer: WriteAll on pipes.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/win.h"

namespace {

struct Pipe {
  Pipe() { EXPECT_EQ(::pipe2(fd, O_CLOEXEC), 0); }
  ~Pipe() {
    for (int f : fd)
      if (f >= 0) ::close(f);
  }
  void CloseReader() {
    ::close(fd[0]);
    fd[0] = -1;
  }
  // Makes the writing end non-blocking and fills it until it takes nothing.
  void Fill() {
    ASSERT_EQ(::fcntl(fd[1], F_SETFL, O_NONBLOCK), 0);
    const std::vector<std::uint8_t> chunk(4096, 1);
    while (::write(fd[1], chunk.data(), chunk.size()) > 0) {
    }
    ASSERT_EQ(errno, EAGAIN);
  }
  int fd[2] = {-1, -1};
};

std::vector<std::uint8_t> ReadAll(int fd) {
  std::vector<std::uint8_t> got;
  std::uint8_t buffer[8192];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) got.insert(got.end(), buffer, buffer + n);
  return got;
}

// Every byte goes, through the partial writes of a pipe that holds less.
TEST(WriteAll, WritesEveryByteThroughPartialWrites) {
  Pipe pipe;
  std::vector<std::uint8_t> data(1 << 20);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  std::vector<std::uint8_t> got;
  std::thread reader([&] { got = ReadAll(pipe.fd[0]); });
  EXPECT_TRUE(platform::WriteAll(pipe.fd[1], data.data(), data.size()));
  ::close(pipe.fd[1]);
  pipe.fd[1] = -1;
  reader.join();
  EXPECT_EQ(got, data);
}

// A full handle: at once without a wait, after the wait with one, and
// written once the reader makes room within it. A handle that is gone or
// none at all says so.
TEST(WriteAll, FullClosedAndMissingHandlesSayWhy) {
  const std::uint8_t byte = 2;
  {
    Pipe pipe;
    pipe.Fill();
    EXPECT_FALSE(platform::WriteAll(pipe.fd[1], &byte, 1));
    EXPECT_EQ(errno, EAGAIN);
    EXPECT_FALSE(platform::WriteAll(pipe.fd[1], &byte, 1, 50));
    EXPECT_EQ(errno, ETIMEDOUT);
    std::thread reader([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      std::uint8_t buffer[65536];
      EXPECT_GT(::read(pipe.fd[0], buffer, sizeof buffer), 0);
    });
    EXPECT_TRUE(platform::WriteAll(pipe.fd[1], &byte, 1, 10000));
    reader.join();
  }
  {
    platform::IgnoreSigpipe();
    Pipe pipe;
    pipe.CloseReader();
    EXPECT_FALSE(platform::WriteAll(pipe.fd[1], &byte, 1));
    EXPECT_EQ(errno, EPIPE);
  }
  EXPECT_FALSE(platform::WriteAll(INVALID_HANDLE_VALUE, &byte, 1));
  EXPECT_EQ(errno, EBADF);
}

}  // namespace
