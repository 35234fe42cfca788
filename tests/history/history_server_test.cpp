// The history server (a PostgreSQL server of the test's own, one for the
// whole binary, each test with a database of its own): the setting, the
// sender copying a station's runs once and following their changes, the
// server's view read back field for field, and the faults a workshop meets
// (server down, login refused, a slow answer, a connection dropped in the
// middle of a copy, a full disk, a newer layout): recording goes on, the
// run says once why its copy waits, and nothing is lost or doubled.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "history/history_server.h"
#include "history/history_store.h"
#include "history/run_recorder.h"
#include "history/server_sender.h"
#include "history/station.h"
#include "support/files.h"
#include "support/pg_server.h"

namespace {

using history::RunRecord;
using history::Sender;
using history::Store;

constexpr const char* kPassword = "st4tion-Secret!";

// The server of this binary, shared by its tests.
testsupport::PgServer* g_server = nullptr;

RunRecord MakeRun(int i, const std::string& result) {
  RunRecord run;
  run.started = history::WithMilliseconds(history::AddSeconds("2026-03-01T08:00:00Z", 60LL * i));
  run.started[20] = static_cast<char>('0' + i % 10);  // milliseconds of its own
  if (result != history::kInterrupted) {
    run.ended = history::WithMilliseconds(history::AddSeconds("2026-03-01T08:00:40Z", 60LL * i));
    run.outcome = "completed";
  }
  run.host = "bench-" + std::to_string(i % 2);
  run.user = "service";
  run.programVersion = "1.0";
  run.source = "station";
  run.device = i + 1;
  run.package = "/opt/zentro/qdpk.dll";
  run.packageSize = 7340128;
  run.packageSha256 = std::string(64, 'c');
  run.signature = {"verified", "0123456789ABCDEF", "release 2026-03, \"March\"\nline 2"};
  run.variant = "D";
  run.packageRelease = i % 3 == 0 ? -1 : i;  // unknown for some
  run.result = result;
  const platform::Text reason = platform::Text::translate("UsbDownload", "image missing");
  run.images = {{"voice", "serial", 3072, 3072, 1.25, history::kPassed, ""},
                {"map", "usb", 8192, result == history::kPassed ? 8192 : 4096, 0.5,
                 result == history::kPassed ? history::kPassed : history::kFailed,
                 result == history::kPassed ? "" : "Download failed: 王 \xff", ""},
                {"software", "", -1, -1, -1, result == history::kInterrupted ? result : history::kFailed,
                 reason.source, reason.recipe}};
  if (result == history::kPassed) run.images.pop_back();
  return run;
}

class HistoryServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    g_server = testsupport::SharedPgServer(
        {std::string("CREATE ROLE station LOGIN PASSWORD '") + kPassword + "'"}, &why);
    if (!g_server && !testsupport::PgServer::Available(nullptr)) GTEST_SKIP() << "no PostgreSQL server here";
    ASSERT_NE(g_server, nullptr) << why;
    ASSERT_FALSE(dir_.path().empty());
    db_ = "t" + std::to_string(++databases_);
    std::string out;
    ASSERT_TRUE(g_server->Sql("CREATE DATABASE " + db_ + " OWNER station", &out)) << out;
    conninfo_ = g_server->Conninfo(db_, "station", kPassword);
  }

  std::string ServerSql(const std::string& sql) {
    std::string out;
    EXPECT_TRUE(g_server->Sql(sql, &out, db_)) << out;
    return out;
  }

  std::vector<RunRecord> ServerRuns(const history::Filter& filter = {}) {
    history::ServerConnection server(conninfo_);
    platform::Text why;
    std::vector<RunRecord> runs;
    EXPECT_TRUE(server.Open(false, &why)) << why.source;
    EXPECT_TRUE(server.Query(
        filter,
        [&](const RunRecord& run) {
          runs.push_back(run);
          return true;
        },
        &why))
        << why.source;
    return runs;
  }

  std::vector<RunRecord> LocalRuns() {
    Store store;
    std::string why;
    std::vector<RunRecord> runs;
    EXPECT_TRUE(store.Open(path_, Store::Mode::kRead, &why)) << why;
    EXPECT_TRUE(store.Query(
        {},
        [&](const RunRecord& run) {
          runs.push_back(run);
          return true;
        },
        &why))
        << why;
    return runs;
  }

  std::int64_t Waiting() {
    Store store;
    std::string why;
    EXPECT_TRUE(store.Open(path_, Store::Mode::kWrite, &why)) << why;
    platform::Text w;
    return store.CountPending(&w);
  }

  // Waits (bounded) for the sender, and says whether it got through.
  static bool Copied(Sender& sender) {
    EXPECT_TRUE(sender.WaitIdle(30000));
    const Sender::State state = sender.Now();
    return !state.failed;
  }

  static int databases_;
  testsupport::TempDir dir_{"zentro-history-server-test"};
  std::string path_ = dir_ / "state/zentro/history.db";
  std::string db_, conninfo_;
};

