// The history server's costs, against a PostgreSQL server on this machine
// started by the benchmark (tests/support/pg_server.h; Unix socket). Times
// are wall-clock times:
//
//   BM_CopyRuns                 10,000 runs (three images each) of a local
//                               history copied to the server by the sender,
//                               into an empty database each time.
//                               s_per_10000 (goal: at most 5).
//   BM_RecordRunWithServer/<s>  what recording adds to one update run (as
//                               history_bench's BM_RecordRun) with a server
//                               set: 0 reachable, 1 down (nothing listens:
//                               refused at once), 2 unreachable (a host
//                               that does not answer: connect_timeout).
//                               ms_per_run (goal: at most 5).
//   BM_ServerHistory/<form>     the whole `zentro-tool history --server`
//                               process on 100,000 runs of the server (0
//                               --json, 1 --csv, 2 the table), its output
//                               to /dev/null. s_per_query (goal: under 0.5).
//   BM_ServerHistory/3          for reference, what the server takes to give
//                               the same rows at all: psql copying them, in
//                               binary, to /dev/null.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/history_runs.h"
#include "history/history_server.h"
#include "history/history_store.h"
#include "history/run_recorder.h"
#include "history/server_sender.h"
#include "tests/support/files.h"
#include "tests/support/pg_server.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCopyRuns = 10000;
constexpr int kQueryRuns = 100000;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The server, started once for the whole benchmark.
testsupport::PgServer* Server(std::string* why) {
  static testsupport::PgServer* server = [why] {
    auto s = std::make_unique<testsupport::PgServer>();
    return s->Start(why) ? s.release() : nullptr;
  }();
  return server;
}

int databases = 0;

// A new database (*name); its connection string.
std::string NewDatabase(testsupport::PgServer* server, std::string* name = nullptr) {
  const std::string db = "bench" + std::to_string(++databases);
  server->Sql("CREATE DATABASE " + db);
  if (name) *name = db;
  return server->Conninfo(db);
}

// A local history of n runs, none copied yet.
bool MakeHistory(const std::string& path, int n, std::string* why) {
  history::Store store;
  std::vector<history::RunRecord> runs = bench::StationRuns(n);
  return store.Open(path, history::Store::Mode::kWrite, why) && store.SaveAll(&runs, why);
}

void BM_CopyRuns(benchmark::State& state) {
  std::string why;
  testsupport::PgServer* server = Server(&why);
  if (!server) {
    state.SkipWithError(why.c_str());
    return;
  }
  Clock::duration spent{};
  for (auto _ : state) {
    state.PauseTiming();
    testsupport::TempDir dir("zentro-history-server-bench");
    const std::string path = dir / "state/zentro/history.db";
    const std::string conninfo = NewDatabase(server);
    if (!MakeHistory(path, kCopyRuns, &why)) {
      state.SkipWithError(why.c_str());
      return;
    }
    state.ResumeTiming();
    const auto start = Clock::now();
    history::Sender sender(path, conninfo);
    sender.Copy();
    sender.WaitIdle(120000);
    spent += Clock::now() - start;
    const history::Sender::State s = sender.Now();
    if (s.failed || s.copied != kCopyRuns) {
      state.SkipWithError(("not every run was copied: " + s.why.source).c_str());
      return;
    }
  }
  state.counters["s_per_10000"] = Seconds(spent) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CopyRuns)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// One update run through the recorder, as the update run calls it.
void RecordOneRun(history::Recorder& recorder) {
  recorder.Begin(0, "", "D");
  recorder.SetSignature({"unsigned", "", ""});
  for (const char* image : {"voice", "map", "software"}) {
    recorder.ImageStarted(image, "usb", 4 << 20);
    recorder.ImageEnded(image, true, 4 << 20, 4 << 20, {});
  }
  recorder.End(
      "completed", true,
      {{"voice", history::kPassed, {}}, {"map", history::kPassed, {}}, {"software", history::kPassed, {}}});
}

