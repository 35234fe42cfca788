// edog-sim as a program: start-up line, control socket and `edog-sim ctl`,
// clean stop (sockets and link removed), refusal of a busy socket, options;
// and the SimProcess helper itself.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "sim/sim_process.h"
#include "sim_test_util.h"
#include "support/files.h"
#include "support/run_program.h"

namespace {

// The folder macro is joined to the name by string literal concatenation, so it has to expand to a
// quoted literal, not to a variable.
const std::string kSim = ZENTRO_PROGRAM_DIR "/edog-sim";

// Looks at the path itself with lstat and does not follow links. A serial link whose
// pseudo-terminal has gone still counts as existing, so the stop tests can tell a removed link
// from a dangling one. Any lstat error reads as absent.
bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

using RunResult = testsupport::ProgramRun;

// Runs edog-sim with args to its end (bounded: SIGKILL after 10 s).
RunResult RunSim(const std::vector<std::string>& args) {
  return testsupport::RunProgram(kSim, args, {}, 10000);
}

TEST(SimProcessTest, StartsWithPrivatePathsAndAStartupLine) {
  sim::SimProcess sim(ZENTRO_PROGRAM_DIR);
  // Set before Start(), because the link made at start carries the number: 12 gives the com12 path
  // checked below.
  sim.SetComPortNumber(12);
  std::string error;
  ASSERT_TRUE(sim.Start({"--variant", "B"}, &error)) << error;
  EXPECT_EQ(sim.ComPortNumber(), 12);
  EXPECT_EQ(sim.SerialLinkPath(), sim.ConfigHome() + "/zentro/ports/com12");
  // rfind with position 0 can match at the very start or not at all, so a result of 0 means
  // "begins with". The same idiom is used for the other prefix checks in these tests.
  EXPECT_EQ(sim.SerialDevice().rfind("/dev/pts/", 0), 0u) << sim.SerialDevice();
  const std::string& line = sim.StartupLine();
  EXPECT_EQ(line.rfind("edog-sim: variant B, USB socket " + sim.UsbSocketPath(), 0), 0u) << line;
  EXPECT_NE(line.find(sim.SerialLinkPath() + " -> " + sim.SerialDevice()), std::string::npos) << line;
  EXPECT_NE(line.find("control " + sim.ControlPath()), std::string::npos) << line;
  EXPECT_NE(line.find("store " + sim.StoreDir()), std::string::npos) << line;

  // The result is empty when the wait runs out, so it is asserted before anything is read through
  // it.
  auto start = sim.WaitForEvent("start", 5000);
  ASSERT_TRUE(start);
  EXPECT_EQ(start->Str("variant"), "B");
  auto status = sim.StatusEvent();
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->Bool("plugged"));
  EXPECT_EQ(status->Int("usb_images"), 0);
  EXPECT_EQ(status->Str("uart_mode"), "console");

  sim.ApplyEnvironment();
  EXPECT_EQ(std::string(std::getenv("ZORVEX_USB_SOCKET")), sim.UsbSocketPath());
  EXPECT_EQ(std::string(std::getenv("XDG_CONFIG_HOME")), sim.ConfigHome());

  // The path is copied while the simulator still runs, for the check made after Stop().
  const std::string dir = sim.TempDir();
  sim.Stop();
  EXPECT_FALSE(sim.Running());
  EXPECT_FALSE(Exists(dir)) << "the temporary folder goes with Stop()";
}

