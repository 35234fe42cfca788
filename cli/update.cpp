// zentro-tool update: the update run without a window. The same steps as
// the 更新 button: unpack the update package with the device variant's key,
// then voice, map and software, each over the link its header names, with
// the run's fixed waits; notes, status lines and a live progress bar per
// image on the terminal, then the summary.
//
// With --watch it is a station: the package is unpacked once and the run
// repeats device after device (run/update_station.h). With --json standard
// output carries the events of docs/json-events.md instead of the text.
#include <signal.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/image_text.h"
#include "cli/json_events.h"
#include "history/history_server.h"
#include "history/run_recorder.h"
#include "history/server_sender.h"
#include "link/comm.h"
#include "link/uart_download.h"
#include "link/usb_access.h"
#include "link/usb_download.h"
#include "link/variants.h"
#include "platform/message_loop.h"
#include "platform/msgbox.h"
#include "platform/program_folder.h"
#include "platform/serial_ports.h"
#include "platform/unique.h"
#include "run/update_record.h"
#include "run/update_run.h"
#include "run/update_station.h"
#include "update/signal_cleanup.h"
#include "update/update_package.h"

namespace {

using platform::Text;

// This command's own texts, in the user's language.
std::string Tr(const char* text) { return platform::translate("zentro-tool update", text); }

// One live progress line: redrawn in place on a terminal (when the
// percentage changes, at most five times a second otherwise, and at the
// end), a line per quarter otherwise. The percentage and the byte count
// come from the same figure, the bytes sent; the speed and the time left
// are shown once a rate is known (a second into the transfer), and the
// last line shows the transfer's own rate, however short it was.
class ProgressLine {
 public:
  explicit ProgressLine(std::string label) : label_(std::move(label)), tty_(isatty(1) == 1) {}
  ~ProgressLine() { Finish(); }

  void Update(std::uint64_t sent, std::uint64_t total) {
    if (sent > total) sent = total;
    const bool final = sent == total;
    const int percent = total ? static_cast<int>(sent * 100 / total) : 100;
    const auto now = Clock::now();
    bool draw;
    if (final) {
      draw = !finalDrawn_;
    } else if (tty_) {
      draw = !drawn_ || percent != percent_ || now - lastDraw_ >= std::chrono::milliseconds(200);
    } else {
      draw = !drawn_ || percent / 25 > percent_ / 25;
    }
    if (!draw) return;
    drawn_ = true;
    finalDrawn_ = final;
    percent_ = percent;
    lastDraw_ = now;
    Draw(sent, total, final);
  }
  // Ends the line (before any other output).
  void Finish() {
    if (open_) {
      std::fputc('\n', stdout);
      open_ = false;
    }
    std::fflush(stdout);
  }

 private:
  using Clock = std::chrono::steady_clock;

  void Draw(std::uint64_t sent, std::uint64_t total, bool final) {
    constexpr int kWidth = 30;
    const int filled = percent_ * kWidth / 100;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(kWidth - filled), '.');
    std::string speed, left;
    if (final || clock_.RateKnown()) {
      const double seconds = clock_.ElapsedSeconds();
      const auto rate =
          static_cast<unsigned long long>(seconds > 0 ? static_cast<double>(sent) / seconds : 0.0);
      speed = "  " + std::to_string(rate / 1024) + "KB/s";
      if (!final) left = cli::TimeLeftText(clock_.SecondsLeft(sent, total));
      if (!left.empty())
        left = "  " + platform::Arg(platform::translate("zentro-tool update", "%1 left"), {left});
    }
    if (tty_) std::fputc('\r', stdout);
    std::fprintf(stdout, "  %s [%s] %3d%%  %lluK/%lluK%s%s", label_.c_str(), bar.c_str(), percent_,
                 static_cast<unsigned long long>(sent / 1024), static_cast<unsigned long long>(total / 1024),
                 speed.c_str(), left.c_str());
    if (tty_) {
      std::fputs("\x1b[K", stdout);  // clear what a longer earlier line left
      open_ = true;
    } else {
      std::fputc('\n', stdout);
    }
    std::fflush(stdout);
  }

  std::string label_;
  bool tty_;
  cli::TransferClock clock_;  // from the start of the image
  bool open_ = false;
  bool drawn_ = false;
  bool finalDrawn_ = false;
  int percent_ = -1;
  Clock::time_point lastDraw_{};
};

