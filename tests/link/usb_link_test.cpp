// USB access and the USB download through the real libZorvexUSB.so against
// the simulated device edog-sim: presence, Read USB, the device handshake
// for right and wrong variants, images stored byte for byte, unplugging
// during a transfer.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "link/usb_access.h"
#include "link/usb_download.h"
#include "link/variants.h"
#include "platform/library.h"
#include "platform/msgbox.h"
#include "platform/program_folder.h"
#include "sim/sim_process.h"
#include "support/files.h"
#include "support/message_boxes.h"
#include "support/simulator.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes MakeImage(size_t payload, std::uint8_t seed = 1) {
  Bytes image(1024 + payload, 0);
  image[0] = '$';
  image[1] = 1;
  image[2] = 3;
  std::uint32_t packets = static_cast<std::uint32_t>((payload + 63) / 64);
  for (int i = 0; i < 4; ++i) {
    image[7 + i] = static_cast<std::uint8_t>(payload >> (8 * i));
    image[11 + i] = static_cast<std::uint8_t>(packets >> (8 * i));
  }
  for (size_t i = 15; i < 20; ++i) image[i] = static_cast<std::uint8_t>(0x50 + i);
  testsupport::FillXorshift(image.data() + 1024, payload, 2463534242u + seed);
  return image;
}

class UsbLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::IgnoreSigpipe();
    platform::SetProgramFolder(std::string(ZENTRO_PROGRAM_DIR) + "/");
    std::string error;
    ASSERT_TRUE(zlink::LoadAndInstallVariantKeys(std::string(ZENTRO_PROGRAM_DIR) + "/variants.ini", &error))
        << error;
    ASSERT_FALSE(dir_.path().empty());
    g_bDeviceOk.store(1);
  }
  void TearDown() override {
    if (platform::HMODULE lib = g_hUsbLib.exchange(nullptr)) FreeLibrary(lib);
    sim_.Stop();
  }

  void StartSim(const std::vector<std::string>& args) {
    ASSERT_TRUE(testsupport::StartSimulator(sim_, args));
  }

  std::string WriteImage(const std::string& name, const Bytes& image) {
    return testsupport::WriteFileIn(dir_.path(), name, image);
  }

  std::vector<std::string> Boxes() { return boxes_.Boxes(); }

  testsupport::TempDir dir_{"zentro-usb-link"};
  testsupport::MessageBoxRecorder boxes_;
  sim::SimProcess sim_{ZENTRO_PROGRAM_DIR};
};

// Records the progress and the boxes the front end is asked to show.
struct NullReporter : zlink::UsbDownloadReporter {
  std::vector<long> progress;
  std::vector<std::string> messages;
  void Status(int kind, const std::string&, long value) override {
    if (kind == zlink::kDwnProgress) progress.push_back(value);
  }
  void Message(const platform::Text& text) override { messages.push_back(text.source); }
};

