// The device's serial side without the line itself: the console, the update
// mode entered by "upgrade" + CR, and the XMODEM-1K receiver.
//
// The device's own receiver (default): block 0 first, STX packets of 1024
// data bytes, block number and complement checked, CRC-16/XMODEM over the
// data (big-endian after it), ACK good packets, NAK bad ones, ACK (without
// storing) a repeat of the previous block, EOT 0x04 0x00 ends the image, then
// 'q' leaves update mode. 'C' is sent at once on "upgrade" and then every
// second until the first packet starts.
//
// Standard mode: a plain XMODEM-1K (CRC) receiver, always ready: block 1
// first, SOH (128) or STX (1024) packets, a single EOT answered with ACK,
// CAN CAN aborts; 'C' every second while waiting for a transfer.
//
// Bytes reach Feed() at the line's pace (the caller throttles them); time is
// passed in so the class is deterministic.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/event_log.h"

namespace sim {

using Clock = std::chrono::steady_clock;

struct SerialOptions {
  bool standard = false;  // --standard-xmodem
  int nakFirst = 0;       // --nak-first K: NAK the first K packets that arrive
  int nakEvery = 0;       // --nak-every N: NAK every N-th packet that arrives
  int corruptPacket = 0;  // --corrupt-packet N: damage packet N (1-based) as received
  int silentAfter = -1;   // --silent-after N: no answers after N packets
  bool noiseBeforeC = false;
  bool echo = false;  // echo "upgrade\r" before the first 'C'
  bool noC = false;   // never send 'C'
};

// What the serial side needs from the simulator.
class SerialHost {
 public:
  enum class Kind {
    kProtocol,  // answers: never dropped
    kConsole,   // console text: dropped when the host leaves much unread
    kBeacon,    // 'C' beacons: dropped while anything is still unread
  };
  virtual ~SerialHost() = default;
  virtual void SerialWrite(const std::uint8_t* data, std::size_t size, Kind kind) = 0;
  virtual void Emit(const std::string& event, const Json& fields) = 0;
  // Stores a received image; returns the file name in the store ("" on failure).
  virtual std::string StoreUartImage(const std::vector<std::uint8_t>& data) = 0;
};

class SerialDevice {
 public:
  static constexpr std::uint8_t kSoh = 0x01, kStx = 0x02, kEot = 0x04, kAck = 0x06, kNak = 0x15, kCan = 0x18;
  static constexpr const char* kBanner = "\r\nE-DOG V2.1 ready\r\n";

  SerialDevice(const SerialOptions& options, SerialHost* host);

  void Begin(Clock::time_point now);
  void Feed(const std::uint8_t* data, std::size_t size, Clock::time_point now);
  void Tick(Clock::time_point now);
  // The next time Tick() has something to do (Clock::time_point::max() if none).
  Clock::time_point NextDeadline() const;

  bool InUpdateMode() const { return mode_ != Mode::kConsole; }

  // Timing of the device.
  static constexpr std::chrono::milliseconds kBeaconInterval{1000};
  static constexpr std::chrono::milliseconds kCharTimeout{3000};    // inside a packet
  static constexpr std::chrono::milliseconds kIdleTimeout{10000};   // between packets
  static constexpr std::chrono::milliseconds kStartTimeout{60000};  // waiting for packet 1
  static constexpr std::chrono::milliseconds kQuitTimeout{5000};    // after EOT, waiting for 'q'

 private:
  enum class Mode { kConsole, kUpdate };
  enum class Rx { kWaitStart, kInPacket, kAfterEot };

  void ConsoleByte(std::uint8_t b, Clock::time_point now);
  void EnterUpdate(Clock::time_point now, bool fromCommand);
  void LeaveUpdate(const std::string& reason);
  void ResetImage();
  void RxByte(std::uint8_t b, Clock::time_point now);
  void PacketDone(Clock::time_point now);
  void Answer(std::uint8_t byte);
  void Nak(int block, const std::string& reason);
  void StoreImage();
  void SendBeacon();
  void Console(const std::string& text);

  SerialOptions opt_;
  SerialHost* host_;
  Mode mode_ = Mode::kConsole;
  Rx rx_ = Rx::kWaitStart;

  std::string line_;    // console input
  std::string recent_;  // last bytes seen between packets (to spot a new "upgrade\r")

  // Current packet.
  std::vector<std::uint8_t> packet_;  // block, complement, data, crc (without the start byte)
  std::size_t packetData_ = 0;        // 128 or 1024
  // Current image.
  std::vector<std::uint8_t> image_;
  int expected_ = 0;        // next block number (mod 256)
  bool anyPacket_ = false;  // a packet of this image was stored
  bool started_ = false;    // the first packet started (beacons stop)
  int stored_ = 0, naks_ = 0, crcErrors_ = 0, duplicates_ = 0;
  int cans_ = 0;
  bool silentLogged_ = false;

  long long arrivals_ = 0;  // packets that arrived since start (fault counters)
  bool beaconing_ = false;
  Clock::time_point nextBeacon_{};
  Clock::time_point lastByte_{};      // last byte of the current packet / state
  Clock::time_point modeDeadline_{};  // idle / start / quit bound in update mode
};

// CRC-16/XMODEM (poly 0x1021, init 0, no reflection).
std::uint16_t Crc16Xmodem(const std::uint8_t* data, std::size_t size);

}  // namespace sim
