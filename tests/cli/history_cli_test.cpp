// The update history from the command line: zentro-tool update against
// edog-sim records each run (passed, failed, killed in the middle of an
// image), zentro-tool history lists them with its filters and forms, and a
// history file that is damaged, read-only, on a full disk or in a missing
// folder never stops an update. Every program runs with its own
// XDG_STATE_HOME.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/json_events_check.h"
#include "history/history_store.h"
#include "history/run_recorder.h"
#include "sim/sim_process.h"
#include "support/files.h"
#include "support/pg_server.h"
#include "support/run_fixture.h"
#include "support/run_program.h"
#include "support/simulator.h"

namespace {

using jsoncheck::Json;
using runtest::Bytes;
using testsupport::ProgramRun;

constexpr int kWaitMs = 20000;

std::vector<Json> JsonLines(const std::string& out) {
  std::vector<Json> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    Json j = Json::parse(line, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << line;
    lines.push_back(std::move(j));
  }
  return lines;
}

// The lines of a CSV text ("\r\n" ends; quoted fields may hold line breaks).
std::vector<std::string> CsvRecords(const std::string& text) {
  std::vector<std::string> records;
  std::string record;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (!quoted && text.compare(i, 2, "\r\n") == 0) {
      records.push_back(record);
      record.clear();
      ++i;
      continue;
    }
    record += text[i];
  }
  EXPECT_TRUE(record.empty()) << "the last line has no line end: " << record;
  return records;
}

// The history server of this binary's tests: a database "zentro" owned by
// the role "station".
constexpr const char* kStationPassword = "st4tion-Pw";

testsupport::PgServer* Server(std::string* why) {
  return testsupport::SharedPgServer(
      {std::string("CREATE ROLE station LOGIN PASSWORD '") + kStationPassword + "'",
       "CREATE DATABASE zentro OWNER station"},
      why);
}

// Whether this machine lets a test mount in a user namespace of its own
// (for a read-only history folder and a full disk that hold for root too).
bool CanMountPrivately() {
  return testsupport::RunProgram("/usr/bin/unshare", {"-rm", "true"}, {}, 10000).status == 0;
}

class HistoryCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(work_.path().empty());
    ASSERT_FALSE(tmp_.path().empty());
    package_ = work_ / "qdpk.dll";
    state_ = work_ / "state";
  }

  bool StartSim(const std::vector<std::string>& args) {
    sim_.Stop();
    std::string error;
    const bool ok = sim_.Start(args, &error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }

  // Voice over the serial line, map and software over USB.
  void MakePackage() {
    images_ = {runtest::MakeImage(0, 2, 0x20000, testsupport::RandomBytes(3072, 11)),
               runtest::MakeImage(1, 3, 0x80, testsupport::RandomBytes(8192, 12)),
               runtest::MakeImage(1, 1, 0x8000, testsupport::RandomBytes(16384, 13))};
    ASSERT_TRUE(testsupport::WriteBytes(package_, runtest::PackageOfImages(images_)));
  }

  std::vector<std::string> Env() const {
    return {"TMP=" + tmp_.path(), runtest::RunWaitsEnv(), "XDG_STATE_HOME=" + state_,
            "ZORVEX_USB_SOCKET=" + sim_.UsbSocketPath(), "XDG_CONFIG_HOME=" + sim_.ConfigHome()};
  }
  std::vector<std::string> UpdateArgs(std::vector<std::string> args) const {
    args.insert(args.begin(), "update");
    args.push_back("--package");
    args.push_back(package_);
    return args;
  }
  ProgramRun Update(const std::vector<std::string>& args) {
    return testsupport::RunZentroTool(UpdateArgs(args), Env(), 60000);
  }
  // The same under `unshare -rm sh -c SCRIPT`, where SCRIPT mounts first
  // ($0 is the history folder) and then runs zentro-tool.
  ProgramRun UpdateInNamespace(const std::string& mount, const std::vector<std::string>& args) {
    std::vector<std::string> command = {"-rm",  "sh",
                                        "-c",   mount + " && exec \"$@\"",
                                        state_, std::string(ZENTRO_PROGRAM_DIR) + "/zentro-tool"};
    for (const std::string& a : UpdateArgs(args)) command.push_back(a);
    return testsupport::RunProgram("/usr/bin/unshare", command, Env(), 60000);
  }
  ProgramRun History(std::vector<std::string> args) {
    args.insert(args.begin(), "history");
    return testsupport::RunZentroTool(args, {"XDG_STATE_HOME=" + state_, "LANG=en_US.UTF-8"});
  }
  std::vector<Json> HistoryJson() {
    const ProgramRun run = History({"--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    return JsonLines(run.out);
  }

  testsupport::TempDir work_{"zentro-history-cli-test"};
  testsupport::TempDir tmp_{"zentro-history-cli-test"};
  sim::SimProcess sim_{ZENTRO_PROGRAM_DIR};
  std::string package_, state_;
  std::vector<Bytes> images_;
};

// A run that passes, one whose device goes away in the middle of the
// software image, and one killed (SIGKILL) while the device has stopped
// taking the software image: passed, failed and interrupted records, newest
// first, each with its images, links, bytes and reasons.
TEST_F(HistoryCliTest, PassedFailedAndKilledRunsAreRecorded) {
  MakePackage();
  ASSERT_TRUE(StartSim({"--variant", "D"}));
  const std::string port = "COM" + std::to_string(sim_.ComPortNumber());
  ProgramRun run = Update({"--voice", "--map", "--software", "--port", port});
  ASSERT_EQ(run.status, 0) << run.out << run.err;

  ASSERT_TRUE(StartSim({"--variant", "D", "--unplug-after-bytes", "4096"}));
  run = Update({"--software"});
  ASSERT_EQ(run.status, 1) << run.out << run.err;

  ASSERT_TRUE(StartSim({"--variant", "D", "--stall-after-bytes", "12288"}));
  const pid_t pid =
      testsupport::StartProgram(std::string(ZENTRO_PROGRAM_DIR) + "/zentro-tool",
                                UpdateArgs({"--map", "--software"}), Env(), work_ / "out", work_ / "err");
  ASSERT_GT(pid, 0);
  // The map (8192 bytes) went through; the software image (16384) is
  // three quarters sent when the program dies.
  ASSERT_TRUE(sim_.WaitForEvent("usb_stall", kWaitMs)) << testsupport::ReadText(work_ / "out");
  ::kill(pid, SIGKILL);
  int status = 0;
  ASSERT_TRUE(testsupport::WaitForChild(pid, kWaitMs, &status));

  const std::vector<Json> runs = HistoryJson();
  ASSERT_EQ(runs.size(), 3u);
  const ProgramRun sum = testsupport::RunProgram("/usr/bin/sha256sum", {package_});
  const std::string sha = sum.out.substr(0, 64);
  for (const Json& r : runs) {
    EXPECT_EQ(r["source"], "update");
    EXPECT_TRUE(r["device"].is_null());
    EXPECT_EQ(r["variant"], "D");
    EXPECT_EQ(r["package"], package_);
    EXPECT_EQ(r["package_size"], testsupport::ReadBytes(package_).size());
    EXPECT_EQ(r["package_sha256"], sha);
    EXPECT_EQ(r["signature"]["state"], "unsigned");
    EXPECT_EQ(r["program_version"], history::ProgramVersion());
  }

  const Json& killed = runs[0];
  EXPECT_EQ(killed["result"], "interrupted");
  EXPECT_TRUE(killed["ended"].is_null());
  EXPECT_TRUE(killed["outcome"].is_null());
  ASSERT_EQ(killed["images"].size(), 2u) << killed;
  EXPECT_EQ(killed["images"][0]["image"], "map");
  EXPECT_EQ(killed["images"][0]["result"], "passed");
  EXPECT_EQ(killed["images"][1]["image"], "software");
  EXPECT_EQ(killed["images"][1]["link"], "usb");
  EXPECT_EQ(killed["images"][1]["result"], "interrupted");
  EXPECT_EQ(killed["images"][1]["total"], 16384);
  EXPECT_TRUE(killed["images"][1]["sent"].is_null());

  const Json& failed = runs[1];
  EXPECT_EQ(failed["result"], "failed");
  EXPECT_EQ(failed["outcome"], "completed");
  ASSERT_EQ(failed["images"].size(), 1u);
  const Json& software = failed["images"][0];
  EXPECT_EQ(software["result"], "failed");
  EXPECT_EQ(software["total"], 16384);
  EXPECT_LT(software["sent"].get<long long>(), 16384);
  EXPECT_EQ(software["reason"].get<std::string>().rfind("Download failed: ", 0), 0u) << software;
  // The table gives the reason in the reader's language; JSON as written.
  const ProgramRun chinese =
      testsupport::RunZentroTool({"history", "--limit", "2"}, {"XDG_STATE_HOME=" + state_});
  EXPECT_NE(chinese.out.find("software failed (下载失败：设备"), std::string::npos) << chinese.out;
  EXPECT_EQ(chinese.out.find("Download failed"), std::string::npos) << chinese.out;
  EXPECT_NE(History({"--limit", "2"}).out.find("software failed (Download failed: the device"),
            std::string::npos);

  const Json& passed = runs[2];
  EXPECT_EQ(passed["result"], "passed");
  EXPECT_EQ(passed["outcome"], "completed");
  EXPECT_FALSE(passed["ended"].is_null());
  ASSERT_EQ(passed["images"].size(), 3u);
  const char* names[] = {"voice", "map", "software"};
  const char* links[] = {"serial", "usb", "usb"};
  const long long totals[] = {static_cast<long long>(images_[0].size()), 8192, 16384};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[i]);
    const Json& image = passed["images"][i];
    EXPECT_EQ(image["image"], names[i]);
    EXPECT_EQ(image["link"], links[i]);
    EXPECT_EQ(image["total"], totals[i]);
    EXPECT_EQ(image["sent"], totals[i]);
    EXPECT_GE(image["seconds"].get<double>(), 0);
    EXPECT_EQ(image["result"], "passed");
    EXPECT_EQ(image["reason"], "");
  }
}