class UsbProgress : public zlink::UsbDownloadReporter {
 public:
  // line: the terminal's progress line; events: the JSON progress events
  // (one of the two).
  UsbProgress(ProgressLine* line, cli::ProgressEvents* events) : line_(line), events_(events) {}
  void Status(int kind, const std::string& text, long value) override {
    if (kind == zlink::kDwnInfo) info_ = text;
  }
  void BytesSent(std::uint64_t sent, std::uint64_t payloadSize) override {
    if (line_) line_->Update(sent, payloadSize);
    if (events_) events_->Update(sent, payloadSize);
  }
  void Message(const Text& text) override {
    if (line_) line_->Finish();
    AfxMessageBox(text, MB_OK);
  }
  const std::string& Info() const { return info_; }

 private:
  ProgressLine* line_;
  cli::ProgressEvents* events_;
  std::string info_;
};

class UartProgressPrinter : public zlink::UartProgress {
 public:
  UartProgressPrinter(ProgressLine* line, cli::ProgressEvents* events) : line_(line), events_(events) {}
  void StatusLine(const Text& text, bool replacesLast) override {
    // The per-packet "Download Size..." line is the progress bar here.
    if (replacesLast || text.source.rfind("Download Size...", 0) == 0) return;
    if (events_) {
      cli::EmitEvent("status", cli::Json{{"text", text.source}});
      return;
    }
    line_->Finish();
    std::printf("%s\n", text.local.c_str());
  }
  void Progress(const zlink::UartProgressInfo& info) override {
    last_ = info;
    if (events_) {
      events_->Update(info.sentBytes, info.fileLength, static_cast<std::uint64_t>(info.bytesPerSecond));
      return;
    }
    line_->Update(info.sentBytes, info.fileLength);
  }
  void Message(const Text& text) override {
    if (line_) line_->Finish();
    ::MessageBox(nullptr, text, platform::AppName().c_str(), MB_OK);
  }
  // The figures of the transfer as it ended.
  cli::TransferFigures Figures() const {
    return cli::TransferFigures{last_.sentBytes, last_.takenBytes, true, last_.fileLength};
  }

 private:
  ProgressLine* line_;
  cli::ProgressEvents* events_;
  zlink::UartProgressInfo last_;
};

// The image's key in the JSON events ("voice", "map", "software").
const char* StepName(int i) { return app::ImageKey(static_cast<app::ImageStep>(i)); }

// The image's name for people.
std::string HumanStepName(int i) {
  static const char* const kNames[app::kImageStepCount] = {
      QT_TRANSLATE_NOOP("zentro-tool update", "voice"),
      QT_TRANSLATE_NOOP("zentro-tool update", "map"),
      QT_TRANSLATE_NOOP("zentro-tool update", "software"),
  };
  return Tr(kNames[i]);
}

// "failed (why)" for people.
std::string FailedText(const Text& why) {
  return platform::Arg(platform::translate("zentro-tool update", "failed (%1)"), {why.local});
}

// The closing line of one selected image: its result, and why it failed
// (detail: what its download said, or why the run refused it; outcome: how
// the run ended, for an image it did not send).
std::string ResultText(app::StepResult r, const Text& detail, app::RunOutcome outcome) {
  switch (r) {
    case app::StepResult::kPassed: return platform::translate("zentro-tool update", "passed");
    case app::StepResult::kInterrupted: return FailedText(Text::translate("zentro-tool update", "link lost"));
    case app::StepResult::kNotRun:
    case app::StepResult::kFailed:
    case app::StepResult::kCutShort:
    case app::StepResult::kMissing:
    case app::StepResult::kShort:
    case app::StepResult::kBadMarker: return FailedText(app::StepReason(r, detail, outcome));
  }
  return "";
}

// What the first stop signal prints: made before any signal can come, as the
// handler may only write.
std::string g_stopNotice;

// The first Ctrl-C, SIGTERM or SIGHUP asks the run (or the station) to stop
// after the image being sent, and ends any of its fixed waits at once; it
// also puts the clean-up handler back, so that a second one removes the
// temporary folder and ends the program at once.
volatile sig_atomic_t g_stopSignal = 0;
constexpr int kStopSignalCount = 3;
const int kStopSignals[kStopSignalCount] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_cleanupAction[kStopSignalCount];

const char* SignalName(int sig) {
  switch (sig) {
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "SIGINT";
  }
}

