// Runs a program to its end for a test: its own environment plus overrides,
// no input, stdout and stderr captured; the wait is bounded.
#pragma once

#include <sys/types.h>

#include <set>
#include <string>
#include <vector>

namespace testsupport {

struct ProgramRun {
  int status = -1;  // exit status; -1 when it did not start, end in time, or exit normally
  std::string out, err;
};

// Runs `program` with `args` (argv[0] is the program's path). `env` holds
// NAME=value entries that replace or add to the inherited environment, and
// NAME entries that remove NAME from it.
// stdin is /dev/null; stdout and stderr go to files in a private temporary
// folder, read back at the end. After timeoutMs the program is killed. A
// non-empty workingFolder is its current folder (a relative `program` is
// then taken from there).
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& env = {}, int timeoutMs = 60000,
                      const std::string& workingFolder = {});

// Starts `program` as RunProgram does (stdout and stderr to the files
// given) and returns its process id at once, or -1. End it with
// WaitForChild.
pid_t StartProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& env, const std::string& outPath,
                   const std::string& errPath, const std::string& workingFolder = {});

// Waits up to timeoutMs for the child process `pid` to end and stores its
// wait status in *wstatus. A child still running then is killed (SIGKILL)
// and reaped, and the answer is false.
bool WaitForChild(pid_t pid, int timeoutMs, int* wstatus);

// The path of an executable `name` in one of PATH's folders, or "" when
// there is none.
std::string FindProgram(const std::string& name);

// The file names of the libraries a program's loader initialised, from its
// "calling init: PATH" lines (LD_DEBUG=libs on standard error).
std::set<std::string> LibrariesInitialised(const std::string& loaderLog);

// The environment entry that makes a child speak English (every test
// starts in the C locale, whose language is Chinese).
inline constexpr const char* kEnglishLocale = "LANG=en_US.UTF-8";

#ifdef ZENTRO_PROGRAM_DIR
// zentro-tool of the build's program folder.
inline ProgramRun RunZentroTool(const std::vector<std::string>& args,
                                const std::vector<std::string>& env = {}, int timeoutMs = 60000) {
  return RunProgram(std::string(ZENTRO_PROGRAM_DIR) + "/zentro-tool", args, env, timeoutMs);
}
#endif

}  // namespace testsupport
