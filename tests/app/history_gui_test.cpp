// The update history in the window (offscreen): a run of 更新 against the
// simulated device is recorded with its images, and the 更新记录 dialog
// lists the runs newest first, marks the ones that did not pass, filters
// them and exports CSV through the (intercepted) save dialog. Each test has
// its own XDG_STATE_HOME.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAbstractButton>
#include <QTreeWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/history_dlg.h"
#include "app/zentro_dlg.h"
#include "history/history_format.h"
#include "history/history_server.h"
#include "history/history_store.h"
#include "history/station.h"
#include "platform/msgbox.h"
#include "platform/program_folder.h"
#include "sim/sim_process.h"
#include "support/files.h"
#include "support/history_runs.h"
#include "support/languages.h"
#include "support/message_boxes.h"
#include "support/pg_server.h"
#include "support/qt_app.h"
#include "support/run_fixture.h"
#include "support/simulator.h"

namespace {

using testsupport::ReadHistory;

// The history server of this binary's tests: a database "zentro" owned by
// the role "station".
testsupport::PgServer* Server(std::string* why) {
  return testsupport::SharedPgServer(
      {"CREATE ROLE station LOGIN PASSWORD 'pw-station'", "CREATE DATABASE zentro OWNER station"}, why);
}

class HistoryGuiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { qttest::App(); }

  void SetUp() override {
    ASSERT_FALSE(work_.path().empty());
    setenv("XDG_STATE_HOME", (work_ / "state").c_str(), 1);
    path_ = work_ / "state/zentro/history.db";
  }
  void TearDown() override { unsetenv("XDG_STATE_HOME"); }

  // n runs a minute apart, every third failed and every fifth interrupted.
  void MakeHistory(int n) {
    std::vector<history::RunRecord> runs;
    for (int i = 0; i < n; ++i) {
      history::RunRecord run;
      run.started = history::AddSeconds("2026-03-01T08:00:00Z", 60LL * i);
      run.host = "pc";
      run.user = "service";
      run.programVersion = "1.0";
      run.source = "station";
      run.device = i + 1;
      run.package = "/opt/zentro/qdpk.dll";
      run.variant = "D";
      run.result = i % 5 == 4 ? history::kInterrupted : i % 3 == 2 ? history::kFailed : history::kPassed;
      if (run.result != history::kInterrupted) {
        run.ended = run.started;
        run.outcome = "completed";
      }
      run.images = {{"software", "usb", 100, run.result == history::kPassed ? 100 : 10, 1.0, run.result,
                     run.result == history::kFailed ? "Download failed, \"device gone\"" : ""}};
      if (run.result == history::kFailed) {
        // A reason recorded with how it was made: shown in the reader's language.
        const platform::Text missing = platform::Text::translate("UpdateRecord", "image missing");
        run.images.insert(run.images.begin(),
                          {"voice", "", -1, -1, -1, history::kFailed, missing.source, missing.recipe});
      }
      runs.push_back(run);
    }
    history::Store store;
    std::string why;
    ASSERT_TRUE(store.Open(path_, history::Store::Mode::kWrite, &why)) << why;
    ASSERT_TRUE(store.SaveAll(&runs, &why)) << why;
  }

  // The rows of the dialog's list: device number of each (from its source).
  static std::vector<std::string> Sources(CHistoryDlg& dlg) {
    std::vector<std::string> out;
    for (int i = 0; i < dlg.m_listRuns.GetItemCount(); ++i) out.push_back(dlg.m_listRuns.GetItemText(i, 3));
    return out;
  }

  testsupport::TempDir work_{"zentro-history-gui-test"};
  std::string path_;
};

