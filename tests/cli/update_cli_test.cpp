// zentro-tool update against the simulated device: the real program, a real
// update package, libZorvexUSB.so talking to edog-sim, the serial line on
// the simulator's pseudo-terminal. The run's fixed waits are shortened
// through their test hook (runtest::kShortRunWaits); their order stays.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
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

using runtest::Bytes;
using testsupport::ProgramRun;

class UpdateCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(work_.path().empty());
    ASSERT_FALSE(tmp_.path().empty());
    package_ = work_ / "qdpk.dll";
  }

  bool StartSim(const std::vector<std::string>& args) {
    std::string error;
    bool ok = sim_.Start(args, &error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }

  // Three images; port per image (1 USB, 0 UART).
  void MakePackage(int voicePort, int mapPort, int softwarePort, int keyVariant = 3) {
    images_ = {
        runtest::MakeImage(voicePort, 2, 0x20000, testsupport::RandomBytes(voicePort ? 6144 : 3072, 11)),
        runtest::MakeImage(mapPort, 3, 0x80, testsupport::RandomBytes(mapPort ? 20480 : 2048, 12)),
        runtest::MakeImage(softwarePort, 1, 0x8000, testsupport::RandomBytes(4096, 13)),
    };
    ASSERT_TRUE(testsupport::WriteBytes(package_, runtest::PackageOfImages(images_, keyVariant)));
  }

  ProgramRun Update(std::vector<std::string> args) {
    args.insert(args.begin(), "update");
    args.push_back("--package");
    args.push_back(package_);
    std::vector<std::string> env = {"TMP=" + tmp_.path(), runtest::RunWaitsEnv()};
    if (sim_.Running()) {
      env.push_back("ZORVEX_USB_SOCKET=" + sim_.UsbSocketPath());
      env.push_back("XDG_CONFIG_HOME=" + sim_.ConfigHome());
    } else {
      env.push_back("ZORVEX_USB_SOCKET=" + work_ / "no-device.sock");
    }
    return testsupport::RunZentroTool(args, env, 90000);
  }

  testsupport::TempDir work_{"zentro-run-test"};
  testsupport::TempDir tmp_{"zentro-run-test"};
  sim::SimProcess sim_{ZENTRO_PROGRAM_DIR};
  std::string package_;
  std::vector<Bytes> images_;
};

Bytes Slice(const Bytes& b, size_t from, size_t to) {
  return Bytes(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(to));
}

