// The device's serial line: a pseudo-terminal whose slave end the host
// opens as its COM port (through an optional symbolic link such as
// ~/.config/zentro/ports/com7), paced in both directions to a line rate of
// 10 bits a byte (or unpaced), with the device's receive buffer of 4096
// bytes.
//
// Bytes from the host reach the receiver (the device's serial side) at the
// line's pace; bytes the device writes go out at that pace too. Console text
// is dropped while the host leaves much of it unread, and the 'C' beacons
// while anything is unread, as a device's UART would overrun.
#pragma once

#include <poll.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/unique.h"
#include "sim/serial_device.h"

namespace sim {

class PacedLine {
 public:
  using Time = Clock::time_point;
  // Takes the bytes that have come over the line, in order.
  using Receiver = std::function<void(const std::uint8_t* data, std::size_t size, Time now)>;

  // baud: the line rate in bit/s; 0 = unpaced.
  explicit PacedLine(long baud);
  ~PacedLine();
  PacedLine(const PacedLine&) = delete;
  PacedLine& operator=(const PacedLine&) = delete;

  // Makes the pseudo-terminal (raw mode) and, when linkPath is not empty,
  // the symbolic link to its slave (an old link there is replaced; any
  // other file is an error).
  bool Open(const std::string& linkPath, std::string* error);
  // Removes the link (only while it is still ours) and closes the terminal.
  void Close();
  void SetReceiver(Receiver receiver) { receiver_ = std::move(receiver); }

  const std::string& SlavePath() const { return slavePath_; }
  bool LinkMade() const { return linkMade_; }
  const std::string& LinkPath() const { return linkPath_; }

  // The device writes (see the top of this file for what is dropped).
  void Write(const std::uint8_t* data, std::size_t size, SerialHost::Kind kind);

  // The poll loop: the bytes due to the receiver and to the host now, the
  // care of the terminal, the next time anything is due, and the terminal's
  // descriptor (one entry, appended) with its events after the poll.
  void PumpIn(Time now);
  void PumpOut(Time now);
  void Care(Time now);
  Time NextDeadline() const;
  void AddPollFds(std::vector<pollfd>* fds) const;
  void OnPoll(const pollfd& fd, Time now);

 private:
  void ReadHost(Time now);
  std::size_t UnreadByHost() const;

  double byteNs_ = 0;  // 10 bits per byte at the line rate; 0 = unpaced
  platform::UniqueFd master_, slave_;
  std::string slavePath_, linkPath_;
  bool linkMade_ = false;
  Receiver receiver_;
  std::deque<std::uint8_t> rxQueue_;  // read from the terminal, not yet delivered
  std::deque<std::uint8_t> txQueue_;  // to be written to the terminal
  Time rxLine_{}, txLine_{};
  bool txBlocked_ = false;
  Time nextCare_{};
};

}  // namespace sim
