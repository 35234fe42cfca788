// The voice encoding run through the test encoder library (fake_voxa.c),
// which writes encoded files of the lengths its input files ask for: the
// two worked examples byte for byte, the C header text, the other port and
// flash layouts, the refusals and failures, and the thread with its posts.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "platform/message_loop.h"
#include "platform/program_folder.h"
#include "support/files.h"
#include "support/message_boxes.h"
#include "tools/voice_data.h"
#include "tools/voice_image.h"
#include "tools/wave_files.h"

using testsupport::Bytes;
using testsupport::TempDir;
using Statuses = std::vector<std::pair<WPARAM, LPARAM>>;

namespace {

class Recorder : public voice::VoiceRunReporter {
 public:
  void Status(WPARAM code, LPARAM value) override { statuses.emplace_back(code, value); }
  void Message(const std::string& text) override { messages.push_back(text); }
  Statuses statuses;
  std::vector<std::string> messages;
};

// The posts of a complete run of n files (progress after each step).
Statuses CompleteRun(int n) {
  Statuses s{{kVoiceEnableOk, 0}};
  for (int k = 0; k < n; ++k)
    s.emplace_back(kVoiceProgress, static_cast<LPARAM>(static_cast<double>(k) / n * 80));
  for (int v : {80, 85, 90, 100})
    for (int k = 0; k < n; ++k) s.emplace_back(kVoiceProgress, v);
  s.emplace_back(kVoiceFinished, n);
  s.emplace_back(kVoiceEnableOk, 1);
  return s;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const auto& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

Bytes HeaderBlock(Bytes fields) {
  fields.resize(1024, 0);
  return fields;
}

class VoiceRunTest : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    platform::SetProgramFolder(FAKE_VOXA_DIR);
    unsetenv("FAKE_VOXA_LOG");
    unsetenv("FAKE_VOXA_HOLD");
  }
  void TearDown() override { platform::SetProgramFolder(""); }

  // A "wave file" for the test encoder: its text asks for the encoded file.
  std::string Wave(const std::string& name, const std::string& steer) {
    const std::string path = dir_ / name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    testsupport::WriteBytes(path, Bytes(steer.begin(), steer.end()));
    return path;
  }

  voice::VoiceRunInput TwoFiles(std::uint32_t start) {
    voice::VoiceRunInput in;
    in.startAddress = start;
    in.wavePaths = {Wave("hello.wav", "LEN 1000 SEED 1"), Wave("bye.wav", "LEN 600 SEED 2")};
    in.freqs = {"8000", "16000"};
    in.nbits = {"4", "3"};
    return in;
  }

  bool Run(const voice::VoiceRunInput& in) { return voice::RunVoiceData(in, &rec_, &result_); }

  TempDir dir_{"zentro-voice"};
  Recorder rec_;
  voice::VoiceRunResult result_;
};

TEST_F(VoiceRunTest, WorkedExampleSerialUsb) {
  voice::VoiceRunInput in = TwoFiles(0x10000);
  ASSERT_TRUE(Run(in));
  EXPECT_TRUE(rec_.messages.empty());
  EXPECT_EQ(rec_.statuses, CompleteRun(2));
  EXPECT_EQ(result_.dataPath, dir_ / "VOXA_DATA.HDR");
  EXPECT_EQ(result_.headerPath, dir_ / "VOXA_DATA.h");

  const Bytes expected = Concat({
      HeaderBlock({0x24, 0x01, 0x02, 0x00, 0x00, 0x01, 0x00, 0x80, 0x06, 0x00, 0x00, 0x1A, 0x00, 0x00, 0x00}),
      {0x02, 0x01, 0x00, 0x0E, 0x00, 0x03, 0xE7, 0x01, 0x03, 0xF6, 0x00, 0x02, 0x57, 0x00},
      voicetest::FakeEncoded(1000, 1),
      voicetest::FakeEncoded(600, 2),
      Bytes(2688 - 2638, 0),
  });
  const Bytes data = testsupport::ReadBytes(dir_ / "VOXA_DATA.HDR");
  ASSERT_EQ(data.size(), 2688u);
  EXPECT_EQ(data, expected);

  EXPECT_EQ(testsupport::ReadText(dir_ / "VOXA_DATA.h"),
            "enum {\r\n"
            "\tHELLO,\r\n"
            "\tBYE\r\n"
            "};\r\n\r\n"
            "const struct _FileInfo {\r\n"
            "\tchar         *FileName;\r\n"
            "\tunsigned int  Fs;\r\n"
            "\tunsigned char Nbit;\r\n"
            "} FileInfo[] = {\r\n"
            "\t/*  0*/ { \"HELLO.wav\", 8000, 4 },\r\n"
            "\t/*  1*/ { \"BYE.wav\", 16000, 3 }\r\n"
            "};\r\n\r\n"
            "const unsigned char FilePos[] = {\r\n"
            "\t      //addrh addrm addrl sizeh sizem sizel\r\n"
            "\t/*  0*/ 0x01, 0x00, 0x0e, 0x00, 0x03, 0xe7,\r\n"
            "\t/*  1*/ 0x01, 0x03, 0xf6, 0x00, 0x02, 0x57\r\n"
            "};\r\n");
  // What voxdump reads back from it.
  EXPECT_EQ(voice::HeaderEnumNames(testsupport::ReadText(dir_ / "VOXA_DATA.h")),
            (std::vector<std::string>{"HELLO", "BYE"}));
  // The encoded files were deleted once copied; no temporary file is left.
  EXPECT_EQ(testsupport::ListTree(dir_.path()),
            (std::vector<std::string>{"VOXA_DATA.HDR", "VOXA_DATA.h", "bye.wav", "hello.wav"}));
}

