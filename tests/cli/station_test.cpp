// zentro-tool update --watch, the station, against simulated devices: each
// device is an edog-sim of its own, plugged and unplugged through its
// control socket; the station's USB socket is a link that the test points
// at the device being plugged in, as one USB port takes one device after
// another. The run's fixed waits are shortened through their test hook
// (runtest::kShortRunWaits); the presence poll keeps its periods.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/json_events_check.h"
#include "sim/sim_process.h"
#include "support/files.h"
#include "support/run_fixture.h"
#include "support/run_program.h"
#include "support/simulator.h"

namespace {

using jsoncheck::Json;
using runtest::Bytes;

constexpr int kWaitMs = 20000;  // bound of every wait for the station

Bytes Slice(const Bytes& b, size_t from, size_t to) {
  return Bytes(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(to));
}

class StationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(work_.path().empty());
    ASSERT_FALSE(tmp_.path().empty());
  }
  void TearDown() override {
    if (pid_ > 0) {
      int status = 0;
      ::kill(pid_, SIGKILL);
      testsupport::WaitForChild(pid_, 5000, &status);
    }
  }

  // A device of the station, unplugged until Plug; the port leads to
  // device k from Plug(k) on.
  void AddDevice(std::vector<std::string> args) { ASSERT_TRUE(port_.Add(std::move(args))); }
  sim::SimProcess& Device(size_t k) { return port_[k]; }
  void Plug(size_t k) { ASSERT_TRUE(port_.Plug(k)); }
  void Unplug(size_t k) { ASSERT_TRUE(Device(k).Unplug()); }

  // Three images; port per image (1 USB, 0 serial line). Sizes are whole
  // 16-byte blocks, so that the unpacked members are the images themselves.
  void MakePackage(int voicePort = 1, size_t voiceSize = 9216) {
    images_ = {runtest::MakeImage(voicePort, 2, 0x1000, testsupport::RandomBytes(voiceSize, 21)),
               runtest::MakeImage(1, 3, 0x80, testsupport::RandomBytes(5056, 22)),
               runtest::MakeImage(1, 1, 0x8000, testsupport::RandomBytes(3008, 23))};
    ASSERT_TRUE(testsupport::WriteBytes(work_ / "qdpk.dll", runtest::PackageOfImages(images_)));
  }

  // Starts zentro-tool update with args plus the package; its USB socket is
  // the station's link, or the socket of `direct` when given. It speaks
  // English (the lines these tests wait for); its JSON events keep the
  // texts as written. waits: the run's fixed waits (the test hook's value).
  void StartStation(std::vector<std::string> args, const sim::SimProcess* direct = nullptr,
                    const std::string& waits = runtest::kShortRunWaits) {
    args.insert(args.begin(), "update");
    args.push_back("--package");
    args.push_back(work_ / "qdpk.dll");
    std::vector<std::string> env = {
        "TMP=" + tmp_.path(), "ZORVEX_USB_SOCKET=" + (direct ? direct->UsbSocketPath() : port_.Port()),
        runtest::RunWaitsEnv(waits), "XDG_STATE_HOME=" + (work_ / "state"), testsupport::kEnglishLocale};
    if (direct) env.push_back("XDG_CONFIG_HOME=" + direct->ConfigHome());
    pid_ = testsupport::StartProgram(std::string(ZENTRO_PROGRAM_DIR) + "/zentro-tool", args, env,
                                     work_ / "out", work_ / "err");
    ASSERT_GT(pid_, 0);
  }
  std::string Out() const { return testsupport::ReadText(work_ / "out"); }
  std::string Err() const { return testsupport::ReadText(work_ / "err"); }

  // Waits (bounded) until the station's output (or error output) holds text.
  ::testing::AssertionResult WaitForOutput(const std::string& text, const char* file = "out") {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (std::chrono::steady_clock::now() < deadline) {
      if (testsupport::ReadText(work_ / file).find(text) != std::string::npos)
        return ::testing::AssertionSuccess();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ::testing::AssertionFailure() << "no '" << text << "' in:\n" << Out() << Err();
  }
  // With --json: waits until an event of that name for that device came.
  ::testing::AssertionResult WaitForEvent(const std::string& name, int device) {
    return WaitForOutput("{\"event\":\"" + name + "\",") ? WaitForJsonLine(name, device)
                                                         : ::testing::AssertionFailure() << name;
  }
  ::testing::AssertionResult WaitForJsonLine(const std::string& name, int device) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string out = Out();
      for (size_t at = 0, nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1) {
        Json j = Json::parse(out.substr(at, nl - at), nullptr, false);
        if (!j.is_discarded() && j.value("event", "") == name && j.value("device", 0) == device)
          return ::testing::AssertionSuccess();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ::testing::AssertionFailure() << "no " << name << " of device " << device << " in:\n"
                                         << Out() << Err();
  }

  // Waits for the station's end; its wait status.
  int Finish() {
    int status = -1;
    EXPECT_TRUE(testsupport::WaitForChild(pid_, kWaitMs, &status));
    pid_ = -1;
    return status;
  }

  // Device k received the three images byte for byte.
  void ExpectImagesStored(size_t k) {
    for (int i = 0; i < 3; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "usb-%04d", i + 1);
      const std::string payload = std::string(name) + ".payload";
      ASSERT_TRUE(Device(k).WaitForEvent("image_stored", kWaitMs, 0,
                                         [&](const sim::SimEvent& e) { return e.Str("file") == payload; }))
          << k << name;
      EXPECT_EQ(Device(k).StoredFile(std::string(name) + ".header"), Slice(images_[i], 0, 20)) << k << name;
      EXPECT_EQ(Device(k).StoredFile(std::string(name) + ".payload"),
                Slice(images_[i], 1024, images_[i].size()))
          << k << name;
    }
  }

  testsupport::TempDir work_{"zentro-station-test"};
  testsupport::TempDir tmp_{"zentro-station-test"};
  testsupport::UsbPortDevices port_{work_ / "usb.sock"};
  std::vector<Bytes> images_;
  pid_t pid_ = -1;
};

