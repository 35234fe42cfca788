// Handles that close themselves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/unique.h"

namespace {

bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(UniqueFdTest, ClosesOnEveryWayOut) {
  int raw = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(raw, 0);
  {
    platform::UniqueFd fd(raw);
    EXPECT_TRUE(fd);
    platform::UniqueFd moved(std::move(fd));
    EXPECT_FALSE(fd);
    EXPECT_EQ(moved.get(), raw);
  }
  EXPECT_FALSE(IsOpen(raw));

  raw = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  platform::UniqueFd kept(raw);
  EXPECT_EQ(kept.release(), raw);
  EXPECT_TRUE(IsOpen(raw));
  kept.reset(raw);
  EXPECT_EQ(kept.Close(), 0);
  EXPECT_FALSE(IsOpen(raw));
  EXPECT_EQ(kept.Close(), 0);  // nothing held: nothing to close
}

// A failure path returns and leaves the closing to the owner: the caller
// still reads the failure's errno, even when the close fails as well.
TEST(UniqueFdTest, ClosingKeepsErrno) {
  errno = ENOENT;
  { platform::UniqueFd notOpen(1 << 20); }  // close fails with EBADF
  EXPECT_EQ(errno, ENOENT);

  std::FILE* raw = std::fopen("/dev/null", "wb");
  ASSERT_NE(raw, nullptr);
  std::fputc('x', raw);    // buffered: fclose must write it
  ::close(::fileno(raw));  // ... and fails
  errno = ENOENT;
  { platform::UniqueFile file(raw); }
  EXPECT_EQ(errno, ENOENT);
}

TEST(UniqueFileTest, ClosesTheStream) {
  std::FILE* raw = std::fopen("/dev/null", "rb");
  ASSERT_NE(raw, nullptr);
  const int fd = ::fileno(raw);
  { platform::UniqueFile file(raw); }
  EXPECT_FALSE(IsOpen(fd));
}

TEST(ScopeExitTest, RunsUnlessDismissed) {
  int runs = 0;
  {
    platform::ScopeExit guard([&] { ++runs; });
  }
  {
    platform::ScopeExit guard([&] { ++runs; });
    guard.Dismiss();
  }
  EXPECT_EQ(runs, 1);
}

}  // namespace