// Newest first with the headings, times in local time, the runs that did
// not pass marked (text and colour), the check box for those only, the
// count.
TEST_F(HistoryGuiTest, DialogListsRunsNewestFirstAndFiltersTheFailed) {
  MakeHistory(6);  // results by device: 1 ok, 2 ok, 3 failed, 4 ok, 5 interrupted, 6 failed
  CHistoryDlg dlg;
  dlg.EnsureInitialised();
  ASSERT_EQ(dlg.m_listRuns.GetColumnCount(), static_cast<int>(CHistoryDlg::Headings().size()));
  EXPECT_EQ(Sources(dlg), (std::vector<std::string>{"工作站 #6", "工作站 #5", "工作站 #4", "工作站 #3",
                                                    "工作站 #2", "工作站 #1"}));
  const std::vector<std::string> results = {"× 失败", "× 中断", "成功", "× 失败", "成功", "成功"};
  auto* view = qobject_cast<QTreeWidget*>(dlg.GetDlgWidget(IDC_HISTORY_LIST));
  ASSERT_NE(view, nullptr);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(dlg.m_listRuns.GetItemText(i, 1), results[i]);
    const bool marked = results[i] != "成功";
    EXPECT_EQ(view->topLevelItem(i)->foreground(0).color() == QColor(0xC0, 0, 0), marked);
  }
  EXPECT_EQ(dlg.m_listRuns.GetItemText(0, 6),
            "语音 失败（image missing），软件 失败（Download failed, \"device gone\"）");
  {
    testsupport::ScopedLanguage chinese(platform::Language::kChinese);
    dlg.LoadRuns();
    EXPECT_EQ(dlg.m_listRuns.GetItemText(0, 6),
              "语音 失败（镜像文件缺失），软件 失败（Download failed, \"device gone\"）");
  }
  EXPECT_EQ(dlg.m_listRuns.GetItemText(1, 2), "");
  EXPECT_EQ(dlg.m_listRuns.GetItemText(2, 2), "完成");
  EXPECT_EQ(dlg.m_listRuns.GetItemText(2, 5), "qdpk.dll");
  // Local time: the stored UTC time shown in the zone of the machine.
  const std::time_t t = 1772352000 + 5 * 60;  // 2026-03-01T08:05:00Z
  std::tm local{};
  localtime_r(&t, &local);
  char expected[32];
  std::strftime(expected, sizeof expected, "%Y-%m-%d %H:%M:%S", &local);
  EXPECT_EQ(dlg.m_listRuns.GetItemText(0, 0), expected);
  EXPECT_EQ(dlg.m_strCount, "共 6 条记录");

  qobject_cast<QAbstractButton*>(dlg.GetDlgWidget(IDC_HISTORY_FAILED_ONLY))->click();
  EXPECT_EQ(Sources(dlg), (std::vector<std::string>{"工作站 #6", "工作站 #5", "工作站 #3"}));
  EXPECT_EQ(dlg.m_strCount, "共 3 条记录");
  qobject_cast<QAbstractButton*>(dlg.GetDlgWidget(IDC_HISTORY_FAILED_ONLY))->click();
  EXPECT_EQ(dlg.m_listRuns.GetItemCount(), 6);
}

