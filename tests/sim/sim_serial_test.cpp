// The simulated device's serial side on a real pseudo-terminal: the console,
// update mode and the XMODEM-1K receiver (its own variant and the standard
// one), with hand-made packets, and the serial fault options.
#include <gtest/gtest.h>

#include <sys/ioctl.h>

#include <algorithm>
#include <thread>

#include "sim/sim_process.h"
#include "sim_test_util.h"

namespace {

using simtest::Bytes;
using simtest::kAck;
using simtest::kEot;
using simtest::kNak;
using simtest::Packet;
using simtest::SerialPort;

// Plays the host on the serial line. There is no SetUp() because each test needs its own options:
// StartSim() comes first, as port_ is null until then, and then EnterUpdate() before packets are
// sent, except in standard mode, which needs no command.
class SerialSimTest : public ::testing::Test {
 protected:
  void StartSim(const std::vector<std::string>& args) {
    platform::IgnoreSigpipe();
    std::string error;
    ASSERT_TRUE(sim_.Start(args, &error)) << error;
    // Opened through the link, as a host program would, so the link is tested along with the
    // terminal behind it.
    port_ = std::make_unique<SerialPort>(sim_.SerialLinkPath());
    ASSERT_TRUE(port_->IsOpen()) << sim_.SerialLinkPath();
  }
  // "upgrade" + CR, then the first 'C'. *before: what came ahead of it.
  void EnterUpdate(Bytes* before = nullptr) {
    ASSERT_TRUE(port_->Write(std::string("upgrade\r")));
    ASSERT_TRUE(port_->WaitForByte('C', 5000, before)) << "no 'C' after upgrade";
  }
  // Sends one packet and returns the answer byte (-1: none within timeoutMs).
  // Stray 'C' beacons are skipped.
  int Send(const Bytes& packet, int timeoutMs = 5000) {
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
    EXPECT_TRUE(port_->Write(packet));
    for (;;) {
      // The time-out counts afresh for each byte, so a skipped 'C' restarts it. A time-out gives
      // -1, which is not 'C' and so ends the loop.
      int b = port_->ReadByte(timeoutMs);
      if (b != 'C') return b;
    }
  }
  // The block number is separate from the index into the image, so a test can send the right data
  // under a wrong number. For a 1500-byte image, index 1 starts at 1024 and has 476 bytes, which
  // Packet() fills up with zeros. index * size must not exceed the image size, as the subtraction
  // is unsigned.
  int SendBlock(std::uint8_t block, const Bytes& image, std::size_t index, std::size_t size = 1024) {
    std::size_t at = index * size;
    std::size_t n = std::min(size, image.size() - at);
    return Send(Packet(block, image.data() + at, n, size));
  }
  // Ends an update in the simulator's own variant: EOT with a zero byte after it, then 'q' to
  // leave update mode. No answer is awaited; the image_stored event tells the outcome. Standard
  // mode differs: there a lone EOT is sent and an ACK comes back.
  void End() {
    ASSERT_TRUE(port_->Write(Bytes{kEot, 0x00}));
    ASSERT_TRUE(port_->Write(std::string("q")));
  }
  // Rounds up to whole packets, the size at which the receiver stores an image. 1500 gives (1500 +
  // 1023) / 1024 = 2 packets, so 2048 bytes; with to = 128, 1124 gives 9 packets, so 1152. An
  // empty image stays empty.
  static Bytes Padded(const Bytes& image, std::size_t to = 1024) {
    Bytes p = image;
    p.resize((image.size() + to - 1) / to * to, 0);
    return p;
  }
  std::optional<sim::SimEvent> Stored(int timeoutMs = 10000) {
    return sim_.WaitForEvent("image_stored", timeoutMs);
  }

