// The USB transfer's no-progress bound for a test: set while the object
// lives, the previous bound put back when it goes away (also when an
// assertion ends the test early). Link zentro_usb.
#pragma once

#include "link/usb_download.h"

namespace testsupport {

class NoProgressLimit {
 public:
  explicit NoProgressLimit(DWORD ms) : previous_(zlink::UsbNoProgressLimitMs()) {
    zlink::SetUsbNoProgressLimitMs(ms);
  }
  ~NoProgressLimit() { zlink::SetUsbNoProgressLimitMs(previous_); }
  NoProgressLimit(const NoProgressLimit&) = delete;
  NoProgressLimit& operator=(const NoProgressLimit&) = delete;

 private:
  DWORD previous_;
};

}  // namespace testsupport