int HistoryServerTest::databases_ = 0;

void ExpectSameRun(const RunRecord& server, const RunRecord& local) {
  SCOPED_TRACE(local.runId);
  EXPECT_EQ(server.runId, local.runId);
  EXPECT_EQ(server.stationId, local.stationId);
  EXPECT_EQ(server.host, local.host);
  EXPECT_EQ(server.started, local.started);
  EXPECT_EQ(server.ended, local.ended);
  EXPECT_EQ(server.user, local.user);
  EXPECT_EQ(server.source, local.source);
  EXPECT_EQ(server.device, local.device);
  EXPECT_EQ(server.package, local.package);
  EXPECT_EQ(server.packageSize, local.packageSize);
  EXPECT_EQ(server.packageSha256, local.packageSha256);
  EXPECT_EQ(server.signature.state, local.signature.state);
  EXPECT_EQ(server.signature.keyId, local.signature.keyId);
  EXPECT_EQ(server.signature.trustedComment, local.signature.trustedComment);
  EXPECT_EQ(server.variant, local.variant);
  EXPECT_EQ(server.packageRelease, local.packageRelease);
  EXPECT_EQ(server.outcome, local.outcome);
  EXPECT_EQ(server.result, local.result);
  ASSERT_EQ(server.images.size(), local.images.size());
  for (std::size_t i = 0; i < local.images.size(); ++i) {
    const history::ImageRecord& a = server.images[i];
    const history::ImageRecord& b = local.images[i];
    EXPECT_EQ(a.image, b.image);
    EXPECT_EQ(a.link, b.link);
    EXPECT_EQ(a.total, b.total);
    EXPECT_EQ(a.sent, b.sent);
    EXPECT_DOUBLE_EQ(a.seconds, b.seconds);
    EXPECT_EQ(a.result, b.result);
    // Bytes that are no UTF-8 reach the server as U+FFFD.
    EXPECT_EQ(a.reason, b.reason.find('\xff') == std::string::npos ? b.reason : "Download failed: 王 \uFFFD");
    EXPECT_EQ(a.reasonRecipe, b.reasonRecipe);
  }
}

