// zentro-tool as a whole process beside srec_cat, the standard tool for the
// same conversion: CPU time (user + system, of the process and everything
// it loads) of
//
//   BM_HdrgenVsSrecCat  `zentro-tool hdrgen -I app.hex` (app.bin and the
//                       download image app.hdr) against `srec_cat app.hex
//                       -Intel -o app.bin -Binary`, on the same Intel HEX file
//                       of 60 KiB of device code (about the most a download
//                       image of device code holds). ratio = zentro-tool's /
//                       srec_cat's (goal: at most 1.3).
//   BM_HelpVsSrecCat    `zentro-tool --help`: the start alone.
//
// and, against the same srec_cat run, the least a start of zentro-tool can
// cost (bench/start_floor.cpp, which prints one line and ends):
//
//   BM_QtCoreStartVsSrecCat           linked with QtCore, loading the
//                                     translations through Qt as the
//                                     window does (zentro-tool reads them
//                                     without Qt);
//   BM_QtCoreNoTranslationsVsSrecCat  the same without loading them;
//   BM_PlainStartVsSrecCat            a program without Qt (libc alone).
//
// Each iteration runs both, one after the other, so that both meet the same
// load of the machine. Counters: the CPU milliseconds of each a run, and the
// ratio. Standard output and error go to /dev/null.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run_program.h"

extern char** environ;

namespace {

constexpr std::size_t kCodeBytes = 60 * 1024;

double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// Runs the program to its end; its CPU seconds, or -1 when it did not start
// or failed.
double CpuSeconds(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

// Intel HEX of the code, 16 bytes a record, as objcopy writes it.
std::string HexText(const testsupport::Bytes& code) {
  std::string text;
  char field[48];
  for (std::size_t at = 0; at < code.size(); at += 16) {
    const std::size_t n = std::min<std::size_t>(16, code.size() - at);
    unsigned sum = static_cast<unsigned>(n + (at >> 8) + (at & 0xFF));
    std::snprintf(field, sizeof field, ":%02zX%04zX00", n, at);
    text += field;
    for (std::size_t i = 0; i < n; ++i) {
      std::snprintf(field, sizeof field, "%02X", code[at + i]);
      text += field;
      sum += code[at + i];
    }
    std::snprintf(field, sizeof field, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
    text += field;
  }
  return text + ":00000001FF\r\n";
}

// Each argument "HEX" stands for the HEX file.
void CompareWithSrecCat(benchmark::State& state, const std::vector<std::string>& program) {
  const std::string srecCat = testsupport::FindProgram("srec_cat");
  if (srecCat.empty()) return state.SkipWithError("srec_cat is not installed (Debian package srecord)");
  testsupport::TempDir dir("zentro-cli-start");
  const std::string hex = dir / "app.hex";
  testsupport::WriteText(hex, HexText(testsupport::RandomBytes(kCodeBytes, 7)));
  std::vector<std::string> measured;
  for (const std::string& a : program) measured.push_back(a == "HEX" ? hex : a);
  const std::vector<std::string> reference = {srecCat, hex, "-Intel", "-o", dir / "srec.bin", "-Binary"};

  double seconds = 0, referenceSeconds = 0;
  for (auto _ : state) {
    const double r = CpuSeconds(reference);
    const double m = CpuSeconds(measured);
    if (r < 0) return state.SkipWithError("srec_cat failed");
    if (m < 0) return state.SkipWithError((program[0] + " failed").c_str());
    referenceSeconds += r;
    seconds += m;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["cpu_ms"] = seconds / n * 1e3;
  state.counters["srec_cat_cpu_ms"] = referenceSeconds / n * 1e3;
  state.counters["ratio"] = seconds / referenceSeconds;
}

const std::string kTool = ZENTRO_PROGRAM_DIR "/zentro-tool";
const std::string kFloor = ZENTRO_BENCH_DIR "/start_floor";
const std::string kQtCoreFloor = ZENTRO_BENCH_DIR "/start_floor_qtcore";

void BM_HdrgenVsSrecCat(benchmark::State& state) {
  CompareWithSrecCat(state, {kTool, "hdrgen", "-I", "HEX"});
}
void BM_HelpVsSrecCat(benchmark::State& state) { CompareWithSrecCat(state, {kTool, "--help"}); }
void BM_QtCoreStartVsSrecCat(benchmark::State& state) { CompareWithSrecCat(state, {kQtCoreFloor}); }
void BM_QtCoreNoTranslationsVsSrecCat(benchmark::State& state) {
  CompareWithSrecCat(state, {kQtCoreFloor, "--no-translations"});
}
void BM_PlainStartVsSrecCat(benchmark::State& state) { CompareWithSrecCat(state, {kFloor}); }

BENCHMARK(BM_HdrgenVsSrecCat)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);
BENCHMARK(BM_HelpVsSrecCat)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);
BENCHMARK(BM_QtCoreStartVsSrecCat)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);
BENCHMARK(BM_QtCoreNoTranslationsVsSrecCat)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);
BENCHMARK(BM_PlainStartVsSrecCat)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