// Three devices, the second of another variant: it fails its handshakes and
// is counted, the first and third pass; --count 3 ends the station after
// the third without waiting for its unplugging. The --json lines are all
// documented events; the package is unpacked once; the temporary folder is
// gone at the end.
TEST_F(StationTest, DeviceOfAnotherVariantFailsBetweenTwoThatPass) {
  AddDevice({"--variant", "D"});
  AddDevice({"--variant", "B"});
  AddDevice({"--variant", "D"});
  MakePackage();
  StartStation({"--voice", "--map", "--software", "--watch", "--count", "3", "--json"});
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    ASSERT_TRUE(WaitForEvent("waiting", k + 1));
    Plug(k);
    ASSERT_TRUE(WaitForEvent("device_result", k + 1));
    if (k == 2) break;
    ASSERT_TRUE(WaitForEvent("waiting_for_unplug", k + 1));
    // Images were kept for the next device while this one is still plugged.
    EXPECT_EQ(testsupport::CountEntries(tmp_.path()), 1);
    Unplug(k);
    ASSERT_TRUE(WaitForEvent("device_left", k + 1));
  }
  const int status = Finish();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1) << Out() << Err();

  std::vector<Json> events;
  ASSERT_TRUE(jsoncheck::ParseEvents(Out(), jsoncheck::UpdateSchema(), &events)) << Err();
  const auto results = jsoncheck::Named(events, "device_result");
  ASSERT_EQ(results.size(), 3u);
  const char* expected[] = {"passed", "failed", "passed"};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(results[k]["device"], k + 1);
    EXPECT_EQ(results[k]["result"], expected[k]) << results[k];
    EXPECT_EQ(results[k]["outcome"], "completed");
    ASSERT_TRUE(jsoncheck::ImagesWellFormed(results[k]["images"]));
    ASSERT_EQ(results[k]["images"].size(), 3u);
    for (const auto& image : results[k]["images"]) {
      EXPECT_EQ(image["result"], expected[k]);
      if (k == 1) {
        EXPECT_EQ(image["reason"], "the device did not pass the handshake of variant D");
      }
    }
  }
  EXPECT_EQ(jsoncheck::Named(events, "device_arrived").size(), 3u);
  EXPECT_EQ(jsoncheck::Named(events, "device_left").size(), 2u);
  EXPECT_EQ(jsoncheck::Named(events, "waiting_for_unplug").size(), 2u);
  const auto tally = jsoncheck::Named(events, "tally");
  ASSERT_EQ(tally.size(), 1u);
  EXPECT_EQ(tally[0]["devices"], 3);
  EXPECT_EQ(tally[0]["passed"], 2);
  EXPECT_EQ(tally[0]["failed"], 1);
  EXPECT_EQ(tally[0]["stopped"], false);
  EXPECT_EQ(events.back()["result"], "failed");
  int unpacked = 0;
  for (const Json& n : jsoncheck::Named(events, "note")) unpacked += n["text"] == "升级程序解压完成！\n";
  EXPECT_EQ(unpacked, 1);

  ExpectImagesStored(0);
  ExpectImagesStored(2);
  EXPECT_FALSE(Device(1).HasStoredFile("usb-0001.payload"));
  EXPECT_EQ(Device(1).EventsNamed("handshake").size(), 3u);
  EXPECT_EQ(testsupport::CountEntries(tmp_.path()), 0);

  // The update history holds a record per device, newest first.
  const testsupport::ProgramRun history =
      testsupport::RunZentroTool({"history", "--json"}, {"XDG_STATE_HOME=" + (work_ / "state")});
  ASSERT_EQ(history.status, 0) << history.err;
  std::vector<Json> runs;
  std::istringstream lines(history.out);
  for (std::string line; std::getline(lines, line);) runs.push_back(Json::parse(line));
  ASSERT_EQ(runs.size(), 3u) << history.out;
  for (int k = 0; k < 3; ++k) {
    const Json& run = runs[2 - k];
    EXPECT_EQ(run["source"], "station");
    EXPECT_EQ(run["device"], k + 1);
    EXPECT_EQ(run["result"], expected[k]);
    EXPECT_EQ(run["outcome"], "completed");
    ASSERT_EQ(run["images"].size(), 3u);
    EXPECT_EQ(run["images"][2]["image"], "software");
    EXPECT_EQ(run["images"][2]["reason"], k == 1 ? "the device did not pass the handshake of variant D" : "");
  }
}

