// The update history engine on real files: the store (layout, round trip,
// queries), the recorder (a run from start to end, the package hash, a
// damaged, locked or newer file), two processes writing at once, the times
// users give and the text forms.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "history/history_format.h"
#include "history/history_store.h"
#include "history/run_recorder.h"
#include "history/station.h"
#include "support/files.h"
#include "support/run_program.h"

namespace {

using history::Recorder;
using history::RunRecord;
using history::Store;

std::vector<RunRecord> QueryAll(const std::string& path, const history::Filter& filter = {}) {
  Store store;
  std::string why;
  EXPECT_TRUE(store.Open(path, Store::Mode::kRead, &why)) << why;
  std::vector<RunRecord> runs;
  EXPECT_TRUE(store.Query(
      filter,
      [&](const RunRecord& run) {
        runs.push_back(run);
        return true;
      },
      &why))
      << why;
  return runs;
}

// A run as a station or the window leaves it.
RunRecord MakeRun(const std::string& started, const std::string& result, int device = 0) {
  RunRecord run;
  run.started = started;
  run.ended = result == history::kInterrupted ? "" : started;
  run.host = "pc";
  run.user = "service";
  run.programVersion = "1.0";
  run.source = device > 0 ? "station" : "update";
  run.device = device;
  run.package = "/opt/zentro/qdpk.dll";
  run.packageSize = 1234;
  run.variant = "D";
  run.outcome = result == history::kInterrupted ? "" : "completed";
  run.result = result;
  run.images = {{"software", "usb", 4096, result == history::kPassed ? 4096 : 2048, 0.5, result,
                 result == history::kPassed ? "" : "Download failed"}};
  return run;
}

std::string Sql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string out;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 5000);  // the recorder's own threads may be at the file
    sqlite3_exec(
        db, sql.c_str(),
        [](void* o, int n, char** values, char**) {
          auto* text = static_cast<std::string*>(o);
          for (int i = 0; i < n; ++i) *text += std::string(i ? "|" : "") + (values[i] ? values[i] : "NULL");
          *text += "\n";
          return 0;
        },
        &out, nullptr);
  }
  sqlite3_close(db);
  return out;
}

bool Exec(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK && sqlite3_busy_timeout(db, 5000) == SQLITE_OK &&
            sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

// The first layout of the file (version 1), as zentro 1.0 made it.
const char* const kFirstLayout =
    "PRAGMA journal_mode=WAL;"
    "CREATE TABLE schema_version (version INTEGER NOT NULL);"
    "CREATE TABLE runs (id INTEGER PRIMARY KEY, started TEXT NOT NULL, ended TEXT, host_name TEXT NOT NULL,"
    " user_name TEXT NOT NULL, program_version TEXT NOT NULL, source TEXT NOT NULL, device INTEGER,"
    " package TEXT, package_size INTEGER, package_sha256 TEXT, signature TEXT NOT NULL DEFAULT 'unsigned',"
    " signature_key_id TEXT, signature_comment TEXT, variant TEXT, outcome TEXT,"
    " result TEXT NOT NULL DEFAULT 'interrupted');"
    "CREATE INDEX runs_by_start ON runs (started, id);"
    "CREATE TABLE images (run_id INTEGER NOT NULL REFERENCES runs (id) ON DELETE CASCADE,"
    " seq INTEGER NOT NULL, image TEXT NOT NULL, link TEXT, total INTEGER, sent INTEGER, seconds REAL,"
    " result TEXT NOT NULL DEFAULT 'interrupted', reason TEXT NOT NULL DEFAULT '',"
    " PRIMARY KEY (run_id, seq)) WITHOUT ROWID;"
    "INSERT INTO schema_version VALUES (1);"
    "INSERT INTO runs VALUES (1, '2026-01-05T08:00:00Z', '2026-01-05T08:01:00Z', 'pc', 'service', '1.0',"
    " 'station', 3, '/opt/zentro/qdpk.dll', 1234, NULL, 'unsigned', NULL, NULL, 'D', 'completed', 'failed');"
    "INSERT INTO images VALUES (1, 0, 'software', 'usb', 4096, 2048, 0.5, 'failed', 'Download failed');";

class HistoryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }
  testsupport::TempDir dir_{"zentro-history-test"};
  std::string path_ = dir_ / "state/zentro/history.db";
};

