// edog-sim's device: one poll loop over its parts, each in a file of its
// own: the USB side (usb_side.h: presence, handshake, downloads, Read USB
// stream), the paced serial line (paced_line.h) with the serial side behind
// it (serial_device.h: console, update mode, XMODEM receiver), and the
// control server (control_server.h). Received images go to the store
// (image_store.h), events to events.jsonl (event_log.h).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/unique.h"
#include "sim/control_server.h"
#include "sim/event_log.h"
#include "sim/image_store.h"
#include "sim/paced_line.h"
#include "sim/serial_device.h"
#include "sim/usb_side.h"

namespace sim {

struct DeviceOptions {
  std::string keysPath;     // "" = the program folder's variants.ini
  int variant = 3;          // the device's own variant (D)
  int answerVariant = -1;   // --wrong-variant: identities of another variant
  bool badReply = false;    // --bad-reply
  std::string usbSocket;    // "" = the library's default path
  std::string controlPath;  // "" = next to the USB socket
  std::string serialLink;   // "" = no link (the pty is still made)
  bool noSerial = false;
  std::string storeDir;  // "" = a new folder under /tmp
  bool startUnplugged = false;
  long baud = 0;  // 0 = unpaced
  bool rawSink = false;
  long long unplugAfterBytes = -1;
  long long stallAfterBytes = -1;  // --stall-after-bytes: stop reading that image's pipe
  pid_t parentPid = 0;             // end when this process is no longer the parent
  bool verbose = false;
  SerialOptions serial;
};

// The library's default device socket path (ZorvexSocketPath of usb_wire.h).
std::string DefaultUsbSocketPath();
// The default control socket path for a USB socket path.
std::string DefaultControlPath(const std::string& usbSocket);

class Device : public SerialHost {
 public:
  explicit Device(const DeviceOptions& options);
  ~Device() override;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // Loads the keys and makes the store, sockets, pty and link. A device
  // that cannot start leaves none of them, nor a folder it made.
  bool Setup(std::string* error);
  std::string StartupLine() const;
  // Runs until "quit", SIGTERM/SIGINT/SIGHUP or the parent's end; returns
  // the exit status.
  int Run();

 private:
  using Time = Clock::time_point;

  // SerialHost
  void SerialWrite(const std::uint8_t* data, std::size_t size, Kind kind) override;
  void Emit(const std::string& event, const Json& fields) override;
  std::string StoreUartImage(const std::vector<std::uint8_t>& data) override;

  bool SetupParts(std::string* error);
  void Cleanup();
  // The control server's commands.
  std::string HandleCommand(const std::string& line);
  std::string StatusJson() const;

  DeviceOptions opt_;
  EventLog log_;
  ImageStore store_;
  std::unique_ptr<UsbSide> usb_;
  std::unique_ptr<ControlServer> control_;
  std::unique_ptr<PacedLine> line_;       // null with --no-serial
  std::unique_ptr<SerialDevice> serial_;  // null with --no-serial
  std::string madeSocketFolder_;          // the fallback folder, when this start made it
  platform::UniqueFd signalFd_;
  bool quit_ = false;
  int exitStatus_ = 0;
  Time nextParentCheck_{};
};

}  // namespace sim
