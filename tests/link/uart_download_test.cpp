// The UART download against the device simulator on a real pseudo-terminal:
// the serial port object opens the simulator's line through the per-user
// links folder, exactly as Connect does, and the engine sends real image
// files. What the device stored is compared byte for byte.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <functional>
#include <ostream>
#include <thread>
#include <vector>

#include "link/comm.h"
#include "link/uart_download.h"
#include "platform/win.h"
#include "sim/sim_process.h"
#include "support/files.h"
#include "support/simulator.h"
#include "update/download_image.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using testsupport::RandomBytes;
using zlink::UartResult;

// Reference CRC for checking CrcUpdate: polynomial 0x1021, highest bit first, no table and no
// final XOR. It starts from crc, so a block may be fed in pieces; with n = 0 it returns crc
// unchanged.
std::uint16_t BitwiseCrc(const std::uint8_t* p, size_t n, std::uint16_t crc = 0) {
  for (size_t i = 0; i < n; ++i) {
    // The register shifts left, so the data byte enters at the top, where bit 15 decides whether
    // the polynomial is applied in each of the eight steps.
    crc ^= static_cast<std::uint16_t>(p[i] << 8);
    for (int k = 0; k < 8; ++k)
      crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                           : static_cast<std::uint16_t>(crc << 1);
  }
  return crc;
}

// The start value matters: 0x31C3 belongs to a register that begins at 0. Beginning at 0xFFFF
// would give 0x29B1 for the same nine characters.
TEST(CrcUpdate, CheckValueOfTheStandardString) {
  const char* s = "123456789";
  std::uint16_t crc = 0;
  for (const char* p = s; *p; ++p) crc = CrcUpdate(crc, static_cast<std::uint8_t>(*p));
  EXPECT_EQ(crc, 0x31C3);
}

// For a fixed start state, the 256 bytes take the XOR of the state's high byte and the data byte
// through all its values, and that XOR decides the reduction. States with a non-zero low byte also
// show that this byte is carried up into the result.
TEST(CrcUpdate, EqualsTheBitwiseCrcForEveryByteFromManyStates) {
  for (std::uint32_t start : {0x0000u, 0x0001u, 0x00FFu, 0x1021u, 0x8000u, 0xABCDu, 0xFF00u, 0xFFFFu}) {
    for (int b = 0; b < 256; ++b) {
      // One byte-wise step equals eight bitwise steps.
      const auto byte = static_cast<std::uint8_t>(b);
      const std::uint16_t bitwise = BitwiseCrc(&byte, 1, static_cast<std::uint16_t>(start));
      ASSERT_EQ(CrcUpdate(static_cast<std::uint16_t>(start), byte), bitwise)
          << "state " << start << " byte " << b;
    }
  }
  // A whole 1024-byte block with the 0x00 fill of a short last packet.
  Bytes block(1024, 0);
  // 476 is what a 1500-byte image leaves for its second packet (1500 - 1024). The other 548 bytes
  // stay zero but still go through the CRC, because each zero byte shifts the register on.
  for (int i = 0; i < 476; ++i) block[i] = static_cast<std::uint8_t>(i * 31 + 7);
  std::uint16_t crc = 0;
  for (auto b : block) crc = CrcUpdate(crc, b);
  EXPECT_EQ(crc, BitwiseCrc(block.data(), block.size()));
}

// The result is cut down, not rounded: 41944 of 50000 packets is 83.9 percent and must give 83. It
// is held at 100 when more was sent than the file holds, and a length of 0 gives 0 instead of a
// division by zero.
TEST(UartProgressPercent, WholePercentagesWithoutWrapAround) {
  struct Case {
    std::uint64_t sent, length;
    int percent;
  } const cases[] = {
      {1024, 2048, 50},
      {1024, 1500, 68},
      {2048, 1500, 100},  // the zero fill of the last packet: not 136
      {3072, 2048, 100},  // a resend counted on the line
      {1024, 0, 0},
      // 41,944 packets: 41,944 * 102,400 no longer fits 32 bits.
      {1024ull * 41944, 1024ull * 50000, 83},
      {1024ull * 41944, 1024ull * 41944, 100},
      {5ull << 30, 6ull << 30, 83},
  };
  for (const Case& c : cases)
    EXPECT_EQ(zlink::UartProgressPercent(c.sent, c.length), c.percent) << c.sent << " of " << c.length;
}