// A new file: the missing folders made with mode 0700, WAL mode, the
// current layout; a run with its images comes back field for field, unknown
// figures as unknown; saving it again changes that record only.
TEST_F(HistoryTest, StoreKeepsARunFieldForField) {
  Store store;
  platform::Text why;
  ASSERT_TRUE(store.Open(path_, Store::Mode::kWrite, &why)) << why.source;
  for (const std::string& folder : {dir_ / "state", dir_ / "state/zentro"}) {
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
  }
  RunRecord run = MakeRun("2026-03-01T10:00:00Z", history::kFailed, 4);
  run.packageSha256 = std::string(64, 'a');
  run.signature = {"verified", "0123456789ABCDEF", "release 2026-03, \"January\"\nmaps"};
  run.images.push_back({"map", "", -1, -1, -1, history::kFailed, "image missing"});
  ASSERT_TRUE(store.Save(&run, true, &why)) << why.source;
  EXPECT_GT(run.id, 0);
  RunRecord other = MakeRun("2026-03-01T11:00:00Z", history::kPassed);
  ASSERT_TRUE(store.Save(&other, false, &why)) << why.source;

  EXPECT_EQ(Sql(path_, "PRAGMA journal_mode"), "wal\n");
  EXPECT_EQ(Sql(path_, "SELECT version FROM schema_version"), std::to_string(history::kSchemaVersion) + "\n");

  std::vector<RunRecord> runs = QueryAll(path_);
  ASSERT_EQ(runs.size(), 2u);
  const RunRecord& back = runs[1];
  EXPECT_EQ(back.id, run.id);
  EXPECT_EQ(back.started, run.started);
  EXPECT_EQ(back.ended, run.ended);
  EXPECT_EQ(back.source, "station");
  EXPECT_EQ(back.device, 4);
  EXPECT_EQ(back.packageSize, 1234);
  EXPECT_EQ(back.packageSha256, run.packageSha256);
  EXPECT_EQ(back.signature.state, "verified");
  EXPECT_EQ(back.signature.keyId, "0123456789ABCDEF");
  EXPECT_EQ(back.signature.trustedComment, run.signature.trustedComment);
  ASSERT_EQ(back.images.size(), 2u);
  EXPECT_EQ(back.images[0].link, "usb");
  EXPECT_EQ(back.images[0].sent, 2048);
  EXPECT_DOUBLE_EQ(back.images[0].seconds, 0.5);
  EXPECT_EQ(back.images[1].link, "");
  EXPECT_EQ(back.images[1].total, -1);
  EXPECT_EQ(back.images[1].seconds, -1);
  EXPECT_EQ(back.images[1].reason, "image missing");

  run.images.pop_back();
  run.result = history::kPassed;
  ASSERT_TRUE(store.Save(&run, false, &why)) << why.source;
  runs = QueryAll(path_);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].result, history::kPassed);
  EXPECT_EQ(runs[1].images.size(), 1u);
  EXPECT_EQ(runs[0].id, other.id);
}

// The highest release sent with a key counts only verified runs of that key
// in which an image passed.
TEST_F(HistoryTest, HighestSentReleaseCountsOnlyWhatReachedADevice) {
  Store store;
  platform::Text why;
  ASSERT_TRUE(store.Open(path_, Store::Mode::kWrite, &why)) << why.source;
  std::int64_t highest = 0;
  ASSERT_TRUE(store.HighestSentRelease("AB12", &highest, &why)) << why.source;
  EXPECT_EQ(highest, -1);
  struct Row {
    const char* state;
    const char* key;
    std::int64_t release;
    const char* result;
  } rows[] = {
      {"verified", "AB12", 3, history::kPassed},      // counts
      {"verified", "AB12", 9, history::kFailed},      // nothing went
      {"verified", "CD34", 7, history::kPassed},      // another maker's key
      {"refused", "AB12", 8, history::kPassed},       // never verified
      {"verified", "AB12", 5, history::kPassed},      // counts: the highest
      {"verified", "AB12", -1, history::kPassed},     // release unknown
      {"verified", "AB12", 6, history::kInterrupted}  // never ended
  };
  std::vector<RunRecord> runs;
  for (const Row& row : rows) {
    RunRecord run = MakeRun("2026-03-01T10:00:00Z", row.result);
    run.signature = {row.state, row.key, "release:" + std::to_string(row.release)};
    run.packageRelease = row.release;
    runs.push_back(run);
  }
  ASSERT_TRUE(store.SaveAll(&runs, &why)) << why.source;
  ASSERT_TRUE(store.HighestSentRelease("AB12", &highest, &why)) << why.source;
  EXPECT_EQ(highest, 5);
  ASSERT_TRUE(store.HighestSentRelease("CD34", &highest, &why)) << why.source;
  EXPECT_EQ(highest, 7);
  const std::vector<RunRecord> back = QueryAll(path_);
  ASSERT_EQ(back.size(), std::size(rows));
  EXPECT_EQ(back.back().packageRelease, 3);
  EXPECT_EQ(back.front().packageRelease, 6);
  EXPECT_EQ(nlohmann::json::parse(history::JsonLine(back.front()))["package_release"], 6);
  EXPECT_TRUE(nlohmann::json::parse(history::JsonLine(back[1]))["package_release"].is_null());
}