// Three devices, the second unplugged in the middle of its first image: it
// fails, the station sees it gone and takes the third, which gets every
// image. Ctrl-C while the station waits for a fourth ends it with the tally.
TEST_F(StationTest, DeviceUnpluggedMidImageFailsAndCtrlCBetweenDevicesEnds) {
  AddDevice({"--variant", "D"});
  AddDevice({"--variant", "D", "--unplug-after-bytes", "4096"});
  AddDevice({"--variant", "D"});
  MakePackage();
  StartStation({"--voice", "--map", "--software", "--watch"});
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    ASSERT_TRUE(WaitForOutput("station: waiting for device " + std::to_string(k + 1)));
    Plug(k);
    if (k != 1) {
      ASSERT_TRUE(WaitForOutput("station: unplug device " + std::to_string(k + 1)));
      Unplug(k);
    }
    ASSERT_TRUE(WaitForOutput("station: device " + std::to_string(k + 1) + " unplugged"));
  }
  ASSERT_TRUE(WaitForOutput("station: waiting for device 4"));
  ASSERT_EQ(::kill(pid_, SIGINT), 0);
  const int status = Finish();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);

  const std::string out = Out();
  for (const char* text :
       {"device 1: passed (", "s): voice passed, map passed, software passed\n", "device 2: failed (",
        " of 9216 bytes.), "
        "map failed (link lost before the image was sent), software failed (link lost before the image was "
        "sent)\n",
        "voice failed (Download failed: the device went away after taking ", "device 3: passed (",
        "station: 3 devices, 2 passed, 1 failed (stopped)\n", "update failed\n"}) {
    EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
  }
  EXPECT_NE(Err().find("zentro-tool: stopping once the image being sent has finished"), std::string::npos)
      << Err();
  ExpectImagesStored(0);
  ExpectImagesStored(2);
  EXPECT_EQ(testsupport::CountEntries(tmp_.path()), 0);
}