TEST_F(VoiceRunTest, WorkedExampleNandUsbWithRatesAndBits) {
  voice::VoiceRunInput in = TwoFiles(0x20000);
  in.flashType = 1;
  in.saveFreqNbit = true;
  ASSERT_TRUE(Run(in));
  EXPECT_TRUE(rec_.messages.empty());

  Bytes table = {0x02, 0x00, 0x01, 0x02, 0x00, 0x00, 0x01, 0x40, 0x1F, 0x04,
                 0x00, 0x01, 0x04, 0x00, 0x00, 0x01, 0x80, 0x3E, 0x03};
  table.resize(512, 0);
  Bytes file0 = voicetest::FakeEncoded(1000, 1);
  file0.resize(1024, 0);
  Bytes file1 = voicetest::FakeEncoded(600, 2);
  file1.resize(1024, 0);
  const Bytes expected = Concat({HeaderBlock({0x24, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x0A, 0x00,
                                              0x00, 0x28, 0x00, 0x00, 0x00}),
                                 table, file0, file1});
  const Bytes data = testsupport::ReadBytes(dir_ / "VOXA_DATA.HDR");
  ASSERT_EQ(data.size(), 3584u);
  EXPECT_EQ(data, expected);

  const std::string h = testsupport::ReadText(dir_ / "VOXA_DATA.h");
  EXPECT_NE(h.find("\t/*  0*/ 0x00, 0x01, 0x01, 0x00, 0x00, 0x02,\r\n"
                   "\t/*  1*/ 0x00, 0x01, 0x03, 0x00, 0x00, 0x02\r\n};\r\n"),
            std::string::npos)
      << h;
}

