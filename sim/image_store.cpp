/*
 * Keeps received images in one folder under running numbers. Open settles the folder and sets both
 * counters from the files already there; the naming methods count up from that, so Open has to
 * come first. The folder is removed again only if Open created it.
 */
#include "sim/image_store.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/unique.h"

namespace sim {

bool ImageStore::Open(const std::string& dir, std::string* error) {
  if (dir.empty()) {
    char tmpl[] = "/tmp/edog-sim.XXXXXX";
    if (!::mkdtemp(tmpl)) {
      *error = std::string("cannot make a store folder: ") + std::strerror(errno);
      return false;
    }
    // mkdtemp has replaced the X's in tmpl with the name it chose.
    dir_ = tmpl;
    made_ = true;
  } else {
    if (::mkdir(dir.c_str(), 0777) == 0) {
      // Set only when mkdir succeeded, so RemoveIfMade leaves a folder that was already there
      // alone.
      made_ = true;
    } else if (errno != EEXIST) {
      *error = "cannot create the store folder " + dir + ": " + std::strerror(errno);
      return false;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
      *error = "the store " + dir + " is not a folder";
      return false;
    }
    dir_ = dir;
  }
  // Go on with the numbering of a store that is used again.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir_, ec)) {
    const std::string name = entry.path().filename().string();
    int n = 0;
    // The highest number found wins: after usb-0007.header the next image is usb-0008.
    if (std::sscanf(name.c_str(), "usb-%4d.", &n) == 1) usbImages_ = std::max(usbImages_, n);
    if (std::sscanf(name.c_str(), "uart-%4d.", &n) == 1) uartImages_ = std::max(uartImages_, n);
  }
  return true;
}

void ImageStore::RemoveIfMade() {
  if (!made_) return;
  ::unlink(PathOf("events.jsonl").c_str());
  ::rmdir(dir_.c_str());
  made_ = false;
}

std::string ImageStore::NextUsbImage() {
  char base[32];
  std::snprintf(base, sizeof base, "usb-%04d", ++usbImages_);
  return base;
}

bool ImageStore::Write(const std::string& name, const std::uint8_t* data, std::size_t size) {
  platform::UniqueFile f(std::fopen(PathOf(name).c_str(), "wb"));
  if (!f) return false;
  // An empty image skips fwrite and leaves an empty file.
  const bool ok = size == 0 || std::fwrite(data, 1, size, f.get()) == size;
  // Buffered data may fail to reach the file only at fclose, so its result counts too. It runs
  // first, closing the file even after a short write, and release() prevents a second close.
  return std::fclose(f.release()) == 0 && ok;
}

std::string ImageStore::StoreUartImage(const std::vector<std::uint8_t>& data) {
  char name[32];
  // The number is used up even if the write fails.
  std::snprintf(name, sizeof name, "uart-%04d.bin", ++uartImages_);
  return Write(name, data.data(), data.size()) ? name : "";
}

}  // namespace sim