// The station takes the same device again after an unplug and replug of
// 0.3 s, and after one with no pause at all (quicker than its looks every
// 100 ms): the hold on the device's presence handle sees it go.
TEST_F(StationTest, QuickUnplugAndReplugIsANewDevice) {
  AddDevice({"--variant", "D"});
  MakePackage();
  StartStation({"--software", "--watch", "--count", "3", "--json"}, &Device(0));
  ASSERT_TRUE(WaitForEvent("waiting", 1));
  ASSERT_TRUE(Device(0).Plug());
  const int pausesMs[] = {300, 0};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(pausesMs[k]);
    ASSERT_TRUE(WaitForEvent("waiting_for_unplug", k + 1));
    ASSERT_TRUE(Device(0).Unplug());
    std::this_thread::sleep_for(std::chrono::milliseconds(pausesMs[k]));
    ASSERT_TRUE(Device(0).Plug());
    ASSERT_TRUE(WaitForEvent("device_left", k + 1));
    ASSERT_TRUE(WaitForEvent("device_arrived", k + 2));
  }
  const int status = Finish();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << Out() << Err();
  std::vector<Json> events;
  ASSERT_TRUE(jsoncheck::ParseEvents(Out(), jsoncheck::UpdateSchema(), &events)) << Err();
  const auto results = jsoncheck::Named(events, "device_result");
  ASSERT_EQ(results.size(), 3u);
  for (const Json& r : results) EXPECT_EQ(r["result"], "passed") << r;
  EXPECT_EQ(Device(0).EventsNamed("image_stored").size(), 3u);
}

// Ctrl-C, SIGTERM or SIGHUP during an image: the image is sent to its end,
// then the station stops before the next one, counts the device as failed
// and removes its folder. A second one ends the program at once (the folder
// still goes).
TEST_F(StationTest, StopDuringAnImageLetsItFinishASecondStopEndsAtOnce) {
  sim::SimProcess device(ZENTRO_PROGRAM_DIR);
  std::string error;
  ASSERT_TRUE(device.Start({"--variant", "D", "--baud", "115200"}, &error)) << error;
  // The voice image over the serial line: about 2 s at 115200 bit/s.
  MakePackage(0, 24 * 1024);
  Bytes padded = images_[0];
  padded.resize((padded.size() + 1023) / 1024 * 1024, 0);
  const std::string port = "COM" + std::to_string(device.ComPortNumber());

  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    const size_t from = device.ReadEvents().size();
    StartStation({"--voice", "--software", "--watch", "--port", port}, &device);
    ASSERT_TRUE(device.WaitForEvent("packet", kWaitMs, from));
    ASSERT_EQ(::kill(pid_, sig), 0);
    const int status = Finish();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    auto stored = device.WaitForEvent("image_stored", 1000, from);
    ASSERT_TRUE(stored);
    EXPECT_EQ(device.StoredFile(stored->Str("file")), padded);
    const std::string out = Out();
    EXPECT_NE(out.find("device 1: failed ("), std::string::npos) << out;
    EXPECT_NE(out.find("voice passed, software failed (not sent (the run was stopped))"), std::string::npos)
        << out;
    EXPECT_NE(out.find("station: 1 device, 0 passed, 1 failed (stopped)\n"), std::string::npos) << out;
    EXPECT_EQ(testsupport::CountEntries(tmp_.path()), 0);
  }
  EXPECT_TRUE(device.EventsNamed("usb_open").empty());  // the software image never went

  // Twice: the program ends by the signal, in the middle of the image.
  const size_t from = device.ReadEvents().size();
  StartStation({"--voice", "--software", "--watch", "--port", port}, &device);
  ASSERT_TRUE(device.WaitForEvent("packet", kWaitMs, from));
  ASSERT_EQ(::kill(pid_, SIGTERM), 0);
  ASSERT_TRUE(WaitForOutput("stopping once", "err"));
  ASSERT_EQ(::kill(pid_, SIGINT), 0);
  const int status = Finish();
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  EXPECT_EQ(testsupport::CountEntries(tmp_.path()), 0);
  EXPECT_EQ(Out().find("device 1:"), std::string::npos) << Out();
}