void OnStopSignal(int sig) {
  if (g_stopSignal == 0) g_stopSignal = sig;
  for (int i = 0; i < kStopSignalCount; ++i) ::sigaction(kStopSignals[i], &g_cleanupAction[i], nullptr);
  ssize_t ignored = ::write(STDERR_FILENO, g_stopNotice.data(), g_stopNotice.size());
  (void)ignored;
}

// Call after update::RemoveTempFolderOnSignals. Signals the program ignores
// stay ignored.
void StopOnSignals() {
  g_stopNotice =
      "zentro-tool: " +
      platform::translate("zentro-tool update",
                          "stopping once the image being sent has finished (again to end at once)") +
      "\n";
  for (int i = 0; i < kStopSignalCount; ++i) {
    if (::sigaction(kStopSignals[i], nullptr, &g_cleanupAction[i]) != 0) continue;
    if (g_cleanupAction[i].sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_handler = &OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(kStopSignals[i], &sa, nullptr);
  }
}

std::string LocalTime(std::time_t t, const char* format) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, format, &tm);
  return buf;
}

class CliUpdateHost : public app::StationHost {
 public:
  int voice = 0, data = 0, software = 0;
  std::string package;
  CComm* comm = nullptr;  // open when --port was given
  bool json = false;
  bool station = false;
  bool allowOlder = false;                // --allow-older
  history::Recorder* recorder = nullptr;  // the update history

  int VoiceSelected() override { return voice; }
  int DataSelected() override { return data; }
  int SoftwareSelected() override { return software; }
  bool UsbPresent() override { return zlink::UsbDevicePresent(); }
  // The station's hold on the device it has updated, through the library
  // it keeps loaded (usbLibrary).
  platform::HMODULE usbLibrary = nullptr;
  bool HoldDevice() override { return hold_.Take(usbLibrary); }
  bool HeldDeviceLeft() override { return hold_.Left(); }
  void ReleaseDevice() override { hold_.Release(); }
  bool ComConnected() override { return comm && comm->m_bRunning; }
  std::string PackagePath() override { return package; }
  // With --allow-older an older release is sent, and the notes say so;
  // without, it is refused with the one-line error and the run's box.
  bool AllowOlderRelease(const Text& text, bool* asked) override {
    if (allowOlder) {
      Note(Text::translate("zentro-tool update", "%1: sent anyway (--allow-older)\n").Arg({text}));
      return true;
    }
    cli::Fail(
        platform::Arg(platform::translate("zentro-tool update", "refused %1: %2"), {package, text.local}));
    return app::UpdateRunHost::AllowOlderRelease(text, asked);
  }
  void SignatureChecked(const update::SignatureReport& signature) override {
    if (json) cli::EmitSignature(signature);
    if (signature.state == update::SignatureState::kRefused)
      cli::Fail(platform::Arg(platform::translate("zentro-tool update", "refused %1: %2"),
                              {package, signature.reason.local}));
  }

  void Note(const Text& text) override {
    Say("note", cli::Json{{"text", cli::PlainLineEnds(text.source)}}, cli::PlainLineEnds(text.local));
  }
  void AppendStatusLine(const Text& line) override {
    Say("status", cli::Json{{"text", line.source}}, line.local + "\n");
  }
  void ShowMessageBox(const Text& text) override {
    std::fflush(stdout);
    ::MessageBox(nullptr, text, platform::AppName().c_str(), MB_OK);
  }
  // Ends at once on a stop signal.
  void Wait(DWORD ms) override { app::PumpMessagesUnlessStopped(*this, ms); }
  DWORD FixedWaitMs(DWORD ms) override { return app::HookedWaitMs(std::getenv(app::kRunWaitsVariable), ms); }
  void PostDisableUpdate() override {}
  void EnableUpdate() override {}
  void SetImagePath(app::ImageStep, const std::string&) override {}
  void Reset() override {}

  bool RunUsbDownload(app::ImageStep step, const std::string& imagePath, const Text& displayName) override {
    ImageOutput out = BeginImage(step, "usb", displayName.local);
    UsbProgress progress(out.line.get(), out.events.get());
    Text error;
    zlink::UsbTransferResult result;
    bool ok =
        zlink::RunUsbDownload(imagePath, static_cast<unsigned>(g_nDeviceVariant), &progress, &error, &result);
    const cli::TransferFigures figures = cli::FiguresOf(result);
    ok = EndImage(step, &out, ok, error, &figures, progress.Info());
    Record(step, figures);
    return ok;
  }