// A file of layout 1 reads as it is (no release numbers), and the first
// write brings it to layout 2 with its runs kept.
TEST_F(HistoryTest, LayoutOneIsReadAsItIsAndMigratedByAWrite) {
  std::filesystem::create_directories(dir_ / "state/zentro");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
  const char* layout1 =
      "CREATE TABLE schema_version (version INTEGER NOT NULL); INSERT INTO schema_version VALUES (1);"
      "CREATE TABLE runs (id INTEGER PRIMARY KEY, started TEXT NOT NULL, ended TEXT, host_name TEXT NOT NULL,"
      " user_name TEXT NOT NULL, program_version TEXT NOT NULL, source TEXT NOT NULL, device INTEGER,"
      " package TEXT, package_size INTEGER, package_sha256 TEXT, signature TEXT NOT NULL DEFAULT 'unsigned',"
      " signature_key_id TEXT, signature_comment TEXT, variant TEXT, outcome TEXT,"
      " result TEXT NOT NULL DEFAULT 'interrupted');"
      "CREATE TABLE images (run_id INTEGER NOT NULL REFERENCES runs (id) ON DELETE CASCADE,"
      " seq INTEGER NOT NULL, image TEXT NOT NULL, link TEXT, total INTEGER, sent INTEGER, seconds REAL,"
      " result TEXT NOT NULL DEFAULT 'interrupted', reason TEXT NOT NULL DEFAULT '',"
      " PRIMARY KEY (run_id, seq)) WITHOUT ROWID;"
      "INSERT INTO runs (started, host_name, user_name, program_version, source, signature,"
      " signature_key_id, result) VALUES ('2026-01-01T00:00:00Z', 'pc', 'u', '1.0', 'update', 'verified',"
      " 'AB12', 'passed');"
      "INSERT INTO images (run_id, seq, image, result) VALUES (1, 0, 'software', 'passed');";
  ASSERT_EQ(sqlite3_exec(db, layout1, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);

  {
    Store reader;
    platform::Text why;
    ASSERT_TRUE(reader.Open(path_, Store::Mode::kRead, &why)) << why.source;
    std::int64_t highest = 0;
    ASSERT_TRUE(reader.HighestSentRelease("AB12", &highest, &why)) << why.source;
    EXPECT_EQ(highest, -1);
    const std::vector<RunRecord> runs = QueryAll(path_);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].packageRelease, -1);
  }
  EXPECT_EQ(Sql(path_, "SELECT version FROM schema_version"), "1\n");

  Store writer;
  platform::Text why;
  ASSERT_TRUE(writer.Open(path_, Store::Mode::kWrite, &why)) << why.source;
  EXPECT_EQ(Sql(path_, "SELECT version FROM schema_version"), std::to_string(history::kSchemaVersion) + "\n");
  RunRecord run = MakeRun("2026-02-01T00:00:00Z", history::kPassed);
  run.signature = {"verified", "AB12", "release:4"};
  run.packageRelease = 4;
  ASSERT_TRUE(writer.Save(&run, false, &why)) << why.source;
  EXPECT_EQ(Sql(path_, "SELECT id, package_release FROM runs ORDER BY id"), "1|NULL\n2|4\n");
  std::int64_t highest = 0;
  ASSERT_TRUE(writer.HighestSentRelease("AB12", &highest, &why)) << why.source;
  EXPECT_EQ(highest, 4);
}

// Newest first (a tie in time by record), with --since/--until bounds, the
// runs that did not pass, and a limit.
TEST_F(HistoryTest, QueriesFilterAndOrderTheRuns) {
  Store store;
  std::string why;
  ASSERT_TRUE(store.Open(path_, Store::Mode::kWrite, &why)) << why;
  std::vector<RunRecord> runs = {
      MakeRun("2026-02-28T23:59:59Z", history::kPassed), MakeRun("2026-03-01T00:00:00Z", history::kFailed),
      MakeRun("2026-03-01T12:00:00Z", history::kInterrupted),
      MakeRun("2026-03-01T12:00:00Z", history::kPassed), MakeRun("2026-03-02T00:00:00Z", history::kPassed)};
  ASSERT_TRUE(store.SaveAll(&runs, &why)) << why;
  auto ids = [&](const history::Filter& f) {
    std::vector<std::int64_t> out;
    for (const RunRecord& r : QueryAll(path_, f)) out.push_back(r.id);
    return out;
  };
  struct Case {
    history::Filter filter;
    std::vector<std::int64_t> ids;
  } cases[] = {
      {{}, {5, 4, 3, 2, 1}},
      {{"2026-03-01T00:00:00Z", "", false, 0}, {5, 4, 3, 2}},
      {{"2026-03-01T00:00:00Z", "2026-03-02T00:00:00Z", false, 0}, {4, 3, 2}},
      {{"", "", true, 0}, {3, 2}},
      {{"", "", false, 2}, {5, 4}},
      {{"2026-03-01T00:00:01Z", "", true, 1}, {3}},
      {{"2026-03-03T00:00:00Z", "", false, 0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter.since + " " + c.filter.before);
    EXPECT_EQ(ids(c.filter), c.ids);
  }
  // A file that is not there reads as an empty history, and is not made.
  EXPECT_TRUE(QueryAll(dir_ / "none/history.db").empty());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "none"));
}