// Ctrl-C in the wait after a device's voice image (30 s long here): the
// wait ends at once (the station ends well within the bound of Finish),
// the device's run stops before its map, and its record says so: failed,
// stopped, with the map and the software not sent. The failed-only
// history finds it.
TEST_F(StationTest, StopInAWaitEndsItAtOnceAndTheDeviceIsRecordedAsStopped) {
  AddDevice({"--variant", "D"});
  MakePackage();
  StartStation({"--voice", "--map", "--software", "--watch", "--json"}, nullptr, "10,30000");
  ASSERT_TRUE(WaitForEvent("waiting", 1));
  Plug(0);
  ASSERT_TRUE(Device(0).WaitForEvent("image_stored", kWaitMs));
  ASSERT_EQ(::kill(pid_, SIGINT), 0);
  const int status = Finish();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(Device(0).EventsNamed("image_stored").size(), 1u);

  const std::string notSent = "not sent (the run was stopped)";
  const Json images = {{{"image", "voice"}, {"result", "passed"}, {"reason", ""}},
                       {{"image", "map"}, {"result", "failed"}, {"reason", notSent}},
                       {{"image", "software"}, {"result", "failed"}, {"reason", notSent}}};
  std::vector<Json> events;
  ASSERT_TRUE(jsoncheck::ParseEvents(Out(), jsoncheck::UpdateSchema(), &events)) << Err();
  const auto results = jsoncheck::Named(events, "device_result");
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0]["result"], "failed");
  EXPECT_EQ(results[0]["outcome"], "stopped");
  EXPECT_EQ(results[0]["images"], images);

  const testsupport::ProgramRun history =
      testsupport::RunZentroTool({"history", "--failed", "--json"}, {"XDG_STATE_HOME=" + (work_ / "state")});
  ASSERT_EQ(history.status, 0) << history.err;
  const Json run = Json::parse(history.out.substr(0, history.out.find('\n')));
  EXPECT_EQ(run["source"], "station");
  EXPECT_EQ(run["device"], 1);
  EXPECT_EQ(run["result"], "failed");
  EXPECT_EQ(run["outcome"], "stopped");
  ASSERT_EQ(run["images"].size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(run["images"][i]["result"], images[i]["result"]);
    EXPECT_EQ(run["images"][i]["reason"], images[i]["reason"]);
  }
  EXPECT_EQ(history.out.find('\n'), history.out.size() - 1) << "one failed run: " << history.out;
}

// A package holding a cut map: on each device the map is refused with both
// sizes and never sent; the device fails, the other images reach it.
TEST_F(StationTest, CutMapFailsEachDeviceWithoutReachingIt) {
  AddDevice({"--variant", "D"});
  MakePackage();
  images_[1].resize(1024 + 4048);
  ASSERT_TRUE(testsupport::WriteBytes(work_ / "qdpk.dll", runtest::PackageOfImages(images_)));
  StartStation({"--voice", "--map", "--software", "--watch", "--count", "1", "--json"});
  ASSERT_TRUE(WaitForEvent("waiting", 1));
  Plug(0);
  const int status = Finish();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1) << Out() << Err();
  std::vector<Json> events;
  ASSERT_TRUE(jsoncheck::ParseEvents(Out(), jsoncheck::UpdateSchema(), &events)) << Err();
  const auto results = jsoncheck::Named(events, "device_result");
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0]["result"], "failed");
  const Json& images = results[0]["images"];
  ASSERT_EQ(images.size(), 3u);
  EXPECT_EQ(images[0]["result"], "passed");
  EXPECT_EQ(images[1]["result"], "failed");
  EXPECT_EQ(images[1]["reason"],
            "image cut short: its header declares 5056 payload bytes, the file holds 4048");
  EXPECT_EQ(images[2]["result"], "passed");
  EXPECT_EQ(Device(0).EventsNamed("handshake").size(), 2u);
  EXPECT_FALSE(Device(0).HasStoredFile("usb-0003.payload"));
}

