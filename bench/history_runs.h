// What the history benchmarks share: the runs they record (a station's, a
// minute apart, three images each over USB, every tenth failed in its last
// image), and a listing program run to its end.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <utility>
#include <vector>

#include "history/history_store.h"

namespace bench {

inline std::vector<history::RunRecord> StationRuns(int n) {
  std::vector<history::RunRecord> runs;
  runs.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    history::RunRecord run;
    // Times as runs record them, to the millisecond.
    run.started = history::WithMilliseconds(history::AddSeconds("2026-01-01T00:00:00Z", 60LL * i));
    run.ended = history::WithMilliseconds(history::AddSeconds("2026-01-01T00:00:40Z", 60LL * i));
    run.host = "workshop-pc";
    run.user = "service";
    run.programVersion = "1.0";
    run.source = "station";
    run.device = i % 500 + 1;
    run.package = "/opt/zentro/qdpk.dll";
    run.packageSize = 7340128;
    run.packageSha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    run.variant = "D";
    run.outcome = "completed";
    const bool failed = i % 10 == 0;
    run.result = failed ? history::kFailed : history::kPassed;
    run.images = {
        {"voice", "usb", 5242880, 5242880, 12.5, history::kPassed, ""},
        {"map", "usb", 4194304, 4194304, 10.1, history::kPassed, ""},
        {"software", "usb", 2097152, failed ? 1048576 : 2097152, 5.2,
         failed ? history::kFailed : history::kPassed,
         failed ? "Download failed: the device went away after taking 1048576 of 2097152 bytes." : ""}};
    runs.push_back(std::move(run));
  }
  return runs;
}

// Runs program (argv, env: null-terminated) with its output to /dev/null
// and waits for its end; true when it exited with status 0.
inline bool RunQuietly(const char* program, char* const argv[], char* const env[]) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int status = -1;
  if (posix_spawn(&pid, program, &actions, nullptr, argv, env) == 0) waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace bench
