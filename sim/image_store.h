// The simulator's store: the folder where what the device received goes
// (usb-NNNN.header and usb-NNNN.payload per USB download, uart-NNNN.bin per
// serial download) and its event log, events.jsonl.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

class ImageStore {
 public:
  // Uses dir (made when missing; its parent must exist), or a new folder
  // /tmp/edog-sim.XXXXXX when dir is empty. A store used again goes on with
  // its numbering.
  bool Open(const std::string& dir, std::string* error);
  // When Open made the folder: removes its event log and the folder (if
  // nothing else is in it), for a device that could not start.
  void RemoveIfMade();
  const std::string& Dir() const { return dir_; }
  std::string PathOf(const std::string& name) const { return dir_ + "/" + name; }

  // Writes a file of the store (replacing one of that name); false when it
  // could not be written whole.
  bool Write(const std::string& name, const std::uint8_t* data, std::size_t size);
  // The base name of the next USB image ("usb-0001").
  std::string NextUsbImage();
  // Stores a serial download; its file name, or "" on failure.
  std::string StoreUartImage(const std::vector<std::uint8_t>& data);

  int UsbImages() const { return usbImages_; }
  int UartImages() const { return uartImages_; }

 private:
  std::string dir_;
  bool made_ = false;
  int usbImages_ = 0;
  int uartImages_ = 0;
};

}  // namespace sim