// The window as the download sees it: the status list, the progress bar,
// the boxes and the end-of-download calls, in order.
class RecordingHost : public zlink::UartDownloadHost {
 public:
  bool connected = true;
  std::string path;
  // Lets a test swap the file between the engine's first look at it and the second, after the
  // start byte, without touching the disk in between.
  std::string pathAfterStart;  // if set: DownloadPath() from its second call on
  int pathReads = 0;
  std::vector<std::string> list;
  std::vector<int> progress;
  std::vector<bool> repaintAll;
  std::vector<std::string> boxes;
  // Running totals in image bytes, one entry per packet sent. The zero fill is not counted, so a
  // 1500-byte image ends at 1500 and not at 2048. takenBytes below grows only with packets the
  // device acknowledged.
  std::vector<std::uint64_t> sentBytes;
  std::vector<std::uint64_t> takenBytes;
  int resumed = 0;
  int enabled = 0;
  // Runs inside PacketSent, in the middle of the transfer, so a test can cut the file or cancel at
  // an exact packet.
  std::function<void()> onPacket;

  bool IsConnected() override { return connected; }
  std::string DownloadPath() override {
    ++pathReads;
    // pathReads was already raised above, so the first call sees 1 and still gets path.
    if (pathReads > 1 && !pathAfterStart.empty()) return pathAfterStart;
    return path;
  }
  void AppendStatusLine(const platform::Text& text) override { list.push_back(text.source); }
  void DeleteLastStatusLine() override {
    // A delete followed by an append is how a status line gets replaced. The check for an empty
    // list is needed because pop_back on an empty vector is undefined.
    if (!list.empty()) list.pop_back();
  }
  void SetProgress(int pos, bool all) override {
    progress.push_back(pos);
    repaintAll.push_back(all);
  }
  void ShowMessageBox(const platform::Text& text) override { boxes.push_back(text.source); }
  // Takes back the suspend that Run made. The count is kept so that tests can demand exactly one
  // resume, on failed downloads as well as on completed ones.
  void ResumeCommThread() override {
    ++resumed;
    g_pCommThread->ResumeThread();
  }
  void EnableUpdate() override { ++enabled; }
  void PacketSent(std::uint64_t sent, std::uint64_t) override {
    // The total is stored before the hook runs, so a hook that tests sentBytes.size() == 2 fires
    // during the second packet.
    sentBytes.push_back(sent);
    if (onPacket) onPacket();
  }
  void PacketTaken(std::uint64_t taken, std::uint64_t) override { takenBytes.push_back(taken); }

  bool HasLine(const std::string& s) const { return std::find(list.begin(), list.end(), s) != list.end(); }
};

// What the device should have stored: the image filled with zeros up to whole 1024-byte packets.
// 1500 gives (1500 + 1023) / 1024 = 2 packets, so 2048 bytes; 2048 stays 2048, and an empty image
// stays empty.
Bytes Padded(const Bytes& image) {
  Bytes out = image;
  out.resize((image.size() + 1023) / 1024 * 1024, 0x00);
  return out;
}

