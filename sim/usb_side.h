// The device's USB side: what libZorvexUSB.so reaches through the device
// socket (see usb_wire.h). Every connection opens "DEV" (the presence
// check), "PIPE00" (host to device) or "PIPE01" (device to host).
//
// On PIPE00 the device takes, without a handshake, only the Read USB start
// byte '@' (after it, PIPE01 carries NMEA text every 400 ms). A handshake
// request (64 bytes, "ACQ\0", seed at byte 19) is answered on the newest
// PIPE01 with the reply that proves the device's identity; the host's
// 64-byte answer on PIPE00 must carry the answer identity. After a passed
// handshake the next write is the download header (stored as
// usb-NNNN.header) and everything after it the payload (usb-NNNN.payload),
// until the host closes the pipe. In the raw sink mode PIPE00 data is only
// counted.
//
// The handshake arithmetic, the request layout and the header fields are
// this device's own code, written apart from the host's on purpose: a fault
// that is wrong the same way on both sides must not pass.
//
// Faults: a wrong variant's identities, a bad reply, unplugging after N
// payload bytes, no more reading after N payload bytes. Plug and unplug come
// from the control socket.
#pragma once

#include <poll.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/unique.h"
#include "sim/event_log.h"
#include "sim/image_store.h"

namespace sim {

struct UsbOptions {
  std::string socketPath;
  int variant = 3;         // the device's own variant (D)
  int answerVariant = -1;  // --wrong-variant: identities of another variant
  bool badReply = false;   // --bad-reply
  bool startUnplugged = false;
  bool rawSink = false;
  long long unplugAfterBytes = -1;
  long long stallAfterBytes = -1;  // --stall-after-bytes: stop reading that image's pipe
};

// What the device knows of its variant: the handshake table and the two
// identities (the one it proves, the one it expects back).
struct UsbIdentity {
  std::array<std::uint8_t, 256> table{};
  std::array<std::uint8_t, 16> reference{};
  std::array<std::uint8_t, 16> answer{};
};

class UsbSide {
 public:
  using Clock = std::chrono::steady_clock;
  using Time = Clock::time_point;

  UsbSide(UsbOptions options, const UsbIdentity& identity, EventLog* log, ImageStore* store);
  ~UsbSide();
  UsbSide(const UsbSide&) = delete;
  UsbSide& operator=(const UsbSide&) = delete;

  bool Listen(std::string* error);
  // Ends an image being received ("stop"), closes every connection and
  // removes the socket.
  void Close();

  // The poll loop: the descriptors to watch (appended), then, after the
  // poll, the same entries back; the timers' next deadline and their run.
  void AddPollFds(std::vector<pollfd>* fds);
  void OnPoll(const pollfd* fds);
  Time NextDeadline() const;
  void Tick(Time now);

  void Plug();
  void Unplug(const std::string& reason);
  void SetRawSink(bool on) { opt_.rawSink = on; }

  // For the status reply.
  bool Plugged() const { return plugged_; }
  bool Streaming() const { return streaming_; }
  bool RawSink() const { return opt_.rawSink; }
  int OpenPipes() const;
  long long RawBytes() const { return rawBytes_; }
  long long RawMessages() const { return rawMessages_; }
  const std::string& SocketPath() const { return opt_.socketPath; }

 private:
  struct Conn;

  void Emit(const std::string& event, const Json& fields) { log_->Emit(event, fields); }
  void Accept();
  void Read(Conn* c);
  bool UnplugBeforeMessage(Conn* c);
  void OnOpenMessage(Conn* c, const std::uint8_t* data, std::size_t size);
  void OnPipe00Message(Conn* c, const std::uint8_t* data, std::size_t size);
  void OnPayload(Conn* c, std::size_t size);
  void OnRequest(Conn* c, const std::uint8_t* data);
  void OnAnswer(Conn* c, const std::uint8_t* data, std::size_t size);
  void OnHeader(Conn* c, const std::uint8_t* data, std::size_t size);
  void FinishImage(Conn* c, const std::string& reason);
  void CloseConn(Conn* c, const std::string& why);
  void DeliverReply();
  Conn* NewestPipe01();
  bool SendPacket(Conn* c, const std::uint8_t* data, std::size_t size);
  void StreamTick(Time now);

  UsbOptions opt_;
  UsbIdentity id_;
  EventLog* log_;
  ImageStore* store_;

  platform::UniqueFd listen_;
  bool plugged_ = true;
  std::uint64_t nextConnId_ = 1;
  std::vector<std::unique_ptr<Conn>> conns_;
  std::vector<Conn*> polled_;  // the connections of the last AddPollFds, in order
  std::vector<std::uint8_t> rxBuf_;

  // A handshake reply waiting for a PIPE01 to open.
  bool replyPending_ = false;
  std::array<std::uint8_t, 64> reply_{};
  Time replyDeadline_{};

  // The Read USB text stream.
  bool streaming_ = false;
  Time nextStream_{};
  int streamCount_ = 0;

  long long rawBytes_ = 0, rawMessages_ = 0;
};

}  // namespace sim