// All three over USB: notes, listing and the summary; the device received
// every image byte for byte, in order; the temporary folder is gone. (The
// test's C locale speaks Chinese: the design's notes as they stand, the
// command's own lines translated.)
TEST_F(UpdateCliTest, AllUsbImagesReachTheDevice) {
  ASSERT_TRUE(StartSim({"--variant", "D"}));
  MakePackage(1, 1, 1);
  ProgramRun run = Update({"--voice", "--map", "--software"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  for (const char* text :
       {"正在解压升级程序...\n", "升级程序解压完成！\n", "-> flash memory: NAND\n",
        "-> start address: 0x00010000\n", "语音文件更新完成！\n", "数据库文件更新完成！\n",
        "电子狗软件更新完成！\n", "语音：成功\n", "数据：成功\n", "软件：成功\n", "更新成功\n"}) {
    EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
  }
  // The progress lines: percentage and count from the bytes sent, each
  // image ending at its whole size with the transfer's rate. These take
  // far less than a second: no time left is promised.
  const std::regex line(R"(  (\S+) \[[#.]{30}\] +(\d+)%  (\d+)K/(\d+)K(  \d+KB/s)?(  剩余 \S+)?)");
  std::map<std::string, std::string> last;
  std::istringstream lines(run.out);
  for (std::string text; std::getline(lines, text);) {
    std::smatch m;
    if (!std::regex_match(text, m, line)) continue;
    EXPECT_EQ(std::stoi(m[2]), std::stoi(m[3]) * 100 / std::stoi(m[4])) << text;
    EXPECT_FALSE(m[6].matched) << text;
    last[m[1]] = text;
  }
  const std::pair<const char*, int> totals[] = {{"语音文件", 6}, {"数据文件", 20}, {"软件文件", 4}};
  for (const auto& [label, kib] : totals) {
    const std::string k = std::to_string(kib) + "K";
    EXPECT_TRUE(std::regex_match(last[label], std::regex(".* 100%  " + k + "/" + k + "  \\d+KB/s")))
        << label << ": " << last[label];
  }
  EXPECT_NE(run.err.find("zentro: 语音文件更新成功!\r\n数据库文件更新成功!\r\n软件更新成功!\r\n"),
            std::string::npos)
      << run.err;
  for (int i = 0; i < 3; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "usb-%04d", i + 1);
    EXPECT_EQ(testsupport::StoredImage(sim_, std::string(name) + ".payload"),
              Slice(images_[i], 1024, images_[i].size()))
        << name;
    EXPECT_EQ(sim_.StoredFile(std::string(name) + ".header"), Slice(images_[i], 0, 20)) << name;
  }
  EXPECT_EQ(testsupport::CountEntries(tmp_.path()), 0);
}

// A device of another variant: the handshake fails, nothing is sent, and
// the run fails.
TEST_F(UpdateCliTest, FailedHandshakeFailsTheRun) {
  ASSERT_TRUE(StartSim({"--variant", "B"}));
  MakePackage(1, 1, 1);
  ProgramRun run = Update({"--software"});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.err.find("电子狗设备错误！"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("电子狗软件更新失败，！\n"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("zentro: 电子狗软件错误!\r\n"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("软件：失败"), std::string::npos);
  EXPECT_NE(run.out.find("更新失败\n"), std::string::npos);
  EXPECT_FALSE(sim_.HasStoredFile("usb-0001.payload"));
}

// A package holding a cut map: the map is listed and refused with both
// sizes, never reaches the device (no handshake, nothing stored for it);
// voice and software still go.
TEST_F(UpdateCliTest, CutMapIsRefusedTheOthersGo) {
  ASSERT_TRUE(StartSim({"--variant", "D"}));
  MakePackage(1, 1, 1);
  images_[1].resize(1024 + 12288);
  ASSERT_TRUE(testsupport::WriteBytes(package_, runtest::PackageOfImages(images_)));
  ProgramRun run = Update({"--voice", "--map", "--software"});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  for (const char* text : {"-> file size: 20480\n", "数据库文件不完整，请重新下载。\n", "语音：成功\n",
                           "数据：失败（镜像文件不完整：文件头声明 20480 字节数据，文件只有 12288 字节）\n",
                           "软件：成功\n", "更新失败\n"}) {
    EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
  }
  EXPECT_NE(run.err.find("语音文件更新成功!\r\n数据库文件不完整（文件头声明 20480 字节数据，文件只有 12288 "
                         "字节数据），更新失败!\r\n软件更新成功!\r\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(testsupport::StoredImage(sim_, "usb-0002.payload"), Slice(images_[2], 1024, images_[2].size()));
  EXPECT_FALSE(sim_.HasStoredFile("usb-0003.payload"));
  EXPECT_EQ(sim_.EventsNamed("handshake").size(), 2u);
  EXPECT_EQ(testsupport::CountEntries(tmp_.path()), 0);
}

// UART images go over the serial line, each waited for; the summary box is
// empty, and the run passes when both arrived.
TEST_F(UpdateCliTest, UartImagesGoOverTheSerialLine) {
  ASSERT_TRUE(StartSim({"--variant", "D"}));
  MakePackage(0, 1, 0);
  ProgramRun run = Update({"--voice", "--software", "--port", "COM" + std::to_string(sim_.ComPortNumber())});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.err.find("zentro: \n"), std::string::npos) << run.err;  // the empty summary
  EXPECT_EQ(run.out.find("更新成功!"), std::string::npos);
  EXPECT_NE(run.out.find("Code Download End..."), std::string::npos) << run.out;
  EXPECT_EQ(testsupport::StoredImage(sim_, "uart-0001.bin"), images_[0]);
  EXPECT_EQ(testsupport::StoredImage(sim_, "uart-0002.bin"), images_[2]);
  EXPECT_EQ(testsupport::CountEntries(tmp_.path()), 0);
}

// Runs that end before an image is sent, or with an image not sent: the
// box that says why, and a failed exit status.
TEST_F(UpdateCliTest, RunsThatEndEarlyFail) {
  struct Case {
    const char* name;
    std::vector<std::string> simArgs;  // empty: no simulator at all
    int voicePort;
    std::vector<std::string> args;
    int status;
    const char* err;
    int tempFolders;  // left behind under TMP
  } cases[] = {
      {"nothing selected", {"--variant", "D"}, 1, {}, 1, "zentro: 请选择要升级的文件！\n", 0},
      {"no device", {}, 1, {"--voice"}, 1, "USB没连接", 0},
      {"device unplugged", {"--unplugged"}, 1, {"--map"}, 1, "USB没连接", 0},
      {"COM port not connected",
       {"--variant", "D"},
       0,
       {"--voice"},
       1,
       "zentro: COMx disconnect!\n\nCheck COMx port!\n",
       0},
      // Unplugged during the voice transfer: the voice step fails, and the
      // map step finds no device; its box is the last, with no summary
      // after it (the result lines say what was not updated).
      {"unplugged during a transfer",
       {"--unplug-after-bytes", "2048"},
       1,
       {"--voice", "--map"},
       1,
       "zentro: USB disconnect!\n\nCheck USB!\n",
       0},
      {"bad port name", {"--variant", "D"}, 1, {"--voice", "--port", "tty7"}, 2, "--port", 0},
      {"port that does not open",
       {"--variant", "D"},
       1,
       {"--voice", "--port", "COM250"},
       2,
       "zentro-tool: 没有名为 COM250 的串口\n",
       0},
  };
  int leftBefore = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (sim_.Running()) sim_.Stop();
    if (!c.simArgs.empty()) {
      ASSERT_TRUE(StartSim(c.simArgs));
    }
    MakePackage(c.voicePort, 1, 1);
    ProgramRun run = Update(c.args);
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("更新失败!"), std::string::npos) << "no summary: " << run.err;
    EXPECT_EQ(run.out.find("更新成功\n"), std::string::npos);
    EXPECT_EQ(run.err.find("更新成功"), std::string::npos);
    int left = testsupport::CountEntries(tmp_.path());
    EXPECT_EQ(left - leftBefore, c.tempFolders);
    leftBefore = left;
  }
}

// Ctrl-C, SIGTERM or SIGHUP after the voice image, in the long wait that
// follows it: the wait ends at once, the run stops before the map (the
// image being sent is never cut), removes its temporary folder, says so in
// its result and its record (the images it did not send listed, the run
// failed), then the program ends by the signal as it always did.
TEST_F(UpdateCliTest, StopSignalEndsTheWaitAndTheRunIsRecordedAsStopped) {
  ASSERT_TRUE(StartSim({"--variant", "D"}));
  MakePackage(1, 1, 1);
  const std::string state = work_ / "state";
  const int signals[] = {SIGINT, SIGTERM, SIGHUP};
  for (size_t k = 0; k < 3; ++k) {
    const int sig = signals[k];
    SCOPED_TRACE(sigabbrev_np(sig));
    const size_t from = sim_.ReadEvents().size();
    // The wait after the voice image lasts 30 s unless the stop ends it.
    const pid_t pid = testsupport::StartProgram(
        std::string(ZENTRO_PROGRAM_DIR) + "/zentro-tool",
        {"update", "--voice", "--map", "--software", "--json", "--package", package_},
        {"TMP=" + tmp_.path(), "ZORVEX_USB_SOCKET=" + sim_.UsbSocketPath(), "XDG_STATE_HOME=" + state,
         runtest::RunWaitsEnv("10,30000")},
        work_ / "out", work_ / "err");
    ASSERT_GT(pid, 0);
    const bool voiceSent = sim_.WaitForEvent("image_stored", 10000, from).has_value();
    ::kill(pid, sig);
    int status = 0;
    const bool ended = testsupport::WaitForChild(pid, 10000, &status);
    if (!ended) {
      ::kill(pid, SIGKILL);
      testsupport::WaitForChild(pid, 5000, &status);
    }
    ASSERT_TRUE(voiceSent);
    ASSERT_TRUE(ended) << "the wait did not end";
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(testsupport::CountEntries(tmp_.path()), 0);
    EXPECT_EQ(sim_.EventsNamed("image_stored").size(), k + 1) << "only the voice image went";

    std::vector<jsoncheck::Json> events;
    ASSERT_TRUE(
        jsoncheck::ParseEvents(testsupport::ReadText(work_ / "out"), jsoncheck::UpdateSchema(), &events));
    ASSERT_EQ(jsoncheck::Named(events, "stop_requested").size(), 1u);
    EXPECT_EQ(jsoncheck::Named(events, "stop_requested")[0]["signal"],
              std::string("SIG") + sigabbrev_np(sig));
    const jsoncheck::Json& result = events.back();
    EXPECT_EQ(result["event"], "result");
    EXPECT_EQ(result["result"], "failed");
    EXPECT_EQ(result["outcome"], "stopped");
    const std::string notSent = "not sent (the run was stopped)";
    const jsoncheck::Json images = {{{"image", "voice"}, {"result", "passed"}, {"reason", ""}},
                                    {{"image", "map"}, {"result", "failed"}, {"reason", notSent}},
                                    {{"image", "software"}, {"result", "failed"}, {"reason", notSent}}};
    EXPECT_EQ(result["images"], images);
  }
  // Each run recorded as failed and stopped, with the images it did not
  // send: the failed-only list finds them all.
  const ProgramRun history =
      testsupport::RunZentroTool({"history", "--failed", "--json"}, {"XDG_STATE_HOME=" + state});
  ASSERT_EQ(history.status, 0) << history.err;
  std::istringstream lines(history.out);
  int runs = 0;
  for (std::string line; std::getline(lines, line); ++runs) {
    const jsoncheck::Json run = jsoncheck::Json::parse(line);
    EXPECT_EQ(run["result"], "failed");
    EXPECT_EQ(run["outcome"], "stopped");
    ASSERT_EQ(run["images"].size(), 3u) << line;
    EXPECT_EQ(run["images"][0]["result"], "passed");
    for (int i : {1, 2}) EXPECT_EQ(run["images"][i]["reason"], "not sent (the run was stopped)") << line;
  }
  EXPECT_EQ(runs, 3);
}

// SIGKILL (nothing of the run runs at its end) leaves the temporary folder
// with the unpacked images: the next run removes it, and its own at its end.
TEST_F(UpdateCliTest, AKilledRunsFolderGoesWithTheNextRun) {
  ASSERT_TRUE(StartSim({"--variant", "D"}));
  MakePackage(1, 1, 1);
  // The software step comes after two waits of 5 s: the three images lie
  // in the folder meanwhile.
  const pid_t pid = testsupport::StartProgram(
      std::string(ZENTRO_PROGRAM_DIR) + "/zentro-tool", {"update", "--software", "--package", package_},
      {"TMP=" + tmp_.path(), "ZORVEX_USB_SOCKET=" + sim_.UsbSocketPath(), runtest::RunWaitsEnv("10,5000")},
      work_ / "out", work_ / "err");
  ASSERT_GT(pid, 0);
  auto folderFull = [&] {
    for (const auto& e : std::filesystem::directory_iterator(tmp_.path()))
      if (testsupport::CountEntries(e.path().string()) == 3) return true;
    return false;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!folderFull() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const bool full = folderFull();
  ::kill(pid, SIGKILL);
  int status = 0;
  ASSERT_TRUE(testsupport::WaitForChild(pid, 10000, &status));
  ASSERT_TRUE(full);
  EXPECT_EQ(testsupport::CountEntries(tmp_.path()), 1) << "left behind";
  const ProgramRun run = Update({"--software"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(testsupport::CountEntries(tmp_.path()), 0);
}

// A temporary folder that cannot be made (TMP on a file system where
// nothing can be made) or written (a file size limit stands in for a full
// disk): the run says so, and does not blame the package.
TEST_F(UpdateCliTest, TemporaryFolderProblemsAreNotBlamedOnThePackage) {
  ASSERT_TRUE(StartSim({"--variant", "D"}));
  MakePackage(1, 1, 1);
  const std::vector<std::string> env = {"ZORVEX_USB_SOCKET=" + sim_.UsbSocketPath(), runtest::RunWaitsEnv()};
  auto expectTempFolderBox = [](const ProgramRun& run, const std::string& detail) {
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("无法创建或写入临时文件夹"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(detail), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("数据与下载工具不配对"), std::string::npos) << run.err;
  };
  std::vector<std::string> tmpEnv = env;
  tmpEnv.push_back("TMP=/sys");
  expectTempFolderBox(testsupport::RunZentroTool({"update", "--voice", "--package", package_}, tmpEnv, 60000),
                      "/sys");

  tmpEnv = env;
  tmpEnv.push_back("TMP=" + tmp_.path());
  const ProgramRun limited = testsupport::RunProgram(
      "/bin/sh",
      {"-c", "trap '' XFSZ; ulimit -f 4; exec \"$0\" \"$@\"",
       std::string(ZENTRO_PROGRAM_DIR) + "/zentro-tool", "update", "--voice", "--package", package_},
      tmpEnv, 60000);
  expectTempFolderBox(limited, "File too large");
  EXPECT_EQ(testsupport::CountEntries(tmp_.path()), 0);
}

}  // namespace
