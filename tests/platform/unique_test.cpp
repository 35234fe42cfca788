// Handles that close themselves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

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