TEST_F(HistoryTest, TimesUsersGive) {
  struct Case {
    const char* text;
    const char* utc;  // null: refused
    bool dateOnly;
  } cases[] = {
      {"2026-03-01", "2026-03-01T00:00:00Z", true},
      {"2024-02-29", "2024-02-29T00:00:00Z", true},
      {"2026-03-01T14:30", "2026-03-01T14:30:00Z", false},
      {"2026-03-01 14:30:05", "2026-03-01T14:30:05Z", false},
      {"2026-03-01T14:30:05Z", "2026-03-01T14:30:05Z", false},
      {"2026-03-01T00:30:00+01:00", "2026-02-28T23:30:00Z", false},
      {"2026-03-01T23:30:00-0530", "2026-03-02T05:00:00Z", false},
      {"2026-03-01T23:30:00+02", "2026-03-01T21:30:00Z", false},
      {"2026-02-29", nullptr, false},
      {"2026-13-01", nullptr, false},
      {"2026-3-1", nullptr, false},
      {"2026-03-01T24:00", nullptr, false},
      {"2026-03-01T14:30:05Q", nullptr, false},
      {"2026-03-01T14:30:05Z ", nullptr, false},
      {"2026-03-01T14", nullptr, false},
      {"yesterday", nullptr, false},
      {"", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string utc;
    bool dateOnly = !c.dateOnly;
    EXPECT_EQ(history::ParseUserTime(c.text, &utc, &dateOnly), c.utc != nullptr);
    if (!c.utc) continue;
    EXPECT_EQ(utc, c.utc);
    EXPECT_EQ(dateOnly, c.dateOnly);
  }
  EXPECT_EQ(history::AddSeconds("2026-02-28T00:00:00Z", 86400), "2026-03-01T00:00:00Z");
  EXPECT_EQ(history::AddSeconds("2026-12-31T23:59:59Z", 1), "2027-01-01T00:00:00Z");
  EXPECT_EQ(history::AddSeconds("2026-12-31", 1), "");
}

// A run through the recorder: written at its start (result "interrupted",
// no end), each image as it begins and ends, complete at its end with the
// images in the run's order, the package's SHA-256 once known.
TEST_F(HistoryTest, RecorderWritesTheRunAsItGoes) {
  const std::string package = testsupport::WriteFileIn(dir_.path(), "qdpk.dll", {'a', 'b', 'c'});
  Recorder recorder("window", path_);
  recorder.Begin(0, package, "D");
  EXPECT_TRUE(recorder.TakeNotices().empty());
  std::vector<RunRecord> runs = QueryAll(path_);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].result, history::kInterrupted);
  EXPECT_EQ(runs[0].ended, "");
  EXPECT_EQ(runs[0].source, "window");
  EXPECT_EQ(runs[0].variant, "D");
  EXPECT_EQ(runs[0].package, package);
  EXPECT_EQ(runs[0].packageSize, 3);
  EXPECT_EQ(runs[0].programVersion, history::ProgramVersion());
  EXPECT_FALSE(runs[0].host.empty());
  EXPECT_FALSE(runs[0].user.empty());
  EXPECT_EQ(runs[0].signature.state, "unsigned");

  recorder.ImageStarted("software", "usb", 4096);
  runs = QueryAll(path_);
  ASSERT_EQ(runs[0].images.size(), 1u);
  EXPECT_EQ(runs[0].images[0].result, history::kInterrupted);
  EXPECT_EQ(runs[0].images[0].total, 4096);
  recorder.ImageEnded("software", false, 4096, 2048,
                      platform::Text::Same("Download failed: 2048 of 4096 bytes sent"));

  // The hash comes from its own thread: it is in the record from the first
  // write after it is known (bounded wait).
  recorder.SetSignature({"verified", "KEY", "comment"});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (recorder.Current().packageSha256.empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    recorder.SetSignature({"verified", "KEY", "comment"});
  }
  recorder.End(
      "completed", false,
      {{"voice", history::kFailed, platform::Text::Same("image missing")},
       {"software", history::kFailed, platform::Text::Same("Download failed: 2048 of 4096 bytes sent")}});
  EXPECT_TRUE(recorder.TakeNotices().empty());
  runs = QueryAll(path_);
  ASSERT_EQ(runs.size(), 1u);
  const RunRecord& run = runs[0];
  EXPECT_EQ(run.result, history::kFailed);
  EXPECT_EQ(run.outcome, "completed");
  EXPECT_FALSE(run.ended.empty());
  EXPECT_EQ(run.packageSha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(run.signature.state, "verified");
  ASSERT_EQ(run.images.size(), 2u);
  EXPECT_EQ(run.images[0].image, "voice");
  EXPECT_EQ(run.images[0].link, "");
  EXPECT_EQ(run.images[0].reason, "image missing");
  EXPECT_EQ(run.images[1].image, "software");
  EXPECT_EQ(run.images[1].link, "usb");
  EXPECT_EQ(run.images[1].sent, 2048);
  EXPECT_GE(run.images[1].seconds, 0);
  EXPECT_EQ(run.images[1].result, history::kFailed);

  // The next run of the recorder keeps the signature and the known hash.
  recorder.Begin(2, package, "D");
  EXPECT_EQ(recorder.Current().signature.state, "verified");
  EXPECT_EQ(recorder.Current().packageSha256, run.packageSha256);
  EXPECT_EQ(QueryAll(path_).size(), 2u);
}