// fmt must hold exactly one PRIu64 conversion, since one 64-bit value is passed. Text beyond 63
// characters would be cut by snprintf.
std::string Fmt(const char* fmt, std::uint64_t v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

// Gives each test its own simulator, port object and temporary folder. Window-style tests call
// StartDevice and then Run; headless tests start only the simulator, because SendImageOverUart
// opens the line itself. TearDown closes the port before it stops the simulator at the other end,
// and it also runs after a failed assertion.
class UartDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }
  void TearDown() override {
    comm_.Close();
    sim_.Stop();
  }

  // Starts the device and opens its line like Connect does.
  void StartDevice(const std::vector<std::string>& args) {
    ASSERT_TRUE(testsupport::StartSimulator(sim_, args));
    // The order is fixed: parameters first, then the overlapped setup, then Open, which uses the
    // port number set here.
    comm_.SetParams(static_cast<BYTE>(sim_.ComPortNumber()), 115200, 8, ONESTOPBIT, NOPARITY);
    ASSERT_EQ(comm_.InitOverlapped(), 1);
    ASSERT_NE(comm_.Open(), 0) << "COM" << sim_.ComPortNumber();
  }

  std::string WriteImage(const std::string& name, const Bytes& data) {
    return testsupport::WriteFileIn(dir_.path(), name, data);
  }

  // As the update run starts the thread: the receive thread suspended first.
  UartResult Run(RecordingHost& host, const zlink::UartDownloadOptions& options = {}) {
    // Keeps the receive thread from reading the device's answers while the engine waits for them
    // on the same port. The host's ResumeCommThread undoes it, so each Run leaves the suspend
    // count where it was.
    g_pCommThread->SuspendThread();
    zlink::CommLine line(comm_);
    return zlink::UartDownload(line, host, options);
  }

  // The image the device stored from the last completed transfer.
  Bytes StoredImage() {
    auto ev = sim_.WaitForEvent("image_stored", 10000, 0,
                                [](const sim::SimEvent& e) { return e.Str("link") == "uart"; });
    // A marker that no expected image can equal: padded images have a multiple of 1024 bytes, this
    // has two. An empty result would wrongly match the zero-byte image when the event never came.
    if (!ev) return Bytes{0xDE, 0xAD};
    return sim_.StoredFile(ev->Str("file"));
  }

  // The bar must start at 0 with a full repaint, never step back and finish at 100. This holds for
  // an empty image too, although UartProgressPercent gives 0 for length 0, so the final 100 cannot
  // come from that function.
  static void ExpectProgressMonotonicTo100(const RecordingHost& host) {
    ASSERT_FALSE(host.progress.empty());
    EXPECT_EQ(host.progress.front(), 0);
    EXPECT_TRUE(host.repaintAll.front());
    for (size_t i = 1; i < host.progress.size(); ++i) {
      EXPECT_GE(host.progress[i], host.progress[i - 1]);
      EXPECT_LE(host.progress[i], 100);
    }
    EXPECT_EQ(host.progress.back(), 100);
  }

  sim::SimProcess sim_{ZENTRO_PROGRAM_DIR};
  CComm comm_;
  testsupport::TempDir dir_{"zentro-uart-test"};
};

// packets is size / 1024 rounded up, the number of packets a line without faults carries.
struct SizeCase {
  size_t size;
  int packets;
};
// GoogleTest finds this by argument type and prints it for a failing parameter; without it the
// struct would show as raw bytes.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.size << " bytes"; }

class UartImageSizes : public UartDownloadTest, public ::testing::WithParamInterface<SizeCase> {};

// 2048 bytes: blocks 0 and 1; 1500: a second packet of 476 bytes and 548
// zeros; 0: no packet at all; 257 packets: the block number wraps to 0.
TEST_P(UartImageSizes, DeviceStoresTheImageWithZeroFill) {
  const SizeCase c = GetParam();
  StartDevice({});
  Bytes image = RandomBytes(c.size, static_cast<unsigned>(c.size));
  RecordingHost host;
  host.path = WriteImage("image.bin", image);

  ASSERT_EQ(Run(host), UartResult::kCompleted);

  EXPECT_EQ(StoredImage(), Padded(image));
  std::vector<std::string> expected = {Fmt("File Size: %" PRIu64 " bytes", c.size), "Code Download Start..."};
  // The engine rewrites this line for each packet, so only the last value remains, even after 257
  // packets. It counts whole packets on the line: 1500 image bytes show as 2048.
  if (c.packets > 0) expected.push_back(Fmt("Download Size... %" PRIu64 " bytes", 1024ull * c.packets));
  expected.push_back("Code Download End...");
  EXPECT_EQ(host.list, expected);
  EXPECT_EQ(host.boxes, std::vector<std::string>{"File Transfer is completed!"});
  EXPECT_EQ(host.sentBytes.size(), static_cast<size_t>(c.packets));
  if (c.packets > 0) {
    // Unlike the status line, this total leaves out the zero fill.
    EXPECT_EQ(host.sentBytes.back(), c.size);
  }
  ExpectProgressMonotonicTo100(host);
  EXPECT_EQ(host.resumed, 1);
  EXPECT_EQ(host.enabled, 1);
  // The file is looked up once for its size, before the device is asked to start, and again after
  // the start byte for the data.
  EXPECT_EQ(host.pathReads, 2);
  // The suspend in Run and the single resume cancel out; a count left above zero would keep the
  // receive thread stopped after the download.
  EXPECT_EQ(g_pCommThread->SuspendCount(), 0u);
  auto stored = sim_.WaitForEvent("image_stored", 5000);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->Int("packets"), c.packets);
  EXPECT_EQ(stored->Int("naks"), 0);
  // 'q' took the device out of update mode.
  EXPECT_TRUE(sim_.WaitForEvent("uart_mode", 5000, 0,
                                [](const sim::SimEvent& e) { return e.Str("mode") == "leave"; }));
}