  // Declared before port_, so it is destroyed after it: the host closes its end before the
  // simulator is stopped.
  sim::SimProcess sim_{ZENTRO_PROGRAM_DIR};
  std::unique_ptr<SerialPort> port_;
};

TEST_F(SerialSimTest, ConsoleAnswersAndUpgradeEntersUpdateMode) {
  StartSim({});
  ASSERT_TRUE(port_->Write(std::string("ver\r")));
  Bytes got = port_->ReadUntil(
      [](const Bytes& g) { return std::string(g.begin(), g.end()).find("\r\n") != std::string::npos; }, 5000);
  EXPECT_NE(std::string(got.begin(), got.end()).find("E-DOG V2.1"), std::string::npos);
  Bytes before;
  EnterUpdate(&before);
  EXPECT_TRUE(before.empty()) << "nothing but 'C' answers upgrade";
  // 'C' repeats (about once a second) until a packet starts.
  EXPECT_TRUE(port_->WaitForByte('C', 5000));
  auto ev = sim_.WaitForEvent("uart_mode", 5000);
  ASSERT_TRUE(ev);
  EXPECT_EQ(ev->Str("mode"), "enter");
  // 'q' leaves update mode; the console is back.
  ASSERT_TRUE(port_->Write(std::string("q")));
  // The "enter" event has the same name and is already in the log, so the predicate is needed to
  // wait for "leave".
  ASSERT_TRUE(sim_.WaitForEvent("uart_mode", 5000, 0,
                                [](const sim::SimEvent& e) { return e.Str("mode") == "leave"; }));
  ASSERT_TRUE(port_->Write(std::string("status\r")));
  got = port_->ReadUntil(
      [](const Bytes& g) { return std::string(g.begin(), g.end()).find("GPS") != std::string::npos; }, 5000);
  EXPECT_NE(std::string(got.begin(), got.end()).find("GPS"), std::string::npos);
}

TEST_F(SerialSimTest, ReceivesAnImageAndStoresItPadded) {
  StartSim({});
  const Bytes image = simtest::Pattern(1500, 10);  // 1024 + 476 bytes
  EnterUpdate();
  EXPECT_EQ(SendBlock(0, image, 0), kAck);
  // The second packet carries the last 476 bytes and 548 zeros, which is why 2048 bytes are stored
  // and not 1500.
  EXPECT_EQ(SendBlock(1, image, 1), kAck);
  End();
  auto ev = Stored();
  ASSERT_TRUE(ev);
  EXPECT_EQ(ev->Str("link"), "uart");
  EXPECT_EQ(ev->Int("bytes"), 2048);
  EXPECT_EQ(ev->Int("packets"), 2);
  EXPECT_EQ(ev->Int("naks"), 0);
  EXPECT_EQ(sim_.StoredFile(ev->Str("file")), Padded(image));
  EXPECT_EQ(ev->Str("file"), "uart-0001.bin");
  // The 'q' sent by End() must be logged as the reason for leaving update mode.
  ASSERT_TRUE(
      sim_.WaitForEvent("uart_mode", 5000, 0, [](const sim::SimEvent& e) { return e.Str("reason") == "q"; }));
}

TEST_F(SerialSimTest, EmptyImageAndBlockNumbersThatWrap) {
  StartSim({});
  EnterUpdate();
  // EOT with no packet before it is a valid, empty image: it is stored as a file of 0 bytes.
  End();
  auto empty = Stored();
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->Int("bytes"), 0);
  EXPECT_TRUE(sim_.StoredFile(empty->Str("file")).empty());

  // 257 packets: the 257th is block 0 again.
  const Bytes image = simtest::Pattern(257 * 1024, 11);
  // The next "upgrade" must meet the console again. Sent while the first update is still open, it
  // would test a restart instead.
  ASSERT_TRUE(sim_.WaitForEvent("uart_mode", 5000, 0,
                                [](const sim::SimEvent& e) { return e.Str("mode") == "leave"; }));
  EnterUpdate();
  // The cast keeps the low 8 bits: packet 255 has block 255, packet 256 has block 0.
  for (std::size_t i = 0; i < 257; ++i)
    ASSERT_EQ(SendBlock(static_cast<std::uint8_t>(i), image, i), kAck) << "packet " << i;
  End();
  // The empty image's event is in the log too and the search starts at 0, so the packet count
  // picks out the second image.
  auto ev = sim_.WaitForEvent("image_stored", 10000, 0,
                              [](const sim::SimEvent& e) { return e.Int("packets") == 257; });
  ASSERT_TRUE(ev);
  // 257 * 1024 is a whole number of packets, so the file equals the image with no padding.
  EXPECT_EQ(sim_.StoredFile(ev->Str("file")), image);
}