  bool RunUartDownload(app::ImageStep step, const std::string& imagePath) override {
    ImageOutput out =
        BeginImage(step, "serial", platform::translate("UpdateRun", app::StepTexts(step).displayName));
    UartProgressPrinter progress(out.line.get(), out.events.get());
    Text error;
    bool ok = zlink::SendImageOverOpenUart(*comm, imagePath, &progress, &error);
    const cli::TransferFigures figures = progress.Figures();
    ok = EndImage(step, &out, ok, error, &figures);
    Record(step, figures);
    return ok;
  }

  bool StopRequested() override {
    if (g_stopSignal == 0) return false;
    if (!stopSeen_) {
      stopSeen_ = true;
      if (json) {
        cli::EmitEvent("stop_requested", cli::Json{{"signal", SignalName(g_stopSignal)}});
      }
    }
    return true;
  }

  history::Recorder* Recorder() override { return recorder; }
  app::TransferFigures LastTransfer(app::ImageStep step) override {
    app::TransferFigures figures = figures_[static_cast<int>(step)];
    figures.detail = detail_[static_cast<int>(step)];
    return figures;
  }
  // The note, and with --json the history event.
  void HistoryNotice(const Text& why) override {
    app::UpdateRunHost::HistoryNotice(why);
    if (json) cli::EmitEvent("history", cli::Json{{"reason", why.source}});
  }

  // What the download of step i said when it failed, or why the run refused
  // its image.
  Text Detail(const app::RunReport& report, int i) const {
    return detail_[i].empty() ? report.refusals[i] : detail_[i];
  }

  // The selected images of a run with their results, for the JSON events.
  cli::Json ImagesJson(const app::RunReport& report,
                       const std::array<bool, app::kImageStepCount>& wanted) const {
    cli::Json images = cli::Json::array();
    for (int i = 0; i < app::kImageStepCount; ++i) {
      if (!wanted[i]) continue;
      const app::StepResult r = report.steps[i];
      images.push_back(cli::Json{{"image", StepName(i)},
                                 {"result", r == app::StepResult::kPassed ? "passed" : "failed"},
                                 {"reason", app::StepReason(r, Detail(report, i), report.outcome).source}});
    }
    return images;
  }

  // Station.
  void WaitingForDevice(int number) override {
    Say("waiting", cli::Json{{"device", number}},
        platform::Arg(
            platform::translate("zentro-tool update",
                                "station: waiting for device %1 (plug it in; Ctrl-C ends the station)"),
            {std::to_string(number)}) +
            "\n");
  }
  void DeviceArrived(int number) override {
    for (auto& d : detail_) d = {};
    for (auto& f : figures_) f = {};
    Say("device_arrived", cli::Json{{"device", number}},
        platform::Arg(platform::translate("zentro-tool update", "station: device %1 plugged in"),
                      {std::to_string(number)}) +
            "\n");
  }
  void DeviceDone(const app::DeviceReport& device) override {
    const double seconds = device.elapsedMs / 1000.0;
    if (json) {
      cli::EmitEvent("device_result",
                     cli::Json{{"device", device.number},
                               {"result", device.passed ? "passed" : "failed"},
                               {"outcome", app::OutcomeName(device.run.outcome)},
                               {"time", LocalTime(device.started, "%Y-%m-%dT%H:%M:%S%z")},
                               {"seconds", static_cast<double>(device.elapsedMs / 100) / 10.0},
                               {"images", ImagesJson(device.run, device.wanted)}});
      return;
    }
    std::string images;
    for (int i = 0; i < app::kImageStepCount; ++i) {
      if (!device.wanted[i]) continue;
      const app::StepResult r = device.run.steps[i];
      if (!images.empty()) images += platform::translate("zentro-tool update", ", ");
      if (r == app::StepResult::kPassed) {
        images += platform::Arg(platform::translate("zentro-tool update", "%1 passed"), {HumanStepName(i)});
      } else {
        images += platform::Arg(
            platform::translate("zentro-tool update", "%1 failed (%2)"),
            {HumanStepName(i), app::StepReason(r, Detail(device.run, i), device.run.outcome).local});
      }
    }
    char secondsText[32];
    std::snprintf(secondsText, sizeof secondsText, "%.1f", seconds);
    const std::string line = platform::Arg(
        device.passed ? platform::translate("zentro-tool update", "device %1: passed (%2, %3 s): %4")
                      : platform::translate("zentro-tool update", "device %1: failed (%2, %3 s): %4"),
        {std::to_string(device.number), LocalTime(device.started, "%H:%M:%S"), secondsText, images});
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }
  void WaitingForUnplug(int number) override {
    Say("waiting_for_unplug", cli::Json{{"device", number}},
        platform::Arg(platform::translate("zentro-tool update", "station: unplug device %1"),
                      {std::to_string(number)}) +
            "\n");
  }
  void DeviceLeft(int number) override {
    Say("device_left", cli::Json{{"device", number}},
        platform::Arg(platform::translate("zentro-tool update", "station: device %1 unplugged"),
                      {std::to_string(number)}) +
            "\n");
  }