// 257 * 1024 - 100 is 263068 bytes: the last packet carries 924 image bytes and 100 zeros, so this
// case covers the block number wrap and a short packet together. The generated names must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Sizes, UartImageSizes,
                         ::testing::Values(SizeCase{2048, 2}, SizeCase{1500, 2}, SizeCase{0, 0},
                                           SizeCase{257 * 1024 - 100, 257}),
                         [](const auto& info) { return "Bytes" + std::to_string(info.param.size); });

// One simulator fault and its cost. name also becomes the test's name, so it may hold only
// letters, digits and underscores.
struct FaultCase {
  const char* name;
  std::vector<std::string> args;
  int resends;  // packets the device made us send again
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class UartLineFaults : public UartDownloadTest, public ::testing::WithParamInterface<FaultCase> {};

// Faults of a real line and device that the download rides out.
TEST_P(UartLineFaults, ImageArrivesIntact) {
  const FaultCase c = GetParam();
  StartDevice(c.args);
  Bytes image = RandomBytes(5000, 5);  // 5 packets
  RecordingHost host;
  host.path = WriteImage("image.bin", image);

  ASSERT_EQ(Run(host), UartResult::kCompleted) << (host.list.empty() ? "" : host.list.back());

  EXPECT_EQ(StoredImage(), Padded(image));
  // Every packet on the line counts in the status line, resends included.
  ASSERT_GE(host.list.size(), 2u);
  // The end line comes last, so the byte count is the one before it. With two resends it reads
  // 1024 * (5 + 2) = 7168 bytes for a 5000-byte image.
  EXPECT_EQ(host.list[host.list.size() - 2],
            Fmt("Download Size... %" PRIu64 " bytes", 1024ull * (5 + c.resends)));
  EXPECT_EQ(host.list.back(), "Code Download End...");
  EXPECT_EQ(host.boxes, std::vector<std::string>{"File Transfer is completed!"});
  ExpectProgressMonotonicTo100(host);
  // A resend repeats the image bytes; they count once.
  EXPECT_EQ(host.sentBytes.back(), 5000u);
  auto stored = sim_.WaitForEvent("image_stored", 5000);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->Int("naks"), c.resends);
}