// A station's runs reach the server once, field for field, newest first;
// the tables are made on first contact. Sent again (as after a lost
// answer) nothing doubles; an interrupted run that completed later is
// copied again and replaces the earlier state; an older state never
// replaces a newer one.
TEST_F(HistoryServerTest, RunsAreCopiedOnceAndFollowTheirChanges) {
  std::vector<RunRecord> runs = {MakeRun(0, history::kPassed), MakeRun(1, history::kFailed),
                                 MakeRun(2, history::kInterrupted)};
  {
    Store store;
    std::string why;
    ASSERT_TRUE(store.Open(path_, Store::Mode::kWrite, &why)) << why;
    ASSERT_TRUE(store.SaveAll(&runs, &why)) << why;
  }
  EXPECT_EQ(Waiting(), 3);
  Sender sender(path_, conninfo_);
  sender.Copy();
  ASSERT_TRUE(Copied(sender)) << sender.Now().why.source;
  EXPECT_EQ(sender.Now().copied, 3);
  EXPECT_EQ(Waiting(), 0);
  EXPECT_EQ(ServerSql("SELECT version FROM schema_version"), "1\n");
  const std::vector<RunRecord> local = LocalRuns();
  std::vector<RunRecord> server = ServerRuns();
  ASSERT_EQ(server.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) ExpectSameRun(server[i], local[i]);

  // Sent again: nothing changes, nothing doubles.
  ServerSql("UPDATE runs SET copied_at = '2000-01-01'");
  history::ServerConnection connection(conninfo_);
  platform::Text why;
  ASSERT_TRUE(connection.Open(true, &why)) << why.source;
  ASSERT_TRUE(connection.CopyRuns(local, &why)) << why.source;
  EXPECT_EQ(ServerSql("SELECT count(*), count(*) FILTER (WHERE copied_at > '2000-01-01') FROM runs"),
            "3|0\n");
  EXPECT_EQ(ServerSql("SELECT count(*) FROM images"), "8\n");

  // The interrupted run completes: it waits again, and replaces the
  // earlier state (its images too).
  RunRecord completed = local[0];
  ASSERT_EQ(completed.result, history::kInterrupted);
  completed.result = history::kPassed;
  completed.ended = "2026-03-01T08:02:41.500Z";
  completed.outcome = "completed";
  completed.images.resize(1);
  {
    Store store;
    std::string w;
    ASSERT_TRUE(store.Open(path_, Store::Mode::kWrite, &w)) << w;
    platform::Text t;
    ASSERT_TRUE(store.Save(&completed, false, &t)) << t.source;
  }
  EXPECT_EQ(Waiting(), 1);
  sender.Copy();
  ASSERT_TRUE(Copied(sender)) << sender.Now().why.source;
  server = ServerRuns();
  ASSERT_EQ(server.size(), 3u);
  ExpectSameRun(server[0], LocalRuns()[0]);
  EXPECT_EQ(ServerSql("SELECT count(*) FROM images"), "6\n");
  // The earlier state, sent late, changes nothing.
  ASSERT_TRUE(connection.CopyRuns({local[0]}, &why)) << why.source;
  EXPECT_EQ(ServerRuns()[0].result, history::kPassed);

  // Filters as the local history has them, and a station by id or host.
  struct Case {
    history::Filter filter;
    std::vector<int> devices;
  } cases[] = {
      {{}, {3, 2, 1}},
      {{"2026-03-01T08:01:00Z", "", false, 0}, {3, 2}},
      {{"", "2026-03-01T08:01:00Z", false, 0}, {1}},
      {{"", "", true, 0}, {2}},
      {{"", "", false, 1}, {3}},
      {{"", "", false, 0, "bench-1"}, {2}},
      {{"", "", false, 0, local[0].stationId}, {3, 2, 1}},
      {{"", "", false, 0, "nobody"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter.since + "|" + c.filter.before + "|" + c.filter.station);
    std::vector<int> devices;
    for (const RunRecord& r : ServerRuns(c.filter)) devices.push_back(r.device);
    EXPECT_EQ(devices, c.devices);
  }
}

// Runs recorded while the server is down wait in the local file; the
// recorder never waits, and each run says once that its copy waits and
// why. Once the server is back, the next copy takes them all, once.
TEST_F(HistoryServerTest, ServerDownThenBack) {
  Sender sender(path_, conninfo_);
  history::Recorder recorder("station", path_);
  recorder.UseSender(&sender);
  auto run = [&](int device) {
    recorder.Begin(device, "", "D");
    ASSERT_TRUE(sender.WaitIdle(30000));  // the copy of what waits from before has ended
    recorder.ImageStarted("software", "usb", 100);
    recorder.ImageEnded("software", true, 100, 100, {});
    recorder.End("completed", true, {{"software", history::kPassed, {}}});
    ASSERT_TRUE(sender.WaitIdle(30000));
  };
  run(1);
  EXPECT_TRUE(recorder.TakeNotices().empty());
  g_server->Stop();
  run(2);
  run(3);
  std::vector<platform::Text> notices = recorder.TakeNotices();
  ASSERT_EQ(notices.size(), 2u);  // one a run
  for (const platform::Text& notice : notices) {
    EXPECT_EQ(
        notice.source.rfind("the copy to the history server waits: cannot reach the history server: ", 0), 0u)
        << notice.source;
  }
  EXPECT_EQ(Waiting(), 2);
  std::string why;
  ASSERT_TRUE(g_server->Start(&why)) << why;
  sender.Copy();
  ASSERT_TRUE(Copied(sender)) << sender.Now().why.source;
  EXPECT_EQ(Waiting(), 0);
  EXPECT_EQ(
      ServerSql("SELECT string_agg(device::text, ',' ORDER BY device), count(DISTINCT run_id) FROM runs"),
      "1,2,3|3\n");
}

// Faults on the server's side, each with the reason the run gives, then
// cleared: every run there once.
TEST_F(HistoryServerTest, FaultsOnTheServerLoseAndDoubleNothing) {
  // The tables, then triggers that make each fault while its flag is set.
  {
    Sender first(path_, conninfo_);
    first.Copy();
    ASSERT_TRUE(Copied(first)) << first.Now().why.source;
  }
  ServerSql(
      "CREATE TABLE fault (kind text);"
      "CREATE FUNCTION fault() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
      " IF EXISTS (SELECT 1 FROM fault WHERE kind = 'disk') THEN"
      "  RAISE EXCEPTION 'could not extend file \"base/1/2\": No space left on device' USING ERRCODE = "
      "'disk_full';"
      " END IF;"
      " IF EXISTS (SELECT 1 FROM fault WHERE kind = 'drop') THEN PERFORM "
      "pg_terminate_backend(pg_backend_pid()); END IF;"
      " IF EXISTS (SELECT 1 FROM fault WHERE kind = 'slow') THEN PERFORM pg_sleep(10); END IF;"
      " RETURN NEW; END $$ SECURITY DEFINER;"
      "CREATE TRIGGER fault BEFORE INSERT OR UPDATE ON runs FOR EACH ROW EXECUTE FUNCTION fault();");
  Sender sender(path_, conninfo_);
  history::Recorder recorder("window", path_);
  recorder.UseSender(&sender);
  auto run = [&] {
    recorder.Begin(0, "", "D");
    recorder.ImageStarted("map", "usb", 100);
    recorder.ImageEnded("map", true, 100, 100, {});
    recorder.End("completed", true, {{"map", history::kPassed, {}}});
  };
  const struct Case {
    const char* kind;
    const char* reason;
  } cases[] = {
      {"disk",
       "the copy to the history server waits: the history server refused: ERROR: could not extend file"},
      {"drop", "the copy to the history server waits: the connection to the history server was lost: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ServerSql(std::string("INSERT INTO fault VALUES ('") + c.kind + "')");
    run();
    ASSERT_TRUE(sender.WaitIdle(30000));
    run();  // the first run's copy failed: this one says so
    std::vector<platform::Text> notices = recorder.TakeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].source.rfind(c.reason, 0), 0u) << notices[0].source;
    ServerSql("DELETE FROM fault");
    sender.Copy();
    ASSERT_TRUE(Copied(sender)) << sender.Now().why.source;
  }
  // A slow answer: the run goes on, and the next one says so once the copy
  // has waited long enough. The copy given up meanwhile is taken up again.
  ServerSql("INSERT INTO fault VALUES ('slow')");
  run();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (sender.Now().busyForMs < history::kSlowCopyNoteMs && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  recorder.Begin(0, "", "D");
  recorder.End("completed", true, {});
  std::vector<platform::Text> notices = recorder.TakeNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].source.rfind(
                "the copy to the history server waits: no answer from the history server for ", 0),
            0u)
      << notices[0].source;
  ServerSql("DELETE FROM fault");
  ServerSql("SELECT pg_cancel_backend(pid) FROM pg_stat_activity WHERE query LIKE 'INSERT INTO runs AS t%'");
  ASSERT_TRUE(sender.WaitIdle(30000));
  sender.Copy();
  ASSERT_TRUE(Copied(sender)) << sender.Now().why.source;
  EXPECT_EQ(Waiting(), 0);
  EXPECT_EQ(ServerSql("SELECT count(*), count(DISTINCT run_id) FROM runs"), "6|6\n");
  EXPECT_EQ(ServerSql("SELECT count(*) FROM images"), "5\n");

  // A newer layout on the server: nothing is copied into it.
  ServerSql("UPDATE schema_version SET version = 2");
  run();
  ASSERT_TRUE(sender.WaitIdle(30000));
  sender.Copy();
  ASSERT_TRUE(sender.WaitIdle(30000));
  EXPECT_TRUE(sender.Now().failed);
  EXPECT_NE(sender.Now().why.source.find("newer layout (2; this zentro writes 1)"), std::string::npos)
      << sender.Now().why.source;
}