 private:
  // One thing to tell: with --json the event with its fields, else text as
  // it stands on standard output.
  void Say(const char* event, const cli::Json& fields, const std::string& text) {
    if (json) {
      cli::EmitEvent(event, fields);
      return;
    }
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
  }

  // Where one image's download shows its progress: a live line, or with
  // --json the progress events.
  struct ImageOutput {
    std::unique_ptr<ProgressLine> line;
    std::unique_ptr<cli::ProgressEvents> events;
  };

  // The start of an image's download over link ("usb", "serial"): with
  // --json its image_start event; label names it on the progress line.
  ImageOutput BeginImage(app::ImageStep step, const char* link, const std::string& label) {
    const int i = static_cast<int>(step);
    detail_[i] = {};
    figures_[i] = {};
    ImageOutput out;
    if (json) {
      cli::EmitEvent("image_start", cli::Json{{"image", StepName(i)}, {"link", link}});
      out.events = std::make_unique<cli::ProgressEvents>(StepName(i));
    } else {
      out.line = std::make_unique<ProgressLine>(label);
    }
    return out;
  }

  // The end of an image's download: its result (with --json the
  // image_result event, with the transfer's byte counts when given; else
  // the end of the progress line and info, when there is some), and why it
  // failed on standard error. Returns ok.
  bool EndImage(app::ImageStep step, ImageOutput* out, bool ok, Text error,
                const cli::TransferFigures* figures = nullptr, const std::string& info = "") {
    const int i = static_cast<int>(step);
    if (!ok && error.empty())
      error = app::StepReason(app::StepResult::kFailed, {}, app::RunOutcome::kCompleted);
    if (!ok) detail_[i] = error;
    if (json) {
      cli::EmitImageResult(StepName(i), ok, error, figures);
    } else {
      out->line->Finish();
      if (!info.empty()) std::printf("  %s\n", info.c_str());
    }
    if (!ok) cli::Fail(error.local);
    return ok;
  }

  // What the history records of step i's transfer: what the device took
  // of the size.
  void Record(app::ImageStep step, const cli::TransferFigures& moved) {
    app::TransferFigures& figures = figures_[static_cast<int>(step)];
    figures.known = true;
    figures.total = moved.total > 0 ? static_cast<std::int64_t>(moved.total) : -1;
    figures.sent = static_cast<std::int64_t>(moved.taken);
  }

  // What the download of each step said when it failed, and what it moved.
  std::array<Text, app::kImageStepCount> detail_;
  std::array<app::TransferFigures, app::kImageStepCount> figures_;
  bool stopSeen_ = false;
  zlink::UsbDeviceHold hold_;
};

// The command's options, read and checked.
struct UpdateOptions {
  bool voice = false, map = false, software = false;
  bool station = false;  // --watch
  bool json = false;
  int portNumber = 0;  // COM<n> of --port; 0 without it
  DWORD baud = cli::kDefaultBaud;
  int count = 0;  // with --watch: the devices to take (0: no end)
};