// A file that is no database, or a damaged one: set aside under a new name
// with its bytes, a new file started, the run recorded there, and a notice
// that says so. A file of a newer layout is left alone: the run goes
// unrecorded with a notice.
TEST_F(HistoryTest, DamagedFileIsSetAsideAndNewerOneLeftAlone) {
  std::filesystem::create_directories(dir_ / "state/zentro");
  const testsupport::Bytes garbage = testsupport::RandomBytes(8192, 7);
  ASSERT_TRUE(testsupport::WriteBytes(path_, garbage));
  {
    Recorder recorder("update", path_);
    recorder.Begin(0, "", "D");
    const std::vector<platform::Text> notices = recorder.TakeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].source.find("was damaged: kept as " + path_ + ".damaged-"), std::string::npos)
        << notices[0].source;
    recorder.End("usb_absent", false, {});
    EXPECT_TRUE(recorder.TakeNotices().empty());
  }
  std::vector<std::string> aside;
  for (const auto& e : std::filesystem::directory_iterator(dir_ / "state/zentro"))
    if (e.path().filename().string().find("history.db.damaged-") == 0) aside.push_back(e.path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(testsupport::ReadBytes(aside[0]), garbage);
  std::vector<RunRecord> runs = QueryAll(path_);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].outcome, "usb_absent");

  // A newer layout.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
  const std::string newer =
      "UPDATE schema_version SET version = " + std::to_string(history::kSchemaVersion + 1);
  ASSERT_EQ(sqlite3_exec(db, newer.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  Recorder recorder("update", path_);
  recorder.Begin(0, "", "D");
  recorder.End("completed", true, {});
  const std::vector<platform::Text> notices = recorder.TakeNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].source.find("newer zentro"), std::string::npos) << notices[0].source;
  EXPECT_EQ(Sql(path_, "SELECT count(*) FROM runs"), "1\n");
  Store store;
  std::string why;
  EXPECT_FALSE(store.Open(path_, Store::Mode::kRead, &why));
  EXPECT_NE(why.find("newer zentro"), std::string::npos) << why;
}

// Another program holds the file locked: the run's first write waits the
// busy time-out, then gives up with one notice and the run's other writes
// are skipped at once; once the lock is gone the next run is recorded.
TEST_F(HistoryTest, LockedFileCostsOneTimeoutAndANotice) {
  { Recorder("update", path_).Begin(0, "", "D"); }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  Recorder recorder("update", path_);
  const auto start = std::chrono::steady_clock::now();
  recorder.Begin(0, "", "D");
  recorder.ImageStarted("software", "usb", 10);
  recorder.ImageEnded("software", true, 10, 10, {});
  recorder.End("completed", true, {{"software", history::kPassed, {}}});
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::milliseconds(history::kBusyTimeoutMs - 50));
  EXPECT_LT(elapsed, std::chrono::milliseconds(history::kBusyTimeoutMs * 3));
  const std::vector<platform::Text> notices = recorder.TakeNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].source.find("locked"), std::string::npos) << notices[0].source;
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);

  recorder.Begin(0, "", "D");
  recorder.End("completed", true, {});
  EXPECT_TRUE(recorder.TakeNotices().empty());
  EXPECT_EQ(Sql(path_, "SELECT count(*) FROM runs"), "2\n");
}