// A login the server refuses, and a host name that does not exist: the
// reason says so, and no text holds the password.
TEST_F(HistoryServerTest, RefusedLoginsAndUnknownHosts) {
  const struct Case {
    std::string conninfo;
    const char* reason;
  } cases[] = {
      {g_server->Conninfo(db_, "station", "Wr0ng-Pa55word"),
       "password authentication failed for user \"station\""},
      {"postgresql://station:Wr0ng-Pa55word@/" + db_ + "?host=" + g_server->SocketFolder() +
           "&port=" + std::to_string(g_server->Port()),
       "password authentication failed"},
      {"host=no-such-host.invalid connect_timeout=3 user=station password=Wr0ng-Pa55word",
       "no-such-host.invalid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    history::ServerConnection server(c.conninfo);
    platform::Text why;
    EXPECT_FALSE(server.Open(true, &why));
    EXPECT_EQ(why.source.rfind("cannot reach the history server: ", 0), 0u) << why.source;
    EXPECT_NE(why.source.find(c.reason), std::string::npos) << why.source;
    EXPECT_EQ(why.source.find("Wr0ng-Pa55word"), std::string::npos) << why.source;
    EXPECT_EQ(why.local.find("Wr0ng-Pa55word"), std::string::npos) << why.local;
  }
  EXPECT_EQ(history::ScrubbedMessage("password=abc host=x", "x: abc\n\tmore "), "x: *** more");
}

// The setting: the environment wins over the user's file, which wins over
// the system's; a string libpq cannot read is no setting, and the problem
// never shows it.
TEST(HistoryServerSetting, EnvironmentThenUserThenSystem) {
  testsupport::TempDir dir("zentro-history-setting");
  const std::string system = dir / "system.conf";
  ASSERT_TRUE(testsupport::WriteText(system, "[history]\nhistory_server = dbname=site\n"));
  std::filesystem::create_directories(dir / "config/zentro");
  setenv("ZENTRO_SYSTEM_CONF", system.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  unsetenv(history::kServerVariable);
  EXPECT_EQ(history::HistoryServerSetting().conninfo, "dbname=site");
  EXPECT_EQ(history::HistoryServerSetting().origin, system + ":2");
  ASSERT_TRUE(
      testsupport::WriteText(dir / "config/zentro/zentro.conf", "[History]\nHistory_Server=dbname=mine\n"));
  EXPECT_EQ(history::HistoryServerSetting().conninfo, "dbname=mine");
  setenv(history::kServerVariable, "dbname=env", 1);
  EXPECT_EQ(history::HistoryServerSetting().conninfo, "dbname=env");
  EXPECT_EQ(history::HistoryServerSetting().origin, history::kServerVariable);
  setenv(history::kServerVariable, "host=x password=Secr3t-Value 'unclosed", 1);
  const history::ServerSetting bad = history::HistoryServerSetting();
  EXPECT_FALSE(bad.Set());
  ASSERT_EQ(bad.problems.size(), 1u);
  EXPECT_EQ(bad.problems[0].source.find("Secr3t"), std::string::npos) << bad.problems[0].source;
  EXPECT_NE(bad.problems[0].source.find(history::kServerVariable), std::string::npos);
  unsetenv(history::kServerVariable);
  unsetenv("ZENTRO_SYSTEM_CONF");
  unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
