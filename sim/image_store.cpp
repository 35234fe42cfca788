#include "sim/image_store.h"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "sim/unix_socket.h"

namespace sim {

bool ImageStore::Open(const std::string& dir, std::string* error) {
  if (dir.empty()) {
    char tmpl[] = "/tmp/edog-sim.XXXXXX";
    if (!::mkdtemp(tmpl)) {
      *error = std::string("cannot make a store folder: ") + std::strerror(errno);
      return false;
    }
    dir_ = tmpl;
  } else if (!MakeFolder(dir)) {
    *error = "cannot create the store folder " + dir;
    return false;
  } else {
    dir_ = dir;
  }
  // Go on with the numbering of a store that is used again.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir_, ec)) {
    const std::string name = entry.path().filename().string();
    int n = 0;
    if (std::sscanf(name.c_str(), "usb-%4d.", &n) == 1) usbImages_ = std::max(usbImages_, n);
    if (std::sscanf(name.c_str(), "uart-%4d.", &n) == 1) uartImages_ = std::max(uartImages_, n);
  }
  return true;
}

std::string ImageStore::NextUsbImage() {
  char base[32];
  std::snprintf(base, sizeof base, "usb-%04d", ++usbImages_);
  return base;
}

bool ImageStore::Write(const std::string& name, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(PathOf(name).c_str(), "wb");
  if (!f) return false;
  bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

std::string ImageStore::StoreUartImage(const std::vector<std::uint8_t>& data) {
  char name[32];
  std::snprintf(name, sizeof name, "uart-%04d.bin", ++uartImages_);
  return Write(name, data.data(), data.size()) ? name : "";
}

}  // namespace sim