// Two processes (the window and a station) record runs into one file at
// the same time, from before it exists: one layout is made, every run of
// both is there, complete, and neither saw a problem.
TEST_F(HistoryTest, TwoProcessesWriteAtOnce) {
  constexpr int kRuns = 150;
  auto record = [&](const char* source) {
    Recorder recorder(source, path_);
    int problems = 0;
    for (int i = 0; i < kRuns; ++i) {
      recorder.Begin(i + 1, "", "D");
      recorder.ImageStarted("voice", "usb", 100);
      recorder.ImageEnded("voice", true, 100, 100, {});
      recorder.ImageStarted("software", "serial", 200);
      recorder.ImageEnded("software", true, 200, 200, {});
      recorder.End("completed", true, {{"voice", history::kPassed, {}}, {"software", history::kPassed, {}}});
      for (const platform::Text& notice : recorder.TakeNotices()) {
        std::fprintf(stderr, "%s: %s\n", source, notice.source.c_str());
        ++problems;
      }
    }
    return problems;
  };
  pid_t children[2];
  for (int k = 0; k < 2; ++k) {
    children[k] = ::fork();
    ASSERT_GE(children[k], 0);
    if (children[k] == 0) ::_exit(record(k == 0 ? "window" : "station") == 0 ? 0 : 1);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a writer saw a problem";
  }
  EXPECT_EQ(Sql(path_,
                "SELECT source, count(*), sum(result = 'passed'), count(DISTINCT device) FROM runs"
                " GROUP BY source ORDER BY source"),
            "station|150|150|150\nwindow|150|150|150\n");
  EXPECT_EQ(Sql(path_, "SELECT count(*) FROM schema_version"), "1\n");
  EXPECT_EQ(Sql(path_, "SELECT count(*) FROM images"), "600\n");
}

TEST_F(HistoryTest, TextForms) {
  struct Case {
    const char* text;
    const char* csv;
  } fields[] = {
      {"plain", "plain"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r", "\"cr\r\""},
      {"语音 成功", "语音 成功"},
  };
  for (const Case& c : fields) EXPECT_EQ(history::CsvField(c.text), c.csv) << c.text;

  RunRecord run = MakeRun("2026-03-01T10:00:00Z", history::kFailed, 2);
  run.id = 7;
  run.ended = "2026-03-01T10:00:41.207Z";
  run.runId = "1b4e28ba-2fa1-41d2-883f-0016d3cca427";
  run.stationId = "a3bb189e-8bf9-4888-9912-ace4e6543002";
  run.images[0].reason = "Download failed: 2048 of 4096 bytes sent, the device went away.";
  run.images.insert(run.images.begin(), {"voice", "usb", 10, 10, 1.23456, history::kPassed, {}});
  const std::string heading = history::CsvHeading();
  const std::string line = history::CsvLine(run);
  ASSERT_EQ(line.substr(line.size() - 2), "\r\n");
  EXPECT_EQ(std::count(heading.begin(), heading.end(), ','), 17 + 18 + 2 - 1);
  EXPECT_EQ(heading.substr(heading.size() - 20), ",run_id,station_id\r\n");
  // Times to the millisecond (a time stored to the second gains ".000").
  EXPECT_EQ(
      line,
      "7,2026-03-01T10:00:00.000Z,2026-03-01T10:00:41.207Z,failed,completed,station,2,pc,service,1.0,"
      "/opt/zentro/qdpk.dll,1234,,unsigned,,,D,usb,10,10,1.235,passed,,,,,,,,usb,4096,2048,0.500,failed,"
      "\"Download failed: 2048 of 4096 bytes sent, the device went away.\","
      "1b4e28ba-2fa1-41d2-883f-0016d3cca427,a3bb189e-8bf9-4888-9912-ace4e6543002\r\n");

  const nlohmann::json j = nlohmann::json::parse(history::JsonLine(run));
  EXPECT_EQ(j["id"], 7);
  EXPECT_EQ(j["run_id"], run.runId);
  EXPECT_EQ(j["station_id"], run.stationId);
  EXPECT_EQ(j["host"], "pc");
  EXPECT_EQ(j["started"], "2026-03-01T10:00:00.000Z");
  EXPECT_EQ(j["ended"], "2026-03-01T10:00:41.207Z");
  EXPECT_EQ(j["result"], "failed");
  EXPECT_EQ(j["source"], "station");
  EXPECT_EQ(j["device"], 2);
  EXPECT_TRUE(j["package_sha256"].is_null());
  EXPECT_EQ(j["signature"]["state"], "unsigned");
  EXPECT_TRUE(j["signature"]["key_id"].is_null());
  ASSERT_EQ(j["images"].size(), 2u);
  EXPECT_EQ(j["images"][0]["seconds"], 1.235);
  EXPECT_EQ(j["images"][1]["sent"], 2048);
  EXPECT_EQ(j["images"][1]["reason"], run.images[1].reason);

  // Texts that need escaping: quotes, control characters, Chinese, and
  // bytes that are no UTF-8 (written as U+FFFD); every line parses.
  run.package = "/home/王/qdpk \"new\".dll";
  run.images[1].reason = std::string("tab\there\x01 \xff\xfe end");
  const nlohmann::json e = nlohmann::json::parse(history::JsonLine(run));
  EXPECT_EQ(e["package"], run.package);
  EXPECT_EQ(e["images"][1]["reason"], "tab\there\x01 \xef\xbf\xbd\xef\xbf\xbd end");
  EXPECT_EQ(history::JsonLine(run).find('\t'), std::string::npos);

  run.result = history::kInterrupted;
  run.ended.clear();
  run.outcome.clear();
  run.images[1].sent = -1;
  const nlohmann::json k = nlohmann::json::parse(history::JsonLine(run));
  EXPECT_TRUE(k["ended"].is_null());
  EXPECT_TRUE(k["outcome"].is_null());
  EXPECT_TRUE(k["images"][1]["sent"].is_null());
  EXPECT_EQ(history::TableLine(run).find("2026-03-01 10:00:00  interrupted  -"), 0u)
      << history::TableLine(run);
}

