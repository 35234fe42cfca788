// zentro-tool send against the simulated device: the real program, real
// image files, libZorvexUSB.so talking to edog-sim, the serial line on the
// simulator's pseudo-terminal. Exit status 0 only when every image arrived.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "sim/sim_process.h"
#include "support/files.h"
#include "support/run_program.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using testsupport::ProgramRun;
using testsupport::RunZentroTool;  // killed after a minute

Bytes MakeImage(int port, int flash, size_t payload, std::uint32_t seed) {
  Bytes image(1024 + payload, 0);
  image[0] = '$';
  image[1] = static_cast<std::uint8_t>(port);
  image[2] = static_cast<std::uint8_t>(flash);
  for (int i = 0; i < 4; ++i) image[7 + i] = static_cast<std::uint8_t>(payload >> (8 * i));
  std::uint32_t x = seed * 2654435761u + 1u;
  for (size_t i = 0; i < payload; ++i) {
    x = x * 1664525u + 1013904223u;
    image[1024 + i] = static_cast<std::uint8_t>(x >> 24);
  }
  return image;
}

class SendTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }
  void TearDown() override { sim_.Stop(); }
  void StartSim(const std::vector<std::string>& args) {
    std::string error;
    ASSERT_TRUE(sim_.Start(args, &error)) << error;
  }
  // The device, and English for the texts these tests look for (the
  // language test covers the others).
  std::vector<std::string> SimEnv() {
    return {"ZORVEX_USB_SOCKET=" + sim_.UsbSocketPath(), "XDG_CONFIG_HOME=" + sim_.ConfigHome(),
            testsupport::kEnglishLocale};
  }
  std::string Write(const std::string& name, const Bytes& data) {
    return testsupport::WriteFileIn(dir_.path(), name, data);
  }

  sim::SimProcess sim_{ZENTRO_PROGRAM_DIR};
  testsupport::TempDir dir_{"zentro-send-test"};
};