// Reads the options into *options: 0 when they are fine, else the exit
// status of the usage error, which has been said.
int ReadOptions(const cli::Args& args, UpdateOptions* options) {
  options->voice = args.Has("--voice");
  options->map = args.Has("--map");
  options->software = args.Has("--software");
  options->station = args.Has("--watch");
  options->json = args.Has("--json");
  if (args.Has("--port")) {
    options->portNumber = platform::ComPortNumber(args.Value("--port"));
    if (options->portNumber == 0)
      return args.UsageError(platform::translate("zentro-tool update", "--port takes a name like COM3"));
  }
  if (args.Has("--baud") && !cli::ParseBaud(args.Value("--baud"), &options->baud))
    return args.UsageError(
        platform::translate("zentro-tool update", "--baud takes a line speed such as 115200, 57600 or 9600"));
  if (args.Has("--count")) {
    if (!options->station)
      return args.UsageError(platform::translate("zentro-tool update", "--count goes with --watch"));
    const std::string countText = args.Value("--count");
    unsigned value = 0;
    const char* end = countText.data() + countText.size();
    const auto parsed = std::from_chars(countText.data(), end, value);
    if (parsed.ec != std::errc() || parsed.ptr != end || value == 0 || value > 1000000) {
      return args.UsageError(
          platform::translate("zentro-tool update", "--count takes a number of devices from 1 to 1000000"));
    }
    options->count = static_cast<int>(value);
  }
  return 0;
}

// Runs send() with a message loop of its own current (the run's waits pump
// it) and, with --port, the COM port connected for the whole run as Connect
// leaves it (host.comm). On every way out the port is closed, then the loop
// before is current again. Returns 0, or the exit status when the port
// cannot be opened (said, naming the port).
template <class Send>
int WithRunLinks(CliUpdateHost& host, const UpdateOptions& options, Send send) {
  platform::PlainMessageLoop loop;
  platform::MessageLoop* const previousLoop = platform::MessageLoop::Current();
  platform::MessageLoop::SetCurrent(&loop);
  const platform::ScopeExit restoreLoop([previousLoop] { platform::MessageLoop::SetCurrent(previousLoop); });

  std::unique_ptr<CComm> comm;  // closes the port when it goes
  const platform::ScopeExit forgetPort([&host] { host.comm = nullptr; });
  if (options.portNumber != 0) {
    comm = std::make_unique<CComm>();
    comm->SetParams(static_cast<BYTE>(options.portNumber & 0xFF), options.baud, 8, 0, 0);
    comm->InitOverlapped();
    Text why;  // names the port
    if (!comm->Open(&why)) return cli::Fail(why.local);
    host.comm = comm.get();
  }
  send();
  return 0;
}

// A station without the USB library: it would never find a device; says so
// rather than wait for ever.
int UsbLibraryMissing(bool json) {
  cli::Fail(platform::translate(
      "zentro-tool update",
      "cannot load the USB library libZorvexUSB.so: the station would never find a device"));
  if (json) {
    cli::EmitEvent(
        "result",
        cli::Json{
            {"result", "failed"}, {"outcome", "usb_absent"}, {"devices", 0}, {"passed", 0}, {"failed", 0}});
  }
  return 1;
}

// The last line of a run or a station for people, and the exit status.
int ResultLine(bool passed) {
  std::printf("%s\n", (passed ? platform::translate("zentro-tool update", "update passed")
                              : platform::translate("zentro-tool update", "update failed"))
                          .c_str());
  std::fflush(stdout);
  return passed ? 0 : 1;
}

// The station's end: the tally of devices (when it took any) and the
// result.
int StationSummary(const CliUpdateHost& host, const app::StationReport& station) {
  const bool passed = station.AllPassed();
  const bool ran = station.outcome == app::RunOutcome::kCompleted;
  if (host.json) {
    if (ran) {
      cli::EmitEvent("tally", cli::Json{{"devices", station.Devices()},
                                        {"passed", station.passed},
                                        {"failed", station.failed},
                                        {"stopped", station.stopped}});
    }
    cli::EmitEvent("result", cli::Json{{"result", passed ? "passed" : "failed"},
                                       {"outcome", app::OutcomeName(station.outcome)},
                                       {"devices", station.Devices()},
                                       {"passed", station.passed},
                                       {"failed", station.failed}});
  } else {
    if (ran) {
      const bool one = station.Devices() == 1;
      const std::string tally = platform::Arg(
          station.stopped
              ? (one ? platform::translate("zentro-tool update",
                                           "station: %1 device, %2 passed, %3 failed (stopped)")
                     : platform::translate("zentro-tool update",
                                           "station: %1 devices, %2 passed, %3 failed (stopped)"))
              : (one ? platform::translate("zentro-tool update", "station: %1 device, %2 passed, %3 failed")
                     : platform::translate("zentro-tool update",
                                           "station: %1 devices, %2 passed, %3 failed")),
          {std::to_string(station.Devices()), std::to_string(station.passed),
           std::to_string(station.failed)});
      std::printf("%s\n", tally.c_str());
    }
    return ResultLine(passed);
  }
  std::fflush(stdout);
  return passed ? 0 : 1;
}