TEST_F(UsbLinkTest, HandshakeDecidesWhetherTheImageIsSent) {
  struct Case {
    const char* name;
    std::vector<std::string> simArgs;
    int hostVariant;
    bool passes;
  };
  const Case cases[] = {
      {"same variant", {"--variant", "D"}, 3, true},
      {"F uses A's identities", {"--variant", "A"}, 5, true},
      {"other variant", {"--variant", "B"}, 3, false},
      {"device answers as another variant", {"--variant", "D", "--wrong-variant", "B"}, 3, false},
      {"reply's byte 15 not zero", {"--variant", "D", "--bad-reply"}, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartSim(c.simArgs);
    boxes_.Clear();
    Bytes image = MakeImage(5000);
    std::string path = WriteImage("image.bin", image);
    NullReporter reporter;
    platform::Text error;
    bool ok = zlink::RunUsbDownload(path, static_cast<unsigned>(c.hostVariant), &reporter, &error);
    EXPECT_EQ(ok, c.passes) << error.source;
    EXPECT_EQ(g_bDeviceOk.load(), c.passes ? 1 : 0);
    if (c.passes) {
      EXPECT_TRUE(Boxes().empty());
      auto stored = sim_.WaitForEvent("image_stored", 10000);
      ASSERT_TRUE(stored);
      EXPECT_EQ(sim_.StoredFile(stored->Str("header")), Bytes(image.begin(), image.begin() + 20));
      EXPECT_EQ(sim_.StoredFile(stored->Str("file")), Bytes(image.begin() + 1024, image.end()));
      EXPECT_EQ(stored->Int("messages"), 3);  // 2048, 2048, 904
      EXPECT_EQ(reporter.progress, (std::vector<long>{40, 81, 100}));
      auto hs = sim_.EventsNamed("handshake");
      ASSERT_EQ(hs.size(), 1u);
      EXPECT_EQ(hs[0].Str("result"), "passed");
    } else {
      // The box is the front end's: the engine shows none itself.
      EXPECT_EQ(reporter.messages, std::vector<std::string>{"电子狗设备错误！\n"});
      EXPECT_TRUE(Boxes().empty());
      EXPECT_TRUE(reporter.progress.empty());
      // The device saw the request, but no answer and no image byte: once
      // it has seen PIPE00 closed, nothing more can come from this attempt.
      EXPECT_TRUE(sim_.WaitForEvent("handshake_request", 5000));
      EXPECT_TRUE(sim_.WaitForEvent("usb_close", 5000, 0,
                                    [](const sim::SimEvent& e) { return e.Str("pipe") == "PIPE00"; }));
      for (auto& e : sim_.ReadEvents()) {
        EXPECT_NE(e.name, "header") << e.line;
        EXPECT_NE(e.name, "image_stored") << e.line;
        if (e.name == "handshake") {
          EXPECT_NE(e.Str("result"), "passed") << e.line;
        }
      }
      EXPECT_FALSE(sim_.HasStoredFile("usb-0001.payload"));
    }
    sim_.Stop();
  }
}

TEST_F(UsbLinkTest, ImagesArriveByteForByteAndEachHandshakeIsFresh) {
  StartSim({"--variant", "D"});
  const size_t payloads[] = {150, 2048 * 40 + 17};
  for (size_t i = 0; i < 2; ++i) {
    Bytes image = MakeImage(payloads[i], static_cast<std::uint8_t>(i + 7));
    std::string path = WriteImage("image" + std::to_string(i), image);
    platform::Text error;
    zlink::UsbTransferResult result;
    ASSERT_TRUE(zlink::RunUsbDownload(path, 3, nullptr, &error, &result)) << error.source;
    EXPECT_EQ(result.sent, payloads[i]);
    EXPECT_EQ(result.lastPercent, 100ul);
    auto stored = sim_.WaitForEvent("image_stored", 10000, 0, [&](const sim::SimEvent& e) {
      return e.Int("bytes") == long(payloads[i]);
    });
    ASSERT_TRUE(stored) << "image " << i;
    EXPECT_EQ(sim_.StoredFile(stored->Str("header")), Bytes(image.begin(), image.begin() + 20));
    EXPECT_EQ(sim_.StoredFile(stored->Str("file")), Bytes(image.begin() + 1024, image.end()));
  }
  auto requests = sim_.EventsNamed("handshake_request");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[0].Str("digest"), requests[1].Str("digest"))
      << "two handshakes send different random request bytes";
}

TEST_F(UsbLinkTest, RefusedImagesNeverReachTheDevice) {
  StartSim({"--variant", "D"});
  struct Case {
    std::string name;
    long size;
  };
  for (const Case& c : {Case{"short", 1000}, Case{"empty", 0}, Case{"missing", -1}}) {
    SCOPED_TRACE(c.name);
    std::string path = dir_ / c.name;
    if (c.size >= 0) path = WriteImage(c.name, Bytes(static_cast<size_t>(c.size), '$'));
    platform::Text error;
    g_bDeviceOk.store(1);
    EXPECT_FALSE(zlink::RunUsbDownload(path, 3, nullptr, &error));
    EXPECT_NE(error.source.find(path), std::string::npos) << error.source;
    EXPECT_EQ(g_bDeviceOk.load(), 0);
  }
  // A good image afterwards: the device takes connections in order, so by
  // the time it has stored this one it has logged any earlier pipe open.
  platform::Text error;
  ASSERT_TRUE(zlink::RunUsbDownload(WriteImage("good.bin", MakeImage(100)), 3, nullptr, &error))
      << error.source;
  ASSERT_TRUE(sim_.WaitForEvent("image_stored", 10000));
  EXPECT_EQ(sim_.EventsNamed("usb_open").size(), 2u);  // PIPE00 and PIPE01 of the good image
  EXPECT_EQ(sim_.EventsNamed("handshake_request").size(), 1u);
}