// --since, --until, --failed, --limit, --json and --csv on a history made
// by hand; the table for people; usage errors.
TEST_F(HistoryCliTest, FiltersAndForms) {
  std::vector<history::RunRecord> runs;
  const char* started[] = {"2026-02-28T23:59:59Z", "2026-03-01T00:00:00Z", "2026-03-01T12:30:00Z",
                           "2026-03-01T23:59:59Z", "2026-03-02T00:00:00Z"};
  const char* results[] = {"passed", "failed", "interrupted", "passed", "failed"};
  for (int i = 0; i < 5; ++i) {
    history::RunRecord run;
    run.started = started[i];
    run.ended = results[i] == std::string("interrupted") ? "" : started[i];
    run.host = "pc";
    run.user = "service";
    run.programVersion = "1.0";
    run.source = "station";
    run.device = i + 1;
    run.result = results[i];
    run.outcome = run.ended.empty() ? "" : "completed";
    run.variant = "D";
    run.package = "/opt/zentro/qdpk.dll";
    run.images = {{"software", "usb", 100, 50, 1.5, results[i], "why, \"quoted\"\nand more"}};
    runs.push_back(run);
  }
  {
    history::Store store;
    std::string why;
    ASSERT_TRUE(store.Open(state_ + "/zentro/history.db", history::Store::Mode::kWrite, &why)) << why;
    ASSERT_TRUE(store.SaveAll(&runs, &why)) << why;
  }
  struct Case {
    std::vector<std::string> args;
    std::vector<int> devices;
  } cases[] = {
      {{}, {5, 4, 3, 2, 1}},
      {{"--since", "2026-03-01"}, {5, 4, 3, 2}},
      {{"--until", "2026-03-01"}, {4, 3, 2, 1}},
      {{"--since", "2026-03-01", "--until", "2026-03-01"}, {4, 3, 2}},
      {{"--since", "2026-03-01T12:30:00Z", "--until", "2026-03-01T12:30:00Z"}, {3}},
      {{"--since", "2026-03-01T13:30+01:00"}, {5, 4, 3}},
      {{"--failed"}, {5, 3, 2}},
      {{"--failed", "--limit", "2"}, {5, 3}},
      {{"--limit", "1"}, {5}},
      {{"--since", "2027-01-01"}, {}},
      {{"--station", "pc"}, {5, 4, 3, 2, 1}},
      {{"--station", "other-pc"}, {}},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& a : c.args) trace += a + " ";
    SCOPED_TRACE(trace);
    std::vector<std::string> args = c.args;
    args.push_back("--json");
    const ProgramRun json = History(args);
    ASSERT_EQ(json.status, 0) << json.err;
    std::vector<int> devices;
    std::vector<std::string> ids;
    for (const Json& r : JsonLines(json.out)) {
      devices.push_back(r["device"].get<int>());
      ids.push_back(r["run_id"].get<std::string>() + "," + r["station_id"].get<std::string>());
    }
    EXPECT_EQ(devices, c.devices);

    args.back() = "--csv";
    const ProgramRun csv = History(args);
    ASSERT_EQ(csv.status, 0) << csv.err;
    const std::vector<std::string> records = CsvRecords(csv.out);
    ASSERT_EQ(records.size(), c.devices.size() + 1);
    EXPECT_EQ(records[0].rfind("id,started,ended,result,outcome,source,device,", 0), 0u);
    for (std::size_t i = 1; i < records.size(); ++i) {
      EXPECT_NE(records[i].find(",station," + std::to_string(c.devices[i - 1]) + ","), std::string::npos);
      // The reason, then the run's and the station's ids (the columns added last).
      const std::string end = ",\"why, \"\"quoted\"\"\nand more\"," + ids[i - 1];
      EXPECT_EQ(records[i].substr(records[i].size() - end.size()), end) << records[i];
    }
  }

  const ProgramRun table = History({"--limit", "2"});
  ASSERT_EQ(table.status, 0);
  EXPECT_EQ(table.out.rfind("STARTED (UTC)", 0), 0u) << table.out;
  EXPECT_NE(table.out.find("2026-03-02 00:00:00  failed       completed           station #5"),
            std::string::npos)
      << table.out;
  EXPECT_EQ(std::count(table.out.begin(), table.out.end(), '\n'), 3);  // a line break in a reason is a space
  // In Chinese the headings are Chinese and still line up with the columns
  // (a Chinese character takes two columns on a terminal).
  const ProgramRun chinese =
      testsupport::RunZentroTool({"history", "--limit", "1"}, {"XDG_STATE_HOME=" + state_});
  ASSERT_EQ(chinese.status, 0) << chinese.err;
  EXPECT_EQ(chinese.out.rfind("开始时间 (UTC)       结果         结束方式            来源", 0), 0u)
      << chinese.out;

  for (const std::vector<std::string>& bad : {std::vector<std::string>{"--json", "--csv"},
                                              {"--since", "2026-02-30"},
                                              {"--until", "last week"},
                                              {"--limit", "0"},
                                              {"--limit", "x"},
                                              {"extra"}}) {
    const ProgramRun run = History(bad);
    EXPECT_EQ(run.status, 2) << bad[0];
    EXPECT_TRUE(run.out.empty());
  }
  // No history at all.
  state_ = work_ / "nothing";
  const ProgramRun none = History({});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, "no update runs recorded\n");
  EXPECT_FALSE(std::filesystem::exists(state_));
}