// A file of an older layout (the first, or the second, which added the
// package's release) is taken to the current one when it is opened for
// writing, its runs kept; one that is only read stays as it was and reads
// as before.
TEST_F(HistoryTest, OlderLayoutsAreMigratedWhenWritten) {
  for (const char* second : {"",
                             "ALTER TABLE runs ADD COLUMN package_release INTEGER;"
                             "UPDATE schema_version SET version = 2;"}) {
    const int layout = *second ? 2 : 1;
    SCOPED_TRACE(layout);
    std::filesystem::remove_all(dir_ / "state");
    std::filesystem::create_directories(dir_ / "state/zentro");
    ASSERT_TRUE(Exec(path_, std::string(kFirstLayout) + second));
    std::vector<RunRecord> runs = QueryAll(path_);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].device, 3);
    EXPECT_EQ(runs[0].started, "2026-01-05T08:00:00Z");
    EXPECT_EQ(runs[0].images[0].reason, "Download failed");
    EXPECT_EQ(Sql(path_, "SELECT version FROM schema_version"), std::to_string(layout) + "\n");

    Recorder recorder("update", path_);
    recorder.Begin(0, "", "D");
    recorder.End("completed", false,
                 {{"voice", history::kFailed, platform::Text::translate("T", "image missing")}});
    EXPECT_TRUE(recorder.TakeNotices().empty());
    EXPECT_EQ(Sql(path_, "SELECT version FROM schema_version"),
              std::to_string(history::kSchemaVersion) + "\n");
    EXPECT_EQ(Sql(path_, "SELECT count(package_release) FROM runs"), "0\n");  // there, unknown
    runs = QueryAll(path_);
    ASSERT_EQ(runs.size(), 2u);
    // The old run: its times to the millisecond, an id of its own and this
    // station's, waiting to be copied like the new one.
    const std::string station = testsupport::ReadText(dir_ / "state/zentro/station-id");
    EXPECT_EQ(runs[1].started, "2026-01-05T08:00:00.000Z");
    EXPECT_EQ(runs[1].ended, "2026-01-05T08:01:00.000Z");
    EXPECT_TRUE(history::IsUuid(runs[1].runId)) << runs[1].runId;
    EXPECT_EQ(runs[1].stationId + "\n", station);
    EXPECT_EQ(runs[1].images[0].sent, 2048);
    EXPECT_EQ(runs[1].images[0].reasonRecipe, "");
    EXPECT_EQ(runs[0].stationId, runs[1].stationId);
    EXPECT_NE(runs[0].runId, runs[1].runId);
    EXPECT_EQ(runs[0].images[0].reason, "image missing");
    EXPECT_NE(runs[0].images[0].reasonRecipe, "");
    EXPECT_EQ(Sql(path_, "SELECT count(*) FROM runs WHERE copied < revision"), "2\n");
  }
}

// A reason is shown in the reader's language, made again from how it was
// made; without that, or when it would not give the text recorded, as
// written. JSON and CSV keep it as written.
TEST_F(HistoryTest, ReasonsReadInTheReadersLanguage) {
  using platform::Text;
  platform::SetTranslator(nullptr);
  const Text reason =
      Text::translate("UpdateRecord", "Download failed: %1")
          .Arg({Text::translate("UpdateRecord", "the device went away after %1 bytes").Arg({"2048"})});
  RunRecord run = MakeRun("2026-03-01T10:00:00Z", history::kFailed);
  run.images[0].reason = reason.source;
  run.images[0].reasonRecipe = reason.recipe;
  platform::SetTranslator([](const char* context, const char* source) -> std::string {
    const std::string s = source;
    if (s == "Download failed: %1") return "下载失败：%1";
    if (s == "the device went away after %1 bytes") return "设备在 %1 字节后断开";
    return source;
  });
  const std::string chinese = "下载失败：设备在 2048 字节后断开";
  EXPECT_EQ(history::ReasonForPeople(run.images[0]), chinese);
  EXPECT_NE(history::TableLine(run).find("software failed (" + chinese + ")"), std::string::npos);
  EXPECT_NE(history::JsonLine(run).find(reason.source), std::string::npos);
  EXPECT_NE(history::CsvLine(run).find(reason.source), std::string::npos);
  history::ImageRecord image = run.images[0];
  image.reason = "Download failed: something else";  // the recipe does not make it
  EXPECT_EQ(history::ReasonForPeople(image), image.reason);
  image.reasonRecipe = "{not json";
  EXPECT_EQ(history::ReasonForPeople(image), image.reason);
  platform::SetTranslator(nullptr);
}

