#include "link/usb_access.h"

#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>

#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>

#include "link/handshake_codec.h"
#include "link/variants.h"

std::atomic<platform::HMODULE> g_hUsbLib{nullptr};
std::atomic<HWND> g_hMainWnd{nullptr};
std::atomic<std::int32_t> g_bDeviceOk{1};
std::uint8_t g_abHandshakeRequest[64];
std::uint8_t g_abHandshakeReply[64];

namespace zlink {

const char* const kTextUsbConnected = QT_TRANSLATE_NOOP("UsbAccess", "USB连接状态: 成功");
const char* const kTextUsbDisconnected = QT_TRANSLATE_NOOP("UsbAccess", "USB连接状态: 失败");
const char* const kTextCantOpenUsb = "Can't open USB device.\n";
const char* const kTextErrorCaption = QT_TRANSLATE_NOOP("UsbAccess", "Error");
const char* const kTextDeviceError = QT_TRANSLATE_NOOP("UsbAccess", "电子狗设备错误！\n");

std::string ErrorCaption() { return platform::translate("UsbAccess", kTextErrorCaption); }

namespace {

// The procedures return a handle as intptr_t, as the library documents
// them (and as the stand-in declares them). A handle is a file descriptor,
// so only 0 to INT_MAX is one; -1 and every other value mean no handle.
// That also keeps a library that declares them as int from reading as a
// device: its -1 comes back as 0x00000000FFFFFFFF, above INT_MAX.
using OpenDevFn = std::intptr_t (*)();
using OpenFileFn = std::intptr_t (*)(const char*);

HANDLE HandleFromLibrary(std::intptr_t fd) {
  return fd < 0 || fd > INT_MAX ? INVALID_HANDLE_VALUE : static_cast<HANDLE>(fd);
}

// Waits up to timeoutMs for the handle to have something to read (data, end
// of stream or an error). False on timeout.
bool WaitReadable(HANDLE h, int timeoutMs) {
  if (h < 0) return false;
  pollfd p{static_cast<int>(h), POLLIN, 0};
  for (;;) {
    int r = ::poll(&p, 1, timeoutMs);
    if (r < 0 && errno == EINTR) continue;
    return r > 0;
  }
}

// Fills n bytes from the system's random source; a generator seeded from
// std::random_device stands in when that source is unavailable.
void FillRandom(std::uint8_t* out, size_t n) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = ::getrandom(out + got, n - got, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  if (got == n) return;
  static std::mutex mu;
  static std::mt19937 gen{std::random_device{}()};
  std::lock_guard<std::mutex> lock(mu);
  for (; got < n; ++got) out[got] = static_cast<std::uint8_t>(gen() & 0xFF);
}

}  // namespace

HANDLE UsbOpenDev(platform::HMODULE lib) {
  auto fn = reinterpret_cast<OpenDevFn>(GetProcAddress(lib, "open_dev"));
  if (!fn) return INVALID_HANDLE_VALUE;
  return HandleFromLibrary(fn());
}

HANDLE UsbOpenFile(platform::HMODULE lib, const char* pipeName) {
  auto fn = reinterpret_cast<OpenFileFn>(GetProcAddress(lib, "open_file"));
  if (!fn) return INVALID_HANDLE_VALUE;
  return HandleFromLibrary(fn(pipeName));
}

UsbLibrary::UsbLibrary() : module_(LoadLibraryA(kUsbLibraryName)) {}
UsbLibrary::~UsbLibrary() {
  if (module_) FreeLibrary(module_);
}

namespace {
// open_dev through lib, closing the handle at once.
bool DevicePresentIn(platform::HMODULE lib) {
  HANDLE h = UsbOpenDev(lib);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}
}  // namespace

bool UsbPollPresent() { return DevicePresentIn(g_hUsbLib); }

bool UsbDevicePresent() {
  if (g_hUsbLib) return UsbPollPresent();
  UsbLibrary lib;
  return DevicePresentIn(lib.Module());
}

bool UsbDeviceHold::Take(platform::HMODULE lib) {
  HANDLE h = UsbOpenDev(lib);
  if (h == INVALID_HANDLE_VALUE) {
    Release();
    return false;
  }
  if (handle_ == INVALID_HANDLE_VALUE) {
    handle_ = h;
  } else {
    CloseHandle(h);
  }
  return true;
}

bool UsbDeviceHold::Left() const {
  if (handle_ == INVALID_HANDLE_VALUE) return false;
  pollfd p{static_cast<int>(handle_), POLLIN | POLLRDHUP, 0};
  int r;
  do {
    r = ::poll(&p, 1, 0);
  } while (r < 0 && errno == EINTR);
  if (r <= 0) return false;
  if (p.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) return true;
  if (!(p.revents & POLLIN)) return false;
  // Something to read on a presence handle: only its end counts (a read
  // of nothing); what a device sends there is left alone.
  char byte;
  ssize_t n;
  do {
    n = ::recv(static_cast<int>(handle_), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  return n == 0;
}

void UsbDeviceHold::Release() {
  if (handle_ == INVALID_HANDLE_VALUE) return;
  CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
}

struct UsbPresencePoll::Shared {
  std::mutex mu;
  std::condition_variable wake;
  bool requested = false;
  bool checking = false;
  bool stop = false;
  bool abandoned = false;  // stopped while inside the library
  std::function<void(bool)> onResult;
};

namespace {
std::atomic<int> g_pollThreads{0};

void PresencePollLoop(const std::shared_ptr<UsbPresencePoll::Shared>& s) {
  // A load of our own: the procedure stays mapped while a call is in it.
  platform::HMODULE pin = LoadLibraryA(kUsbLibraryName);
  std::unique_lock<std::mutex> lock(s->mu);
  for (;;) {
    s->wake.wait(lock, [&] { return s->stop || s->requested; });
    if (s->stop) break;
    s->requested = false;
    s->checking = true;
    lock.unlock();
    const bool present = UsbPollPresent();
    lock.lock();
    s->checking = false;
    if (s->stop) break;
    if (s->onResult) s->onResult(present);
  }
  const bool abandoned = s->abandoned;
  lock.unlock();
  // A thread left inside the library may come back while the program ends:
  // it keeps its load then rather than unload anything at that moment.
  if (pin && !abandoned) FreeLibrary(pin);
  g_pollThreads.fetch_sub(1);
}
}  // namespace

bool UsbPresencePoll::Start(std::function<void(bool present)> onResult) {
  if (shared_) return false;
  shared_ = std::make_shared<Shared>();
  shared_->onResult = std::move(onResult);
  g_pollThreads.fetch_add(1);
  thread_ = std::thread(PresencePollLoop, shared_);
  return true;
}

void UsbPresencePoll::Request() {
  if (!shared_) return;
  {
    std::lock_guard<std::mutex> lock(shared_->mu);
    if (shared_->stop) return;
    shared_->requested = true;
  }
  shared_->wake.notify_one();
}

void UsbPresencePoll::Stop() {
  if (!shared_) return;
  bool inLibrary;
  {
    std::lock_guard<std::mutex> lock(shared_->mu);
    if (shared_->stop && !thread_.joinable()) return;
    shared_->stop = true;
    inLibrary = shared_->checking;
    // Left inside the library: it must not call back into its owner.
    if (inLibrary) {
      shared_->abandoned = true;
      shared_->onResult = nullptr;
    }
  }
  shared_->wake.notify_one();
  if (!thread_.joinable()) return;
  if (inLibrary) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

bool UsbPresencePoll::Checking() const {
  if (!shared_) return false;
  std::lock_guard<std::mutex> lock(shared_->mu);
  return shared_->checking;
}

int UsbPresencePoll::ThreadsRunning() { return g_pollThreads.load(); }

bool UsbStartReadStream() {
  HANDLE pipe = UsbOpenFile(g_hUsbLib, kPipeOut);
  if (pipe == INVALID_HANDLE_VALUE) return false;
  const BYTE start = 0x40;  // '@'
  // A failed write shows later: the reader gets nothing and ends when the
  // poll no longer finds the device.
  platform::WriteAll(pipe, &start, 1);
  CloseHandle(pipe);
  return true;
}

void UsbReadLoop(const std::function<bool()>& keepReading, const std::function<void(char* text)>& deliver) {
  // A load of our own, so that the main window's Exit releasing its load
  // never pulls the procedures away from under this thread.
  UsbLibrary lib;
  HANDLE pipe = lib.Loaded() ? lib.OpenFile(kPipeIn) : UsbOpenFile(g_hUsbLib, kPipeIn);
  BYTE buffer[64];
  while (keepReading()) {
    DWORD n = 0;
    if (!WaitReadable(pipe, 100)) {
      // Nothing yet (or no pipe): look at the flag again. Without a pipe,
      // pause like a failed read so that the loop does not spin.
      if (pipe == INVALID_HANDLE_VALUE) Sleep(5);
      continue;
    }
    if (!ReadFile(pipe, buffer, sizeof buffer, &n) || n == 0) {
      // A failed or empty read (an unplugged pipe reads as end of stream)
      // is retried; the pause keeps the thread from spinning until the poll
      // notices that the device has gone.
      Sleep(5);
      continue;
    }
    char* text = static_cast<char*>(std::malloc(n + 1));
    if (!text) continue;
    std::memcpy(text, buffer, n);
    text[n] = 0;
    deliver(text);
  }
  if (pipe != INVALID_HANDLE_VALUE) CloseHandle(pipe);
}

bool UsbReader::Start(std::function<bool()> keepReading, std::function<void(char*)> deliver,
                      std::function<void()> onEnd) {
  if (running_.load()) return false;
  if (thread_.joinable()) thread_.join();
  stop_.store(false);
  running_.store(true);
  thread_ = std::thread(
      [this, keepReading = std::move(keepReading), deliver = std::move(deliver), onEnd = std::move(onEnd)] {
        UsbReadLoop([&] { return !stop_.load() && keepReading(); }, deliver);
        if (onEnd) onEnd();
        running_.store(false);
      });
  return true;
}

void UsbReader::Stop() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
}

bool DeviceHandshake(HANDLE pipe00, unsigned variant, platform::Text* box) {
  if (!HaveVariantKeys()) {
    // Not the device's fault: say what is missing, send nothing.
    if (box) *box = MissingKeysText();
    g_bDeviceOk.store(0);
    return false;
  }
  SelectVariantIdentity(variant);

  UsbLibrary lib;
  HANDLE pipe01 = lib.Loaded() ? lib.OpenFile(kPipeIn) : UsbOpenFile(g_hUsbLib, kPipeIn);

  std::uint8_t* request = g_abHandshakeRequest;
  std::uint8_t* reply = g_abHandshakeReply;
  FillRandom(request + 4, kHandshakeSize - 4);
  request[0] = 'A';
  request[1] = 'C';
  request[2] = 'Q';
  request[3] = 0x00;
  const std::uint8_t s = request[kSeedOffset];

  bool passed = false;
  if (pipe01 != INVALID_HANDLE_VALUE && platform::WriteAll(pipe00, request, kHandshakeSize)) {
    std::memset(reply, 0, kHandshakeSize);
    DWORD n = 0;
    // The reply must come within a bound, and it must at least hold the 16
    // bytes that are compared (bytes 16 to 63 are not examined).
    if (WaitReadable(pipe01, kHandshakeReplyTimeoutMs) && ReadFile(pipe01, reply, kHandshakeSize, &n) &&
        n >= static_cast<DWORD>(kIdentitySize)) {
      const Table& table = InstalledVariantKeys().table;
      DecodeReply(reply, table, s);
      passed = std::memcmp(reply, g_abRefIdentity, kIdentitySize - 1) == 0 && reply[kIdentitySize - 1] == 0;
      if (passed) {
        // The answer: the answer identity in bytes 0 to 15, the request's
        // own bytes 16 to 63 (so byte 19 is still s).
        std::memcpy(request, g_abAnswerIdentity, kIdentitySize);
        EncodeAnswer(request, table, s);
        passed = platform::WriteAll(pipe00, request, kHandshakeSize);
      }
    }
  }
  if (pipe01 != INVALID_HANDLE_VALUE) CloseHandle(pipe01);

  if (passed) {
    g_bDeviceOk.store(1);
    return true;
  }
  if (box) *box = platform::Text::Marked("UsbAccess", kTextDeviceError);
  g_bDeviceOk.store(0);
  return false;
}

}  // namespace zlink
