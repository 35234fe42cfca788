// The device maker's library, declared either way: two small libraries
// built for this test, one with `int open_dev(void)` and one with
// `intptr_t open_dev(void)` (as documented). zentro binds them as returning
// intptr_t; through either, -1 (and every negative value) means no device or
// no pipe, and a file descriptor is the handle. (An int -1 reads as
// 0x00000000FFFFFFFF at intptr_t width: it must not count as a device.)
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/usb_access.h"

namespace {

TEST(UsbLibrary, HandlesAreFileDescriptorsWhateverTheDeclaredType) {
  for (const char* kind : {"int", "intptr"}) {
    SCOPED_TRACE(kind);
    const std::string path = std::string(ZENTRO_TEST_DIR) + "/libfake_usb_" + kind + ".so";
    void* lib = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << ::dlerror();
    auto setResult = reinterpret_cast<void (*)(int)>(::dlsym(lib, "fake_usb_set_result"));
    ASSERT_NE(setResult, nullptr);

    for (int none : {-1, -2, -1000}) {
      setResult(none);
      EXPECT_EQ(zlink::UsbOpenDev(lib), INVALID_HANDLE_VALUE) << none;
      EXPECT_EQ(zlink::UsbOpenFile(lib, zlink::kPipeOut), INVALID_HANDLE_VALUE) << none;
    }
    if (std::string(kind) == "intptr") {
      // Wider than a file descriptor: no handle (never its low 32 bits).
      auto setWide = reinterpret_cast<void (*)(std::intptr_t)>(::dlsym(lib, "fake_usb_set_wide_result"));
      ASSERT_NE(setWide, nullptr);
      for (std::intptr_t none : {std::intptr_t{0xFFFFFFFF}, std::intptr_t{0x100000003}}) {
        setWide(none);
        EXPECT_EQ(zlink::UsbOpenDev(lib), INVALID_HANDLE_VALUE) << none;
        EXPECT_EQ(zlink::UsbOpenFile(lib, zlink::kPipeOut), INVALID_HANDLE_VALUE) << none;
      }
    }
    const int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    setResult(fd);
    EXPECT_EQ(zlink::UsbOpenDev(lib), static_cast<HANDLE>(fd));
    EXPECT_EQ(zlink::UsbOpenFile(lib, zlink::kPipeIn), static_cast<HANDLE>(fd));

    // The presence poll through the library: absent, then present (the poll
    // closes the handle it got).
    g_hUsbLib = lib;
    setResult(-1);
    EXPECT_FALSE(zlink::UsbPollPresent());
    setResult(fd);
    EXPECT_TRUE(zlink::UsbPollPresent());
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "the poll closes the handle at once";
    g_hUsbLib = nullptr;
    ::dlclose(lib);
  }
}

// Waits (bounded) until done() holds.
bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The presence poll's thread: each request gives one answer; Stop never
// waits for a library call in progress, and nothing is answered after it.
TEST(UsbLibrary, PresencePollAnswersRequestsAndStopsWithoutWaitingForTheLibrary) {
  const std::string path = std::string(ZENTRO_TEST_DIR) + "/libfake_usb_int.so";
  void* lib = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << ::dlerror();
  auto setResult = reinterpret_cast<void (*)(int)>(::dlsym(lib, "fake_usb_set_result"));
  auto hold = reinterpret_cast<void (*)(int)>(::dlsym(lib, "fake_usb_hold"));
  auto held = reinterpret_cast<int (*)()>(::dlsym(lib, "fake_usb_calls_held"));
  ASSERT_TRUE(setResult && hold && held);
  g_hUsbLib = lib;
  ASSERT_EQ(zlink::UsbPresencePoll::ThreadsRunning(), 0);

  std::mutex mu;
  std::vector<bool> answers;
  auto count = [&] {
    std::lock_guard<std::mutex> lock(mu);
    return answers.size();
  };
  {
    // Idle between requests: Stop wakes the thread and joins it.
    zlink::UsbPresencePoll poll;
    ASSERT_TRUE(poll.Start([&](bool present) {
      std::lock_guard<std::mutex> lock(mu);
      answers.push_back(present);
    }));
    EXPECT_FALSE(poll.Start([](bool) {})) << "one thread";
    setResult(-1);
    poll.Request();
    ASSERT_TRUE(WaitFor([&] { return count() == 1; }));
    const int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    setResult(fd);
    poll.Request();
    ASSERT_TRUE(WaitFor([&] { return count() == 2; }));
    EXPECT_EQ(answers, (std::vector<bool>{false, true}));
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "the poll closes the handle at once";
    poll.Stop();
    EXPECT_EQ(zlink::UsbPresencePoll::ThreadsRunning(), 0) << "joined";
  }
  {
    // Inside the library (a device that does not answer): Stop returns
    // while the call still waits there, and that call answers no one.
    setResult(-1);
    hold(1);
    zlink::UsbPresencePoll poll;
    ASSERT_TRUE(poll.Start([&](bool present) {
      std::lock_guard<std::mutex> lock(mu);
      answers.push_back(present);
    }));
    poll.Request();
    ASSERT_TRUE(WaitFor([&] { return held() == 1 && poll.Checking(); }));
    poll.Stop();
    EXPECT_EQ(held(), 1) << "Stop returned before the library call";
    EXPECT_EQ(zlink::UsbPresencePoll::ThreadsRunning(), 1);
    poll.Request();  // after Stop: nothing
    hold(0);
    ASSERT_TRUE(WaitFor([] { return zlink::UsbPresencePoll::ThreadsRunning() == 0; }));
    EXPECT_EQ(count(), 2u) << "no answer after Stop";
  }
  g_hUsbLib = nullptr;
  ::dlclose(lib);
}

}  // namespace