// Covers both kinds of restoring: a variable that had a value must get it back, and one that was
// unset must be unset again, not left empty.
TEST(SimProcessTest, EnvironmentIsRestored) {
  ::setenv("ZORVEX_USB_SOCKET", "/before", 1);
  ::unsetenv("XDG_CONFIG_HOME");
  {
    // The inner scope matters: the environment is put back when the helper is destroyed, and the
    // checks after the brace rely on that having happened.
    sim::SimProcess sim(ZENTRO_PROGRAM_DIR);
    std::string error;
    ASSERT_TRUE(sim.Start({}, &error)) << error;
    sim.ApplyEnvironment();
    // Shows that the value really was replaced; without this the check for "/before" after the
    // scope would pass even if ApplyEnvironment() did nothing.
    EXPECT_NE(std::string(std::getenv("ZORVEX_USB_SOCKET")), "/before");
  }
  EXPECT_EQ(std::string(std::getenv("ZORVEX_USB_SOCKET")), "/before");
  EXPECT_EQ(std::getenv("XDG_CONFIG_HOME"), nullptr);
  ::unsetenv("ZORVEX_USB_SOCKET");
}

// Two ways to fail: the program starts and rejects its options, or there is no program in the
// folder. Both must come back as false from Start(), the first with a text that names the option.
TEST(SimProcessTest, StartFailureIsReported) {
  sim::SimProcess sim(ZENTRO_PROGRAM_DIR);
  std::string error;
  EXPECT_FALSE(sim.Start({"--variant", "Q"}, &error));
  EXPECT_NE(error.find("--variant"), std::string::npos) << error;
  sim::SimProcess nowhere("/nonexistent-folder");
  EXPECT_FALSE(nowhere.Start({}, &error));
}

// A forked child starts the simulator, sends its folder through a pipe and leaves. The parent then
// reads the event log in that folder until the simulator notes that its parent ended.
TEST(SimProcessTest, SimulatorEndsWithTheProcessThatStartedIt) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Start a simulator, pass its folder on, and vanish without stopping it.
    ::close(fds[0]);
    // Made after the fork, so the child is the process that starts the simulator. The child leaves
    // through _exit, which runs no destructors: the helper neither stops the simulator nor removes
    // the folder, and the parent has to do the removing.
    sim::SimProcess sim(ZENTRO_PROGRAM_DIR);
    std::string error;
    // An empty string stands for a failed start. Nothing is written then, the parent reads
    // end-of-file at once, and its check for an empty folder name reports the failure.
    std::string dir = sim.Start({"--no-serial"}, &error) ? sim.TempDir() : "";
    (void)!::write(fds[1], dir.data(), dir.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string dir;
  char buf[256];
  ssize_t n;
  // Ends on 0 (end-of-file) as well as on -1 (time-out or error). End-of-file comes once no
  // process holds the write end, which is why the parent closes its own copy first.
  while ((n = simtest::ReadWithin(fds[0], buf, sizeof buf, 15000)) > 0)
    dir.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  testsupport::WaitForChild(child, 15000, &status);
  ASSERT_FALSE(dir.empty()) << "the child could not start the simulator";
  bool ended = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The log is opened afresh and read from the start in each round, so lines added since the
    // last look are seen. A file that cannot be opened just means another round.
    if (FILE* f = std::fopen((dir + "/store/events.jsonl").c_str(), "rb")) {
      char line[1024];
      // The quotes belong to the search text: it matches a whole JSON string value, not the words
      // inside a longer one.
      while (std::fgets(line, sizeof line, f))
        if (std::strstr(line, "\"parent ended\"")) ended = true;
      std::fclose(f);
    }
  }
  EXPECT_TRUE(ended);
  std::error_code ec;
  // The error_code form does not throw, so a failed clean-up cannot turn into a test failure.
  std::filesystem::remove_all(dir, ec);
}