// Station mode: device after device, then the tally and the result.
int UpdateDevices(CliUpdateHost& host, const UpdateOptions& options) {
  bool usbLoaded = false;
  app::StationReport station;
  const int status = WithRunLinks(host, options, [&] {
    // The library stays loaded for the station's presence poll.
    zlink::UsbLibrary usb;
    usbLoaded = usb.Loaded();
    host.usbLibrary = usb.Module();
    if (usbLoaded) station = app::RunStation(host, options.count);
    host.usbLibrary = nullptr;
  });
  if (status != 0) return status;
  return usbLoaded ? StationSummary(host, station) : UsbLibraryMissing(host.json);
}

// The run's end: each selected image's result (when the run got to the
// images; after a stop also those it did not send) and the result.
int RunSummary(const CliUpdateHost& host, const app::RunReport& report) {
  const bool passed = report.AllPassed();
  const bool listed =
      report.outcome == app::RunOutcome::kCompleted || report.outcome == app::RunOutcome::kUsbDisconnected ||
      report.outcome == app::RunOutcome::kComDisconnected || report.outcome == app::RunOutcome::kStopped;
  if (host.json) {
    cli::EmitEvent("result", cli::Json{{"result", passed ? "passed" : "failed"},
                                       {"outcome", app::OutcomeName(report.outcome)},
                                       {"images", listed ? host.ImagesJson(report, report.selected)
                                                         : cli::Json::array()}});
    return passed ? 0 : 1;
  }
  if (listed) {
    for (int i = 0; i < app::kImageStepCount; ++i) {
      if (report.selected[i])
        std::printf("%s\n",
                    platform::Arg(platform::translate("zentro-tool update", "%1: %2"),
                                  {HumanStepName(i),
                                   ResultText(report.steps[i], host.Detail(report, i), report.outcome)})
                        .c_str());
    }
  }
  return ResultLine(passed);
}

// One run, as the 更新 button: the images, then each one's result and the
// result.
int UpdateOnce(CliUpdateHost& host, const UpdateOptions& options) {
  app::RunReport report;
  if (const int status = WithRunLinks(host, options, [&] { report = app::OnUpdate(host); })) return status;
  return RunSummary(host, report);
}

// After a run that a stop signal ended (its result said): the program
// ends by that signal, as it did before the signal was a stop request, so
// that its parent sees it (a shell's loop stops on Ctrl-C).
void EndBySignal(int sig) {
  std::fflush(stdout);
  std::fflush(stderr);
  ::signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
}

int RunUpdate(const cli::Args& args) {
  // Signals before anything else: Ctrl-C, SIGTERM and SIGHUP remove the
  // temporary folder first, and the first one at any moment is a request to
  // stop, which still ends with the run's record and result (a station's
  // tally). Both are in place before a signal is let through.
  {
    update::EndingSignalsBlocked blocked;
    update::RemoveTempFolderOnSignals();
    StopOnSignals();
  }

  UpdateOptions options;
  if (const int status = ReadOptions(args, &options)) return status;
  CliUpdateHost host;
  host.voice = options.voice ? 1 : 0;
  host.data = options.map ? 1 : 0;
  host.software = options.software ? 1 : 0;
  host.station = options.station;
  host.json = options.json;
  host.allowOlder = args.Has("--allow-older");
  if (host.json) cli::EnableJsonOutput();
  if (!args.InstallKeys()) return 2;
  g_nDeviceVariant = args.Variant();
  host.package = args.Value("--package", platform::ProgramFolder() + app::kPackageName);
  int status;
  {
    // Every run (each device of a station) is recorded in the update
    // history, and copied to the history server when one is set (on the
    // sender's thread; the program lingers at most history::kCopyGraceMs
    // after its result for the copy of its last run, which otherwise goes
    // with the next run). The recorder has written its last when it goes.
    history::Recorder recorder(host.station ? "station" : "update");
    const history::ServerSetting server = history::HistoryServerSetting();
    std::unique_ptr<history::Sender> sender;
    if (server.Set() && !recorder.Path().empty())
      sender = std::make_unique<history::Sender>(recorder.Path(), server.conninfo);
    recorder.UseSender(sender.get(), server.problems);
    host.recorder = &recorder;
    status = host.station ? UpdateDevices(host, options) : UpdateOnce(host, options);
    recorder.WaitForCopies(history::kCopyGraceMs);
    host.recorder = nullptr;
  }
  // A station that was stopped ends with its status; a single run by the
  // signal that stopped it.
  if (!host.station && g_stopSignal != 0) EndBySignal(g_stopSignal);
  return status;
}

}  // namespace