// The device unplugged after 0, 1, 1000 or 100,000 bytes of images from
// 2 KiB to 2 MiB: every download fails (it once passed for images up to
// about 1 MiB, which a large socket buffer took whole), and the device holds
// exactly the bytes it took.
TEST_F(UsbLinkTest, UnplugAtAnyPointFailsTheImage) {
  struct Case {
    long long unplugAfter;
    size_t imageSize;
  } const cases[] = {
      {0, 2048},     {1, 2048},     {1000, 2048},     {1000, 32832},      {100000, 1u << 20},
      {0, 2u << 20}, {1, 2u << 20}, {1000, 2u << 20}, {100000, 2u << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("unplug after " + std::to_string(c.unplugAfter) + " of " + std::to_string(c.imageSize));
    StartSim({"--variant", "D", "--unplug-after-bytes", std::to_string(c.unplugAfter)});
    Bytes image = MakeImage(c.imageSize - 1024);
    std::string path = WriteImage("image.bin", image);
    platform::Text error;
    zlink::UsbTransferResult result;
    g_bDeviceOk.store(1);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(zlink::RunUsbDownload(path, 3, nullptr, &error, &result));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
    EXPECT_FALSE(result.Complete());
    EXPECT_EQ(result.stop, zlink::UsbStop::kDeviceGone);
    EXPECT_EQ(g_bDeviceOk.load(), 0);
    EXPECT_NE(error.source.find("the device went away"), std::string::npos) << error.source;
    auto stored = sim_.WaitForEvent("image_stored", 10000);
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->Bool("complete"));
    EXPECT_EQ(stored->Int("bytes"), c.unplugAfter);
    // What the text says the device took: exactly what it holds, or a bound
    // that it does not pass; never more than was written.
    const auto took = static_cast<long long>(result.taken);
    const std::string figure = std::to_string(result.taken) + " of " + std::to_string(c.imageSize - 1024);
    EXPECT_LE(result.taken, result.sent);
    if (result.takenExact) {
      EXPECT_EQ(took, c.unplugAfter);
      EXPECT_NE(error.source.find("taking " + figure), std::string::npos) << error.source;
    } else {
      EXPECT_GE(took, c.unplugAfter);
      EXPECT_NE(error.source.find("taking at most " + figure), std::string::npos) << error.source;
    }
    EXPECT_FALSE(zlink::UsbDevicePresent());
    sim_.Stop();
  }
}

