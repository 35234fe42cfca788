#include "app/screenshots.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTimer>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "app/history_dlg.h"
#include "app/station_dlg.h"
#include "app/zentro_dlg.h"
#include "link/gui/download_status_dialog.h"
#include "platform/unique.h"
#include "run/update_run.h"

namespace app {
namespace {

// The download status dialog half-way through the software image. Its
// start-up needs a device, so the controls are made without it and get the
// state through the messages the transfer thread sends.
void OpenDownloadStatus(CZentroDlg&) {
  CUsbDwn dwn;
  dwn.UpdateData(FALSE);
  dwn.SetUpProgressBar();
  const std::string name = StepTexts(ImageStep::kSoftware).displayName;
  SendMessage(&dwn, WM_DWN_STATUS, zlink::kDwnFileName, reinterpret_cast<LPARAM>(&name));
  SendMessage(&dwn, WM_DWN_STATUS, zlink::kDwnSpeed, reinterpret_cast<LPARAM>("1843KB"));
  SendMessage(&dwn, WM_DWN_STATUS, zlink::kDwnProgress, 42);
  dwn.exec();
}

// A run of the sample history below.
history::RunRecord SampleRun(const char* started, const char* source, int device, const char* result,
                             std::vector<history::ImageRecord> images) {
  history::RunRecord run;
  run.started = started;
  run.ended = started;
  run.host = "workshop-pc";
  run.user = "service";
  run.programVersion = "1.0";
  run.source = source;
  run.device = device;
  run.package = "/opt/zentro/qdpk.dll";
  run.packageSize = 7340128;
  run.variant = "D";
  run.result = result;
  run.outcome = result == std::string(history::kInterrupted) ? "" : "completed";
  if (run.outcome.empty()) run.ended.clear();
  run.images = std::move(images);
  return run;
}

history::ImageRecord SampleImage(const char* name, std::int64_t total, std::int64_t sent, const char* result,
                                 const char* reason = "") {
  return {name, "usb", total, sent, 4.2, result, reason};
}

// The update history with a few sample runs, from a private file that is
// removed afterwards.
void OpenHistorySample(CZentroDlg& main) {
  const char* base = std::getenv("TMPDIR");
  std::string folder = std::string(base && *base ? base : "/tmp") + "/zentro-history-shot.XXXXXX";
  if (!::mkdtemp(folder.data())) return;
  const platform::ScopeExit removeFolder([&folder] {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  });
  const std::string path = folder + "/history.db";
  using history::kFailed;
  using history::kInterrupted;
  using history::kPassed;
  std::vector<history::RunRecord> runs = {
      SampleRun("2026-03-01T16:40:00Z", "update", 0, kFailed,
                {SampleImage("software", 2097152, 0, kFailed,
                             "the device did not pass the handshake of variant D")}),
      SampleRun("2026-03-01T16:45:10Z", "window", 0, kInterrupted,
                {SampleImage("voice", 5242880, 5242880, kPassed),
                 SampleImage("software", 2097152, -1, kInterrupted)}),
      SampleRun(
          "2026-03-02T09:10:02Z", "station", 1, kPassed,
          {SampleImage("voice", 5242880, 5242880, kPassed), SampleImage("map", 4194304, 4194304, kPassed),
           SampleImage("software", 2097152, 2097152, kPassed)}),
      SampleRun(
          "2026-03-02T09:12:40Z", "station", 2, kFailed,
          {SampleImage("voice", 5242880, 5242880, kPassed), SampleImage("map", 4194304, 4194304, kPassed),
           SampleImage("software", 2097152, 1048576, kFailed,
                       "Download failed: 1048576 of 2097152 bytes sent, the device went away.")}),
      SampleRun(
          "2026-03-02T09:15:04Z", "station", 3, kPassed,
          {SampleImage("voice", 5242880, 5242880, kPassed), SampleImage("map", 4194304, 4194304, kPassed),
           SampleImage("software", 2097152, 2097152, kPassed)}),
  };
  {
    history::Store store;
    std::string why;
    if (store.Open(path, history::Store::Mode::kWrite, &why)) store.SaveAll(&runs, &why);
  }
  {
    CHistoryDlg dlg(&main, path);
    dlg.DoModal();
  }
}

// The station window at work on its fourth device: three done (the second
// failed), the fourth half-way through its map image. The station itself
// needs devices, so the window is shown with that state but not started.
void OpenStationSample(CZentroDlg& main) {
  main.m_nVoice = main.m_nData = main.m_nSoftware = 1;
  CStationDlg station(main);
  const std::time_t now = std::time(nullptr);
  const std::string voice = platform::translate("UpdateRun", StepTexts(ImageStep::kVoice).displayName);
  const std::string reason = platform::Arg(
      platform::translate("CStationDlg", "%1: %2"),
      {voice,
       platform::Arg(platform::translate(
                         "UsbDownload", "Download failed: the device went away after taking %1 of %2 bytes."),
                     {"2048", "5242880"})});
  const CStationDlg::DeviceRow rows[] = {
      {1, now - 301, 41.3, true, "", ""},
      {2, now - 230, 12.8, false, reason, ""},
      {3, now - 190, 41.1, true, "", ""},
  };
  for (const CStationDlg::DeviceRow& row : rows) station.ShowDeviceDone(row);
  station.ShowUpdating(4, platform::translate("UpdateRun", StepTexts(ImageStep::kMap).displayName));
  station.ShowProgress(42, "1843KB/s");
  station.exec();
  main.m_nVoice = main.m_nData = main.m_nSoftware = 0;
}

// How long a dialog may take to open.
constexpr int kOpenBoundMs = 10000;
// Timer ticks a modal window is left to settle before it is rendered.
constexpr int kSettleTicks = 3;

// Runs open and renders the first modal window that opens meanwhile, then
// closes it. Null when none opened within the bound.
QPixmap GrabNextModal(CZentroDlg& main, void (*open)(CZentroDlg&)) {
  QPixmap shot;
  QElapsedTimer clock;
  clock.start();
  int seen = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w) {
      if (clock.elapsed() > kOpenBoundMs) timer.stop();
      return;
    }
    if (++seen < kSettleTicks) return;
    timer.stop();
    shot = w->grab();
    if (auto* d = qobject_cast<QDialog*>(w))
      d->reject();
    else
      w->close();
  });
  timer.start(20);
  open(main);
  timer.stop();
  return shot;
}

}  // namespace