// 导出CSV... writes the runs of the filter (all of them, also beyond those
// shown) through the save dialog; a cancelled dialog writes nothing; a
// file that cannot be written says so in a box.
TEST_F(HistoryGuiTest, ExportWritesTheRunsOfTheFilterAsCsv) {
  MakeHistory(kHistoryShownRuns + 2);
  CHistoryDlg dlg;
  dlg.EnsureInitialised();
  EXPECT_EQ(dlg.m_listRuns.GetItemCount(), kHistoryShownRuns);
  EXPECT_EQ(dlg.m_strCount, "最近的 " + std::to_string(kHistoryShownRuns) + " 条记录");

  std::string answer;
  platform::FileDialogRequest asked;
  const platform::FileDialogHandler previous = platform::SetFileDialogHandler(
      [&](const platform::FileDialogRequest& r, std::vector<std::string>* paths) {
        asked = r;
        if (answer.empty()) return false;
        paths->push_back(answer);
        return true;
      });
  testsupport::MessageBoxRecorder boxes;

  qobject_cast<QAbstractButton*>(dlg.GetDlgWidget(IDC_HISTORY_FAILED_ONLY))->click();
  dlg.OnExport();  // cancelled
  EXPECT_FALSE(asked.open);
  EXPECT_EQ(asked.defaultExt, "csv");
  EXPECT_EQ(testsupport::CountEntries(work_.path()), 1);  // the state folder only

  // The runs that did not pass.
  const std::vector<history::RunRecord> all = ReadHistory(path_);
  answer = work_ / "failed.csv";
  dlg.OnExport();
  std::string expected = history::CsvHeading();
  for (const history::RunRecord& run : all)
    if (run.result != history::kPassed) expected += history::CsvLine(run);
  EXPECT_EQ(testsupport::ReadText(answer), expected);
  // All of them, also those beyond the ones shown.
  qobject_cast<QAbstractButton*>(dlg.GetDlgWidget(IDC_HISTORY_FAILED_ONLY))->click();
  answer = work_ / "all.csv";
  dlg.OnExport();
  expected = history::CsvHeading();
  for (const history::RunRecord& run : all) expected += history::CsvLine(run);
  EXPECT_EQ(testsupport::ReadText(answer), expected);
  EXPECT_EQ(all.size(), static_cast<std::size_t>(kHistoryShownRuns + 2));
  EXPECT_TRUE(boxes.Boxes().empty());

  answer = work_ / "no-such-folder/runs.csv";
  dlg.OnExport();
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].rfind("导出失败。\n", 0), 0u) << boxes.Boxes()[0];
  platform::SetFileDialogHandler(previous);
}

// No history yet: an empty list. A damaged one: a box that says why, and
// the file stays as it was (the dialog only reads).
TEST_F(HistoryGuiTest, MissingOrDamagedHistory) {
  testsupport::MessageBoxRecorder boxes;
  {
    CHistoryDlg dlg;
    dlg.EnsureInitialised();
    EXPECT_EQ(dlg.m_listRuns.GetItemCount(), 0);
    EXPECT_EQ(dlg.m_strCount, "共 0 条记录");
  }
  EXPECT_TRUE(boxes.Boxes().empty());
  std::filesystem::create_directories(work_ / "state/zentro");
  const testsupport::Bytes garbage = testsupport::RandomBytes(4096, 5);
  ASSERT_TRUE(testsupport::WriteBytes(path_, garbage));
  CHistoryDlg dlg;
  dlg.EnsureInitialised();
  EXPECT_EQ(dlg.m_listRuns.GetItemCount(), 0);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].rfind("无法读取更新记录。\n", 0), 0u) << boxes.Boxes()[0];
  EXPECT_EQ(testsupport::ReadBytes(path_), garbage);
}

// The right-click menu's 更新记录 opens the dialog modally.
TEST_F(HistoryGuiTest, MenuEntryOpensTheDialog) {
  MakeHistory(2);
  CZentroDlg main;
  main.EnsureInitialised();
  int rows = -1;
  std::string caption;
  qttest::OnNextModal([&](QWidget* w) {
    auto* dlg = dynamic_cast<CHistoryDlg*>(w);
    if (!dlg) return;
    rows = dlg->m_listRuns.GetItemCount();
    caption = w->windowTitle().toStdString();
    dlg->EndDialog(IDCANCEL);
  });
  for (const CZentroDlg::MenuEntry& e : main.ContextMenuEntries())
    if (e.label == "更新记录") (main.*e.handler)();
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(caption, "更新记录");
}

