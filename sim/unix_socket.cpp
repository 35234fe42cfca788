/*
 * Checks the folder a socket lives in, binds a listening socket and sends text to connected
 * clients. MakePrivateFolder has to run before ListenAt when the folder may be missing, since
 * binding does not make it. Setup failures come back as text in *error, while SendAll reports
 * nothing.
 */
#include "sim/unix_socket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "sim/usb_wire.h"

namespace sim {

namespace fs = std::filesystem;

namespace {

bool FillAddress(const std::string& path, sockaddr_un* addr) {
  // The path must be shorter than sun_path so that the zeroed address keeps a terminating zero:
  // with 108 bytes, 107 characters are the most that fit.
  if (path.empty() || path.size() >= sizeof addr->sun_path) return false;
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  std::memcpy(addr->sun_path, path.data(), path.size());
  return true;
}

}  // namespace

bool MakePrivateFolder(const std::string& path, bool* made, std::string* error) {
  *made = false;
  if (::mkdir(path.c_str(), 0700) == 0) {
    *made = true;
  } else if (errno != EEXIST) {
    *error = "cannot make the folder " + path + ": " + std::strerror(errno);
    return false;
  }
  // A folder made just now is checked like an existing one; EEXIST alone says nothing about owner,
  // mode or type.
  if (!ZorvexPrivateFolder(path.c_str(), ::geteuid())) {
    *error = path + " is not a private folder of this user (a folder of its own, mode 0700): not used";
    return false;
  }
  return true;
}

platform::UniqueFd ListenAt(const std::string& path, int type, std::string* error) {
  sockaddr_un addr;
  if (!FillAddress(path, &addr)) {
    *error = "socket path too long or empty: " + path;
    return {};
  }
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(path, ec);
  if (fs::exists(st)) {
    if (!fs::is_socket(st)) {
      *error = path + " exists and is not a socket";
      return {};
    }
    // A socket file left by an ended process refuses the connection, so the probe has to come
    // before the removal.
    const platform::UniqueFd probe(::socket(AF_UNIX, type | SOCK_CLOEXEC, 0));
    if (probe && ::connect(probe.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      *error = "another device is already listening at " + path;
      return {};
    }
    fs::remove(path, ec);
  }
  platform::UniqueFd fd(::socket(AF_UNIX, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) {
    *error = std::string("socket: ") + std::strerror(errno);
    return {};
  }
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(fd.get(), 4096) != 0) {
    *error = "cannot listen at " + path + ": " + std::strerror(errno);
    if (errno == ENOENT) *error += " (its folder is not made)";
    return {};
  }
  return fd;
}

void SendAll(int fd, const std::string& text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::send(fd, p, left, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    // A full socket buffer (EAGAIN) ends here too and drops the rest of the text.
    if (n <= 0) return;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace sim