ZENTRO_COMMAND(cli::Command{
    .name = "update",
    .synopsis = QT_TRANSLATE_NOOP(
        "zentro-tool update", "update the device: unpack the update package and send voice, map, software"),
    .usage = QT_TRANSLATE_NOOP(
        "zentro-tool update",
        "usage: zentro-tool update [--voice] [--map] [--software] [--variant X]\n"
        "                          [--port COMn] [--baud N] [--package FILE] [--keys FILE]\n"
        "                          [--watch [--count N]] [--allow-older] [--json]\n"
        "\n"
        "Runs the update as the window's Update button does: unpacks the update package\n"
        "(default: qdpk.dll beside the program) with the key of the device variant,\n"
        "then sends the selected images in the order voice, map, software, each over\n"
        "the link its download header names: USB through libZorvexUSB.so (after the\n"
        "device handshake), or the serial line given with --port (115200 bit/s\n"
        "unless --baud says otherwise). Without --port an image for the serial line\n"
        "ends the run. Ctrl-C, SIGTERM or SIGHUP stop the run: at once during a wait,\n"
        "else once the image being sent has finished or failed (a second one ends the\n"
        "program at once). The run is recorded as stopped, the temporary folder is\n"
        "removed, and the program ends by the signal.\n"
        "\n"
        "With package keys installed (package-keys/*.pub beside the program), the\n"
        "package must carry a valid signature by one of them (PACKAGE.minisig, made\n"
        "with minisign), checked before anything is unpacked or sent; the notes name\n"
        "the key and the trusted comment, a refusal says why. A package whose\n"
        "signature carries release:N is refused when the update history holds a\n"
        "higher release sent with the same key (see --allow-older).\n"),
    .options =
        {{"--voice", "", QT_TRANSLATE_NOOP("zentro-tool update", "update the voice data (edogvoice.hdr)")},
         {"--map", "", QT_TRANSLATE_NOOP("zentro-tool update", "update the map database (edogmap.hdr)")},
         {"--software", "",
          QT_TRANSLATE_NOOP("zentro-tool update", "update the device software (edogsoftware.hdr)")},
         {"--port", "COMn",
          QT_TRANSLATE_NOOP("zentro-tool update", "serial port for images that go over the serial line")},
         {"--baud", "N", QT_TRANSLATE_NOOP("zentro-tool update", "its speed in bit/s (default 115200)")},
         {"--package", "F",
          QT_TRANSLATE_NOOP("zentro-tool update", "the update package (default: program folder + qdpk.dll)")},
         {"--watch", "",
          QT_TRANSLATE_NOOP("zentro-tool update",
                            "station mode: unpack once, then update device after device:\n"
                            "wait until one is plugged in, update it, print its result\n"
                            "line, wait until it is unplugged, take the next. Ctrl-C,\n"
                            "SIGTERM or SIGHUP end the station once the image being\n"
                            "sent has finished or failed (a second one ends it at\n"
                            "once); then it prints the tally of devices passed and\n"
                            "failed")},
         {"--count", "N", QT_TRANSLATE_NOOP("zentro-tool update", "with --watch: end after N devices")},
         {"--allow-older", "",
          QT_TRANSLATE_NOOP("zentro-tool update",
                            "send a package whose release is lower than one this\n"
                            "program has already sent with the same key (refused\n"
                            "otherwise)")},
         {"--json", "",
          QT_TRANSLATE_NOOP("zentro-tool update",
                            "one JSON object a line on standard output (notes, status\n"
                            "lines, progress, boxes, results; see docs/json-events.md)")}},
    .positionals = {0, 0},
    .epilogue =
        QT_TRANSLATE_NOOP("zentro-tool update",
                          "Exit status: 0 when every selected image reached the device (with --watch:\n"
                          "when every device passed, and there was at least one), 1 otherwise, 2 for a\n"
                          "usage error.\n"),
    .variantKeys = true,
    .run = RunUpdate,
});