// The other layouts: the final length, fileSize and packetCount.
TEST_F(VoiceRunTest, UartAndNandLayouts) {
  struct Case {
    int flash, port;
    std::uint32_t start;
    std::size_t length;
    Bytes fields;  // header bytes 1..14
  } cases[] = {
      // Serial, UART: D = 14 + 1600 = 1614, rounded to 2048, 2 packets.
      {0, 1, 0, 3072, {0x00, 0x02, 0, 0, 0, 0, 0x00, 0x08, 0, 0, 0x02, 0, 0, 0}},
      // NAND, UART, a start on page 0x101: D = 0x106 * 512 - 0x20200 = 2560;
      // 3072, 3 packets.
      {1, 1, 0x20200, 4096, {0x00, 0x03, 0x01, 0x01, 0, 0, 0x00, 0x0C, 0, 0, 0x03, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flash * 10 + c.port);
    voice::VoiceRunInput in = TwoFiles(c.start);
    in.flashType = c.flash;
    in.portType = c.port;
    ASSERT_TRUE(Run(in));
    const Bytes data = testsupport::ReadBytes(dir_ / "VOXA_DATA.HDR");
    EXPECT_EQ(data.size(), c.length);
    EXPECT_EQ(Bytes(data.begin() + 1, data.begin() + 15), c.fields);
  }
}

// A NAND start inside a page is refused before anything is encoded, with
// the page starts to use; nothing is written.
TEST_F(VoiceRunTest, NandStartInsideAPageIsRefused) {
  voice::VoiceRunInput in = TwoFiles(0x20100);
  in.flashType = 1;
  EXPECT_FALSE(Run(in));
  EXPECT_EQ(rec_.messages, std::vector<std::string>{"The NAND start address 0x20100 is not a multiple of 512 "
                                                    "(the page size): use 0x20000 or 0x20200."});
  EXPECT_FALSE(std::filesystem::exists(dir_ / "VOXA_DATA.HDR"));
  in.flashType = 0;  // Serial flash counts bytes: any address
  EXPECT_TRUE(Run(in));
}

TEST_F(VoiceRunTest, OneFileHasNoCommas) {
  voice::VoiceRunInput in;
  in.wavePaths = {Wave("only.wav", "LEN 5")};
  in.freqs = {"8000"};
  in.nbits = {"4"};
  ASSERT_TRUE(Run(in));
  EXPECT_EQ(rec_.statuses, CompleteRun(1));
  const std::string h = testsupport::ReadText(dir_ / "VOXA_DATA.h");
  EXPECT_NE(h.find("enum {\r\n\tONLY\r\n};"), std::string::npos);
  EXPECT_NE(h.find("\t/*  0*/ { \"ONLY.wav\", 8000, 4 }\r\n};"), std::string::npos);
  EXPECT_NE(h.find("\t/*  0*/ 0x00, 0x00, 0x08, 0x00, 0x00, 0x04\r\n};\r\n"), std::string::npos) << h;
}

// Paths reach the encoder as they are; each list entry gets an encoded file
// of its own, also for one wave file listed twice with other bits. The
// encoder writes a temporary file beside each encoded file's name.
TEST_F(VoiceRunTest, PathsAsTheyAreAndOneEncodedFilePerEntry) {
  const std::string log = dir_ / "encoder.log";
  setenv("FAKE_VOXA_LOG", log.c_str(), 1);
  voice::VoiceRunInput in;
  const std::string w = Wave("Voice Data/MiXed/Hello.WAV", "LEN 10 SEED 3");
  in.wavePaths = {w, w};
  in.freqs = {"8000", "8000"};
  in.nbits = {"4", "3"};
  in.tempFileClean = false;
  ASSERT_TRUE(Run(in)) << (rec_.messages.empty() ? "" : rec_.messages[0]);
  const std::string folder = dir_ / "Voice Data/MiXed/";
  // Each call: bits|wave|a temporary file beside the encoded file's name.
  const std::string expectedLines[] = {"-4|" + w + "|" + folder + "Hello.enc.tmp",
                                       "-3|" + w + "|" + folder + "Hello.1.enc.tmp"};
  std::istringstream calls(testsupport::ReadText(log));
  std::string line;
  for (const std::string& expected : expectedLines) {
    ASSERT_TRUE(std::getline(calls, line));
    EXPECT_EQ(line.substr(0, expected.size()), expected);
    EXPECT_EQ(line.size(), expected.size() + 8) << line;
  }
  EXPECT_FALSE(std::getline(calls, line));
  EXPECT_EQ(result_.encodedPaths, (std::vector<std::string>{folder + "Hello.enc", folder + "Hello.1.enc"}));
  EXPECT_EQ(result_.dataPath, folder + "VOXA_DATA.HDR");
  EXPECT_TRUE(std::filesystem::exists(folder + "Hello.enc"));  // kept
  EXPECT_TRUE(std::filesystem::exists(folder + "Hello.1.enc"));
  const Bytes data = testsupport::ReadBytes(folder + "VOXA_DATA.HDR");
  ASSERT_GE(data.size(), 1024u + 14 + 20);
  EXPECT_EQ(Bytes(data.begin() + 1024 + 14, data.begin() + 1024 + 34),
            Concat({voicetest::FakeEncoded(10, 3), voicetest::FakeEncoded(10, 3)}));
}

TEST_F(VoiceRunTest, EmptyListSaysSoAndLeavesOkAlone) {
  voice::VoiceRunInput in;
  EXPECT_FALSE(Run(in));
  EXPECT_EQ(rec_.messages, std::vector<std::string>{"No Wav Files"});
  EXPECT_TRUE(rec_.statuses.empty());
}

struct Refusal {
  const char* what;
  std::function<void(voice::VoiceRunInput&, VoiceRunTest&)> change;
  std::string message;  // prefix of the one message
  Statuses statuses;
};

// Refusals and stops: one message each, the data file, C header and kept
// encoded file of an earlier run untouched, no new encoded file and no
// temporary file left behind.
TEST_F(VoiceRunTest, RefusalsAndFailuresWriteNothing) {
  const std::string missingLib = dir_ / "no-library";
  std::filesystem::create_directories(missingLib);
  const Statuses refusedBeforeOk{};
  const Statuses encodedThenRefused = {
      {kVoiceEnableOk, 0}, {kVoiceProgress, 0}, {kVoiceProgress, 40}, {kVoiceEnableOk, 1}};
  const std::vector<Refusal> cases = {
      {"256 files",
       [](voice::VoiceRunInput& in, VoiceRunTest&) {
         in.wavePaths.resize(256, in.wavePaths[0]);
         in.freqs.resize(256, "8000");
         in.nbits.resize(256, "4");
       },
       "Too many wave files: 256. The file table holds at most 255.", refusedBeforeOk},
      {"rate above 65535 with the save option",
       [](voice::VoiceRunInput& in, VoiceRunTest&) {
         in.saveFreqNbit = true;
         in.freqs[1] = "70000";
       },
       "/bye.wav\nThe sample rate 70000 does not fit the file table (0 to 65535 Hz).", refusedBeforeOk},
      {"negative rate with the save option",
       [](voice::VoiceRunInput& in, VoiceRunTest&) {
         in.saveFreqNbit = true;
         in.freqs[0] = "-1";
       },
       "/hello.wav\nThe sample rate -1 does not fit", refusedBeforeOk},
      {"header and data file of one name",
       [](voice::VoiceRunInput& in, VoiceRunTest&) { in.outputName = "VOICE.h"; },
       "The output file name \"VOICE.h\" cannot be used", refusedBeforeOk},
      {"wave file cut short",
       [](voice::VoiceRunInput& in, VoiceRunTest& t) {
         Bytes cut = voicetest::WaveBytes({.rate = 8000, .frames = 8000});
         cut[40] = 0x00, cut[41] = 0xE8, cut[42] = 0x6E, cut[43] = 0x03;  // an hour: 57600000 bytes
         in.wavePaths[1] = testsupport::WriteFileIn(t.dir_.path(), "cut.wav", cut);
       },
       "/cut.wav\nThe file is cut short: its data chunk claims 57600000 bytes of samples, but the file holds "
       "only 16000.",
       {{kVoiceEnableOk, 0}, {kVoiceEnableOk, 1}}},
      {"empty encoded file",
       [](voice::VoiceRunInput& in, VoiceRunTest& t) { in.wavePaths[1] = t.Wave("silent.wav", "LEN 0"); },
       "/silent.wav\nThe encoded file is empty: the wave file has no samples.", encodedThenRefused},
      {"address beyond 24 bits", [](voice::VoiceRunInput& in, VoiceRunTest&) { in.startAddress = 0xFFFFFF; },
       "/hello.wav\nThe device address or size of this file does not fit the file table's 24 bits.",
       encodedThenRefused},
      {"size beyond 24 bits",
       [](voice::VoiceRunInput& in, VoiceRunTest& t) {
         in.wavePaths[1] = t.Wave("long.wav", "LEN 16777217");
       },
       "/long.wav\nThe device address or size", encodedThenRefused},
      {"no library",
       [missingLib](voice::VoiceRunInput&, VoiceRunTest&) { platform::SetProgramFolder(missingLib); },
       "VOXA Encoder does not exist!",
       {{kVoiceEnableOk, 0}}},
      {"no entry point",
       [](voice::VoiceRunInput&, VoiceRunTest&) { platform::SetProgramFolder(FAKE_VOXA_NOENTRY_DIR); },
       "VOXA Encoder does not exist!",
       {{kVoiceEnableOk, 0}}},
      {"encoder error",
       [](voice::VoiceRunInput& in, VoiceRunTest& t) { in.wavePaths[1] = t.Wave("bad.wav", "FAIL 7"); },
       "Internal Error; 7",
       {{kVoiceEnableOk, 0}, {kVoiceProgress, 0}}},
      // The design's message, then why on a line of its own.
      {"data file cannot be created",
       [](voice::VoiceRunInput& in, VoiceRunTest&) { in.outputName = "no/X.HDR"; },
       "Tmp File could not be opened !\ncannot create " + (dir_ / "no/X.HDR.tmp"),
       {{kVoiceEnableOk, 0}, {kVoiceProgress, 0}, {kVoiceProgress, 40}}},
      {"C header name taken by a folder",
       [](voice::VoiceRunInput& in, VoiceRunTest& t) {
         in.outputName = "HELD.HDR";
         std::filesystem::create_directory(t.dir_ / "HELD.h");
       },
       "Tmp File could not be opened !\n" + (dir_ / "HELD.h") +
           " exists and is not a regular file (not replaced)",
       {{kVoiceEnableOk, 0}, {kVoiceProgress, 0}, {kVoiceProgress, 40}}},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    // The files of an earlier run.
    testsupport::WriteBytes(dir_ / "VOXA_DATA.HDR", Bytes{'o', 'l', 'd'});
    testsupport::WriteBytes(dir_ / "VOXA_DATA.h", Bytes{'o', 'l', 'd'});
    testsupport::WriteBytes(dir_ / "hello.enc", Bytes{'o', 'l', 'd'});
    platform::SetProgramFolder(FAKE_VOXA_DIR);
    voice::VoiceRunInput in = TwoFiles(0x10000);
    c.change(in, *this);
    rec_ = Recorder{};
    EXPECT_FALSE(Run(in));
    ASSERT_EQ(rec_.messages.size(), 1u);
    EXPECT_NE(rec_.messages[0].find(c.message), std::string::npos) << rec_.messages[0];
    EXPECT_EQ(rec_.statuses, c.statuses);
    EXPECT_EQ(testsupport::ReadText(dir_ / "VOXA_DATA.HDR"), "old");
    EXPECT_EQ(testsupport::ReadText(dir_ / "VOXA_DATA.h"), "old");
    EXPECT_EQ(testsupport::ReadText(dir_ / "hello.enc"), "old");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "bye.enc"));
    for (const auto& f : testsupport::ListTree(dir_.path()))
      EXPECT_EQ(f.find(".tmp"), std::string::npos) << f;
    std::filesystem::remove(dir_ / "hello.enc");
    std::filesystem::remove(dir_ / "bye.enc");
  }
  // Without the save option a large rate is only text in the C header.
  voice::VoiceRunInput in = TwoFiles(0);
  in.freqs[0] = "96000";
  rec_ = Recorder{};
  ASSERT_TRUE(Run(in));
  EXPECT_NE(testsupport::ReadText(dir_ / "VOXA_DATA.h").find("{ \"HELLO.wav\", 96000, 4 }"),
            std::string::npos);
}