TEST_F(SerialSimTest, BadPacketsAreNakedAndRepeatsAckedOnce) {
  StartSim({});
  const Bytes image = simtest::Pattern(3 * 1024, 12);
  EnterUpdate();
  Bytes bad = Packet(0, image.data(), 1024);
  // Byte 500 lies in the data, which starts after the 3 header bytes. The bit is flipped after the
  // CRC was worked out, so header and block number are still right.
  bad[500] ^= 0x01;  // CRC error
  EXPECT_EQ(Send(bad), kNak);
  Bytes badComplement = Packet(0, image.data(), 1024);
  // The complement of block 0 is 255. The CRC covers the data alone and still fits, so the reason
  // must be the header.
  badComplement[2] = 0x00;
  EXPECT_EQ(Send(badComplement), kNak);
  EXPECT_EQ(SendBlock(5, image, 0), kNak) << "out of sequence";
  EXPECT_EQ(SendBlock(0, image, 0), kAck);
  // The receiver now expects block 1. Block 0 again means that its ACK was lost, so it must be
  // acknowledged, or the host would resend it without end, but not stored again.
  EXPECT_EQ(SendBlock(0, image, 0), kAck) << "a repeat (lost ACK) is acknowledged";
  EXPECT_EQ(SendBlock(1, image, 1), kAck);
  EXPECT_EQ(SendBlock(2, image, 2), kAck);
  End();
  auto ev = Stored();
  ASSERT_TRUE(ev);
  EXPECT_EQ(sim_.StoredFile(ev->Str("file")), image) << "the repeat is not stored twice";
  // Three packets were refused, but just the first for its CRC; the acknowledged repeat counts as
  // a duplicate, not as a NAK.
  EXPECT_EQ(ev->Int("naks"), 3);
  EXPECT_EQ(ev->Int("crc_errors"), 1);
  EXPECT_EQ(ev->Int("duplicates"), 1);
  auto naks = sim_.EventsNamed("nak");
  ASSERT_EQ(naks.size(), 3u);
  EXPECT_EQ(naks[0].Str("reason"), "crc");
  EXPECT_EQ(naks[1].Str("reason"), "header");
  EXPECT_EQ(naks[2].Str("reason"), "sequence");
  EXPECT_EQ(sim_.EventsNamed("crc_error").size(), 1u);
}

TEST_F(SerialSimTest, StandardModeReceivesBlockOneFirstAndAcksEot) {
  StartSim({"--standard-xmodem"});
  // A plain receiver: 'C' without any command.
  ASSERT_TRUE(port_->WaitForByte('C', 5000));
  const Bytes image = simtest::Pattern(1024 + 100, 13);
  // Standard XMODEM counts blocks from 1, so index 0 of the image travels as block 1.
  EXPECT_EQ(SendBlock(1, image, 0), kAck);
  EXPECT_EQ(Send(Packet(2, image.data() + 1024, 100, 128)), kAck);  // SOH, 128 bytes
  EXPECT_EQ(Send(Bytes{kEot}), kAck);
  auto ev = Stored();
  ASSERT_TRUE(ev);
  EXPECT_EQ(ev->Str("mode"), "standard");
  EXPECT_EQ(ev->Int("bytes"), 1024 + 128);
  EXPECT_EQ(sim_.StoredFile(ev->Str("file")), Padded(image, 128));
  // Block 0 first is out of sequence for a standard receiver.
  ASSERT_TRUE(port_->WaitForByte('C', 5000));
  // With the first image stored, the receiver expects block 1 again; this shows that its count
  // starts over.
  EXPECT_EQ(SendBlock(0, image, 0), kNak);
}

