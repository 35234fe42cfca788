/*
 * Each byte off the line goes, by mode, either to a console that gathers command lines or to an
 * XMODEM receiver that gathers packets. A finished packet is checked and answered by PacketDone(),
 * and EOT hands the gathered image to the host object, which also takes outgoing bytes and log
 * events. Feed() and Tick() share the receiver state, the image with its counters and the
 * deadlines. Nothing here reads a clock: the caller passes the time and should call Tick() no
 * later than NextDeadline() says. Begin() comes before both, since it picks the starting mode.
 */
#include "sim/serial_device.h"

#include <algorithm>

namespace sim {

// Works bit by bit from the top, so no table is needed. The single byte 0x01 gives 0x0100, seven
// shifts make it 0x8000, and the eighth drops the top bit and leaves 0x1021. Empty input gives 0.
std::uint16_t Crc16Xmodem(const std::uint8_t* data, std::size_t size) {
  std::uint16_t crc = 0;
  for (std::size_t i = 0; i < size; ++i) {
    crc = static_cast<std::uint16_t>(crc ^ (static_cast<std::uint16_t>(data[i]) << 8));
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                           : static_cast<std::uint16_t>(crc << 1);
  }
  return crc;
}

namespace {
constexpr const char kUpgrade[] = "upgrade";
// Eight characters, the same length to which recent_ is cut, so a plain comparison finds the
// command at the end of a longer stream.
constexpr const char kUpgradeCr[] = "upgrade\r";
// Line noise: no 'C', ACK or NAK among it.
constexpr std::uint8_t kNoise[] = {0xFF, 0x00, 0x7E, 0x13, 'x', 'y',  'z',
                                   0x80, 0xAA, 0x55, '#',  '!', 0x11, 0xFE};
}  // namespace

// opt_ must be set before ResetImage() runs, because the first expected block number depends on
// it.
SerialDevice::SerialDevice(const SerialOptions& options, SerialHost* host) : opt_(options), host_(host) {
  ResetImage();
}

void SerialDevice::Begin(Clock::time_point now) {
  lastByte_ = now;
  if (opt_.standard) {
    mode_ = Mode::kUpdate;
    ResetImage();
    if (opt_.noiseBeforeC) host_->SerialWrite(kNoise, sizeof kNoise, SerialHost::Kind::kProtocol);
    beaconing_ = !opt_.noC;
    // A beacon due right now makes the Tick() below send the first 'C' at once and set the next
    // one a second later.
    nextBeacon_ = now;
    Tick(now);
  } else {
    Console(kBanner);
  }
}

void SerialDevice::Console(const std::string& text) {
  host_->SerialWrite(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                     SerialHost::Kind::kConsole);
}

// The mode is looked at again for each byte because a byte can change it. In a buffer holding
// "upgrade\r" and then a packet, the bytes after the CR already go to the receiver.
void SerialDevice::Feed(const std::uint8_t* data, std::size_t size, Clock::time_point now) {
  for (std::size_t i = 0; i < size; ++i) {
    if (mode_ == Mode::kConsole)
      ConsoleByte(data[i], now);
    else
      RxByte(data[i], now);
  }
}

void SerialDevice::ConsoleByte(std::uint8_t b, Clock::time_point now) {
  // CR and LF both end a line, so CR LF gives a second, empty line, which is ignored below.
  if (b == '\r' || b == '\n') {
    std::string line = line_;
    line_.clear();
    // Trim blanks.
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    std::size_t first = line.find_first_not_of(" \t");
    line = first == std::string::npos ? std::string() : line.substr(first);
    if (line.empty()) return;
    if (line == kUpgrade) {
      EnterUpdate(now, true);
    } else if (line == "ver" || line == "version") {
      Console("E-DOG V2.1\r\n");
    } else if (line == "status") {
      Console("GPS: 3D fix, 7 satellites, speed 0 km/h\r\n");
    } else {
      std::string shown;
      for (char c : line.substr(0, 32)) shown += (c >= 0x20 && c < 0x7f) ? c : '?';
      Console("unknown command: " + shown + "\r\n");
    }
    return;
  }
  // Input past 256 bytes is dropped until the line ends; the part that was kept is then judged as
  // the command.
  if (line_.size() < 256) line_ += static_cast<char>(b);
}

// Serves both the console command and a restart during update mode. The abandoned image is
// reported before ResetImage() clears its packet count; after EOT the image is already stored, so
// nothing is reported.
void SerialDevice::EnterUpdate(Clock::time_point now, bool fromCommand) {
  if (mode_ == Mode::kUpdate && anyPacket_ && rx_ != Rx::kAfterEot)
    host_->Emit("image_abandoned", Json().Str("link", "uart").Int("packets", stored_));
  mode_ = Mode::kUpdate;
  ResetImage();
  recent_.clear();
  host_->Emit("uart_mode", Json().Str("mode", "enter").Bool("restart", !fromCommand));
  if (opt_.echo)
    host_->SerialWrite(reinterpret_cast<const std::uint8_t*>(kUpgradeCr), 8, SerialHost::Kind::kProtocol);
  if (opt_.noiseBeforeC) host_->SerialWrite(kNoise, sizeof kNoise, SerialHost::Kind::kProtocol);
  beaconing_ = !opt_.noC;
  if (beaconing_) {
    const std::uint8_t c = 'C';
    host_->SerialWrite(&c, 1, SerialHost::Kind::kProtocol);  // the first one always goes out
    // Without this step the next Tick() could send a second 'C' straight away.
    nextBeacon_ = now + kBeaconInterval;
  }
  lastByte_ = now;
  modeDeadline_ = now + kStartTimeout;
}

void SerialDevice::LeaveUpdate(const std::string& reason) {
  if (anyPacket_ && rx_ != Rx::kAfterEot)
    host_->Emit("image_abandoned", Json().Str("link", "uart").Int("packets", stored_));
  mode_ = Mode::kConsole;
  beaconing_ = false;
  rx_ = Rx::kWaitStart;
  line_.clear();
  host_->Emit("uart_mode", Json().Str("mode", "leave").Str("reason", reason));
  Console(kBanner);
}

// Leaves arrivals_ and silentLogged_ alone: the fault options count packets over the device's
// whole run, not per image. The mode, the deadlines and beaconing_ are the caller's to set.
void SerialDevice::ResetImage() {
  image_.clear();
  packet_.clear();
  expected_ = opt_.standard ? 1 : 0;
  anyPacket_ = false;
  started_ = false;
  stored_ = naks_ = crcErrors_ = duplicates_ = 0;
  cans_ = 0;
  rx_ = Rx::kWaitStart;
}

void SerialDevice::SendBeacon() {
  const std::uint8_t c = 'C';
  host_->SerialWrite(&c, 1, SerialHost::Kind::kBeacon);
}

// Inside a packet a byte is plain data whatever its value, so 'q', EOT or CAN there has no special
// effect. Control bytes are recognised only between packets.
void SerialDevice::RxByte(std::uint8_t b, Clock::time_point now) {
  switch (rx_) {
    case Rx::kInPacket:
      packet_.push_back(b);
      lastByte_ = now;
      // Two header bytes, the data and two CRC bytes: 1028 for STX, 132 for SOH.
      if (packet_.size() == packetData_ + 4) {
        rx_ = Rx::kWaitStart;
        PacketDone(now);
      }
      return;

    // Start bytes are ignored here, as is the 0x00 that follows EOT. Only 'q', a complete
    // "upgrade\r" or the quit timeout leaves this state, and other bytes don't extend that
    // timeout.
    case Rx::kAfterEot:
      recent_ += static_cast<char>(b);
      if (recent_.size() > 8) recent_.erase(0, recent_.size() - 8);
      if (b == 'q') {
        LeaveUpdate("q");
      } else if (recent_ == kUpgradeCr) {
        EnterUpdate(now, false);
      }
      return;

    case Rx::kWaitStart: break;
  }

  if (b == kStx || (opt_.standard && b == kSoh)) {
    packet_.clear();
    packetData_ = b == kStx ? 1024 : 128;
    packet_.reserve(packetData_ + 4);
    rx_ = Rx::kInPacket;
    lastByte_ = now;
    modeDeadline_ = now + kIdleTimeout;
    cans_ = 0;
    // The start byte alone stops the beacons, even if the packet later fails its checks.
    if (!started_) {
      started_ = true;
      beaconing_ = false;
    }
    return;
  }
  if (b == kEot) {
    cans_ = 0;
    if (opt_.standard) {
      if (opt_.silentAfter < 0 || arrivals_ < opt_.silentAfter) Answer(kAck);  // silent: no answer
      // Storing must come before the reset, which empties the image and its counters.
      StoreImage();
      ResetImage();
      beaconing_ = !opt_.noC;
      nextBeacon_ = now + kBeaconInterval;
    } else {
      StoreImage();
      rx_ = Rx::kAfterEot;
      recent_.clear();
      beaconing_ = false;
      modeDeadline_ = now + kQuitTimeout;
    }
    return;
  }
  if (opt_.standard && b == kCan) {
    // Two CANs count only when they are adjacent between packets; another byte in between sets the
    // count back to 0.
    if (++cans_ >= 2) {
      host_->Emit("transfer_cancelled", Json().Str("link", "uart").Int("packets", stored_));
      ResetImage();
      beaconing_ = !opt_.noC;
      nextBeacon_ = now + kBeaconInterval;
    }
    return;
  }
  cans_ = 0;
  if (!opt_.standard && b == 'q') {
    LeaveUpdate("q");
    return;
  }
  // Anything else between packets is line noise; a fresh "upgrade\r" restarts.
  recent_ += static_cast<char>(b);
  if (recent_.size() > 8) recent_.erase(0, recent_.size() - 8);
  if (!opt_.standard && recent_ == kUpgradeCr) EnterUpdate(now, false);
}

void SerialDevice::Answer(std::uint8_t byte) { host_->SerialWrite(&byte, 1, SerialHost::Kind::kProtocol); }

void SerialDevice::Nak(int block, const std::string& reason) {
  ++naks_;
  Answer(kNak);
  host_->Emit("nak", Json().Int("block", block).Str("reason", reason).Int("n", arrivals_));
}

// The order of the checks decides the answer: silence first, then header, CRC, forced NAK and
// block number. A forced NAK therefore hits only packets that are otherwise intact, and they are
// not stored.
void SerialDevice::PacketDone(Clock::time_point now) {
  const long long n = ++arrivals_;
  modeDeadline_ = now + kIdleTimeout;
  const int block = packet_[0];
  const int complement = packet_[1];
  std::uint8_t* data = packet_.data() + 2;
  auto packetEvent = [&](const char* answer, const char* reason) {
    Json j;
    j.Int("n", n).Int("block", block).Int("size", static_cast<long long>(packetData_)).Str("answer", answer);
    if (reason) j.Str("reason", reason);
    host_->Emit("packet", j);
  };

  if (opt_.silentAfter >= 0 && n > opt_.silentAfter) {
    if (!silentLogged_) {
      silentLogged_ = true;
      host_->Emit("silent", Json().Int("after", opt_.silentAfter));
    }
    packetEvent("none", "silent");
    return;
  }
  if (n == opt_.corruptPacket) {
    // Index 100 lies inside both packet sizes. Changing one byte makes the CRC fail, and a resent
    // packet has a new arrival number, so it comes through undamaged.
    data[100 % packetData_] ^= 0x5A;
    host_->Emit("corrupted", Json().Int("n", n).Int("block", block));
  }
  const std::uint16_t want = static_cast<std::uint16_t>(data[packetData_] << 8 | data[packetData_ + 1]);
  const bool crcOk = Crc16Xmodem(data, packetData_) == want;
  // Resent packets count too: with nakEvery 3, arrivals 3 and 6 are refused, whatever their block
  // numbers.
  const bool forced = n <= opt_.nakFirst || (opt_.nakEvery > 0 && n % opt_.nakEvery == 0);

  if (complement != 255 - block) {
    packetEvent("nak", "header");
    Nak(block, "header");
  } else if (!crcOk) {
    ++crcErrors_;
    host_->Emit("crc_error", Json().Int("block", block).Int("n", n));
    packetEvent("nak", "crc");
    Nak(block, "crc");
  } else if (forced) {
    packetEvent("nak", "forced");
    Nak(block, "forced");
  } else if (block == expected_) {
    image_.insert(image_.end(), data, data + packetData_);
    ++stored_;
    anyPacket_ = true;
    expected_ = (expected_ + 1) & 0xFF;
    Answer(kAck);
    packetEvent("ack", nullptr);
  } else if (anyPacket_ && block == ((expected_ + 255) & 0xFF)) {
    ++duplicates_;
    Answer(kAck);
    packetEvent("ack", "duplicate");
  } else {
    packetEvent("nak", "sequence");
    Nak(block, "sequence");
  }
}

void SerialDevice::StoreImage() {
  std::string file = host_->StoreUartImage(image_);
  host_->Emit("image_stored", Json()
                                  .Str("link", "uart")
                                  .Str("file", file)
                                  .Int("bytes", static_cast<long long>(image_.size()))
                                  .Int("packets", stored_)
                                  .Int("naks", naks_)
                                  .Int("crc_errors", crcErrors_)
                                  .Int("duplicates", duplicates_)
                                  .Str("mode", opt_.standard ? "standard" : "device"));
}

// The packet timeout runs before the mode deadline, so one call can do both. If a packet starts at
// 0 s and its last byte comes at 8 s, the timeout at 11 s is also past the 10 s deadline.
void SerialDevice::Tick(Clock::time_point now) {
  if (beaconing_ && now >= nextBeacon_) {
    SendBeacon();
    nextBeacon_ = now + kBeaconInterval;
  }
  if (rx_ == Rx::kInPacket && now - lastByte_ >= kCharTimeout) {
    rx_ = Rx::kWaitStart;
    host_->Emit("packet_timeout", Json().Int("received", static_cast<long long>(packet_.size())));
    // The unfinished packet would have been number arrivals_ + 1, so this matches the silence test
    // in PacketDone().
    const bool silent = opt_.silentAfter >= 0 && arrivals_ >= opt_.silentAfter;
    if (!silent) Nak(packet_.empty() ? -1 : packet_[0], "timeout");
    packet_.clear();
  }
  if (mode_ == Mode::kUpdate && rx_ != Rx::kInPacket) {
    if (opt_.standard) {
      // Standard mode has no console to fall back to: a stalled transfer is dropped and the
      // beacons start again. Before a first packet there is no deadline.
      if (started_ && now >= modeDeadline_) {
        host_->Emit("transfer_timeout", Json().Str("link", "uart").Int("packets", stored_));
        ResetImage();
        beaconing_ = !opt_.noC;
        nextBeacon_ = now;
      }
    } else if (now >= modeDeadline_) {
      LeaveUpdate("timeout");
    }
  }
}

// Mirrors the conditions in Tick(); a timer added to one must be added to the other, or the caller
// sleeps past it.
Clock::time_point SerialDevice::NextDeadline() const {
  Clock::time_point next = Clock::time_point::max();
  if (beaconing_) next = std::min(next, nextBeacon_);
  if (rx_ == Rx::kInPacket)
    next = std::min(next, lastByte_ + kCharTimeout);
  else if (mode_ == Mode::kUpdate && (!opt_.standard || started_))
    next = std::min(next, modeDeadline_);
  return next;
}

}  // namespace sim
