// edog-sim's device: one poll loop that plays the e-dog on its USB socket
// (presence, handshake, downloads, Read USB stream), on a pseudo-terminal
// (console, update mode, XMODEM receiver) and answers the control socket.
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "link/handshake_codec.h"
#include "link/variants.h"
#include "sim/event_log.h"
#include "sim/serial_device.h"

namespace sim {

struct DeviceOptions {
  std::string keysPath;          // "" = the program folder's variants.ini
  int variant = 3;               // the device's own variant (D)
  int answerVariant = -1;        // --wrong-variant: identities of another variant
  bool badReply = false;         // --bad-reply
  std::string usbSocket;         // "" = the library's default path
  std::string controlPath;       // "" = next to the USB socket
  std::string serialLink;        // "" = no link (the pty is still made)
  bool noSerial = false;
  std::string storeDir;          // "" = a new folder under /tmp
  bool startUnplugged = false;
  long baud = 0;                 // 0 = unpaced
  bool rawSink = false;
  long long unplugAfterBytes = -1;
  long long stallAfterBytes = -1;  // --stall-after-bytes: stop reading that image's pipe
  pid_t parentPid = 0;           // end when this process is no longer the parent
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

  // Loads the keys and makes the store, sockets, pty and link.
  bool Setup(std::string* error);
  std::string StartupLine() const;
  // Runs until "quit", SIGTERM/SIGINT/SIGHUP or the parent's end; returns
  // the exit status.
  int Run();

 private:
  struct UsbConn;
  struct ControlConn;
  using Time = Clock::time_point;

  // SerialHost
  void SerialWrite(const std::uint8_t* data, std::size_t size, Kind kind) override;
  void Emit(const std::string& event, const Json& fields) override;
  std::string StoreUartImage(const std::vector<std::uint8_t>& data) override;

  bool SetupUsb(std::string* error);
  bool SetupControl(std::string* error);
  bool SetupSerial(std::string* error);
  bool SetupStore(std::string* error);
  void Cleanup();

  // USB
  void AcceptUsb();
  void ReadUsb(UsbConn* c);
  bool UnplugBeforeMessage(UsbConn* c);
  void OnOpenMessage(UsbConn* c, const std::uint8_t* data, std::size_t size);
  void OnPipe00Message(UsbConn* c, const std::uint8_t* data, std::size_t size);
  void OnPayload(UsbConn* c, std::size_t size);
  void OnRequest(UsbConn* c, const std::uint8_t* data);
  void OnAnswer(UsbConn* c, const std::uint8_t* data, std::size_t size);
  void OnHeader(UsbConn* c, const std::uint8_t* data, std::size_t size);
  void FinishImage(UsbConn* c, const std::string& reason);
  void CloseUsb(UsbConn* c, const std::string& why);
  void DeliverReply(Time now);
  UsbConn* NewestPipe01();
  bool SendPacket(UsbConn* c, const std::uint8_t* data, std::size_t size);
  void StreamTick(Time now);
  void Plug();
  void Unplug(const std::string& reason);
  std::string Letter(int variant) const;

  // Serial line
  void ReadSerial(Time now);
  void PumpSerialIn(Time now);
  void PumpSerialOut(Time now);
  std::size_t UnreadByHost() const;
  Time NextSerialDeadline() const;

  // Control
  void AcceptControl();
  void ReadControl(ControlConn* c);
  std::string HandleCommand(const std::string& line);
  std::string StatusJson() const;

  DeviceOptions opt_;
  zlink::Table table_{};
  std::array<std::uint8_t, 16> reference_{};  // identity this device proves
  std::array<std::uint8_t, 16> answer_{};     // identity it expects back
  EventLog log_;
  bool storeMade_ = false;
  int usbImages_ = 0, uartImages_ = 0;

  int usbListen_ = -1, controlListen_ = -1, signalFd_ = -1;
  int master_ = -1, slave_ = -1;
  std::string slavePath_;
  bool linkMade_ = false;
  bool plugged_ = true;
  bool quit_ = false;
  int exitStatus_ = 0;
  std::uint64_t nextConnId_ = 1;
  std::vector<std::unique_ptr<UsbConn>> usb_;
  std::vector<std::unique_ptr<ControlConn>> control_;
  std::vector<std::uint8_t> rxBuf_;

  // Pending handshake reply waiting for a PIPE01 to open.
  bool replyPending_ = false;
  std::array<std::uint8_t, 64> reply_{};
  Time replyDeadline_{};

  bool streaming_ = false;
  Time nextStream_{};
  int streamCount_ = 0;

  long long rawBytes_ = 0, rawMessages_ = 0;

  // Serial pacing: bytes waiting to be "on the line" in each direction.
  std::unique_ptr<SerialDevice> serial_;
  double byteNs_ = 0;                // 10 bits per byte at the line rate; 0 = unpaced
  std::deque<std::uint8_t> rxQueue_; // read from the pty, not yet delivered
  std::deque<std::uint8_t> txQueue_; // to be written to the pty
  Time rxLine_{}, txLine_{};
  bool txBlocked_ = false;
  Time nextParentCheck_{};
  Time nextLineCare_{};
};

}  // namespace sim