// Each fault option: what the host sees for a three-packet image.
struct NakCase {
  const char* name;
  std::vector<std::string> args;
  std::vector<int> answers;  // answer to each packet sent, in order (blocks advance on ACK)
  // Stays 0 where the simulator refuses a good packet on purpose, and is 1 where it treats the
  // packet as damaged.
  int crcErrors;
};
// GoogleTest finds this by its name and prints the case name instead of the raw bytes of the
// struct.
void PrintTo(const NakCase& c, std::ostream* os) { *os << c.name; }

class SerialNakTest : public SerialSimTest, public ::testing::WithParamInterface<NakCase> {};

TEST_P(SerialNakTest, ResendsOfTheSamePacketGetThrough) {
  const NakCase& c = GetParam();
  StartSim(c.args);
  const Bytes image = simtest::Pattern(3 * 1024, 14);
  EnterUpdate();
  std::size_t block = 0;
  std::vector<int> answers;
  // The limit of 12 answers ends the loop if a simulator keeps on refusing; the longest expected
  // list has 5.
  while (block < 3 && answers.size() < 12) {
    int a = SendBlock(static_cast<std::uint8_t>(block), image, block);
    answers.push_back(a);
    if (a == kAck) ++block;
    // Anything but ACK or NAK, such as -1 for no answer, ends the sending; the comparison below
    // then shows how far it got.
    if (a != kAck && a != kNak) break;
  }
  EXPECT_EQ(answers, c.answers);
  End();
  auto ev = Stored();
  ASSERT_TRUE(ev);
  EXPECT_EQ(sim_.StoredFile(ev->Str("file")), image);
  EXPECT_EQ(ev->Int("crc_errors"), c.crcErrors);
  EXPECT_EQ(static_cast<int>(sim_.EventsNamed("crc_error").size()), c.crcErrors);
}

