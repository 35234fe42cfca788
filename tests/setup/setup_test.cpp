// setup: the version classes and the launch table (through GetOsClass and
// through the program's --dry-run), and real launches of the stand-in driver
// setup program (sim/zvusb-setup-standin.sh) from another current folder:
// missing or unstartable programs, a program that is not waited for, with
// and without a display.
#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "setup/os_class.h"
#include "support/files.h"
#include "support/run_program.h"

namespace fs = std::filesystem;

namespace {

using installer::OsFamily;
using testsupport::ProgramRun;
using testsupport::TempDir;

const std::string kSetup = std::string(ZENTRO_PROGRAM_DIR) + "/setup";
const std::string kStandIn = std::string(ZENTRO_SOURCE_DIR) + "/sim/zvusb-setup-standin.sh";

struct ClassCase {
  OsFamily family;
  unsigned major, minor;
  bool wow64;
  bool record;  // the version record could be had
  int osClass;
  const char* program;  // as started, relative to the current folder
};

const ClassCase kClasses[] = {
    // 9x family: the major version below 4 comes before the record.
    {OsFamily::kWin9x, 3, 10, false, true, 0, nullptr},
    {OsFamily::kWin9x, 3, 95, false, false, 0, nullptr},
    {OsFamily::kWin9x, 4, 0, false, true, 2, nullptr},
    {OsFamily::kWin9x, 4, 10, false, true, 3, "win98_me/zvusb-win98_me-setup.exe"},
    {OsFamily::kWin9x, 4, 1, false, true, 2, nullptr},
    {OsFamily::kWin9x, 4, 90, false, true, 4, "win98_me/zvusb-win98_me-setup.exe"},
    {OsFamily::kWin9x, 4, 90, true, true, 4, "win98_me/zvusb-win98_me-setup.exe"},
    {OsFamily::kWin9x, 4, 9, false, true, 2, nullptr},
    {OsFamily::kWin9x, 4, 90, false, false, 2, nullptr},
    {OsFamily::kWin9x, 5, 1, false, true, 2, nullptr},
    {OsFamily::kWin9x, 6, 0, true, true, 2, nullptr},
    // NT family.
    {OsFamily::kNt, 3, 51, false, true, 1, nullptr},
    {OsFamily::kNt, 4, 0, false, true, 5, nullptr},
    {OsFamily::kNt, 4, 90, false, true, 5, nullptr},
    {OsFamily::kNt, 5, 0, false, true, 6, "win2k_xp/zvusb-win2k_xp-setup.exe"},
    {OsFamily::kNt, 5, 1, false, true, 7, "win2k_xp/zvusb-win2k_xp-setup.exe"},
    {OsFamily::kNt, 5, 1, true, true, 7, "win2k_xp/zvusb-win2k_xp-setup.exe"},
    {OsFamily::kNt, 5, 2, false, true, 1, nullptr},
    {OsFamily::kNt, 6, 0, false, true, 8, "vista_x86/zvusb-vista_x86-setup.exe"},
    {OsFamily::kNt, 6, 0, true, true, 9, "vista_x64/zvusb-vista_x64-setup.exe"},
    {OsFamily::kNt, 6, 1, false, true, 1, nullptr},
    {OsFamily::kNt, 6, 1, true, true, 1, nullptr},
    {OsFamily::kNt, 6, 2, false, true, 1, nullptr},
    {OsFamily::kNt, 10, 0, true, true, 1, nullptr},
    {OsFamily::kNt, 5, 1, false, false, 1, nullptr},
    {OsFamily::kNt, 6, 0, true, false, 1, nullptr},
    {OsFamily::kNt, 0, 0, false, true, 1, nullptr},
    // This system.
    {OsFamily::kLinux, 6, 1, false, true, 10, "linux/zvusb-linux-setup"},
    {OsFamily::kLinux, 0, 0, true, false, 10, "linux/zvusb-linux-setup"},
};

std::string Describe(const ClassCase& c) {
  std::ostringstream s;
  s << (c.family == OsFamily::kWin9x ? "9x "
        : c.family == OsFamily::kNt  ? "nt "
                                     : "linux ")
    << c.major << "." << c.minor << (c.wow64 ? " wow64" : "") << (c.record ? "" : " no record");
  return s.str();
}

// Every case computed directly, and every case the command line can state
// through `setup --os ... --dry-run`, which starts nothing.
TEST(SetupClass, TableOfVersionsGivesClassAndProgram) {
  TempDir cwd("zentro-setup");
  for (const ClassCase& c : kClasses) {
    SCOPED_TRACE(Describe(c));
    installer::OsVersion v;
    v.family = c.family;
    v.major = c.major;
    v.minor = c.minor;
    v.wow64 = c.wow64;
    v.recordAvailable = c.record;
    const int osClass = installer::GetOsClass(v);
    EXPECT_EQ(osClass, c.osClass);
    const char* program = installer::SetupProgramFor(osClass);
    EXPECT_EQ(program ? installer::LocalPath(program) : "none", c.program ? c.program : "none");

    if (c.family == OsFamily::kLinux || !c.record) continue;
    std::vector<std::string> args = {"--dry-run", "--os", c.family == OsFamily::kWin9x ? "9x" : "nt",
                                     "--version", std::to_string(c.major) + "." + std::to_string(c.minor)};
    if (c.wow64) args.push_back("--wow64");
    ProgramRun run = testsupport::RunProgram(kSetup, args, {}, 10000, cwd.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "class: " + std::to_string(c.osClass) + " (" + installer::ClassMeaning(c.osClass) +
                           ")\nprogram: " + (c.program ? c.program : "none") + "\n");
    EXPECT_EQ(run.err, "");
  }
  // The launch table in the form the table itself writes it.
  EXPECT_STREQ(installer::SetupProgramFor(3), "win98_me\\zvusb-win98_me-setup.exe");
  EXPECT_STREQ(installer::SetupProgramFor(9), "vista_x64\\zvusb-vista_x64-setup.exe");
  for (int none : {-1, 0, 1, 2, 5, 11}) EXPECT_EQ(installer::SetupProgramFor(none), nullptr) << none;
}

TEST(SetupClass, RunningSystemIsLinuxInA64BitProcess) {
  const installer::OsVersion v = installer::CurrentOsVersion();
  EXPECT_EQ(v.family, OsFamily::kLinux);
  EXPECT_GT(v.major, 2u);
  EXPECT_EQ(installer::GetOsClass(v), installer::kClassLinux);
  if (sizeof(void*) == 8) {
    EXPECT_EQ(installer::IsWow64(), 0);
  }
  ProgramRun run = testsupport::RunProgram(kSetup, {"--dry-run"}, {}, 10000, "/");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "class: 10 (Linux)\nprogram: linux/zvusb-linux-setup\n");
}