void BM_RecordRunWithServer(benchmark::State& state) {
  std::string why;
  testsupport::PgServer* server = Server(&why);
  testsupport::TempDir dir("zentro-history-server-bench");
  std::string conninfo;
  switch (state.range(0)) {
    case 0:
      if (!server) {
        state.SkipWithError(why.c_str());
        return;
      }
      conninfo = NewDatabase(server);
      break;
    case 1: conninfo = "host=" + dir / "no-server" + " dbname=zentro"; break;
    default: conninfo = "host=192.0.2.1 dbname=zentro connect_timeout=5"; break;  // TEST-NET-1: no answer
  }
  const std::string path = dir / "state/zentro/history.db";
  history::Sender sender(path, conninfo);
  history::Recorder recorder("station", path);
  recorder.UseSender(&sender);
  RecordOneRun(recorder);  // the file exists, as after the first run
  recorder.TakeNotices();
  Clock::duration spent{};
  for (auto _ : state) {
    const auto start = Clock::now();
    RecordOneRun(recorder);
    spent += Clock::now() - start;
  }
  std::size_t problems = 0;
  for (const platform::Text& notice : recorder.TakeNotices())
    problems += notice.source.find("the copy to the history server waits") == std::string::npos;
  if (problems) state.SkipWithError("the history could not be written");
  state.counters["ms_per_run"] = 1000 * Seconds(spent) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RecordRunWithServer)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// 100,000 runs on the server, copied once; its connection string ("" and
// *why when they could not be copied).
std::string HundredThousand(testsupport::PgServer* server, std::string* why) {
  static const std::string conninfo = [&] {
    testsupport::TempDir dir("zentro-history-server-bench");
    const std::string path = dir / "state/zentro/history.db";
    std::string db;
    const std::string c = NewDatabase(server, &db);
    if (!MakeHistory(path, kQueryRuns, why)) return std::string();
    history::Sender sender(path, c);
    sender.Copy();
    sender.WaitIdle(600000);
    if (sender.Now().copied != kQueryRuns) *why = sender.Now().why.source;
    // As a server that has been read before: its pages marked, its figures known.
    server->Sql("VACUUM ANALYZE runs", nullptr, db);
    return sender.Now().copied == kQueryRuns ? c : std::string();
  }();
  return conninfo;
}

void BM_ServerHistory(benchmark::State& state) {
  std::string why;
  testsupport::PgServer* server = Server(&why);
  if (!server) {
    state.SkipWithError(why.c_str());
    return;
  }
  const std::string conninfo = HundredThousand(server, &why);
  if (conninfo.empty()) {
    state.SkipWithError(("the runs could not be copied: " + why).c_str());
    return;
  }
  const bool reference = state.range(0) == 3;
  const std::string program = reference ? "/usr/bin/psql" : ZENTRO_PROGRAM_DIR "/zentro-tool";
  const std::string serverVariable = std::string(history::kServerVariable) + "=" + conninfo;
  std::vector<char*> env;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind(history::kServerVariable, 0) != 0) env.push_back(*e);
  env.push_back(const_cast<char*>(serverVariable.c_str()));
  env.push_back(nullptr);
  const std::string copy =
      "\\copy (SELECT r.id, r.run_id, r.station_id, r.host, r.started, r.ended, r.user_name,"
      " r.program_version, r.source, r.device, r.package, r.package_size, r.package_sha256, r.signature,"
      " r.signature_key_id, r.signature_comment, r.variant, r.outcome, r.result, r.revision, r.images"
      " FROM runs AS r ORDER BY r.started DESC, r.id DESC) to '/dev/null' (format binary)";
  const char* forms[] = {"--json", "--csv", nullptr};
  std::vector<const char*> args = {program.c_str()};
  if (reference) {
    for (const char* a : {"-X", "-q", "-c", copy.c_str(), conninfo.c_str()}) args.push_back(a);
  } else {
    for (const char* a : {"history", "--server"}) args.push_back(a);
    if (forms[state.range(0)]) args.push_back(forms[state.range(0)]);
  }
  args.push_back(nullptr);
  Clock::duration spent{};
  for (auto _ : state) {
    const auto start = Clock::now();
    const bool ok = bench::RunQuietly(program.c_str(), const_cast<char**>(args.data()), env.data());
    spent += Clock::now() - start;
    if (!ok) {
      state.SkipWithError("the listing failed");
      break;
    }
  }
  state.counters["s_per_query"] = Seconds(spent) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ServerHistory)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::string why;
  delete Server(&why);  // the server ends with the benchmark
  return 0;
}