// Damage inside a history of 3,000 runs that the writes never run into (a
// page overwritten): the check of the file opened for writing finds it, the
// next write sets the file aside with notices and records the run in a new
// file. Reading the damaged file hands on the runs it can read and then says
// that the rest is damaged.
TEST_F(HistoryTest, DamageInsideTheFileIsFoundAndSetAside) {
  const std::string whole = dir_ / "whole.db";
  {
    Store store;
    std::string why;
    ASSERT_TRUE(store.Open(whole, Store::Mode::kWrite, &why)) << why;
    std::vector<RunRecord> runs;
    for (int i = 0; i < 3000; ++i)
      runs.push_back(MakeRun(history::AddSeconds("2026-01-01T00:00:00Z", 60LL * i),
                             i % 7 ? history::kPassed : history::kFailed, i % 50 + 1));
    ASSERT_TRUE(store.SaveAll(&runs, &why)) << why;
  }
  ASSERT_TRUE(Exec(whole, "PRAGMA wal_checkpoint(TRUNCATE)"));
  const testsupport::Bytes bytes = testsupport::ReadBytes(whole);
  int partlyRead = 0;
  for (const int page : {10, 20, 40}) {
    SCOPED_TRACE(page);
    std::filesystem::remove_all(dir_ / "state");
    std::filesystem::create_directories(dir_ / "state/zentro");
    testsupport::Bytes damaged = bytes;
    const testsupport::Bytes garbage = testsupport::RandomBytes(4096, static_cast<std::uint32_t>(page));
    std::copy(garbage.begin(), garbage.end(), damaged.begin() + (page - 1) * 4096);
    ASSERT_TRUE(testsupport::WriteBytes(path_, damaged));

    // Reading: what can be read, then why the rest cannot.
    Store store;
    std::string why;
    ASSERT_TRUE(store.Open(path_, Store::Mode::kRead, &why)) << why;
    int read = 0;
    if (!store.Query(
            {},
            [&](const RunRecord&) {
              ++read;
              return true;
            },
            &why)) {
      ++partlyRead;
      EXPECT_TRUE(store.LastFailureWasDamage());
      EXPECT_EQ(why, "history file " + path_ + " is damaged (database disk image is malformed): " +
                         std::to_string(read) + " runs could be read, the rest cannot");
    }
    store.Close();

    Recorder recorder("update", path_);
    recorder.Begin(0, "", "D");
    ASSERT_TRUE(recorder.WaitForCheck(20000));
    recorder.End("completed", true, {});
    const std::vector<platform::Text> notices = recorder.TakeNotices();
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].source.rfind("history file " + path_ + " is damaged: ", 0), 0u) << notices[0].source;
    EXPECT_NE(notices[1].source.find("was damaged: kept as " + path_ + ".damaged-"), std::string::npos)
        << notices[1].source;
    const std::vector<RunRecord> runs = QueryAll(path_);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].result, history::kPassed);
  }
  EXPECT_GE(partlyRead, 1);
}

// A FIFO in place of the history file or of its log: reading and recording
// say at once that it is not a regular file; nothing waits for a writer.
TEST_F(HistoryTest, FifoInPlaceOfTheFileIsRefusedAtOnce) {
  for (const char* suffix : {"", "-wal"}) {
    SCOPED_TRACE(suffix);
    std::filesystem::remove_all(dir_ / "state");
    if (*suffix) {
      Store store;
      std::string why;
      ASSERT_TRUE(store.Open(path_, Store::Mode::kWrite, &why)) << why;
    }
    std::filesystem::create_directories(dir_ / "state/zentro");
    std::filesystem::remove(path_ + suffix);
    ASSERT_EQ(::mkfifo((path_ + suffix).c_str(), 0600), 0);
    const std::string expected = "history file " + path_ + ": " + path_ + suffix + " is not a regular file";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Store store;
      std::string why;
      const bool read = store.Open(path_, Store::Mode::kRead, &why);
      Recorder recorder("update", path_);
      recorder.Begin(0, "", "D");
      recorder.End("completed", true, {});
      const std::vector<platform::Text> notices = recorder.TakeNotices();
      ::_exit(!read && why == expected && notices.size() == 1 && notices[0].source == expected ? 0 : 1);
    }
    int status = 0;
    ASSERT_TRUE(testsupport::WaitForChild(child, 10000, &status)) << "the open waited";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

}  // namespace