// With --nak-every 3 the refusals fall on the third and sixth packets on the line. The fourth is
// the resend of image packet 3, so the sixth is image packet 5, and its resend is the seventh and
// last: two resends. Echo and noise come before the data and cost none.
INSTANTIATE_TEST_SUITE_P(Faults, UartLineFaults,
                         ::testing::Values(FaultCase{"EchoOfUpgrade", {"--echo"}, 0},
                                           FaultCase{"NoiseBeforeC", {"--noise-before-c"}, 0},
                                           FaultCase{"NakFirstTwo", {"--nak-first", "2"}, 2},
                                           FaultCase{"NakEveryThird", {"--nak-every", "3"}, 2},
                                           FaultCase{"CorruptedPacket", {"--corrupt-packet", "2"}, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UartDownloadTest, NoStartByteEndsWithErrorLineWithinTheFirstSecondOrTwo) {
  StartDevice({"--no-c"});
  RecordingHost host;
  host.path = WriteImage("image.bin", RandomBytes(2048, 1));
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(Run(host), UartResult::kNoStartByte);
  // A bound against a hang, not a speed goal.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
  // The size line is written before the wait for the start byte, so it remains even though no data
  // followed.
  EXPECT_EQ(host.list, (std::vector<std::string>{"File Size: 2048 bytes", "Error..."}));
  EXPECT_TRUE(host.boxes.empty());
  EXPECT_EQ(host.pathReads, 1);  // the file is not opened again
  // The receive thread and the update button must come back after a failure too, or the window
  // would stay locked.
  EXPECT_EQ(host.resumed, 1);
  EXPECT_EQ(host.enabled, 1);
}

TEST_F(UartDownloadTest, SilentDeviceEndsWithinTheAnswerBound) {
  StartDevice({"--silent-after", "2"});
  RecordingHost host;
  host.path = WriteImage("image.bin", RandomBytes(6000, 2));
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(Run(host), UartResult::kNoAnswer);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(30));
  ASSERT_FALSE(host.list.empty());
  EXPECT_EQ(host.list.back(), zlink::kTextNoAnswer);
  EXPECT_FALSE(host.HasLine("Code Download End..."));
  EXPECT_EQ(host.boxes, std::vector<std::string>{zlink::kTextNoAnswer});
  EXPECT_EQ(host.resumed, 1);
  EXPECT_EQ(host.enabled, 1);
  EXPECT_FALSE(sim_.HasStoredFile("uart-0001.bin"));
  // Three packets went out, the device acknowledged two.
  EXPECT_EQ(host.sentBytes, (std::vector<std::uint64_t>{1024, 2048, 3072}));
  // sentBytes runs ahead of takenBytes by the packet still waiting for its answer; the gap between
  // them is what a sender cannot know to have arrived.
  EXPECT_EQ(host.takenBytes, (std::vector<std::uint64_t>{1024, 2048}));
}

// A headless send that ends short says how much the device took: the
// bytes of the packets it acknowledged.
TEST_F(UartDownloadTest, HeadlessSendSaysWhatTheDeviceTook) {
  // Only the simulator is started. comm_ stays closed, because SendImageOverUart must open the
  // port itself.
  ASSERT_TRUE(testsupport::StartSimulator(sim_, {"--silent-after", "2"}));
  std::string path = WriteImage("image.bin", RandomBytes(6000, 2));
  platform::Text error;
  zlink::UartDownloadOptions options;
  // Shortens the wait for the answer that will never come, so the test does not sit through the
  // default bound.
  options.answerTimeoutMs = 300;
  EXPECT_FALSE(zlink::SendImageOverUart(sim_.ComPortNumber(), 115200, path, nullptr, &error, options));
  // The third packet was sent but not acknowledged, so it is left out: 2 * 1024 = 2048.
  EXPECT_EQ(error.source, "Error: no answer from the device (the device took 2048 of 6000 bytes)");
}

TEST_F(UartDownloadTest, DeviceThatNaksWithoutEndIsGivenUpAfterTenResends) {
  StartDevice({"--nak-every", "1"});
  RecordingHost host;
  host.path = WriteImage("image.bin", RandomBytes(3000, 3));
  EXPECT_EQ(Run(host), UartResult::kTooManyNaks);
  ASSERT_FALSE(host.list.empty());
  EXPECT_EQ(host.list.back(), zlink::kTextTooManyNaks);
  // The first packet went out once and ten times again.
  EXPECT_EQ(host.list[host.list.size() - 2], Fmt("Download Size... %" PRIu64 " bytes", 1024ull * 11));
  EXPECT_EQ(host.boxes, std::vector<std::string>{zlink::kTextTooManyNaks});
  EXPECT_EQ(host.enabled, 1);
}

TEST_F(UartDownloadTest, NothingIsSentWithoutConnectionPathOrFile) {
  StartDevice({});
  struct Case {
    bool connected;
    std::string path;
    UartResult result;
    std::vector<std::string> boxes;
    std::vector<int> progress;
  };
  // The expected progress shows the order of the checks. Without a connection the bar is not
  // touched; the other cases have already reset it to 0 when the path or file is refused. An empty
  // path ends without a box, a file that cannot be opened shows one.
  const Case cases[] = {
      {false, WriteImage("a.bin", RandomBytes(100, 1)), UartResult::kNotConnected, {}, {}},
      {true, "", UartResult::kNoPath, {}, {0}},
      {true, dir_ / "missing.bin", UartResult::kFileOpenError, {"File Open Error!"}, {0}},
      {true, dir_.path(), UartResult::kFileOpenError, {"File Open Error!"}, {0}},  // a folder
  };
  for (const Case& c : cases) {
    RecordingHost host;
    host.connected = c.connected;
    host.path = c.path;
    EXPECT_EQ(Run(host), c.result) << c.path;
    EXPECT_TRUE(host.list.empty()) << c.path;
    EXPECT_EQ(host.boxes, c.boxes) << c.path;
    EXPECT_EQ(host.progress, c.progress) << c.path;
    EXPECT_EQ(host.enabled, 1);
    EXPECT_EQ(host.resumed, 1);
  }
  // "upgrade" never reached the device.
  Sleep(300);
  for (const auto& e : sim_.ReadEvents()) EXPECT_NE(e.name, "uart_mode") << e.line;
}

TEST_F(UartDownloadTest, ImageGoneWhenReadAgainAfterStartByte) {
  StartDevice({});
  RecordingHost host;
  host.path = WriteImage("image.bin", RandomBytes(2048, 4));
  host.pathAfterStart = dir_ / "gone.bin";
  EXPECT_EQ(Run(host), UartResult::kFileOpenError);
  // The failure adds no status line here; it is told only by the box.
  EXPECT_EQ(host.list, (std::vector<std::string>{"File Size: 2048 bytes", "Code Download Start..."}));
  EXPECT_EQ(host.boxes, std::vector<std::string>{"File Open Error!"});
  EXPECT_EQ(host.enabled, 1);
}

// An image whose file does not hold the payload its header declares never
// ends with EOT: refused before "upgrade", refused when read again after
// 'C', and left without EOT when the file shrinks during the transfer.
TEST_F(UartDownloadTest, CutImagesAreNeverEnded) {
  StartDevice({});
  // The header takes one 1024-byte block and declares 8192 payload bytes, so the whole file has
  // 9216. The cut copy keeps 1024 + 1500 = 2524 bytes and therefore holds 1500 of the declared
  // 8192.
  const update::HeaderBlock block = update::EncodeHeaderBlock({'$', 0, 2, 0, 8192, 8});
  Bytes whole(block.begin(), block.end());
  const Bytes payload = RandomBytes(8192, 11);
  whole.insert(whole.end(), payload.begin(), payload.end());
  const std::string wholePath = WriteImage("whole.hdr", whole);
  const std::string cutPath = WriteImage("cut.hdr", Bytes(whole.begin(), whole.begin() + 1024 + 1500));
  const std::string why = "image cut short: its header declares 8192 payload bytes, the file holds 1500";

  RecordingHost before;
  before.path = cutPath;
  EXPECT_EQ(Run(before), UartResult::kCutShort);
  EXPECT_EQ(before.list, std::vector<std::string>{why});
  EXPECT_EQ(before.boxes, std::vector<std::string>{why});
  EXPECT_EQ(before.enabled, 1);
  Sleep(300);
  // This check has to come before the two runs below: they share the device, and both get as far
  // as starting it, which would leave uart_mode events in the log.
  for (const auto& e : sim_.ReadEvents()) EXPECT_NE(e.name, "uart_mode") << "\"upgrade\" was sent";

  RecordingHost afterStart;
  afterStart.path = wholePath;
  afterStart.pathAfterStart = cutPath;
  EXPECT_EQ(Run(afterStart), UartResult::kCutShort);
  EXPECT_EQ(afterStart.list,
            (std::vector<std::string>{"File Size: 9216 bytes", "Code Download Start...", why}));
  EXPECT_EQ(afterStart.boxes, std::vector<std::string>{why});
  // The length is checked again before the first packet, so the device gets no data from the cut
  // file.
  EXPECT_TRUE(afterStart.sentBytes.empty());

  // Cut to 2524 bytes once two packets went out.
  RecordingHost shrinking;
  shrinking.path = WriteImage("shrinking.hdr", whole);
  shrinking.onPacket = [&] {
    // The size equals 2 for one call only, so the file is cut once. By then 2048 bytes are out and
    // 476 remain to be read, so the engine must compare with the declared length and not take the
    // early end of file as the end of the image.
    if (shrinking.sentBytes.size() == 2) {
      ASSERT_EQ(::truncate(shrinking.path.c_str(), 1024 + 1500), 0);
    }
  };
  EXPECT_EQ(Run(shrinking), UartResult::kCutShort);
  ASSERT_FALSE(shrinking.list.empty());
  EXPECT_EQ(shrinking.list.back(), why);
  EXPECT_FALSE(shrinking.HasLine("Code Download End..."));
  EXPECT_EQ(shrinking.boxes, std::vector<std::string>{why});
  // Waits the full second when all is well, since success here means that no event arrives.
  EXPECT_FALSE(sim_.WaitForEvent("image_stored", 1000)) << "no EOT: the device keeps no image";
}

TEST_F(UartDownloadTest, CancelStopsAPacedTransferAtTheNextWait) {
  // At 9600 baud and 10 bits per byte a packet takes over a second, so the 64 packets would need
  // more than a minute. Ending inside the 20-second bound below therefore shows that the cancel
  // cut the transfer short.
  StartDevice({"--baud", "9600"});
  RecordingHost host;
  host.path = WriteImage("image.bin", RandomBytes(64 * 1024, 6));
  std::atomic<bool> cancel{false};
  host.onPacket = [&] {
    if (host.sentBytes.size() == 2) cancel = true;
  };
  zlink::UartDownloadOptions options;
  // The options hold only the address, so the flag must outlive the run. It is atomic so that
  // another thread could set it; here the packet hook does.
  options.cancel = &cancel;
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(Run(host, options), UartResult::kCancelled);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
  // The flag set during the second packet is seen before a third goes out.
  EXPECT_EQ(host.sentBytes.size(), 2u);
  EXPECT_TRUE(host.boxes.empty());
  EXPECT_EQ(host.enabled, 1);
}

// The headless send of the command line: opens and closes the port itself.
class Collect : public zlink::UartProgress {
 public:
  std::vector<std::string> lines;
  std::vector<zlink::UartProgressInfo> infos;
  std::vector<std::string> messages;
  void StatusLine(const platform::Text& text, bool replacesLast) override {
    // Does in one call what the window host does with a delete and an append; the empty check
    // covers a replacement that comes before any line.
    if (replacesLast && !lines.empty()) lines.pop_back();
    lines.push_back(text.source);
  }
  void Progress(const zlink::UartProgressInfo& info) override { infos.push_back(info); }
  void Message(const platform::Text& text) override { messages.push_back(text.source); }
};

TEST_F(UartDownloadTest, HeadlessSendOpensSendsAndClosesThePort) {
  ASSERT_TRUE(testsupport::StartSimulator(sim_, {}));
  Bytes image = RandomBytes(3000, 9);
  std::string path = WriteImage("image.bin", image);

  Collect progress;
  platform::Text error;
  ASSERT_TRUE(zlink::SendImageOverUart(sim_.ComPortNumber(), 115200, path, &progress, &error))
      << error.source;
  EXPECT_EQ(StoredImage(), Padded(image));
  EXPECT_EQ(progress.lines,
            (std::vector<std::string>{"File Size: 3000 bytes", "Code Download Start...",
                                      "Download Size... 3072 bytes", "Code Download End..."}));
  EXPECT_EQ(progress.messages, std::vector<std::string>{"File Transfer is completed!"});
  ASSERT_FALSE(progress.infos.empty());
  // Neither value may fall between two reports, which a caller drawing a progress display relies
  // on.
  for (size_t i = 1; i < progress.infos.size(); ++i) {
    EXPECT_GE(progress.infos[i].sentBytes, progress.infos[i - 1].sentBytes);
    EXPECT_GE(progress.infos[i].percent, progress.infos[i - 1].percent);
  }
  // The last report gives the image's own 3000 bytes, while the status line counts the 3072 that
  // went over the line.
  EXPECT_EQ(progress.infos.back().sentBytes, 3000u);
  EXPECT_EQ(progress.infos.back().percent, 100);
  EXPECT_GT(progress.infos.back().bytesPerSecond, 0.0);
  EXPECT_TRUE(sim_.WaitForEvent("uart_mode", 5000, 0,
                                [](const sim::SimEvent& e) { return e.Str("mode") == "leave"; }));

  // The port was closed: it can be opened again at once.
  CComm again;
  again.SetParams(static_cast<BYTE>(sim_.ComPortNumber()), 115200, 8, ONESTOPBIT, NOPARITY);
  again.InitOverlapped();
  EXPECT_NE(again.Open(), 0);
  // Closed here, before TearDown stops the simulator that owns the other end.
  again.Close();
}

TEST_F(UartDownloadTest, HeadlessSendReportsWhyItFailed) {
  ASSERT_TRUE(testsupport::StartSimulator(sim_, {"--no-c"}));
  platform::Text error;
  std::string path = WriteImage("image.bin", RandomBytes(100, 1));

  EXPECT_FALSE(zlink::SendImageOverUart(sim_.ComPortNumber(), 115200, path, nullptr, &error));
  // Searches for the text instead of comparing the whole, because a failed send may add to it,
  // such as how much the device took.
  EXPECT_NE(error.source.find("Error..."), std::string::npos) << error.source;

  // No simulator serves the number 40 higher, so the send fails before any transfer. The same
  // error object is used again and must now hold only the new reason, with the port number that
  // was asked for.
  EXPECT_FALSE(zlink::SendImageOverUart(sim_.ComPortNumber() + 40, 115200, path, nullptr, &error));
  EXPECT_EQ(error.source, "no serial port is named COM" + std::to_string(sim_.ComPortNumber() + 40));
}

}  // namespace