TEST(SimProcessTest, ParsesFlatJson) {
  auto ev = sim::ParseSimEvent(R"({"event":"x","n":-12,"ok":true,"s":"a\"b\\c\u0001"})");
  ASSERT_TRUE(ev);
  EXPECT_EQ(ev->name, "x");
  EXPECT_EQ(ev->Int("n"), -12);
  EXPECT_TRUE(ev->Bool("ok"));
  EXPECT_EQ(ev->Str("s"), std::string("a\"b\\c\x01"));
  // A missing key gives the caller's default, here 7.
  EXPECT_EQ(ev->Int("missing", 7), 7);
  // In order: no text, an unclosed object, a key without a value, a trailing comma, an array at
  // the top, a nested object, and text after the closing brace.
  for (const char* bad : {"", "{", "{\"a\":}", "{\"a\":1,}", "[1]", "{\"a\":{\"b\":1}}", "{\"a\":1} x"})
    EXPECT_FALSE(sim::ParseSimEvent(bad)) << bad;
}

TEST(SimControlTest, CtlClient) {
  sim::SimProcess sim(ZENTRO_PROGRAM_DIR);
  std::string error;
  ASSERT_TRUE(sim.Start({}, &error)) << error;
  const std::vector<std::string> ctl = {"ctl", "--control", sim.ControlPath()};
  // Each command runs as a ctl process of its own, so what one changes, such as "unplug", has to
  // live in the simulator for the next one to see it.
  auto run = [&](const std::string& cmd) {
    auto args = ctl;
    args.push_back(cmd);
    return RunSim(args);
  };
  RunResult r = run("unplug");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "ok\n");
  r = run("status");
  EXPECT_EQ(r.status, 0);
  // Parses the first line of the output; if there is no newline, find gives npos and substr takes
  // the whole text.
  auto status = sim::ParseSimEvent(r.out.substr(0, r.out.find('\n')));
  ASSERT_TRUE(status) << r.out;
  // The default is true, so a status without the field fails here instead of passing as unplugged.
  EXPECT_FALSE(status->Bool("plugged", true));
  r = run("plug");
  EXPECT_EQ(r.out, "ok\n");
  r = run("dance");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.rfind("error", 0), 0u);

  ASSERT_EQ(sim.Control("quit"), "ok");
  auto stop = sim.WaitForEvent("stop", 10000);
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->Str("reason"), "quit");
  // No simulator left: ctl says so.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The stop event in the log does not prove that the socket is gone yet, so wait for the path to
  // vanish before asking again.
  while (Exists(sim.ControlPath()) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  r = run("status");
  EXPECT_EQ(r.status, 1);
}