TEST(SetupClass, BadArgumentsAreUsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {"--os"},
      {"--os", "xp", "--version", "5.1"},
      {"--os", "nt"},
      {"--version", "5.1"},
      {"--wow64"},
      {"--os", "nt", "--version", "5"},
      {"--os", "nt", "--version", "5.x"},
      {"--os", "nt", "--version", ".1"},
      {"--os", "nt", "--version", "-5.1"},
      {"--os", "nt", "--version", "99999.1"},
      {"--dry", "run"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    ProgramRun run = testsupport::RunProgram(kSetup, args, {}, 10000);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("setup: ", 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  ProgramRun help = testsupport::RunProgram(kSetup, {"--help"}, {}, 10000);
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: setup"), std::string::npos);
}

// ----------------------------------------------------------------- launches

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Waits (at most timeoutMs) until `path` holds at least `count` lines.
std::vector<std::string> WaitForLines(const std::string& path, size_t count, int timeoutMs = 10000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::vector<std::string> lines = ReadLines(path);
  while (lines.size() < count && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    lines = ReadLines(path);
  }
  return lines;
}

// The test process adopts what setup leaves running when it ends (it is
// the child subreaper of its own process tree), so a program setup started
// is the test's child from the moment setup has ended: the test waits for
// it as for its own, and knows at once when there is none.
struct Adopted {
  std::vector<pid_t> ended;  // in the order they ended
  int stillRunning = 0;      // killed at the deadline
};

// Waits (at most timeoutMs) until every adopted program has ended. The
// test's own children (setup itself) are reaped by RunProgram before.
Adopted WaitForAdopted(int timeoutMs = 10000) {
  Adopted adopted;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    const pid_t pid = ::waitpid(-1, &status, WNOHANG);
    if (pid > 0) {
      adopted.ended.push_back(pid);
      continue;
    }
    if (pid < 0 && errno == ECHILD) return adopted;
    if (pid < 0 && errno != EINTR) return adopted;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Still running at the deadline: ended here so that none outlives the test.
  std::ifstream children("/proc/self/task/" + std::to_string(::getpid()) + "/children");
  for (long pid; children >> pid;) {
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    ::waitpid(static_cast<pid_t>(pid), nullptr, 0);
    ++adopted.stillRunning;
  }
  return adopted;
}

struct Started {
  std::string word;
  long pid = 0, sid = 0;
  std::string cwd, out;
  int argc = -1;
  std::string name;
};

Started ParseRecord(const std::string& line) {
  Started s;
  std::istringstream in(line);
  in >> s.word >> s.pid >> s.sid >> s.cwd >> s.out >> s.argc >> s.name;
  return s;
}

void Install(const std::string& source, const std::string& target, fs::perms perms) {
  fs::create_directories(fs::path(target).parent_path());
  fs::copy_file(source, target, fs::copy_options::overwrite_existing);
  fs::permissions(target, perms);
}

constexpr fs::perms kExecutable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec;

class SetupLaunch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0); }

  void SetUp() override {
    ASSERT_FALSE(root_.path().empty());
    drivers_ = root_ / "drivers";
    empty_ = root_ / "empty";
    record_ = root_ / "record.txt";
    hold_ = root_ / "release";
    fs::create_directories(empty_);
    for (const char* p : {"win98_me/zvusb-win98_me-setup.exe", "win2k_xp/zvusb-win2k_xp-setup.exe",
                          "vista_x86/zvusb-vista_x86-setup.exe", "vista_x64/zvusb-vista_x64-setup.exe",
                          "linux/zvusb-linux-setup"}) {
      Install(kStandIn, drivers_ + "/" + p, kExecutable);
    }
    // A copy of setup in a folder of its own, with a driver setup program
    // beside it that must never be the one started.
    program_ = root_ / "program";
    fs::create_directories(program_);
    Install(kSetup, program_ + "/setup", kExecutable);
    std::ofstream(program_ + "/wrong") << "#!/bin/sh\necho \"started wrong-one\" >>\"$ZVUSB_SETUP_RECORD\"\n";
    Install(program_ + "/wrong", program_ + "/linux/zvusb-linux-setup", kExecutable);
  }

  ProgramRun RunSetup(const std::string& cwd, std::vector<std::string> args = {},
                      std::vector<std::string> env = {}) {
    env.push_back("ZVUSB_SETUP_RECORD=" + record_);
    return testsupport::RunProgram(program_ + "/setup", args, env, 10000, cwd);
  }

  // Nothing was started: setup has ended and left no program behind (a
  // program it started would now be the test's child), and no record.
  void ExpectNothingStarted() {
    const Adopted adopted = WaitForAdopted();
    EXPECT_TRUE(adopted.ended.empty() && adopted.stillRunning == 0)
        << adopted.ended.size() + adopted.stillRunning << " program(s) started";
    EXPECT_FALSE(fs::exists(record_)) << testsupport::ReadText(record_);
  }

  // Nothing a launch started outlives the test.
  void TearDown() override { WaitForAdopted(); }

  TempDir root_{"zentro-setup"};
  std::string drivers_, empty_, program_, record_, hold_;
};