// A device that stops (SIGSTOP on the simulator) ends the transfer once it
// has taken nothing for the bound (10 s in the product, shortened here); a
// stop shorter than the bound only delays the image.
TEST_F(UsbLinkTest, StoppedDeviceEndsAtTheBoundAShortPauseDoesNot) {
  zlink::UsbTransferOptions options;
  options.noProgressLimitMs = 1000;
  struct Case {
    const char* what;
    int resumeAfterMs;  // -1: not before the transfer has ended
    bool passes;
  } const cases[] = {{"stopped for good", -1, false}, {"paused for 150 ms", 150, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartSim({"--variant", "D"});
    const pid_t device = sim_.Pid();
    Bytes image = MakeImage(4u << 20);
    std::string path = WriteImage("image.bin", image);
    // Stopped once the transfer is under way.
    struct Stopper : zlink::UsbDownloadReporter {
      pid_t pid;
      int resumeAfterMs;
      std::thread resumer;
      void Status(int, const std::string&, long) override {}
      void BytesSent(std::uint64_t sent, std::uint64_t) override {
        if (sent != 2048 * 4) return;
        ::kill(pid, SIGSTOP);
        if (resumeAfterMs >= 0) {
          resumer = std::thread([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(resumeAfterMs));
            ::kill(pid, SIGCONT);
          });
        }
      }
    } stopper;
    stopper.pid = device;
    stopper.resumeAfterMs = c.resumeAfterMs;
    platform::Text error;
    zlink::UsbTransferResult result;
    auto t0 = std::chrono::steady_clock::now();
    const bool ok = zlink::RunUsbDownload(path, 3, &stopper, &error, &result, options);
    auto took = std::chrono::steady_clock::now() - t0;
    if (stopper.resumer.joinable()) stopper.resumer.join();
    ::kill(device, SIGCONT);
    EXPECT_EQ(ok, c.passes) << error.source;
    EXPECT_LT(took, std::chrono::seconds(10));
    if (c.passes) {
      auto stored = sim_.WaitForEvent("image_stored", 10000);
      ASSERT_TRUE(stored);
      EXPECT_EQ(sim_.StoredFile(stored->Str("file")), Bytes(image.begin() + 1024, image.end()));
    } else {
      EXPECT_GE(took, std::chrono::milliseconds(1000));
      EXPECT_EQ(result.stop, zlink::UsbStop::kStalled);
      EXPECT_NE(error.source.find("took no data for 1 s"), std::string::npos) << error.source;
      // Still connected: what its socket holds was not taken, to the byte.
      EXPECT_TRUE(result.takenExact);
      EXPECT_LT(result.taken, result.sent);
      EXPECT_NE(error.source.find("the device took " + std::to_string(result.taken) + " of "),
                std::string::npos)
          << error.source;
      EXPECT_EQ(g_bDeviceOk.load(), 0);
    }
    sim_.Stop();
  }
}

// Without variant keys the handshake says that the keys are missing and
// sends the device nothing.
TEST_F(UsbLinkTest, HandshakeWithoutKeysSaysSoAndSendsNothing) {
  StartSim({"--variant", "D"});
  zlink::UninstallVariantKeys();
  std::string path = WriteImage("image.bin", MakeImage(5000));
  platform::Text error;
  NullReporter reporter;
  EXPECT_FALSE(zlink::RunUsbDownload(path, 3, &reporter, &error));
  EXPECT_EQ(error.source, "no variant keys are installed");
  EXPECT_EQ(reporter.messages, std::vector<std::string>{zlink::MissingKeysText().source});
  std::string reload;
  ASSERT_TRUE(zlink::LoadAndInstallVariantKeys(std::string(ZENTRO_PROGRAM_DIR) + "/variants.ini", &reload));
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(g_bDeviceOk.load(), 0);
  // Once the device has seen PIPE00 closed, nothing more can come.
  EXPECT_TRUE(sim_.WaitForEvent("usb_close", 5000, 0,
                                [](const sim::SimEvent& e) { return e.Str("pipe") == "PIPE00"; }));
  EXPECT_TRUE(sim_.EventsNamed("handshake_request").empty());
  EXPECT_TRUE(sim_.EventsNamed("header").empty());
}

TEST_F(UsbLinkTest, PresenceFollowsPlugAndUnplug) {
  StartSim({"--variant", "D", "--unplugged"});
  // Without the main window's load nothing is present.
  EXPECT_FALSE(zlink::UsbPollPresent());
  g_hUsbLib = LoadLibraryA(zlink::kUsbLibraryName);
  ASSERT_NE(g_hUsbLib, nullptr);
  EXPECT_FALSE(zlink::UsbPollPresent());
  ASSERT_TRUE(sim_.Plug());
  EXPECT_TRUE(zlink::UsbPollPresent());
  EXPECT_TRUE(zlink::UsbDevicePresent());
  ASSERT_TRUE(sim_.Unplug());
  EXPECT_FALSE(zlink::UsbPollPresent());
  EXPECT_FALSE(zlink::UsbStartReadStream());
  EXPECT_EQ(zlink::UsbPollPeriod(true), 1000u);
  EXPECT_EQ(zlink::UsbPollPeriod(false), 800u);
}

