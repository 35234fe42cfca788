/*
 * Carries a station's steps to its window, with blocking device work on a worker thread while a
 * nested event loop keeps the UI alive. Both kinds of download go through Download, whose worker
 * leaves percentage and speed in two atomics that a timer on the UI thread reads. Results gather
 * per device, box texts in boxes_ and byte counts with error details in figures_: DeviceArrived
 * empties them, the downloads fill them, and DeviceDone makes the window's row from them, so that
 * order must hold.
 */
#include "app/station_host.h"

#include <QEventLoop>
#include <QMetaObject>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <utility>

#include "app/station_dlg.h"
#include "app/zentro_dlg.h"
#include "link/uart_download.h"
#include "link/usb_download.h"
#include "link/variants.h"
#include "run/update_record.h"

namespace {

using platform::Text;

// Runs work on a thread of its own while the UI loop goes on, and returns
// once it has ended. Its end wakes the loop at once.
template <class Work>
void RunOffUi(Work&& work) {
  QEventLoop loop;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    work();
    // Set before the quit is posted: if the work ends before the check below, exec is skipped. If
    // it ends between the check and exec, the queued quit is delivered once the loop runs, so no
    // wake-up is lost.
    done.store(true);
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  if (!done.load()) loop.exec();
  // The worker uses loop and done by reference, so it must have ended before they go out of scope.
  worker.join();
}

// The callbacks write atomics and their own list and touch no widget, as they run beside the UI
// thread. RunUsbDownload reads messages after the worker is joined, so the list needs no lock.
class UsbProgressToView : public zlink::UsbDownloadReporter {
 public:
  explicit UsbProgressToView(StationWindowHost& host) : host_(host) {}
  void Status(int kind, const std::string& text, long value) override {
    if (kind == zlink::kDwnProgress) host_.percent.store(static_cast<int>(value));
    // atol stops at the first non-digit, so the 1843 is kept; text without a leading number
    // becomes 0 and shows as 0KB/s.
    if (kind == zlink::kDwnSpeed) host_.speedKiB.store(std::atol(text.c_str()));  // "1843KB"
  }
  // The handshake's box: kept for the device's result.
  void Message(const Text& text) override { messages.push_back(text.local); }
  std::vector<std::string> messages;

 private:
  StationWindowHost& host_;
};

class UartProgressToView : public zlink::UartProgress {
 public:
  explicit UartProgressToView(StationWindowHost& host) : host_(host) {}
  void Progress(const zlink::UartProgressInfo& info) override {
    // The serial download hands back just success and an error text, so the last report is kept
    // for its file length and taken bytes.
    last = info;
    host_.percent.store(info.percent);
    host_.speedKiB.store(static_cast<long>(info.bytesPerSecond / 1024));
  }
  void Message(const Text& text) override { messages.push_back(text.local); }
  zlink::UartProgressInfo last;
  std::vector<std::string> messages;

 private:
  StationWindowHost& host_;
};

}  // namespace

// The ticks are copied, so changing them in the main window later does not alter a running
// station. The sender stays owned by the main window; the server problems are moved out, leaving
// an empty list, so they are handed over once.
StationWindowHost::StationWindowHost(CZentroDlg& main, CStationDlg& view)
    : main_(main), view_(view), voice_(main.m_nVoice), data_(main.m_nData), software_(main.m_nSoftware) {
  // Each device's run is copied to the history server too, when one is set.
  recorder_.UseSender(main.m_historySender.get(), std::exchange(main.m_historyServerProblems, {}));
  progressTimer_.setInterval(kProgressShownMs);
  QObject::connect(&progressTimer_, &QTimer::timeout, &view_, [this] {
    const long speed = speedKiB.load();
    view_.ShowProgress(percent.load(), speed < 0 ? "" : std::to_string(speed) + "KB/s");
  });
}

template <class Work>
void StationWindowHost::Download(Work&& work) {
  // Reset before the timer starts, or its first tick could show the previous image's figures.
  percent.store(0);
  speedKiB.store(-1);
  view_.Notify("image_start");
  progressTimer_.start();
  RunOffUi(work);
  progressTimer_.stop();
  // The timer may not have fired since the last report, or at all in a download shorter than its
  // interval, so the final figures are shown here.
  const long speed = speedKiB.load();
  view_.ShowProgress(percent.load(), speed < 0 ? "" : std::to_string(speed) + "KB/s");
  view_.Notify("image_end");
}

// Done while usb_ still has the library loaded through which the hold was taken.
StationWindowHost::~StationWindowHost() { hold_.Release(); }

// Present means that the device could be opened; the handle is closed at once, so the check does
// not keep the device open.
bool StationWindowHost::UsbPresent() {
  bool present = false;
  const platform::HMODULE lib = usb_.Module();
  RunOffUi([&] {
    const HANDLE h = zlink::UsbOpenDev(lib);
    present = h != INVALID_HANDLE_VALUE;
    if (present) CloseHandle(h);
  });
  return present;
}

bool StationWindowHost::HoldDevice() {
  bool held = false;
  const platform::HMODULE lib = usb_.Module();
  RunOffUi([&] { held = hold_.Take(lib); });
  return held;
}

bool StationWindowHost::ComConnected() { return main_.m_comm.m_bRunning != 0; }