// A write that fails half-way (the file size limit of the process) ends the
// run with a message; the earlier data file stays.
TEST_F(VoiceRunTest, AWriteErrorEndsTheRun) {
  testsupport::WriteBytes(dir_ / "VOXA_DATA.HDR", Bytes{'o', 'l', 'd'});
  voice::VoiceRunInput in = TwoFiles(0);
  struct rlimit old;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  void (*oldHandler)(int) = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 2000;  // the encoded files fit, the data file (2688) does not
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool ok = Run(in);
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(ok);
  ASSERT_EQ(rec_.messages.size(), 1u);
  EXPECT_NE(rec_.messages[0].find(dir_ / "VOXA_DATA.HDR"), std::string::npos) << rec_.messages[0];
  EXPECT_NE(rec_.messages[0].find("File too large"), std::string::npos) << rec_.messages[0];
  EXPECT_EQ(testsupport::ReadText(dir_ / "VOXA_DATA.HDR"), "old");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "VOXA_DATA.h"));
  for (const auto& f : testsupport::ListTree(dir_.path())) EXPECT_EQ(f.find(".tmp"), std::string::npos) << f;
}

TEST(VoiceRunNames, DerivedPaths) {
  EXPECT_EQ(voice::EncodedPathOf("/v/hello.wav"), "/v/hello.enc");
  EXPECT_EQ(voice::DataFilePathOf("/v/hello.enc", "VOXA_DATA.HDR"), "/v/VOXA_DATA.HDR");
  EXPECT_EQ(voice::DataFilePathOf("hello.enc", "VOXA_DATA.HDR"), "VOXA_DATA.HDR");
  EXPECT_EQ(voice::HeaderFilePathOf("/v/VOXA_DATA.HDR"), "/v/VOXA_DATA.h");
  EXPECT_EQ(voice::HeaderFilePathOf("/v/a.b.hdr"), "/v/a.b.h");
  EXPECT_EQ(voice::HeaderFilePathOf("/v1.2/voice/VOXDATA"), "/v1.2/voice/h");
  EXPECT_EQ(voice::HeaderFilePathOf("VOXDATA"), "h");

  EXPECT_EQ(
      voice::FinishText(2, "VOXA_DATA.HDR", "/v/VOXA_DATA.HDR"),
      "Finish up converting!!\n\n 2 file(s) has been converted to \"VOXA_DATA.HDR\"\n\n\"/v/VOXA_DATA.HDR\"");
}