// The numbers count packets sent, resends included. With "--nak-every 2" five packets go out for
// three blocks: block 0 ACK, block 1 NAK, block 1 ACK, block 2 NAK, block 2 ACK. With
// "--corrupt-packet 2" the second packet is refused once and its resend, the third packet, is
// taken.
INSTANTIATE_TEST_SUITE_P(
    Faults, SerialNakTest,
    ::testing::Values(NakCase{"NakFirst2", {"--nak-first", "2"}, {kNak, kNak, kAck, kAck, kAck}, 0},
                      NakCase{"NakEvery2", {"--nak-every", "2"}, {kAck, kNak, kAck, kNak, kAck}, 0},
                      NakCase{"CorruptPacket2", {"--corrupt-packet", "2"}, {kAck, kNak, kAck, kAck}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SerialSimTest, NoiseBeforeC) {
  StartSim({"--noise-before-c"});
  Bytes before;
  EnterUpdate(&before);
  EXPECT_GE(before.size(), 8u);
  // The noise must hold no ACK and no NAK, which a host could take for an answer to a packet.
  EXPECT_EQ(std::count(before.begin(), before.end(), kAck), 0);
  EXPECT_EQ(std::count(before.begin(), before.end(), kNak), 0);
}

TEST_F(SerialSimTest, EchoOfUpgradeBeforeC) {
  StartSim({"--echo"});
  Bytes before;
  EnterUpdate(&before);
  // The echo includes the carriage return, and nothing else may come ahead of the 'C'.
  EXPECT_EQ(std::string(before.begin(), before.end()), "upgrade\r");
}

TEST_F(SerialSimTest, NoCMeansNoStartByte) {
  StartSim({"--no-c"});
  ASSERT_TRUE(port_->Write(std::string("upgrade\r")));
  // Proves that the command was understood, so the missing 'C' comes from the option and not from
  // a lost "upgrade".
  ASSERT_TRUE(sim_.WaitForEvent("uart_mode", 5000));
  // Longer than two beacon periods.
  EXPECT_FALSE(port_->WaitForByte('C', 2500));
}

TEST_F(SerialSimTest, SilentAfterOnePacket) {
  StartSim({"--silent-after", "1"});
  const Bytes image = simtest::Pattern(2048, 15);
  EnterUpdate();
  EXPECT_EQ(SendBlock(0, image, 0), kAck);
  // Here -1 is the expected result, so the whole wait is spent; 2 s replaces the usual 5 to keep
  // the test short.
  EXPECT_EQ(Send(Packet(1, image.data() + 1024, 1024), 2000), -1) << "no answer after the first packet";
  ASSERT_TRUE(sim_.WaitForEvent("silent", 5000));
}

TEST_F(SerialSimTest, SilentAfterOnePacketLeavesTheEotUnanswered) {
  StartSim({"--standard-xmodem", "--silent-after", "1"});
  ASSERT_TRUE(port_->WaitForByte('C', 5000));
  const Bytes image = simtest::Pattern(1024, 18);
  EXPECT_EQ(SendBlock(1, image, 0), kAck);
  ASSERT_TRUE(port_->Write(Bytes{kEot}));
  // Send() would return the first byte that is not 'C'. This looks through everything that arrives
  // in 2 s, so an ACK behind other bytes is found as well.
  const Bytes got =
      port_->ReadUntil([](const Bytes& g) { return std::count(g.begin(), g.end(), kAck) > 0; }, 2000);
  EXPECT_EQ(std::count(got.begin(), got.end(), kAck), 0) << "an EOT after the silence gets no ACK";
}

TEST_F(SerialSimTest, PacedLineTakesItsTime) {
  StartSim({"--baud", "9600"});
  EXPECT_NE(sim_.StartupLine().find("9600 bit/s"), std::string::npos);
  const Bytes image = simtest::Pattern(1024, 16);
  EnterUpdate();
  // 1029 bytes at 960 bytes/s cannot be taken in under 1.07 s; the ACK
  // follows only after the whole packet went over the line. (A lower bound
  // only: a slow machine makes it later, never earlier.)
  const auto start = simtest::Clock::now();
  EXPECT_EQ(SendBlock(0, image, 0, 1024), kAck);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(simtest::Clock::now() - start).count();
  // The packet is 3 + 1024 + 2 = 1029 bytes, about 1071 ms at this speed; the limit of 1000 leaves
  // some room for inexact pacing.
  EXPECT_GE(ms, 1000);
}

TEST_F(SerialSimTest, SlowLineIsNineThousandSixHundred) {
  StartSim({"--slow-line"});
  EXPECT_NE(sim_.StartupLine().find("9600 bit/s"), std::string::npos);
}

TEST_F(SerialSimTest, NewUpgradeRestartsAStalledUpdate) {
  StartSim({});
  const Bytes image = simtest::Pattern(2048, 17);
  EnterUpdate();
  EXPECT_EQ(SendBlock(0, image, 0), kAck);
  // The host gave up and starts over.
  EnterUpdate();
  // An ACK for block 0 proves little by itself, as a repeat gets one too. The image_abandoned
  // event checked at the end shows that the update really began again.
  EXPECT_EQ(SendBlock(0, image, 0), kAck);
  EXPECT_EQ(SendBlock(1, image, 1), kAck);
  End();
  auto ev = Stored();
  ASSERT_TRUE(ev);
  EXPECT_EQ(sim_.StoredFile(ev->Str("file")), image);
  EXPECT_EQ(sim_.EventsNamed("image_abandoned").size(), 1u);
}

TEST_F(SerialSimTest, ExclusiveFlagOfAClosedHostIsCleared) {
  StartSim({});
  // A host that opened the port exclusively and closed it again must not
  // lock the next open out (a pseudo-terminal would keep the flag).
  int fd = ::open(sim_.SerialLinkPath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ioctl(fd, TIOCEXCL), 0);
  ::close(fd);
  // The fixture's own handle has to go as well: the terminal counts as closed by its host once the
  // last handle is closed.
  port_.reset();
  bool cleared = false;
  const auto deadline = simtest::Clock::now() + std::chrono::seconds(5);
  while (!cleared && simtest::Clock::now() < deadline) {
    int probe = ::open(sim_.SerialLinkPath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(probe, 0);  // root may open regardless; the flag tells
    // Starts as set, so the flag reads as cleared only if the ioctl wrote a 0.
    int exclusive = 1;
    ASSERT_EQ(::ioctl(probe, TIOCGEXCL, &exclusive), 0);
    ::close(probe);
    cleared = exclusive == 0;
    if (!cleared) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(cleared);
}

}  // namespace
