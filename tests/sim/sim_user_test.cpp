// The device belongs to the user who runs it: libZorvexUSB.so uses only a
// socket served by the same user or root, and without $XDG_RUNTIME_DIR the
// socket lies in a private folder of the user (/tmp/zorvex-usb-<uid>) that
// edog-sim makes and that both refuse when it is not private. Other users
// are played by child processes that take another uid (root only; skipped
// otherwise); the fallback folder of a uid of the test's own is used, so
// that no real user's folder is touched.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "sim/usb_wire.h"
#include "sim_test_util.h"
#include "support/files.h"
#include "support/run_program.h"

namespace {

// Runs fn in a child process as user uid (its group the same number); the
// child's exit status: fn's result, 126 when the uid could not be taken.
int RunAs(uid_t uid, const std::function<int()>& fn) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(126);
    ::_exit(fn());
  }
  int status = 0;
  if (pid < 0 || !testsupport::WaitForChild(pid, 20000, &status) || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Whether the library of a process of uid finds a device, with neither
// $ZORVEX_USB_SOCKET nor $XDG_RUNTIME_DIR set: 0 present, 1 absent.
int DevicePresentAs(const simtest::UsbLib& lib, uid_t uid) {
  return RunAs(uid, [&] {
    ::unsetenv("ZORVEX_USB_SOCKET");
    ::unsetenv("XDG_RUNTIME_DIR");
    const std::intptr_t h = lib.OpenDev();
    if (h < 0) return 1;
    ::close(static_cast<int>(h));
    return 0;
  });
}

// A device socket at path that answers "OK" to every open, served by a
// child process running as uid. Ends with the object.
class FakeDevice {
 public:
  FakeDevice(const std::string& path, uid_t uid) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      if (uid != 0 && (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0))
        ::_exit(126);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
      const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
      if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0)
        ::_exit(1);
      (void)!::write(ready[1], "r", 1);
      for (;;) {
        const int c = ::accept(fd, nullptr, nullptr);
        if (c < 0) continue;
        char request[128];
        if (::recv(c, request, sizeof request, 0) > 0) ::send(c, ZORVEX_REPLY_OK, 2, MSG_NOSIGNAL);
        ::close(c);
      }
    }
    ::close(ready[1]);
    pollfd p{ready[0], POLLIN, 0};
    char r = 0;
    ready_ = pid_ > 0 && ::poll(&p, 1, 10000) == 1 && ::read(ready[0], &r, 1) == 1;
    ::close(ready[0]);
  }
  ~FakeDevice() {
    if (pid_ <= 0) return;
    int status = 0;
    ::kill(pid_, SIGKILL);
    testsupport::WaitForChild(pid_, 5000, &status);
  }
  bool Ready() const { return ready_; }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
};

TEST(UsbUser, ASocketOfAnotherUserIsNeverUsed) {
  // The rule itself: the same user or root.
  EXPECT_TRUE(ZorvexPeerAllowed(1000, 1000));
  EXPECT_TRUE(ZorvexPeerAllowed(0, 1000));
  EXPECT_FALSE(ZorvexPeerAllowed(1001, 1000));
  EXPECT_FALSE(ZorvexPeerAllowed(1000, 0));
  if (::geteuid() != 0) GTEST_SKIP() << "serving a socket as another user needs root";

  simtest::UsbLib lib;
  ASSERT_TRUE(lib.Loaded());
  testsupport::TempDir dir("zentro-user-test");
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);  // another user may bind in it
  const std::string socket = dir / "usb.sock";
  ::setenv("ZORVEX_USB_SOCKET", socket.c_str(), 1);
  struct Case {
    uid_t server;
    bool used;
  };
  for (const Case c : {Case{65534, false}, Case{0, true}}) {
    SCOPED_TRACE(c.server);
    ::unlink(socket.c_str());
    FakeDevice device(socket, c.server);
    ASSERT_TRUE(device.Ready());
    const std::intptr_t dev = lib.OpenDev();
    const std::intptr_t pipe = lib.OpenFile("PIPE00");
    EXPECT_EQ(dev >= 0, c.used);
    EXPECT_EQ(pipe >= 0, c.used);
    if (dev >= 0) ::close(static_cast<int>(dev));
    if (pipe >= 0) ::close(static_cast<int>(pipe));
  }
  ::unsetenv("ZORVEX_USB_SOCKET");
}

class FallbackFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "playing other users needs root";
    ASSERT_TRUE(lib_.Loaded());
    // A uid of this test's own, so that its fallback folder is no one's.
    uid_ = 2000000000u + static_cast<uid_t>(::getpid() % 1000000);
    folder_ = "/tmp/zorvex-usb-" + std::to_string(uid_);
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    ASSERT_FALSE(work_.path().empty());
    ASSERT_EQ(::chown(work_.path().c_str(), uid_, uid_), 0);
    if (RunAs(uid_, [] { return ::access(ZENTRO_PROGRAM_DIR "/edog-sim", X_OK) == 0 ? 0 : 1; }) != 0)
      GTEST_SKIP() << "another user cannot run the programs in " ZENTRO_PROGRAM_DIR;
  }
  void TearDown() override {
    StopSim();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  // Starts edog-sim as the test's user, its socket in the default place.
  void StartSim(const std::string& name, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {
        ZENTRO_PROGRAM_DIR "/edog-sim", "--no-serial", "--store", work_ / name, "--parent-pid",
        std::to_string(::getpid())};
    args.insert(args.end(), extra.begin(), extra.end());
    out_ = work_ / (name + ".out");
    err_ = work_ / (name + ".err");
    const uid_t uid = uid_;
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    char path[] = "PATH=/usr/bin:/bin";
    char* envp[] = {path, nullptr};
    const int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_TRUE(out >= 0 && err >= 0);
    sim_ = ::fork();
    if (sim_ == 0) {
      ::dup2(out, 1);
      ::dup2(err, 2);
      if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(126);
      ::execve(argv[0], argv.data(), envp);
      ::_exit(127);
    }
    ::close(out);
    ::close(err);
    ASSERT_GT(sim_, 0);
  }
  // Waits for the start-up line (true) or the simulator's end (false).
  bool Started() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (testsupport::ReadText(out_).find('\n') != std::string::npos) return true;
      int status = 0;
      if (::waitpid(sim_, &status, WNOHANG) == sim_) {
        sim_ = -1;
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  void StopSim() {
    if (sim_ <= 0) return;
    int status = 0;
    ::kill(sim_, SIGTERM);
    testsupport::WaitForChild(sim_, 10000, &status);
    sim_ = -1;
  }

  struct stat FolderStat() const {
    struct stat st {};
    ::lstat(folder_.c_str(), &st);
    return st;
  }

  simtest::UsbLib lib_;
  testsupport::TempDir work_{"zentro-user-test"};
  uid_t uid_ = 0;
  std::string folder_, out_, err_;
  pid_t sim_ = -1;
  int exitStatus_ = -1;
};

// edog-sim makes the private folder; the library uses the device in it only
// while the folder stays private to the user.
TEST_F(FallbackFolderTest, DeviceInThePrivateFolderOnlyWhileItIsPrivate) {
  StartSim("store");
  ASSERT_TRUE(Started()) << testsupport::ReadText(err_);
  EXPECT_NE(testsupport::ReadText(out_).find("USB socket " + folder_ + "/zorvex-usb.sock"), std::string::npos)
      << testsupport::ReadText(out_);
  const struct stat st = FolderStat();
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_uid, uid_);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(DevicePresentAs(lib_, uid_), 0);

  const std::string real = folder_ + ".real";
  struct Change {
    const char* what;
    std::function<bool()> apply, undo;
  };
  const Change changes[] = {
      {"group may enter", [&] { return ::chmod(folder_.c_str(), 0750) == 0; },
       [&] { return ::chmod(folder_.c_str(), 0700) == 0; }},
      {"owned by another user", [&] { return ::chown(folder_.c_str(), uid_ + 1, uid_) == 0; },
       [&] { return ::chown(folder_.c_str(), uid_, uid_) == 0; }},
      {"a link to the folder",
       [&] {
         return ::rename(folder_.c_str(), real.c_str()) == 0 && ::symlink(real.c_str(), folder_.c_str()) == 0;
       },
       [&] { return ::unlink(folder_.c_str()) == 0 && ::rename(real.c_str(), folder_.c_str()) == 0; }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.apply());
    EXPECT_EQ(DevicePresentAs(lib_, uid_), 1);
    ASSERT_TRUE(c.undo());
    EXPECT_EQ(DevicePresentAs(lib_, uid_), 0);
  }
}

// edog-sim refuses a fallback folder that is not private, and removes what
// it made (the folder, the store) when it cannot start.
TEST_F(FallbackFolderTest, SimulatorRefusesAFolderThatIsNotPrivateAndLeavesNothing) {
  struct Case {
    const char* what;
    mode_t mode;
    uid_t owner;
  };
  const Case cases[] = {{"others may enter", 0755, uid_}, {"another user's", 0700, uid_ + 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(::mkdir(folder_.c_str(), c.mode), 0);
    ASSERT_EQ(::chmod(folder_.c_str(), c.mode), 0);
    ASSERT_EQ(::chown(folder_.c_str(), c.owner, c.owner), 0);
    StartSim(std::string("store-") + std::to_string(c.mode));
    EXPECT_FALSE(Started());
    EXPECT_EQ(exitStatus_, 1);
    EXPECT_NE(testsupport::ReadText(err_).find(folder_ + " is not a private folder"), std::string::npos)
        << testsupport::ReadText(err_);
    EXPECT_EQ(FolderStat().st_mode & 07777, c.mode) << "left as it was";
    EXPECT_EQ(::rmdir(folder_.c_str()), 0);
  }

  // A start that fails after the folder and the store were made (its
  // control socket in a folder that does not exist) leaves neither.
  StartSim("store-late", {"--control", work_ / "missing/control.sock"});
  EXPECT_FALSE(Started());
  EXPECT_EQ(exitStatus_, 1);
  EXPECT_NE(testsupport::ReadText(err_).find("missing/control.sock"), std::string::npos)
      << testsupport::ReadText(err_);
  struct stat st {};
  EXPECT_NE(::lstat(folder_.c_str(), &st), 0) << "the fallback folder was made and is gone again";
  EXPECT_NE(::lstat((work_ / "store-late").c_str(), &st), 0) << "the store was made and is gone again";
  EXPECT_NE(::lstat((work_ / "missing").c_str(), &st), 0) << "no folder made for the control socket";
}

}  // namespace