// 更新 in the window against edog-sim: a passing run, one whose device is
// of another variant and one whose device went away before its pipe
// opened, each recorded as the window's with its image, its link and
// bytes, and why it failed.
TEST_F(HistoryGuiTest, WindowRunsAreRecorded) {
  sim::SimProcess sim(ZENTRO_PROGRAM_DIR);
  ASSERT_TRUE(testsupport::StartSimulator(sim, {"--variant", "D"}));
  testsupport::TempDir tmp("zentro-history-gui-test");
  setenv("TMP", tmp.path().c_str(), 1);
  setenv(runtest::kRunWaitsVariable, runtest::kShortRunWaits, 1);
  platform::SetProgramFolder(std::string(ZENTRO_PROGRAM_DIR) + "/");
  std::string error;
  ASSERT_TRUE(zlink::LoadAndInstallVariantKeys("", &error)) << error;
  const runtest::Bytes software = runtest::MakeImage(1, 1, 0x8000, testsupport::RandomBytes(16384, 9));
  auto key = runtest::PackageKey(3);
  ASSERT_TRUE(testsupport::WriteBytes(
      work_ / "qdpk.dll",
      runtest::MakePackage(
          {{"edogvoice.hdr", software}, {"edogmap.hdr", software}, {"edogsoftware.hdr", software}},
          key.data())));
  testsupport::MessageBoxRecorder boxes({.processPending = true});

  // unplugged: the device goes away after the window saw it and before
  // the run opens its pipe (the presence poll is stopped, so the window
  // still takes it as present).
  auto runOnce = [&](bool unplugged) {
    CZentroDlg dlg;
    dlg.EnsureInitialised();
    std::snprintf(dlg.m_szProgramFolder, sizeof dlg.m_szProgramFolder, "%s/", work_.path().c_str());
    ASSERT_TRUE(qttest::PumpUntil([&] { return dlg.m_bUsbPresent.load() != 0; }, 10000));
    if (unplugged) {
      dlg.KillTimer(zlink::kUsbPollTimerId);
      ASSERT_TRUE(sim.Unplug());
    }
    dlg.m_nSoftware = 1;
    dlg.UpdateData(FALSE);
    dlg.OnUpdate();
  };
  runOnce(false);
  sim.Stop();
  ASSERT_TRUE(testsupport::StartSimulator(sim, {"--variant", "B"}));
  runOnce(false);
  sim.Stop();
  ASSERT_TRUE(testsupport::StartSimulator(sim, {"--variant", "D"}));
  boxes.Clear();
  runOnce(true);
  // The dialog said so and closed; the run went on to its summary.
  EXPECT_EQ(boxes.Boxes(), (std::vector<std::string>{"Can't open USB device.\n", "电子狗软件错误!\r\n"}));
  unsetenv("TMP");
  unsetenv(runtest::kRunWaitsVariable);

  const std::vector<history::RunRecord> runs = ReadHistory(path_);
  ASSERT_EQ(runs.size(), 3u);
  for (const history::RunRecord& run : runs) {
    EXPECT_EQ(run.source, "window");
    EXPECT_EQ(run.package, work_ / "qdpk.dll");
    EXPECT_EQ(run.outcome, "completed");
    ASSERT_EQ(run.images.size(), 1u);
    EXPECT_EQ(run.images[0].image, "software");
    EXPECT_EQ(run.images[0].link, "usb");
    EXPECT_EQ(run.images[0].total, 16384);
  }
  EXPECT_EQ(runs[2].result, history::kPassed);
  EXPECT_EQ(runs[2].images[0].sent, 16384);
  EXPECT_EQ(runs[1].result, history::kFailed);
  EXPECT_EQ(runs[1].images[0].sent, 0);
  EXPECT_EQ(runs[1].images[0].reason, "the device did not pass the handshake of variant D");
  // The real cause, not a handshake that never took place.
  EXPECT_EQ(runs[0].result, history::kFailed);
  EXPECT_EQ(runs[0].images[0].reason, "Can't open USB device.");
}