const std::vector<DialogScreenshot>& DialogScreenshots() {
  static const std::vector<DialogScreenshot> shots = {
      {"main-window", nullptr},
      {"about", [](CZentroDlg& w) { w.OnAboutMenu(); }},
      {"update-history", &OpenHistorySample},
      {"station-mode", &OpenStationSample},
      {"download-status", &OpenDownloadStatus},
      {"com-port-setting", [](CZentroDlg& w) { w.m_setCom.DoModal(&w); }},
      {"header-generation", [](CZentroDlg& w) { w.OnHeaderTool(); }},
      {"select-image-files", [](CZentroDlg& w) { w.OnImageTool(); }},
      {"voxa-data-generation", [](CZentroDlg& w) { w.OnVoiceTool(); }},
      // 更新 without a device: the box that asks to connect it.
      {"message-box", [](CZentroDlg& w) { w.OnUpdate(); }},
      // Closing the window during an update: the question whether to stop.
      {"stop-question", [](CZentroDlg& w) { w.AskToStopRun(); }},
  };
  return shots;
}

bool SaveDialogScreenshot(CZentroDlg& main, const std::string& name, const std::string& out,
                          std::string* error) {
  const DialogScreenshot* entry = nullptr;
  std::string known;
  for (const DialogScreenshot& s : DialogScreenshots()) {
    if (name == s.name) entry = &s;
    known += std::string(known.empty() ? "" : ", ") + s.name;
  }
  if (!entry) {
    *error = "no dialog named \"" + name + "\" (known: " + known + ")";
    return false;
  }
  const QPixmap shot = entry->open ? GrabNextModal(main, entry->open) : main.grab();
  if (shot.isNull()) {
    *error = "the dialog " + name + " did not open";
    return false;
  }
  if (!shot.save(QString::fromStdString(out), "PNG")) {
    *error = "cannot write " + out;
    return false;
  }
  return true;
}

bool RunScreenshots(CZentroDlg& main, const std::string& out, const std::string& name, std::string* error) {
  // The window as it opens, after its first USB poll.
  main.EnsureInitialised();
  main.show();
  platform::MessageLoop::Current()->PumpFor(400);

  const bool oneFile = out.size() > 4 && out.compare(out.size() - 4, 4, ".png") == 0;
  if (oneFile) return SaveDialogScreenshot(main, name.empty() ? "main-window" : name, out, error);
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  if (!name.empty()) return SaveDialogScreenshot(main, name, out + "/" + name + ".png", error);
  for (const DialogScreenshot& s : DialogScreenshots())
    if (!SaveDialogScreenshot(main, s.name, out + "/" + s.name + ".png", error)) return false;
  return true;
}

}  // namespace app