// The signals at the earliest moment the station catches them (its
// handlers seen in /proc): each is a stop request all the same, and the
// station ends with its tally and result line, leaving no folder.
TEST_F(StationTest, StopAtTheStartStillEndsWithTallyAndResult) {
  MakePackage();
  const auto caught = [&](int sig) {
    const std::string status = testsupport::ReadText("/proc/" + std::to_string(pid_) + "/status");
    const size_t at = status.find("SigCgt:\t");
    if (at == std::string::npos) return false;
    const unsigned long long mask = std::stoull(status.substr(at + 8, 16), nullptr, 16);
    return (mask >> (sig - 1) & 1) != 0;
  };
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sigabbrev_np(sig));
    StartStation({"--software", "--watch", "--json"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!caught(sig) && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_EQ(::kill(pid_, sig), 0);
    const int status = Finish();
    ASSERT_TRUE(WIFEXITED(status)) << status << Out() << Err();
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::vector<Json> events;
    ASSERT_TRUE(jsoncheck::ParseEvents(Out(), jsoncheck::UpdateSchema(), &events)) << Err();
    const auto stops = jsoncheck::Named(events, "stop_requested");
    ASSERT_EQ(stops.size(), 1u) << Out();
    EXPECT_EQ(stops[0]["signal"], std::string("SIG") + sigabbrev_np(sig));
    const auto tally = jsoncheck::Named(events, "tally");
    ASSERT_EQ(tally.size(), 1u) << Out();
    EXPECT_EQ(tally[0]["devices"], 0);
    EXPECT_EQ(tally[0]["stopped"], true);
    EXPECT_EQ(events.back()["event"], "result");
    EXPECT_EQ(events.back()["result"], "failed");
    EXPECT_EQ(testsupport::CountEntries(tmp_.path()), 0);
  }
}

// Stations that end before any device passed, and bad uses of --count.
TEST_F(StationTest, EndsWithoutADeviceFailAndCountNeedsWatch) {
  AddDevice({"--variant", "D"});
  MakePackage();
  StartStation({"--software", "--watch"});
  ASSERT_TRUE(WaitForOutput("station: waiting for device 1"));
  ASSERT_EQ(::kill(pid_, SIGTERM), 0);
  int status = Finish();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(Out().find("station: 0 devices, 0 passed, 0 failed (stopped)\nupdate failed\n"),
            std::string::npos)
      << Out();
  EXPECT_EQ(testsupport::CountEntries(tmp_.path()), 0);

  // A package that cannot be unpacked: its box, no tally, no folder.
  ASSERT_TRUE(testsupport::WriteBytes(work_ / "qdpk.dll", Bytes(50, 1)));
  StartStation({"--software", "--watch", "--json"});
  status = Finish();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::vector<Json> events;
  ASSERT_TRUE(jsoncheck::ParseEvents(Out(), jsoncheck::UpdateSchema(), &events)) << Err();
  EXPECT_EQ(events.back()["outcome"], "unpack_failed");
  EXPECT_TRUE(jsoncheck::Named(events, "tally").empty());
  EXPECT_EQ(jsoncheck::Named(events, "box").at(0)["text"], "数据与下载工具不配对，请更换数据！");
  EXPECT_EQ(testsupport::CountEntries(tmp_.path()), 0);

  // Without the USB library no device could ever be found: an error, no wait.
  const std::string alone = work_ / "zentro-tool";
  std::filesystem::copy_file(std::string(ZENTRO_PROGRAM_DIR) + "/zentro-tool", alone);
  const testsupport::ProgramRun noLibrary = testsupport::RunProgram(
      alone,
      {"update", "--software", "--watch", "--keys", std::string(ZENTRO_PROGRAM_DIR) + "/variants.ini",
       "--package", work_ / "qdpk.dll"},
      {"TMP=" + tmp_.path()}, 10000);
  EXPECT_EQ(noLibrary.status, 1) << noLibrary.out << noLibrary.err;
  EXPECT_NE(noLibrary.err.find("cannot load the USB library"), std::string::npos) << noLibrary.err;
  EXPECT_EQ(testsupport::CountEntries(tmp_.path()), 0);

  for (const auto& args : std::vector<std::vector<std::string>>{{"--software", "--count", "2"},
                                                                {"--software", "--watch", "--count", "0"},
                                                                {"--software", "--watch", "--count", "two"},
                                                                {"--software", "--watch", "--count", "-1"}}) {
    std::vector<std::string> full = {"update"};
    full.insert(full.end(), args.begin(), args.end());
    const testsupport::ProgramRun run = testsupport::RunZentroTool(full, {"TMP=" + tmp_.path()}, 10000);
    EXPECT_EQ(run.status, 2) << run.out << run.err;
    EXPECT_NE(run.err.find("--count"), std::string::npos) << run.err;
  }
}

}  // namespace