// The parameter is the number of the signal that is sent.
class SimSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(SimSignalTest, StopsCleanlyAndRemovesSocketsAndLink) {
  // Started the way a shell starts background jobs: the signal ignored.
  struct sigaction old {};
  struct sigaction ign {};
  // An ignored signal stays ignored across fork and exec, so the simulator begins with it ignored
  // and has to set its own action to react at all.
  ign.sa_handler = SIG_IGN;
  ::sigaction(GetParam(), &ign, &old);
  sim::SimProcess sim(ZENTRO_PROGRAM_DIR);
  std::string error;
  // The result is kept and asserted after the old action is back. An ASSERT here would leave the
  // test at once, with the signal still ignored in the test process.
  const bool started = sim.Start({}, &error);
  ::sigaction(GetParam(), &old, nullptr);
  ASSERT_TRUE(started) << error;
  // Both paths must exist before the signal, or their absence afterwards would prove nothing.
  ASSERT_TRUE(Exists(sim.UsbSocketPath()));
  ASSERT_TRUE(Exists(sim.SerialLinkPath()));
  ASSERT_EQ(::kill(sim.Pid(), GetParam()), 0);
  auto stop = sim.WaitForEvent("stop", 10000);
  ASSERT_TRUE(stop);
  EXPECT_NE(stop->Str("reason").find("signal"), std::string::npos) << stop->line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Waits until all three paths are gone or 10 s have passed; the checks after the loop then name
  // the one that is left.
  while ((Exists(sim.UsbSocketPath()) || Exists(sim.SerialLinkPath()) || Exists(sim.ControlPath())) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(Exists(sim.UsbSocketPath()));
  EXPECT_FALSE(Exists(sim.ControlPath()));
  EXPECT_FALSE(Exists(sim.SerialLinkPath()));
}

// sigabbrev_np drops the SIG prefix, so the SIGTERM case is named TERM. Test names must be plain
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Signals, SimSignalTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST(SimControlTest, ASecondSimulatorOnTheSameSocketIsRefused) {
  sim::SimProcess first(ZENTRO_PROGRAM_DIR);
  std::string error;
  ASSERT_TRUE(first.Start({}, &error)) << error;
  RunResult r =
      RunSim({"--usb-socket", first.UsbSocketPath(), "--no-serial", "--store", first.TempDir() + "/other"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("already listening"), std::string::npos) << r.err;
  EXPECT_FALSE(Exists(first.TempDir() + "/other")) << "the store it made is removed again";
  // The first one is unharmed.
  EXPECT_TRUE(first.StatusEvent());
}

// edog-sim makes no folder it was not asked for: the folders of its sockets,
// of the serial link and above the store must exist.
TEST(SimControlTest, MakesNoFolderItWasNotAskedFor) {
  testsupport::TempDir dir("zentro-sim-test");
  // Just a path: the test does not create it, so its existence after a run means the simulator
  // did.
  const std::string missing = dir / "missing";
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // Each case puts one path below the missing folder and keeps the others in the existing one, so
  // the expected error text is that one path.
  const Case cases[] = {
      {{"--usb-socket", missing + "/usb.sock", "--no-serial"}, missing + "/usb.sock"},
      {{"--usb-socket", dir / "usb.sock", "--control", missing + "/control.sock", "--no-serial"},
       missing + "/control.sock"},
      {{"--usb-socket", dir / "usb.sock", "--serial-link", missing + "/com7"}, missing + "/com7"},
      {{"--usb-socket", dir / "usb.sock", "--no-serial", "--store", missing + "/store"}, missing + "/store"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // Cases that do not test the store get one in the existing folder. That makes the last check
    // in the loop meaningful: a refused start must leave no store behind.
    if (std::find(args.begin(), args.end(), "--store") == args.end()) {
      args.push_back("--store");
      args.push_back(dir / "store");
    }
    const RunResult r = RunSim(args);
    EXPECT_EQ(r.status, 1) << c.error;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_FALSE(Exists(missing)) << c.error;
    EXPECT_FALSE(Exists(dir / "store")) << c.error;
  }
}

// Pins the exit codes: 0 for help, 2 for a command line that makes no sense, 1 for well-formed
// options that fail when used, such as a keys file that is not there.
TEST(SimControlTest, HelpAndBadOptions) {
  RunResult r = RunSim({"--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* opt :
       {"--keys",      "--variant",   "--usb-socket",   "--unplugged",          "--serial-link",
        "--baud",      "--store",     "--control",      "--standard-xmodem",    "--wrong-variant",
        "--bad-reply", "--nak-first", "--nak-every",    "--corrupt-packet",     "--noise-before-c",
        "--echo",      "--no-c",      "--silent-after", "--unplug-after-bytes", "--slow-line",
        "--raw-sink",  "ctl"})
    EXPECT_NE(r.out.find(opt), std::string::npos) << opt;
  // One of each kind: an unknown option, a value that is not a number, a number out of range, a
  // missing value and an unknown variant letter.
  for (const std::vector<std::string>& bad :
       std::vector<std::vector<std::string>>{{"--frobnicate"},
                                             {"--baud", "fast"},
                                             {"--nak-every", "0"},
                                             {"--variant"},
                                             {"--wrong-variant", "Z"}}) {
    r = RunSim(bad);
    EXPECT_EQ(r.status, 2) << bad[0];
    EXPECT_FALSE(r.err.empty());
  }
  r = RunSim({"--keys", "/nonexistent/variants.ini", "--no-serial"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("/nonexistent/variants.ini"), std::string::npos) << r.err;
}

}  // namespace