// Started from the drivers' folder (not setup's own): the program of the
// class, by its relative path, detached in a session of its own, output
// hidden, no arguments; with or without a display.
TEST_F(SetupLaunch, StartsTheProgramUnderTheCurrentFolder) {
  struct Case {
    std::vector<std::string> args, env;
    std::string name;
  };
  const Case cases[] = {
      {{}, {"DISPLAY=", "WAYLAND_DISPLAY="}, "linux/zvusb-linux-setup"},
      {{}, {"DISPLAY=:987"}, "linux/zvusb-linux-setup"},
      {{"--os", "nt", "--version", "5.1"}, {}, "win2k_xp/zvusb-win2k_xp-setup.exe"},
      {{"--os", "9x", "--version", "4.90"}, {}, "win98_me/zvusb-win98_me-setup.exe"},
      {{"--os", "nt", "--version", "6.0", "--wow64"}, {}, "vista_x64/zvusb-vista_x64-setup.exe"},
      {{"--os", "nt", "--version", "6.0"}, {}, "vista_x86/zvusb-vista_x86-setup.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " " + ::testing::PrintToString(c.env));
    fs::remove(record_);
    ProgramRun run = RunSetup(drivers_, c.args, c.env);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");  // the stand-in's output is hidden
    EXPECT_EQ(run.err, "");
    // The one program setup started has ended: its record is whole.
    const Adopted adopted = WaitForAdopted();
    ASSERT_EQ(adopted.ended.size(), 1u);
    EXPECT_EQ(adopted.stillRunning, 0);
    const auto lines = ReadLines(record_);
    ASSERT_EQ(lines.size(), 2u) << testsupport::ReadText(record_);
    const Started s = ParseRecord(lines[0]);
    EXPECT_EQ(s.pid, adopted.ended[0]);
    EXPECT_EQ(s.word, "started");
    EXPECT_EQ(s.name, c.name);
    EXPECT_EQ(fs::canonical(s.cwd), fs::canonical(drivers_));
    EXPECT_EQ(s.out, "/dev/null");
    EXPECT_EQ(s.argc, 0);
    EXPECT_EQ(s.sid, s.pid);  // a session of its own
    EXPECT_EQ(lines[1], "finished " + std::to_string(s.pid));
  }
}

// No program under the current folder, one that cannot be started, or a
// class without a program: nothing is started or shown, and setup ends
// with status 0.
TEST_F(SetupLaunch, NothingToStartEndsQuietly) {
  {
    SCOPED_TRACE("missing");
    ProgramRun run = RunSetup(empty_);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out + run.err, "");
    ExpectNothingStarted();
  }
  {
    SCOPED_TRACE("not executable");
    const std::string noExec = root_ / "noexec";
    Install(kStandIn, noExec + "/linux/zvusb-linux-setup", fs::perms::owner_read | fs::perms::owner_write);
    ProgramRun run = RunSetup(noExec);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out + run.err, "");
    ExpectNothingStarted();
  }
  for (const char* version : {"6.1", "5.2", "4.0"}) {
    SCOPED_TRACE(std::string("unsupported nt ") + version);
    ProgramRun run = RunSetup(drivers_, {"--os", "nt", "--version", version});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out + run.err, "");
  }
  ProgramRun run = RunSetup(drivers_, {"--os", "9x", "--version", "4.0"});
  EXPECT_EQ(run.status, 0);
  ExpectNothingStarted();
}

// setup ends while the program it started still runs.
TEST_F(SetupLaunch, DoesNotWaitForTheProgram) {
  ProgramRun run = RunSetup(drivers_, {}, {"ZVUSB_SETUP_HOLD=" + hold_});
  ASSERT_EQ(run.status, 0) << "setup did not end while the driver setup program ran";
  auto lines = WaitForLines(record_, 1);
  ASSERT_EQ(lines.size(), 1u);
  const Started s = ParseRecord(lines[0]);
  EXPECT_EQ(s.word, "started");
  int status = 0;
  EXPECT_EQ(::waitpid(static_cast<pid_t>(s.pid), &status, WNOHANG), 0) << "the program is still running";
  std::ofstream(hold_) << "go\n";
  const Adopted adopted = WaitForAdopted();
  EXPECT_EQ(adopted.ended, std::vector<pid_t>{static_cast<pid_t>(s.pid)});
  lines = ReadLines(record_);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "finished " + std::to_string(s.pid));
}

}  // namespace
