// The device maker's library, declared either way: two small libraries
// built for this test, one with `int open_dev(void)` and one with
// `intptr_t open_dev(void)`. Through either, -1 (and every negative value)
// means no device or no pipe, and a file descriptor is the handle. (Taken
// at intptr_t width, an int -1 used to read as 0x00000000FFFFFFFF: an
// absent device counted as present.)
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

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

}  // namespace
