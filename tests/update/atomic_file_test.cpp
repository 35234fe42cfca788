// AtomicFile: what may stand under the final name, and what is left after
// Commit, Abort and an ending signal; the signal clean-up on its own.
#include "update/atomic_file.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <thread>
#include <vector>

#include "support/files.h"
#include "support/run_program.h"
#include "update/signal_cleanup.h"

namespace update {
namespace {

using testsupport::Bytes;
using testsupport::ReadBytes;
using testsupport::TempDir;

const Bytes kOld = {'o', 'l', 'd'};
const Bytes kNew = {'n', 'e', 'w', '!'};

bool Write(AtomicFile& f, const Bytes& bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), f.stream()) == bytes.size();
}

// Every kind of entry under the final name: a regular file is replaced, a
// link to one is written through (the link stays), everything else is
// refused at Open without being opened (a FIFO never blocks), and nothing
// is created anywhere.
TEST(AtomicFile, ReplacesOnlyRegularFilesAndWritesThroughLinksToThem) {
  struct Case {
    const char* what;
    std::function<void(const TempDir& dir)> plant;  // makes dir/out
    bool replaced;
    std::string readThrough;  // where the new bytes must be found ("" when refused)
  };
  const Case cases[] = {
      {"nothing", [](const TempDir&) {}, true, "out"},
      {"regular file", [](const TempDir& d) { testsupport::WriteBytes(d / "out", kOld); }, true, "out"},
      {"link to a regular file",
       [](const TempDir& d) {
         ::mkdir((d / "sub").c_str(), 0700);
         testsupport::WriteBytes(d / "sub/target", kOld);
         ASSERT_EQ(::symlink("sub/target", (d / "out").c_str()), 0);
       },
       true, "sub/target"},
      {"dangling link",
       [](const TempDir& d) { ASSERT_EQ(::symlink((d / "elsewhere").c_str(), (d / "out").c_str()), 0); },
       false, ""},
      {"FIFO", [](const TempDir& d) { ASSERT_EQ(::mkfifo((d / "out").c_str(), 0600), 0); }, false, ""},
      {"link to a FIFO",
       [](const TempDir& d) {
         ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0);
         ASSERT_EQ(::symlink("fifo", (d / "out").c_str()), 0);
       },
       false, ""},
      {"folder", [](const TempDir& d) { ::mkdir((d / "out").c_str(), 0700); }, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    c.plant(dir);
    const auto before = testsupport::ListTree(dir.path());
    AtomicFile f;
    platform::Error error;
    const bool opened = f.Open(dir / "out", &error);
    EXPECT_EQ(opened, c.replaced) << error.Message().source;
    if (!opened) {
      EXPECT_NE(error.Message().source.find(dir / "out"), std::string::npos) << error.Message().source;
      EXPECT_EQ(error.file, dir / "out");
      EXPECT_EQ(testsupport::ListTree(dir.path()), before);
      continue;
    }
    ASSERT_TRUE(Write(f, kNew));
    ASSERT_TRUE(f.Commit(&error)) << error.Message().source;
    EXPECT_EQ(ReadBytes(dir / c.readThrough), kNew);
    EXPECT_EQ(testsupport::ListTree(dir.path()).size(), before.empty() ? 1u : before.size());
    struct stat st;
    ASSERT_EQ(::lstat((dir / "out").c_str(), &st), 0);
    EXPECT_EQ(S_ISLNK(st.st_mode), c.readThrough != "out");
  }
}

// Abort and the destructor leave the final name as it was
// and no temporary file; a file written by another writer after Close is
// what Commit puts in place.
TEST(AtomicFile, AbortKeepsTheOldFileAndCloseLetsAnotherWriterFillIt) {
  TempDir dir;
  ASSERT_TRUE(testsupport::WriteBytes(dir / "out", kOld));
  {
    AtomicFile f;
    ASSERT_TRUE(f.Open(dir / "out", nullptr));
    ASSERT_TRUE(Write(f, kNew));
    EXPECT_EQ(testsupport::CountEntries(dir.path()), 2);
    f.Abort();
    EXPECT_EQ(ReadBytes(dir / "out"), kOld);
    ASSERT_TRUE(f.Open(dir / "out", nullptr));
    ASSERT_TRUE(Write(f, kNew));
  }  // destroyed without Commit
  EXPECT_EQ(testsupport::ListTree(dir.path()), std::vector<std::string>{"out"});
  EXPECT_EQ(ReadBytes(dir / "out"), kOld);

  AtomicFile f;
  platform::Error error;
  ASSERT_TRUE(f.Open(dir / "out", &error));
  ASSERT_TRUE(f.Close(&error));
  EXPECT_EQ(f.TempPath().rfind(dir / "out.tmp", 0), 0u) << f.TempPath();
  ASSERT_TRUE(testsupport::WriteBytes(f.TempPath(), kNew));
  ASSERT_TRUE(f.Commit(&error, false)) << error.Message().source;
  EXPECT_EQ(ReadBytes(dir / "out"), kNew);
  EXPECT_EQ(testsupport::ListTree(dir.path()), std::vector<std::string>{"out"});
}

// In a child process: registered paths (files, and a folder with its
// files) go when an ending signal comes, released ones stay, and the
// program ends by that signal. Many registrations at once, from several
// threads, are all honoured.
TEST(SignalCleanup, EndingSignalsRemoveWhatIsArmedAndEndTheProgram) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    TempDir dir;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      RemoveOnEndingSignals();
      std::vector<std::thread> threads;
      std::vector<std::vector<SignalRemoval>> removals(4);
      for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
          for (int i = 0; i < 300; ++i) {
            const std::string path = dir / ("armed" + std::to_string(t) + "-" + std::to_string(i));
            testsupport::WriteBytes(path, kNew);
            removals[t].emplace_back();
            removals[t].back().Arm(path);
          }
        });
      for (auto& t : threads) t.join();
      // Kept: released after arming.
      testsupport::WriteBytes(dir / "kept", kNew);
      SignalRemoval kept;
      kept.Arm(dir / "kept");
      kept.Release();
      ::mkdir((dir / "tree").c_str(), 0700);
      for (int i = 0; i < 50; ++i) testsupport::WriteBytes(dir / ("tree/f" + std::to_string(i)), kNew);
      SignalRemoval tree;
      tree.Arm(dir / "tree", SignalRemoval::Kind::kFolderTree);
      // A partly written AtomicFile goes too.
      AtomicFile f;
      f.Open(dir / "out", nullptr);
      Write(f, kNew);
      std::fflush(f.stream());
      ::raise(sig);
      ::_exit(3);  // not reached
    }
    int status = 0;
    ASSERT_TRUE(testsupport::WaitForChild(child, 30000, &status));
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(testsupport::ListTree(dir.path()), std::vector<std::string>{"kept"});
  }
}

// A signal the program ignores stays ignored, and a handler of its own is
// left alone.
TEST(SignalCleanup, IgnoredSignalsAndOtherHandlersAreLeftAlone) {
  TempDir dir;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGHUP, SIG_IGN);
    ::signal(SIGTERM, [](int) { ::_exit(43); });
    RemoveOnEndingSignals();
    testsupport::WriteBytes(dir / "armed", kNew);
    SignalRemoval armed;
    armed.Arm(dir / "armed");
    ::raise(SIGHUP);
    ::raise(SIGTERM);
    ::_exit(1);
  }
  int status = 0;
  ASSERT_TRUE(testsupport::WaitForChild(child, 30000, &status));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 43);
  EXPECT_EQ(testsupport::ListTree(dir.path()), std::vector<std::string>{"armed"});
}

}  // namespace
}  // namespace update