// The thread on the process-wide inputs: WM_VOICE_STATUS posted to the
// registered window, and no second run while one is active.
class StatusWindow : public platform::MessageWindow {
 public:
  explicit StatusWindow(platform::MessageLoop* loop) : MessageWindow(loop) {}
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_VOICE_STATUS) got.emplace_back(wParam, lParam);
    return 0;
  }
  Statuses got;
};

// A wave file written to while the encoder reads it: the run stops at that
// file, whatever the encoder made of it.
TEST_F(VoiceRunTest, AWaveFileChangedDuringItsEncodingStopsTheRun) {
  voice::VoiceRunInput in = TwoFiles(0);
  in.wavePaths[0] = Wave("slow.wav", "LEN 100");
  // The encoder holds once it has begun (its log says so) until the file
  // has changed.
  const std::string log = dir_ / "encoder.log", release = dir_ / "release";
  setenv("FAKE_VOXA_LOG", log.c_str(), 1);
  setenv("FAKE_VOXA_HOLD", release.c_str(), 1);
  std::thread writer([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (testsupport::ReadText(log).find("slow.wav") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    testsupport::WriteText(in.wavePaths[0], "LEN 100 and more");
    testsupport::WriteText(release, "");
  });
  EXPECT_FALSE(Run(in));
  writer.join();
  unsetenv("FAKE_VOXA_HOLD");
  EXPECT_EQ(rec_.messages,
            std::vector<std::string>{in.wavePaths[0] + "\nThe wave file changed while it was encoded."});
  EXPECT_EQ(rec_.statuses, (Statuses{{kVoiceEnableOk, 0}, {kVoiceEnableOk, 1}}));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "VOXA_DATA.HDR"));
}