// A FIFO as the history file: history says so at once, exit status 1. A
// history damaged inside: history lists the runs it can read, then says
// that the rest is damaged (exit status 1).
TEST_F(HistoryCliTest, OddAndDamagedFilesSayWhatTheyCan) {
  const std::string file = state_ + "/zentro/history.db";
  std::filesystem::create_directories(state_ + "/zentro");
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  ProgramRun run =
      testsupport::RunZentroTool({"history"}, {"XDG_STATE_HOME=" + state_, "LANG=en_US.UTF-8"}, 10000);
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.err.find(file + " is not a regular file"), std::string::npos) << run.err;
  std::filesystem::remove(file);

  {
    history::Store store;
    std::string why;
    ASSERT_TRUE(store.Open(file, history::Store::Mode::kWrite, &why)) << why;
    std::vector<history::RunRecord> runs(3000);
    for (std::size_t i = 0; i < runs.size(); ++i) {
      history::RunRecord& r = runs[i];
      r.started = history::AddSeconds("2026-01-01T00:00:00Z", 60LL * static_cast<long long>(i));
      r.host = "pc";
      r.user = "service";
      r.programVersion = "1.0";
      r.source = "update";
      r.result = history::kPassed;
      r.images = {{"software", "usb", 100, 100, 1.0, history::kPassed, ""}};
    }
    ASSERT_TRUE(store.SaveAll(&runs, &why)) << why;
  }
  ASSERT_FALSE(std::filesystem::exists(file + "-wal"));  // all in the file, the last connection closed
  Bytes bytes = testsupport::ReadBytes(file);
  const Bytes garbage = testsupport::RandomBytes(4096, 20);
  std::copy(garbage.begin(), garbage.end(), bytes.begin() + 19 * 4096);  // page 20
  ASSERT_TRUE(testsupport::WriteBytes(file, bytes));
  run = History({"--json"});
  EXPECT_EQ(run.status, 1);
  const std::size_t lines = JsonLines(run.out).size();
  EXPECT_GT(lines, 0u);
  EXPECT_LT(lines, 3000u);
  EXPECT_NE(run.err.find(file + " is damaged (database disk image is malformed): " + std::to_string(lines) +
                         " runs could be read, the rest cannot"),
            std::string::npos)
      << run.err;
}

