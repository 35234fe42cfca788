// Fuzzes the Read USB text stream: the input is cut into device packets of 1
// to 64 bytes (a length byte, then the packet's bytes), which reach the
// reader's "PIPE01" one packet per read, as the USB library gives them. The
// library is this program itself: its open_file hands out the reading end of
// a fresh packet socket. Whatever the bytes (zeros, broken UTF-8), every
// packet must come out as one text of its bytes and a terminating zero, in
// order, nothing lost.
#include <dlfcn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "link/usb_access.h"
#include "platform/program_folder.h"

namespace {

int g_pipe01 = -1;                        // what the next open_file("PIPE01") hands out
constexpr std::size_t kMaxPackets = 128;  // well within the socket's buffer

}  // namespace

// The USB library's procedure, found through g_hUsbLib (this program).
extern "C" std::intptr_t open_file(const char* pipe) {
  if (std::strcmp(pipe, "PIPE01") != 0 || g_pipe01 < 0) return -1;
  int fd = g_pipe01;
  g_pipe01 = -1;
  return fd;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    // No library beside the program: the reader falls back to g_hUsbLib.
    static char empty[] = "/tmp/zentro-fuzz-usb-XXXXXX";
    if (!::mkdtemp(empty)) std::abort();
    platform::SetProgramFolder(std::string(empty) + "/");
    std::atexit([] { ::rmdir(empty); });
    g_hUsbLib = ::dlopen(nullptr, RTLD_NOW);
    return g_hUsbLib != nullptr;
  }();
  if (!ready) std::abort();

  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) std::abort();
  std::vector<std::vector<std::uint8_t>> packets;
  for (std::size_t at = 0; at < size && packets.size() < kMaxPackets;) {
    std::size_t n = 1 + data[at++] % 64;
    n = std::min(n, size - at);
    if (n == 0) break;
    if (::send(fds[1], data + at, n, MSG_DONTWAIT) != static_cast<ssize_t>(n)) break;
    packets.emplace_back(data + at, data + at + n);
    at += n;
  }
  ::close(fds[1]);
  g_pipe01 = fds[0];

  std::size_t delivered = 0;
  std::size_t looks = 0;
  const std::size_t maxLooks = packets.size() * 4 + 16;
  zlink::UsbReadLoop([&] { return delivered < packets.size() && ++looks <= maxLooks; },
                     [&](char* text) {
                       if (delivered >= packets.size()) std::abort();
                       const auto& p = packets[delivered++];
                       if (std::memcmp(text, p.data(), p.size()) != 0 || text[p.size()] != '\0') std::abort();
                       std::free(text);
                     });
  if (g_pipe01 >= 0) std::abort();                // the reader never opened its pipe
  if (delivered != packets.size()) std::abort();  // a packet was lost
  return 0;
}
