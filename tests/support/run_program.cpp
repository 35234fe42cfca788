/*
 * Starts child processes for tests, bounds how long they run and collects what they print.
 * RunProgram joins the steps: StartProgram spawns the child with its output sent to two scratch
 * files, WaitForChild reaps it, and the files are read back afterwards. Since the output goes to
 * files and not pipes, a child that prints a lot never blocks waiting for a reader. Two helpers
 * stand apart from this path: one searches PATH, the other picks library names out of a loader
 * log.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "support/files.h"

extern char** environ;

namespace testsupport {

namespace {

// The inherited environment with each NAME=value of `overrides` replacing
// an entry of the same NAME, or added, and each plain NAME removing it.
std::vector<std::string> MergeEnvironment(const std::vector<std::string>& overrides) {
  std::vector<std::string> merged;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const auto& mine : overrides) {
      // The '=' is part of the comparison so that a longer name survives: "LANG" and "LANG=C" both
      // give "LANG=", which leaves LANGUAGE=de alone.
      const std::string name = mine.substr(0, mine.find('=')) + "=";
      if (entry.compare(0, name.size(), name) == 0) replaced = true;
    }
    if (!replaced) merged.push_back(entry);
  }
  for (const auto& mine : overrides)
    if (mine.find('=') != std::string::npos) merged.push_back(mine);
  return merged;
}

// The result points into `strings`, which must outlive it and stay unchanged. The closing null is
// how posix_spawn finds the end of argv and envp.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

pid_t StartProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& env, const std::string& outPath,
                   const std::string& errPath, const std::string& workingFolder) {
  std::vector<std::string> argStrings = {program};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<std::string> envStrings = MergeEnvironment(env);
  std::vector<char*> argv = Pointers(argStrings), envp = Pointers(envStrings);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // File actions run in the child in the order they were added, so relative output paths are
  // opened from the parent's folder, before this change of folder.
  if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
  // The ending signals as a fresh program from a shell has them, whatever
  // the test runner ignores or blocks.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, sig);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  // Without these flags posix_spawn ignores the signal set and mask stored above.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns an error number and does not use -1, so anything but 0 is a failure.
  return rc == 0 ? pid : -1;
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& env, int timeoutMs, const std::string& workingFolder) {
  ProgramRun run;
  TempDir scratch("zentro-run-program");
  if (scratch.path().empty()) {
    run.err = "no scratch folder";
    return run;
  }
  const std::string outPath = scratch / "stdout", errPath = scratch / "stderr";
  const pid_t pid = StartProgram(program, args, env, outPath, errPath, workingFolder);
  if (pid < 0) {
    run.err = "spawn failed";
    return run;
  }
  int wstatus = 0;
  // A child that was killed or ended by a signal leaves status at -1, but what it had written by
  // then is still read below.
  if (WaitForChild(pid, timeoutMs, &wstatus) && WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
  run.out = ReadText(outPath);
  run.err = ReadText(errPath);
  return run;
}

bool WaitForChild(pid_t pid, int timeoutMs, int* wstatus) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // With WNOHANG, waitpid returns 0 at once while the child runs, so this polls every 5 ms.
  while (waitpid(pid, wstatus, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // This wait blocks until the killed child is reaped, so no zombie is left and *wstatus is
      // filled in.
      waitpid(pid, wstatus, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  // For "/usr/bin:/bin" start goes 0, 9, 14; the last is past the length of 13 and ends the loop.
  for (std::size_t start = 0; start <= dirs.size();) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

std::set<std::string> LibrariesInitialised(const std::string& loaderLog) {
  std::set<std::string> found;
  std::istringstream lines(loaderLog);
  const std::string mark = "calling init: ";
  // A line ending in "calling init: /lib/libm.so.6" adds "libm.so.6"; lines without the mark are
  // skipped, and repeats collapse in the set.
  for (std::string line; std::getline(lines, line);) {
    const std::size_t at = line.find(mark);
    if (at != std::string::npos)
      found.insert(std::filesystem::path(line.substr(at + mark.size())).filename().string());
  }
  return found;
}

}  // namespace testsupport