// Trouble with the history never stops an update: a damaged file (set
// aside, a new one started), a missing folder (made, mode 0700), a
// read-only folder and a full disk (each a note and a history event; the
// run passes).
TEST_F(HistoryCliTest, HistoryTroubleNeverStopsTheUpdate) {
  MakePackage();
  ASSERT_TRUE(StartSim({"--variant", "D"}));
  const std::string file = state_ + "/zentro/history.db";

  auto runAndCheck = [&](const ProgramRun& run, const std::string& reason) {
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    std::vector<Json> events;
    ASSERT_TRUE(jsoncheck::ParseEvents(run.out, jsoncheck::UpdateSchema(), &events)) << run.out;
    EXPECT_EQ(events.back()["result"], "passed");
    const std::vector<Json> notices = jsoncheck::Named(events, "history");
    if (reason.empty()) {
      EXPECT_TRUE(notices.empty()) << run.out;
      return;
    }
    ASSERT_EQ(notices.size(), 1u) << run.out;
    EXPECT_NE(notices[0]["reason"].get<std::string>().find(reason), std::string::npos) << notices[0];
    bool noted = false;
    for (const Json& n : jsoncheck::Named(events, "note"))
      noted = noted || n["text"] == "更新记录：" + notices[0]["reason"].get<std::string>() + "\n";
    EXPECT_TRUE(noted) << run.out;
  };

  {
    SCOPED_TRACE("missing folder");
    state_ = work_ / "deep/er/state";
    runAndCheck(Update({"--software", "--json"}), "");
    for (const std::string& folder : {state_, state_ + "/zentro"}) {
      struct stat st {};
      ASSERT_EQ(::stat(folder.c_str(), &st), 0) << folder;
      EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
    EXPECT_EQ(HistoryJson().size(), 1u);
  }
  {
    SCOPED_TRACE("damaged");
    state_ = work_ / "state";
    std::filesystem::create_directories(state_ + "/zentro");
    const Bytes garbage = testsupport::RandomBytes(4096, 3);
    ASSERT_TRUE(testsupport::WriteBytes(file, garbage));
    runAndCheck(Update({"--software", "--json"}), "was damaged: kept as " + file + ".damaged-");
    int aside = 0;
    for (const auto& e : std::filesystem::directory_iterator(state_ + "/zentro")) {
      if (e.path().filename().string().rfind("history.db.damaged-", 0) != 0) continue;
      ++aside;
      EXPECT_EQ(testsupport::ReadBytes(e.path()), garbage);
    }
    EXPECT_EQ(aside, 1);
    const std::vector<Json> runs = HistoryJson();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0]["result"], "passed");
  }
  {
    // The package's hash needs libcrypto: without it the run goes on, says
    // once why the record has no hash, and the record is complete otherwise.
    SCOPED_TRACE("no libcrypto");
    const std::string libs = work_ / "libs";
    std::filesystem::create_directories(libs);
    ASSERT_TRUE(testsupport::WriteText(libs + "/" ZENTRO_CRYPTO_SONAME, "not a library"));
    std::vector<std::string> env = Env();
    env.push_back("LD_LIBRARY_PATH=" + libs);
    runAndCheck(testsupport::RunZentroTool(UpdateArgs({"--software", "--json"}), env, 60000),
                "the package's SHA-256 is not recorded: cannot load " ZENTRO_CRYPTO_SONAME ": ");
    const std::vector<Json> runs = HistoryJson();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0]["result"], "passed");
    EXPECT_TRUE(runs[0]["package_sha256"].is_null());
  }
  if (!CanMountPrivately()) GTEST_SKIP() << "no private mounts here: read-only and full disk not tried";
  {
    SCOPED_TRACE("read-only");
    runAndCheck(UpdateInNamespace("mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\"",
                                  {"--software", "--json"}),
                file);
    EXPECT_EQ(HistoryJson().size(), 2u);  // unchanged
  }
  {
    SCOPED_TRACE("full disk");
    runAndCheck(UpdateInNamespace("mount -t tmpfs -o size=48k tmpfs \"$0\"", {"--software", "--json"}),
                "full");
  }
}