std::string StationWindowHost::PackagePath() {
  return std::string(main_.m_szProgramFolder) + app::kPackageName;
}

std::string StationWindowHost::PackageKeysFolder() {
  return std::string(main_.m_szProgramFolder) + update::kPackageKeysFolderName;
}

void StationWindowHost::Note(const Text& text) { notes_ += text.local; }

void StationWindowHost::ShowMessageBox(const Text& text) { boxes_.push_back(text.local); }

void StationWindowHost::Wait(DWORD ms) { app::PumpMessagesUnlessStopped(*this, ms); }

DWORD StationWindowHost::FixedWaitMs(DWORD ms) {
  return app::HookedWaitMs(std::getenv(app::kRunWaitsVariable), ms);
}

void StationWindowHost::Unpacking(bool active) { view_.ShowUnpacking(active); }

bool StationWindowHost::RunUsbDownload(app::ImageStep step, const std::string& imagePath,
                                       const Text& displayName) {
  view_.ShowUpdating(-1, displayName.local);
  UsbProgressToView progress(*this);
  Text error;
  zlink::UsbTransferResult transfer;
  bool passed = false;
  const auto variant = static_cast<unsigned>(g_nDeviceVariant);
  Download([&] { passed = zlink::RunUsbDownload(imagePath, variant, &progress, &error, &transfer); });
  for (std::string& m : progress.messages) boxes_.push_back(std::move(m));
  app::TransferFigures& figures = figures_[static_cast<int>(step)];
  // Cleared first, so that an error detail from an earlier try of the same image cannot survive a
  // success.
  figures = {};
  figures.known = true;
  figures.total = transfer.payloadSize > 0 ? static_cast<std::int64_t>(transfer.payloadSize) : -1;
  figures.sent = static_cast<std::int64_t>(transfer.taken);
  if (!passed) figures.detail = error;
  return passed;
}

bool StationWindowHost::RunUartDownload(app::ImageStep step, const std::string& imagePath) {
  view_.ShowUpdating(-1, platform::translate("UpdateRun", app::StepTexts(step).displayName));
  UartProgressToView progress(*this);
  Text error;
  bool passed = false;
  CComm& comm = main_.m_comm;
  Download([&] { passed = zlink::SendImageOverOpenUart(comm, imagePath, &progress, &error); });
  for (std::string& m : progress.messages) boxes_.push_back(std::move(m));
  app::TransferFigures& figures = figures_[static_cast<int>(step)];
  figures = {};
  figures.known = true;
  figures.total = progress.last.fileLength > 0 ? static_cast<std::int64_t>(progress.last.fileLength) : -1;
  figures.sent = static_cast<std::int64_t>(progress.last.takenBytes);
  if (!passed) figures.detail = error;
  return passed;
}

app::TransferFigures StationWindowHost::LastTransfer(app::ImageStep step) {
  return figures_[static_cast<int>(step)];
}

void StationWindowHost::WaitingForDevice(int number) { view_.ShowWaiting(number); }

void StationWindowHost::DeviceArrived(int number) {
  notes_.clear();
  boxes_.clear();
  for (auto& f : figures_) f = {};
  view_.ShowUpdating(number, "");
}

void StationWindowHost::DeviceDone(const app::DeviceReport& device) {
  CStationDlg::DeviceRow row;
  row.number = device.number;
  row.started = device.started;
  row.seconds = device.elapsedMs / 1000.0;
  row.passed = device.passed;
  row.reason = DeviceReason(device);
  row.boxes = TakeBoxes();
  view_.ShowDeviceDone(row);
}

void StationWindowHost::WaitingForUnplug(int number) { view_.ShowUnplug(number); }

void StationWindowHost::DeviceLeft(int number) { view_.ShowDeviceLeft(number); }

// Adds a line break only where the text so far lacks one, so "A\n" and "B" join just like "A" and
// "B". Emptying the list keeps these texts out of a later result.
std::string StationWindowHost::TakeBoxes() {
  std::string text;
  for (const std::string& box : boxes_) {
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += box;
  }
  boxes_.clear();
  return text;
}

// Goes through the images in step order, leaving out those not wanted or passed: if step 0 passed
// and steps 1 and 2 did not, two entries are joined by the separator.
std::string StationWindowHost::DeviceReason(const app::DeviceReport& device) {
  if (device.passed) return {};
  std::string reason;
  for (int i = 0; i < app::kImageStepCount; ++i) {
    if (!device.wanted[i]) continue;
    const app::StepResult r = device.run.steps[i];
    if (r == app::StepResult::kPassed) continue;
    const auto step = static_cast<app::ImageStep>(i);
    Text detail = r == app::StepResult::kFailed ? figures_[i].detail : Text{};
    // A step that was not sent, or that failed without a download error, falls back to the run's
    // refusal text.
    if (detail.empty()) detail = device.run.refusals[i];
    if (!reason.empty()) reason += platform::translate("CStationDlg", "; ");
    reason += platform::Arg(platform::translate("CStationDlg", "%1: %2"),
                            {platform::translate("UpdateRun", app::StepTexts(step).displayName),
                             app::StepReason(r, detail, device.run.outcome).local});
  }
  return reason;
}