TEST_F(SendTest, SendsEachImageOverTheLinkItsHeaderNames) {
  StartSim({"--variant", "D"});
  Bytes usb = MakeImage(1, 3, 2048 * 5 + 77, 1);
  Bytes uart = MakeImage(0, 1, 1500, 2);
  std::string usbPath = Write("usb.hdr", usb), uartPath = Write("uart.hdr", uart);
  ProgramRun run = RunZentroTool(
      {"send", "--port", "COM" + std::to_string(sim_.ComPortNumber()), usbPath, uartPath}, SimEnv());
  ASSERT_EQ(run.status, 0) << run.out << run.err;

  auto stored = sim_.WaitForEvent("image_stored", 10000, 0,
                                  [](const sim::SimEvent& e) { return e.Str("link") == "usb"; });
  ASSERT_TRUE(stored);
  EXPECT_EQ(sim_.StoredFile(stored->Str("header")), Bytes(usb.begin(), usb.begin() + 20));
  EXPECT_EQ(sim_.StoredFile(stored->Str("file")), Bytes(usb.begin() + 1024, usb.end()));
  // The serial line carries the whole file in 1024-byte packets, 0x00 filled.
  Bytes padded = uart;
  padded.resize((uart.size() + 1023) / 1024 * 1024, 0);
  ASSERT_TRUE(sim_.WaitForEvent("image_stored", 10000, 0,
                                [](const sim::SimEvent& e) { return e.Str("link") != "usb"; }));
  EXPECT_EQ(sim_.StoredFile("uart-0001.bin"), padded);

  // Progress lines (not a terminal: one per quarter), then the result.
  // The last one with the transfer's rate; no time left for a transfer
  // shorter than a second.
  EXPECT_TRUE(std::regex_search(run.out, std::regex("  100%  10317/10317 bytes  \\d+ KB/s\n"))) << run.out;
  EXPECT_NE(run.out.find(usbPath + ": sent 10317 payload bytes"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(uartPath + ": sent"), std::string::npos) << run.out;
}

TEST_F(SendTest, ExitStatusSaysWhetherEveryImageArrived) {
  StartSim({"--variant", "B"});  // the host asks for D: the handshake fails
  std::string good = Write("usb.hdr", MakeImage(1, 2, 3000, 3));
  std::string bad = Write("bad.hdr", Bytes(2000, 'x'));
  ProgramRun run = RunZentroTool({"send", good, bad, dir_ / "missing.hdr"}, SimEnv());
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.err.find("E-dog device error!"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("handshake"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("no '$' marker"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("missing.hdr: cannot open"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("3 of 3"), std::string::npos) << run.err;
  EXPECT_TRUE(sim_.EventsNamed("header").empty());

  // The same image for the device's own variant goes through.
  ProgramRun ok = RunZentroTool({"send", "--variant", "B", good}, SimEnv());
  EXPECT_EQ(ok.status, 0) << ok.out << ok.err;
}

// Images whose files end before the payload their headers declare (cut in
// the payload, the header block alone, cut in the header block; for USB and
// the serial line) are refused with both sizes, and nothing reaches the
// device: no pipe opened, no handshake, no update mode, nothing stored.
TEST_F(SendTest, CutImagesAreRefusedBeforeAnythingIsSent) {
  StartSim({"--variant", "D"});
  const Bytes usb = MakeImage(1, 2, 65536, 8);
  const Bytes uart = MakeImage(0, 2, 4096, 9);
  struct Case {
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {Write("cut.hdr", Bytes(usb.begin(), usb.begin() + 1024 + 40000)),
       "image cut short: its header declares 65536 payload bytes, the file holds 40000"},
      {Write("header-only.hdr", Bytes(usb.begin(), usb.begin() + 1024)),
       "image cut short: its header declares 65536 payload bytes, the file holds 0"},
      {Write("cut-header.hdr", Bytes(usb.begin(), usb.begin() + 900)),
       "image cut short: its header declares 65536 payload bytes, the file holds only 900 bytes, not even "
       "its "
       "1024-byte header block"},
      {Write("cut-uart.hdr", Bytes(uart.begin(), uart.begin() + 1024 + 1500)),
       "image cut short: its header declares 4096 payload bytes, the file holds 1500"},
  };
  std::vector<std::string> args = {"send", "--port", "COM" + std::to_string(sim_.ComPortNumber())};
  for (const Case& c : cases) args.push_back(c.path);
  ProgramRun run = RunZentroTool(args, SimEnv());
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  for (const Case& c : cases)
    EXPECT_NE(run.err.find("zentro-tool: " + c.path + ": " + c.reason + "\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("4 of 4 image(s)"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
  // The simulator serves its links before its control requests in each turn
  // of its loop: once it has answered one, whatever the tool sent before it
  // ended is in the log.
  const auto status = sim_.StatusEvent();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->Int("usb_images"), 0);
  EXPECT_EQ(status->Int("uart_images"), 0);
  for (const sim::SimEvent& e : sim_.ReadEvents()) EXPECT_EQ(e.name, "start") << e.line;
  EXPECT_FALSE(sim_.HasStoredFile("usb-0001.payload"));
  EXPECT_FALSE(sim_.HasStoredFile("uart-0001.bin"));
}

// The device unplugged after 0, 1, 1000 or 100,000 bytes: the image did not
// arrive, and send says how far it got and why.
TEST_F(SendTest, UnplugDuringTheTransferFailsTheImage) {
  struct Case {
    int unplugAfter;
    size_t payload;
  } const cases[] = {{0, 1024}, {1, (2u << 20) - 1024}, {1000, 31808}, {100000, (2u << 20) - 1024}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unplugAfter);
    StartSim({"--variant", "D", "--unplug-after-bytes", std::to_string(c.unplugAfter)});
    std::string image = Write("usb.hdr", MakeImage(1, 2, c.payload, 5));
    ProgramRun run = RunZentroTool({"send", image}, SimEnv());
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    // What the device took: exactly what it holds, or a bound it does not
    // pass.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        run.err, m,
        std::regex(
            R"(Download failed: the device went away after taking (at most )?(\d+) of (\d+) bytes\.)")))
        << run.err;
    EXPECT_EQ(std::stoull(m[3]), c.payload);
    if (m[1].matched) {
      EXPECT_GE(std::stoll(m[2]), c.unplugAfter);
    } else {
      EXPECT_EQ(std::stoll(m[2]), c.unplugAfter);
    }
    EXPECT_EQ(run.out.find(": sent "), std::string::npos) << run.out;
    sim_.Stop();
  }
}

// A device that hangs (takes no more data, stays plugged): send gives up
// after the product's 10 s without progress, not hours later.
TEST_F(SendTest, HangingDeviceEndsTheTransferAfterTenSeconds) {
  StartSim({"--variant", "D", "--stall-after-bytes", "8192"});
  std::string image = Write("usb.hdr", MakeImage(1, 2, 1u << 20, 6));
  const auto t0 = std::chrono::steady_clock::now();
  ProgramRun run = RunZentroTool({"send", image}, SimEnv(), 60000);
  const auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  // It is still there: what its pipe holds was not taken, to the byte.
  EXPECT_NE(
      run.err.find("Download failed: the device took 8192 of 1048576 bytes, then it took no data for 10 s."),
      std::string::npos)
      << run.err;
  EXPECT_GE(took, std::chrono::seconds(10));
  EXPECT_LT(took, std::chrono::seconds(30));
}

// The answer to a packet is awaited for as long as the packet takes at the
// line's speed: at 1800 bit/s a packet takes 5.7 s, more than the answer
// bound alone, and still the image arrives.
TEST_F(SendTest, SlowLineSpeedIsWaitedFor) {
  StartSim({"--variant", "D", "--baud", "1800"});
  Bytes uart = MakeImage(0, 1, 0, 7);  // the header block alone: one packet
  std::string path = Write("uart.hdr", uart);
  ProgramRun run =
      RunZentroTool({"send", "--port", "COM" + std::to_string(sim_.ComPortNumber()), "--baud", "1800", path},
                    SimEnv(), 60000);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("at 1800 bit/s"), std::string::npos) << run.out;
  ASSERT_TRUE(sim_.WaitForEvent("image_stored", 10000));
  EXPECT_EQ(sim_.StoredFile("uart-0001.bin"), uart);
}

TEST_F(SendTest, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"send"}, "no image given"},
      {{"send", "--port", "ttyS0", "x.hdr"}, "--port"},
      {{"send", "--variant", "Z", "x.hdr"}, "--variant"},
      {{"send", "--fast", "x.hdr"}, "unknown option '--fast'"},
      {{"send", "--baud", "12345", "x.hdr"}, "--baud"},
      {{"send", "--baud", "fast", "x.hdr"}, "--baud"},
  };
  for (const auto& c : cases) {
    ProgramRun run = RunZentroTool(c.args, {"LANG=en_US.UTF-8"});
    EXPECT_EQ(run.status, 2) << c.args.back();
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

}  // namespace