// Two stations (two state folders) update devices and copy their runs to
// one server: a run made while the server is down waits and says so, and
// goes with --sync once it is back; a run killed in the middle of an image
// goes as interrupted with the station's next run. The server's view lists
// every run once, with its station, by station id or host name too.
TEST_F(HistoryCliTest, TwoStationsShareOneServer) {
  std::string why;
  testsupport::PgServer* server = Server(&why);
  if (!server && !testsupport::PgServer::Available(nullptr)) GTEST_SKIP() << "no PostgreSQL server: " << why;
  ASSERT_NE(server, nullptr) << why;
  MakePackage();
  ASSERT_TRUE(StartSim({"--variant", "D"}));
  const std::string conninfo = server->Conninfo("zentro", "station", kStationPassword);
  const std::string stationA = work_ / "a", stationB = work_ / "b";
  auto update = [&](const std::string& station, std::vector<std::string> args) {
    state_ = station;
    std::vector<std::string> env = Env();
    env.push_back(std::string(history::kServerVariable) + "=" + conninfo);
    return testsupport::RunZentroTool(UpdateArgs(std::move(args)), env, 60000);
  };
  auto history = [&](const std::string& station, std::vector<std::string> args) {
    args.insert(args.begin(), "history");
    return testsupport::RunZentroTool(args, {"XDG_STATE_HOME=" + station, "LANG=en_US.UTF-8",
                                             std::string(history::kServerVariable) + "=" + conninfo});
  };

  ProgramRun run = update(stationA, {"--software"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  run = update(stationB, {"--software"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;

  // The server goes down: the update passes, and says once why its copy waits.
  server->Stop();
  run = update(stationA, {"--software", "--json"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  std::vector<Json> events;
  ASSERT_TRUE(jsoncheck::ParseEvents(run.out, jsoncheck::UpdateSchema(), &events)) << run.out;
  const std::vector<Json> notices = jsoncheck::Named(events, "history");
  ASSERT_EQ(notices.size(), 1u) << run.out;
  EXPECT_EQ(notices[0]["reason"].get<std::string>().rfind(
                "the copy to the history server waits: cannot reach the history server: ", 0),
            0u)
      << notices[0];
  ProgramRun sync = history(stationA, {"--sync", "--wait", "10"});
  EXPECT_EQ(sync.status, 1);
  EXPECT_EQ(sync.out, "copied 0 runs to the history server; 1 still wait\n");
  EXPECT_NE(sync.err.find("cannot reach the history server"), std::string::npos) << sync.err;
  ASSERT_TRUE(server->Start(&why)) << why;
  sync = history(stationA, {"--sync", "--wait", "30"});
  EXPECT_EQ(sync.status, 0) << sync.err;
  EXPECT_EQ(sync.out, "copied 1 runs to the history server; 0 still wait\n");

  // Killed while the device has stopped taking the software image.
  ASSERT_TRUE(StartSim({"--variant", "D", "--stall-after-bytes", "4096"}));
  state_ = stationA;
  std::vector<std::string> env = Env();
  env.push_back(std::string(history::kServerVariable) + "=" + conninfo);
  const pid_t pid = testsupport::StartProgram(std::string(ZENTRO_PROGRAM_DIR) + "/zentro-tool",
                                              UpdateArgs({"--software"}), env, work_ / "out", work_ / "err");
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(sim_.WaitForEvent("usb_stall", kWaitMs)) << testsupport::ReadText(work_ / "err");
  ::kill(pid, SIGKILL);
  int status = 0;
  ASSERT_TRUE(testsupport::WaitForChild(pid, kWaitMs, &status));
  ASSERT_TRUE(StartSim({"--variant", "D"}));
  run = update(stationA, {"--software"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;

  // Every run once: four of station A (one interrupted), one of B.
  run = history(stationB, {"--server", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<Json> runs = JsonLines(run.out);
  ASSERT_EQ(runs.size(), 5u) << run.out;
  std::set<std::string> ids;
  std::map<std::string, int> byStation;
  for (const Json& r : runs) {
    ids.insert(r["run_id"].get<std::string>());
    ++byStation[r["station_id"].get<std::string>()];
    EXPECT_EQ(r["host"], runs[0]["host"]);
    EXPECT_EQ(r["started"].get<std::string>().size(), 24u) << r;  // to the millisecond
  }
  EXPECT_EQ(ids.size(), 5u);
  ASSERT_EQ(byStation.size(), 2u);
  const std::string idA = testsupport::ReadText(stationA + "/zentro/station-id").substr(0, 36);
  const std::string idB = testsupport::ReadText(stationB + "/zentro/station-id").substr(0, 36);
  EXPECT_EQ(byStation[idA], 4);
  EXPECT_EQ(byStation[idB], 1);
  EXPECT_EQ(runs[0]["station_id"], idA);
  EXPECT_EQ(runs[0]["result"], "passed");
  EXPECT_EQ(runs[1]["result"], "interrupted");
  EXPECT_EQ(runs[1]["images"][0]["result"], "interrupted");
  // The same runs as the station's own history has them.
  state_ = stationA;
  const std::vector<Json> local = HistoryJson();
  ASSERT_EQ(local.size(), 4u);
  for (std::size_t i = 0; i < local.size(); ++i) {
    Json a = local[i], b = i < 3 ? runs[i] : runs[4];
    a.erase("id");
    b.erase("id");
    EXPECT_EQ(a, b);
  }

  struct Case {
    std::vector<std::string> args;
    std::size_t runs;
  } cases[] = {
      {{"--station", idA}, 4},
      {{"--station", idB}, 1},
      {{"--station", runs[0]["host"].get<std::string>()}, 5},
      {{"--station", idB, "--failed"}, 0},
      {{"--failed"}, 1},
      {{"--limit", "2"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    std::vector<std::string> args = c.args;
    args.push_back("--server");
    args.push_back("--csv");
    const ProgramRun csv = history(stationA, args);
    ASSERT_EQ(csv.status, 0) << csv.err;
    const std::vector<std::string> records = CsvRecords(csv.out);
    ASSERT_EQ(records.size(), c.runs + 1);
    EXPECT_EQ(records[0].substr(records[0].size() - 18), ",run_id,station_id");
  }
  const ProgramRun table = history(stationA, {"--server", "--limit", "1"});
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_NE(table.out.find(" HOST "), std::string::npos) << table.out;
  EXPECT_NE(table.out.find(runs[0]["host"].get<std::string>()), std::string::npos) << table.out;
}

// A login the server refuses: the update passes and says why its copy
// waits; history --server and --sync fail with one line; the password
// (in zentro.conf, or in a URI in the environment, which wins) is in no
// output.
TEST_F(HistoryCliTest, RefusedLoginNeverShowsThePassword) {
  std::string why;
  testsupport::PgServer* server = Server(&why);
  if (!server && !testsupport::PgServer::Available(nullptr)) GTEST_SKIP() << "no PostgreSQL server: " << why;
  ASSERT_NE(server, nullptr) << why;
  MakePackage();
  ASSERT_TRUE(StartSim({"--variant", "D"}));
  const std::string secret = "Wr0ng-S3cret-Pw";
  const std::string conf = work_ / "zentro.conf";
  ASSERT_TRUE(testsupport::WriteText(
      conf, "[history]\nhistory_server = " + server->Conninfo("zentro", "station", secret) + "\n"));
  std::vector<std::string> env = Env();
  env.push_back("ZENTRO_SYSTEM_CONF=" + conf);
  env.push_back(history::kServerVariable);  // not set
  // The run's waits as long as a real run's first ones: the login the run
  // tries at its start (a password check takes the server a moment) has
  // been refused before its end, which says so.
  for (std::string& e : env)
    if (e.rfind(runtest::kRunWaitsVariable, 0) == 0) e = runtest::RunWaitsEnv("200,1500");
  ProgramRun run = testsupport::RunZentroTool(UpdateArgs({"--software", "--json"}), env, 60000);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  std::vector<Json> events;
  ASSERT_TRUE(jsoncheck::ParseEvents(run.out, jsoncheck::UpdateSchema(), &events)) << run.out;
  const std::vector<Json> notices = jsoncheck::Named(events, "history");
  ASSERT_EQ(notices.size(), 1u) << run.out;
  EXPECT_NE(
      notices[0]["reason"].get<std::string>().find("password authentication failed for user \"station\""),
      std::string::npos)
      << notices[0];
  std::vector<ProgramRun> outputs = {run};

  const std::string uri = "postgresql://station:" + secret + "@/zentro?host=" + server->SocketFolder() +
                          "&port=" + std::to_string(server->Port());
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"history", "--server"}, {"history", "--sync", "--wait", "5"}}) {
    for (const std::string& setting :
         {std::string(history::kServerVariable), std::string(history::kServerVariable) + "=" + uri}) {
      SCOPED_TRACE(args[1] + " " + setting.substr(0, 30));
      const ProgramRun r = testsupport::RunZentroTool(
          args, {"XDG_STATE_HOME=" + state_, "LANG=en_US.UTF-8", "ZENTRO_SYSTEM_CONF=" + conf, setting});
      EXPECT_EQ(r.status, 1) << r.out << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      EXPECT_NE(r.err.find("password authentication failed"), std::string::npos) << r.err;
      outputs.push_back(r);
    }
  }
  for (const ProgramRun& r : outputs) {
    EXPECT_EQ(r.out.find(secret), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find(secret), std::string::npos) << r.err;
  }
  const ProgramRun local = History({"--json"});
  EXPECT_EQ(local.out.find(secret), std::string::npos);
  EXPECT_EQ(testsupport::ReadText(state_ + "/zentro/history.db").find(secret), std::string::npos);
}

}  // namespace
