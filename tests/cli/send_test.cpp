// zentro-tool send against the simulated device: the real program, real
// image files, libZorvexUSB.so talking to edog-sim, the serial line on the
// simulator's pseudo-terminal. Exit status 0 only when every image arrived.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sim/sim_process.h"

extern char** environ;

namespace {

using Bytes = std::vector<std::uint8_t>;

struct ToolRun {
  int status = -1;  // exit status; -1 when it did not end in time
  std::string out, err;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Runs zentro-tool with extra environment entries (NAME=value replacing the
// inherited ones); output goes to files; killed after timeoutMs.
ToolRun RunTool(const std::vector<std::string>& args, const std::vector<std::string>& env,
                const std::string& scratch, int timeoutMs = 60000) {
  ToolRun run;
  const std::string tool = std::string(ZENTRO_PROGRAM_DIR) + "/zentro-tool";
  const std::string outPath = scratch + "/stdout", errPath = scratch + "/stderr";
  std::vector<std::string> argStrings = {tool};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    bool replaced = false;
    for (const auto& mine : env)
      if (entry.compare(0, mine.find('=') + 1, mine, 0, mine.find('=') + 1) == 0) replaced = true;
    if (!replaced) envStrings.push_back(entry);
  }
  envStrings.insert(envStrings.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    run.err = "spawn failed";
    return run;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int wstatus = 0;
  for (;;) {
    pid_t done = waitpid(pid, &wstatus, WNOHANG);
    if (done == pid) {
      if (WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &wstatus, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  run.out = Slurp(outPath);
  run.err = Slurp(errPath);
  return run;
}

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
  void SetUp() override {
    char tmpl[] = "/tmp/zentro-send-test.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    sim_.Stop();
    std::filesystem::remove_all(dir_);
  }
  void StartSim(const std::vector<std::string>& args) {
    std::string error;
    ASSERT_TRUE(sim_.Start(args, &error)) << error;
  }
  std::vector<std::string> SimEnv() {
    return {"ZORVEX_USB_SOCKET=" + sim_.UsbSocketPath(), "XDG_CONFIG_HOME=" + sim_.ConfigHome()};
  }
  std::string Write(const std::string& name, const Bytes& data) {
    std::string p = dir_ + "/" + name;
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return p;
  }

  sim::SimProcess sim_{ZENTRO_PROGRAM_DIR};
  std::string dir_;
};

TEST_F(SendTest, SendsEachImageOverTheLinkItsHeaderNames) {
  StartSim({"--variant", "D"});
  Bytes usb = MakeImage(1, 3, 2048 * 5 + 77, 1);
  Bytes uart = MakeImage(0, 1, 1500, 2);
  std::string usbPath = Write("usb.hdr", usb), uartPath = Write("uart.hdr", uart);
  ToolRun run = RunTool({"send", "--port", "COM" + std::to_string(sim_.ComPortNumber()), usbPath, uartPath},
                        SimEnv(), dir_);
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
  EXPECT_NE(run.out.find("100%  10317/10317 bytes"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(usbPath + ": sent 10317 payload bytes"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(uartPath + ": sent"), std::string::npos) << run.out;
}

TEST_F(SendTest, ExitStatusSaysWhetherEveryImageArrived) {
  StartSim({"--variant", "B"});  // the host asks for D: the handshake fails
  std::string good = Write("usb.hdr", MakeImage(1, 2, 3000, 3));
  std::string bad = Write("bad.hdr", Bytes(2000, 'x'));
  ToolRun run = RunTool({"send", good, bad, dir_ + "/missing.hdr"}, SimEnv(), dir_);
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.err.find("电子狗设备错误！"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("handshake"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("no '$' marker"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("missing.hdr: cannot open"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("3 of 3"), std::string::npos) << run.err;
  EXPECT_TRUE(sim_.EventsNamed("header").empty());

  // The same image for the device's own variant goes through.
  ToolRun ok = RunTool({"send", "--variant", "B", good}, SimEnv(), dir_);
  EXPECT_EQ(ok.status, 0) << ok.out << ok.err;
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
      {{"send", "--fast", "x.hdr"}, "unknown option --fast"},
  };
  for (const auto& c : cases) {
    ToolRun run = RunTool(c.args, {}, dir_);
    EXPECT_EQ(run.status, 2) << c.args.back();
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

}  // namespace