// A held presence handle sees its device go, also when the device is back
// before anyone looks again; nothing is held without a device.
TEST_F(UsbLinkTest, HeldDeviceIsSeenToGoEvenWhenItIsBackAtOnce) {
  StartSim({"--variant", "D", "--unplugged"});
  zlink::UsbLibrary lib;
  ASSERT_TRUE(lib.Loaded());
  zlink::UsbDeviceHold hold;
  EXPECT_FALSE(hold.Take(lib.Module()));
  EXPECT_FALSE(hold.Held());
  EXPECT_FALSE(hold.Left());
  ASSERT_TRUE(sim_.Plug());
  ASSERT_TRUE(hold.Take(lib.Module()));
  EXPECT_TRUE(hold.Take(lib.Module()));  // the first handle is kept
  EXPECT_FALSE(hold.Left());
  ASSERT_TRUE(sim_.Unplug());
  ASSERT_TRUE(sim_.Plug());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!hold.Left() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(hold.Left());
  EXPECT_TRUE(zlink::UsbDevicePresent());  // another look finds a device
  hold.Release();
  EXPECT_FALSE(hold.Held());
  ASSERT_TRUE(hold.Take(lib.Module()));
  EXPECT_FALSE(hold.Left());
}

TEST_F(UsbLinkTest, MissingLibraryCountsAsAbsentDevice) {
  StartSim({"--variant", "D"});
  platform::SetProgramFolder(dir_.path() + "/");  // no library here
  EXPECT_EQ(zlink::UsbLibrary().Module(), nullptr);
  EXPECT_FALSE(zlink::UsbDevicePresent());
  std::string path = WriteImage("image.bin", MakeImage(100));
  platform::Text error;
  EXPECT_FALSE(zlink::RunUsbDownload(path, 3, nullptr, &error));
  EXPECT_EQ(error.source, "Can't open USB device.");
  EXPECT_EQ(g_bDeviceOk.load(), 0);
  platform::SetProgramFolder(std::string(ZENTRO_PROGRAM_DIR) + "/");
}

TEST_F(UsbLinkTest, ReadUsbStreamsDeviceTextUntilTheDeviceIsGone) {
  StartSim({"--variant", "D"});
  g_hUsbLib = LoadLibraryA(zlink::kUsbLibraryName);
  ASSERT_NE(g_hUsbLib, nullptr);
  ASSERT_TRUE(zlink::UsbStartReadStream());

  std::atomic<bool> present{true};
  std::atomic<int> looks{0};  // how often the reader looked at the flag
  std::mutex mu;
  std::string received;
  int texts = 0;
  zlink::UsbReader reader;
  std::atomic<bool> ended{false};
  ASSERT_TRUE(reader.Start(
      [&] {
        ++looks;
        return present.load();
      },
      [&](char* text) {
        std::lock_guard<std::mutex> lock(mu);
        received += text;
        ++texts;
        std::free(text);
      },
      [&] { ended = true; }));
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mu);
      if (received.find("\r\n$GP") != std::string::npos) break;
    }
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no stream text";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  {
    std::lock_guard<std::mutex> lock(mu);
    EXPECT_EQ(received.compare(0, 3, "$GP"), 0) << received;
  }
  // Unplugged: reads fail, the reader keeps trying (it goes on looking at
  // the flag) until the present flag clears, then ends by itself.
  ASSERT_TRUE(sim_.Unplug());
  const int looksAtUnplug = looks.load();
  deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (looks.load() < looksAtUnplug + 5 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GE(looks.load(), looksAtUnplug + 5);
  EXPECT_TRUE(reader.Running());
  present = false;
  deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (reader.Running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(reader.Running());
  EXPECT_TRUE(ended.load());
  reader.Stop();
}

}  // namespace