TEST_F(VoiceRunTest, ThreadPostsToTheDialogAndRunsOneAtATime) {
  platform::PlainMessageLoop loop;
  StatusWindow window(&loop);
  testsupport::MessageBoxRecorder boxes;
  SetVoiceDialog(&window);

  g_astrWavePath = {Wave("slow.wav", "SLEEP 300 LEN 100"), Wave("b.wav", "LEN 50")};
  g_astrFreq = {"8000", "8000"};
  g_astrNbit = {"4", "4"};
  g_strOutputName = "OUT.HDR";
  g_bSaveFreqNbit = 0;
  g_nFlashType = 0;
  g_nPortType = 0;
  g_bTempFileClean = 1;
  ASSERT_TRUE(StartVoiceDataThread(0x100));
  EXPECT_TRUE(VoiceRunActive());
  EXPECT_FALSE(StartVoiceDataThread(0x100));  // the first run is still active
  ASSERT_TRUE(WaitForVoiceRun(10000));
  EXPECT_TRUE(loop.RunUntil([&] { return window.got.size() >= CompleteRun(2).size(); }, 5000));
  EXPECT_EQ(window.got, CompleteRun(2));
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_TRUE(std::filesystem::exists(dir_ / "OUT.HDR"));
  EXPECT_EQ(VoiceFinishedDataPath(), dir_ / "OUT.HDR");

  // Messages of the thread are message boxes; a released dialog gets no posts.
  ReleaseVoiceDialog(&window);
  window.got.clear();
  g_astrWavePath.clear();
  g_astrFreq.clear();
  g_astrNbit.clear();
  ASSERT_TRUE(StartVoiceDataThread(0));
  ASSERT_TRUE(WaitForVoiceRun(10000));
  loop.PumpFor(50);
  EXPECT_EQ(boxes.Boxes(), std::vector<std::string>{"No Wav Files"});
  EXPECT_TRUE(window.got.empty());
  EXPECT_EQ(GetVoiceDialog(), nullptr);
}

}  // namespace
