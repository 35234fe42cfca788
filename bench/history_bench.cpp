// The update history's costs, on a file on the disk of TMPDIR (or /tmp).
// Times are wall-clock times:
//
//   BM_RecordRun             what recording adds to one update run: the
//                            start, the signature, three images (start and
//                            end of each) and the end, each written at once
//                            (the start and the end wait for the disk).
//                            ms_per_run (goal: at most 5).
//   BM_RecordRunBigPackage   the same with a 200 MiB package, whose SHA-256
//                            is computed on the recorder's thread meanwhile
//                            (a new package file each run, so each run
//                            hashes it anew): what the run's thread pays.
//   BM_HashPackage           that hash alone, for the record.
//   BM_Query/<form>          zentro-tool history's work on 100,000 recorded
//                            runs (three images each), in-process: the query
//                            and the text of every run (0 JSON, 1 CSV, 2 the
//                            table). s_per_query (goal: under 0.5).
//   BM_HistoryCommand/<form> the whole `zentro-tool history` process on that
//                            history (0 --json, 1 --csv, 2 the table), its
//                            output to /dev/null. s_per_query (goal: under
//                            0.5).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/history_runs.h"
#include "history/history_format.h"
#include "history/history_store.h"
#include "history/run_recorder.h"
#include "tests/support/files.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kQueryRuns = 100000;
constexpr std::size_t kBigPackage = 200u << 20;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// One update run through the recorder, as the update run calls it.
void RecordOneRun(history::Recorder& recorder, const std::string& package) {
  recorder.Begin(0, package, "D");
  recorder.SetSignature({"unsigned", "", ""});
  for (const char* image : {"voice", "map", "software"}) {
    recorder.ImageStarted(image, "usb", 4 << 20);
    recorder.ImageEnded(image, true, 4 << 20, 4 << 20, {});
  }
  recorder.End(
      "completed", true,
      {{"voice", history::kPassed, {}}, {"map", history::kPassed, {}}, {"software", history::kPassed, {}}});
}

void BM_RecordRun(benchmark::State& state) {
  testsupport::TempDir dir("zentro-history-bench");
  const std::string package =
      testsupport::WriteFileIn(dir.path(), "qdpk.dll", testsupport::RandomBytes(4096, 1));
  history::Recorder recorder("update", dir / "state/zentro/history.db");
  RecordOneRun(recorder, package);  // the file exists, as after the first run
  Clock::duration spent{};
  for (auto _ : state) {
    const auto start = Clock::now();
    RecordOneRun(recorder, package);
    spent += Clock::now() - start;
  }
  if (!recorder.TakeNotices().empty()) state.SkipWithError("the history could not be written");
  state.counters["ms_per_run"] = 1000 * Seconds(spent) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RecordRun)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RecordRunBigPackage(benchmark::State& state) {
  testsupport::TempDir dir("zentro-history-bench");
  testsupport::Bytes bytes(kBigPackage);
  testsupport::FillXorshift(bytes.data(), bytes.size(), 5);
  history::Recorder recorder("update", dir / "state/zentro/history.db");
  RecordOneRun(recorder, "");
  int n = 0;
  Clock::duration spent{};
  for (auto _ : state) {
    // A new file each time, on the disk before the run as a package is: the
    // recorder hashes it anew.
    state.PauseTiming();
    const std::string package = dir / ("qdpk" + std::to_string(n++ % 2) + ".dll");
    testsupport::WriteBytes(package, bytes);
    ::sync();
    state.ResumeTiming();
    const auto start = Clock::now();
    RecordOneRun(recorder, package);
    spent += Clock::now() - start;
  }
  if (!recorder.TakeNotices().empty()) state.SkipWithError("the history could not be written");
  state.counters["ms_per_run"] = 1000 * Seconds(spent) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RecordRunBigPackage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

void BM_HashPackage(benchmark::State& state) {
  testsupport::TempDir dir("zentro-history-bench");
  testsupport::Bytes bytes(kBigPackage);
  testsupport::FillXorshift(bytes.data(), bytes.size(), 5);
  const std::string package = testsupport::WriteFileIn(dir.path(), "qdpk.dll", bytes);
  for (auto _ : state) benchmark::DoNotOptimize(history::Sha256OfFile(package));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(kBigPackage));
}
BENCHMARK(BM_HashPackage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A history of 100,000 runs, made once.
struct BigHistory {
  testsupport::TempDir dir{"zentro-history-bench"};
  std::string state = dir / "state";
  std::string path = state + "/zentro/history.db";
  std::string error;

  BigHistory() {
    history::Store store;
    if (!store.Open(path, history::Store::Mode::kWrite, &error)) return;
    std::vector<history::RunRecord> runs = bench::StationRuns(kQueryRuns);
    store.SaveAll(&runs, &error);
  }
};

BigHistory& History() {
  static BigHistory history;
  return history;
}

void BM_Query(benchmark::State& state) {
  BigHistory& big = History();
  if (!big.error.empty()) {
    state.SkipWithError(big.error.c_str());
    return;
  }
  const int form = static_cast<int>(state.range(0));
  std::size_t bytes = 0, runs = 0;
  Clock::duration spent{};
  for (auto _ : state) {
    const auto start = Clock::now();
    history::Store store;
    std::string why, out;
    store.Open(big.path, history::Store::Mode::kRead, &why);
    runs = 0;
    bytes = 0;
    if (form == 1) out = history::CsvHeading();
    // Handed on in pieces, as zentro-tool history writes them.
    store.Query(
        {},
        [&](const history::RunRecord& run) {
          if (form == 0) {
            history::AppendJsonLine(run, &out);
            out += "\n";
          } else if (form == 1) {
            history::AppendCsvLine(run, &out);
          } else {
            out += history::TableLine(run);
          }
          ++runs;
          if (out.size() >= (1u << 16)) {
            bytes += out.size();
            benchmark::DoNotOptimize(out.data());
            out.clear();
          }
          return true;
        },
        &why);
    bytes += out.size();
    spent += Clock::now() - start;
  }
  if (runs != kQueryRuns) state.SkipWithError("not every run came back");
  state.counters["MB_out"] = static_cast<double>(bytes) / 1e6;
  state.counters["s_per_query"] = Seconds(spent) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Query)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_HistoryCommand(benchmark::State& state) {
  BigHistory& big = History();
  if (!big.error.empty()) {
    state.SkipWithError(big.error.c_str());
    return;
  }
  const std::string program = ZENTRO_PROGRAM_DIR "/zentro-tool";
  const std::string stateVariable = "XDG_STATE_HOME=" + big.state;
  std::vector<char*> env;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("XDG_STATE_HOME=", 0) != 0) env.push_back(*e);
  env.push_back(const_cast<char*>(stateVariable.c_str()));
  env.push_back(nullptr);
  const char* forms[] = {"--json", "--csv", nullptr};
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("history"),
                  const_cast<char*>(forms[state.range(0)]), nullptr};
  Clock::duration spent{};
  for (auto _ : state) {
    const auto start = Clock::now();
    const bool ok = bench::RunQuietly(program.c_str(), argv, env.data());
    spent += Clock::now() - start;
    if (!ok) {
      state.SkipWithError("zentro-tool history failed");
      break;
    }
  }
  state.counters["s_per_query"] = Seconds(spent) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HistoryCommand)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