// With a history server set, the window copies the runs that wait when it
// starts, and the dialog's 全部工位 switch lists the runs of every station
// from the server, each with its host, the failed filter applied; off
// again, this station's. Without a server there is no switch.
TEST_F(HistoryGuiTest, AllStationsSwitchReadsTheServer) {
  std::string why;
  testsupport::PgServer* server = Server(&why);
  if (!server && !testsupport::PgServer::Available(nullptr)) GTEST_SKIP() << "no PostgreSQL server: " << why;
  ASSERT_NE(server, nullptr) << why;
  MakeHistory(3);  // devices 1 and 2 passed, 3 failed; none copied yet
  const std::string conninfo = server->Conninfo("zentro", "station", "pw-station");
  setenv(history::kServerVariable, conninfo.c_str(), 1);
  std::string count;
  {
    CZentroDlg main;
    main.EnsureInitialised();
    ASSERT_TRUE(qttest::PumpUntil(
        [&] { return server->Sql("SELECT count(*) FROM runs", &count, "zentro") && count == "3\n"; }, 20000))
        << count;
  }
  // Another station's runs, one of them failed.
  std::vector<history::RunRecord> others(2);
  for (int i = 0; i < 2; ++i) {
    history::RunRecord& run = others[static_cast<std::size_t>(i)];
    run.runId = history::NewUuid();
    run.stationId = "0f6b7e52-7d2e-4c57-9f05-1c2b8d3e4a61";
    run.revision = 1;
    run.started = i ? "2026-03-02T09:00:00.250Z" : "2026-03-02T08:00:00.125Z";
    run.host = "line-3";
    run.user = "service";
    run.programVersion = "1.0";
    run.source = "station";
    run.device = 7 + i;
    run.result = i ? history::kFailed : history::kPassed;
    run.images = {{"map", "usb", 100, i ? 10 : 100, 1.0, run.result, i ? "Download failed" : ""}};
  }
  {
    history::ServerConnection connection(conninfo);
    platform::Text problem;
    ASSERT_TRUE(connection.Open(true, &problem) && connection.CopyRuns(others, &problem)) << problem.source;
  }

  testsupport::MessageBoxRecorder boxes;
  CHistoryDlg dlg;
  dlg.EnsureInitialised();
  QAbstractButton* all = qobject_cast<QAbstractButton*>(dlg.GetDlgWidget(IDC_HISTORY_ALL_STATIONS));
  ASSERT_NE(all, nullptr);
  EXPECT_FALSE(all->isHidden());
  auto hosts = [&] {
    std::vector<std::string> out;
    for (int i = 0; i < dlg.m_listRuns.GetItemCount(); ++i) out.push_back(dlg.m_listRuns.GetItemText(i, 7));
    return out;
  };
  EXPECT_EQ(Sources(dlg), (std::vector<std::string>{"工作站 #3", "工作站 #2", "工作站 #1"}));
  all->click();
  EXPECT_EQ(Sources(dlg),
            (std::vector<std::string>{"工作站 #8", "工作站 #7", "工作站 #3", "工作站 #2", "工作站 #1"}));
  EXPECT_EQ(hosts(), (std::vector<std::string>{"line-3", "line-3", "pc", "pc", "pc"}));
  EXPECT_EQ(dlg.m_strCount, "共 5 条记录");
  qobject_cast<QAbstractButton*>(dlg.GetDlgWidget(IDC_HISTORY_FAILED_ONLY))->click();
  EXPECT_EQ(Sources(dlg), (std::vector<std::string>{"工作站 #8", "工作站 #3"}));
  all->click();
  EXPECT_EQ(Sources(dlg), (std::vector<std::string>{"工作站 #3"}));
  EXPECT_TRUE(boxes.Boxes().empty());

  unsetenv(history::kServerVariable);
  CHistoryDlg local;
  local.EnsureInitialised();
  EXPECT_TRUE(local.GetDlgWidget(IDC_HISTORY_ALL_STATIONS)->isHidden());
}

}  // namespace
