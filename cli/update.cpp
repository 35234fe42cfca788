// zentro-tool update: the update run without a window. The same steps as
// the 更新 button: unpack the update package with the device variant's key,
// then voice, map and software, each over the link its header names, with
// the run's fixed waits; notes, status lines and a live progress bar per
// image on the terminal, then the summary.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/update_run.h"
#include "cli/command.h"
#include "cli/image_text.h"
#include "link/comm.h"
#include "link/uart_download.h"
#include "link/usb_access.h"
#include "link/usb_download.h"
#include "link/variants.h"
#include "platform/message_loop.h"
#include "platform/msgbox.h"
#include "platform/program_folder.h"
#include "platform/serial_ports.h"
#include "update/update_package.h"

namespace {

const char* const kSynopsis =
    "update the device: unpack the update package and send voice, map, software";

void PrintUpdateHelp() {
  std::printf(
      "usage: zentro-tool update [--voice] [--map] [--software] [--variant X]\n"
      "                          [--port COMn] [--baud N] [--package FILE] [--keys FILE]\n"
      "\n"
      "Runs the update as the window's 更新 button does: unpacks the update package\n"
      "(default: qdpk.dll beside the program) with the key of the device variant,\n"
      "then sends the selected images in the order voice, map, software, each over\n"
      "the link its download header names: USB through libZorvexUSB.so (after the\n"
      "device handshake), or the serial line given with --port (115200 bit/s\n"
      "unless --baud says otherwise). Without --port an image for the serial line\n"
      "ends the run. Ctrl-C, SIGTERM or SIGHUP remove the temporary folder first.\n"
      "\n"
      "  --voice       update the voice data (edogvoice.hdr)\n"
      "  --map         update the map database (edogmap.hdr)\n"
      "  --software    update the device software (edogsoftware.hdr)\n"
      "  --variant X   device variant A..H (default D)\n"
      "  --port COMn   serial port for images that go over the serial line\n"
      "  --baud N      its speed in bit/s (default 115200)\n"
      "  --package F   the update package (default: program folder + qdpk.dll)\n"
      "  --keys FILE   variant keys (default: variants.ini beside the program)\n"
      "\n"
      "Exit status: 0 when every selected image reached the device, 1 when the\n"
      "run ended otherwise, 2 for a usage error.\n");
}

// Notes use "\r\n" line ends, as in the window's edit; the terminal wants "\n".
std::string TerminalText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

// One live progress line: redrawn in place on a terminal, a line per
// quarter otherwise.
class ProgressLine {
 public:
  explicit ProgressLine(std::string label) : label_(std::move(label)), tty_(isatty(1) == 1) {}
  ~ProgressLine() { Finish(); }

  void Update(int percent, const std::string& bytes, const std::string& speed) {
    if (percent < 0) percent = 0;
    if (percent > 100) percent = 100;
    if (!bytes.empty()) bytes_ = bytes;
    if (!speed.empty()) speed_ = speed;
    if (tty_) {
      if (percent == percent_ && bytes == lastDrawnBytes_ && speed.empty()) return;
      lastDrawnBytes_ = bytes;
      percent_ = percent;
      Draw('\r');
      open_ = true;
    } else {
      int quarter = percent / 25;
      if (quarter <= quarter_) return;
      quarter_ = quarter;
      percent_ = percent;
      Draw('\n');
    }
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
  void Draw(char lead) {
    constexpr int kWidth = 30;
    int filled = percent_ * kWidth / 100;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(kWidth - filled), '.');
    if (lead == '\r') std::fputc('\r', stdout);
    std::fprintf(stdout, "  %s [%s] %3d%%  %s  %s", label_.c_str(), bar.c_str(), percent_,
                 bytes_.c_str(), speed_.c_str());
    if (lead == '\n') {
      std::fputc('\n', stdout);
    } else {
      std::fputs("\x1b[K", stdout);  // clear what a longer earlier line left
    }
    std::fflush(stdout);
  }

  std::string label_;
  bool tty_;
  bool open_ = false;
  int percent_ = -1;
  int quarter_ = -1;
  std::string bytes_, speed_, lastDrawnBytes_;
};

class UsbProgress : public zlink::UsbDownloadReporter {
 public:
  explicit UsbProgress(ProgressLine* line) : line_(line) {}
  void Status(int kind, const std::string& text, long value) override {
    switch (kind) {
      case zlink::kDwnBytes: line_->Update(percent_, text, ""); break;
      case zlink::kDwnSpeed: line_->Update(percent_, "", text + "/s"); break;
      case zlink::kDwnProgress:
        percent_ = static_cast<int>(value);
        line_->Update(percent_, "", "");
        break;
      case zlink::kDwnInfo: info_ = text; break;
      default: break;
    }
  }
  const std::string& Info() const { return info_; }

 private:
  ProgressLine* line_;
  int percent_ = 0;
  std::string info_;
};

class UartProgressPrinter : public zlink::UartProgress {
 public:
  explicit UartProgressPrinter(ProgressLine* line) : line_(line) {}
  void StatusLine(const std::string& text, bool replacesLast) override {
    // The per-packet "Download Size..." line is the progress bar here.
    if (replacesLast || text.rfind("Download Size...", 0) == 0) return;
    line_->Finish();
    std::printf("%s\n", text.c_str());
  }
  void Progress(const zlink::UartProgressInfo& info) override {
    char bytes[64], speed[32];
    std::snprintf(bytes, sizeof bytes, "%lluK/%lluK",
                  static_cast<unsigned long long>(info.sentBytes / 1024),
                  static_cast<unsigned long long>(info.fileLength / 1024));
    std::snprintf(speed, sizeof speed, "%.0fKB/s", info.bytesPerSecond / 1024.0);
    line_->Update(info.percent, bytes, speed);
  }
  void Message(const std::string& text) override {
    line_->Finish();
    ::MessageBox(nullptr, text.c_str(), platform::AppName().c_str(), MB_OK);
  }

 private:
  ProgressLine* line_;
};

class CliUpdateHost : public app::UpdateRunHost {
 public:
  int voice = 0, data = 0, software = 0;
  std::string package;
  CComm* comm = nullptr;  // open when --port was given

  int VoiceSelected() override { return voice; }
  int DataSelected() override { return data; }
  int SoftwareSelected() override { return software; }
  bool UsbPresent() override { return zlink::UsbDevicePresent(); }
  bool ComConnected() override { return comm && comm->m_bRunning; }
  std::string PackagePath() override { return package; }

  void Note(const std::string& text) override {
    std::printf("%s", TerminalText(text).c_str());
    std::fflush(stdout);
  }
  void AppendStatusLine(const std::string& line) override {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }
  void ShowMessageBox(const std::string& text) override {
    std::fflush(stdout);
    ::MessageBox(nullptr, text.c_str(), platform::AppName().c_str(), MB_OK);
  }
  void Wait(DWORD ms) override { app::PumpMessages(ms); }
  void PostDisableUpdate() override {}
  void EnableUpdate() override {}
  void SetImagePath(app::ImageStep, const std::string&) override {}
  void Reset() override {}

  bool RunUsbDownload(app::ImageStep step, const std::string& imagePath,
                      const std::string& displayName) override {
    ProgressLine line(displayName);
    UsbProgress progress(&line);
    std::string error;
    bool ok = zlink::RunUsbDownload(imagePath, static_cast<unsigned>(g_nDeviceVariant), &progress,
                                    &error);
    line.Finish();
    if (!progress.Info().empty()) std::printf("  %s\n", progress.Info().c_str());
    if (!ok && !error.empty()) std::fprintf(stderr, "zentro-tool: %s\n", error.c_str());
    return ok;
  }

  bool RunUartDownload(app::ImageStep step, const std::string& imagePath) override {
    ProgressLine line(app::StepTexts(step).displayName);
    UartProgressPrinter progress(&line);
    std::string error;
    bool ok = zlink::SendImageOverOpenUart(*comm, imagePath, &progress, &error);
    line.Finish();
    if (!ok && !error.empty()) std::fprintf(stderr, "zentro-tool: %s\n", error.c_str());
    return ok;
  }
};

const char* StepName(int i) {
  static const char* const names[] = {"voice", "map", "software"};
  return names[i];
}

const char* ResultText(app::StepResult r) {
  switch (r) {
    case app::StepResult::kNotRun: return "not run";
    case app::StepResult::kPassed: return "passed";
    case app::StepResult::kMissing: return "failed (image missing)";
    case app::StepResult::kShort: return "failed (image too short)";
    case app::StepResult::kBadMarker: return "failed (no '$' marker: package of another variant?)";
    case app::StepResult::kFailed: return "failed (download did not go through)";
    case app::StepResult::kInterrupted: return "failed (link lost)";
  }
  return "";
}

int RunUpdate(const std::vector<std::string>& argsIn) {
  std::vector<std::string> args = argsIn;
  cli::CommonOptions common;
  std::string error;
  if (!cli::TakeCommonOptions(&args, &common, &error)) return cli::Usage("update", error);
  if (common.help) {
    PrintUpdateHelp();
    return 0;
  }
  CliUpdateHost host;
  host.voice = cli::TakeFlag(&args, "--voice") ? 1 : 0;
  host.data = cli::TakeFlag(&args, "--map") ? 1 : 0;
  host.software = cli::TakeFlag(&args, "--software") ? 1 : 0;
  std::string port, package, baudText;
  bool havePort = false, havePackage = false, haveBaud = false;
  if (!cli::TakeOption(&args, "--port", &port, &havePort, &error) ||
      !cli::TakeOption(&args, "--baud", &baudText, &haveBaud, &error) ||
      !cli::TakeOption(&args, "--package", &package, &havePackage, &error)) {
    return cli::Usage("update", error);
  }
  if (!args.empty()) return cli::Usage("update", "unexpected argument '" + args[0] + "'");
  int portNumber = 0;
  if (havePort) {
    portNumber = platform::ComPortNumber(port);
    if (portNumber == 0) return cli::Usage("update", "--port takes a name like COM3");
  }
  DWORD baud = cli::kDefaultBaud;
  if (haveBaud && !cli::ParseBaud(baudText, &baud))
    return cli::Usage("update", "--baud takes a line speed such as 115200, 57600 or 9600");
  if (!cli::InstallKeys(common)) return 2;
  g_nDeviceVariant = common.variant;
  host.package = havePackage ? package : platform::ProgramFolder() + app::kPackageName;

  platform::PlainMessageLoop loop;
  platform::MessageLoop* previousLoop = platform::MessageLoop::Current();
  platform::MessageLoop::SetCurrent(&loop);

  // The COM port is connected for the whole run, as Connect leaves it.
  std::unique_ptr<CComm> comm;
  if (havePort) {
    comm = std::make_unique<CComm>();
    comm->SetParams(static_cast<BYTE>(portNumber & 0xFF), baud, 8, 0, 0);
    comm->InitOverlapped();
    if (!comm->Open()) {
      platform::MessageLoop::SetCurrent(previousLoop);
      return cli::Fail("cannot open " + port + " (Fail connect!)");
    }
    host.comm = comm.get();
  }

  // Ctrl-C, SIGTERM, SIGHUP: the temporary folder goes first.
  update::RemoveTempFolderOnSignals();
  app::RunReport report = app::OnUpdate(host);
  if (comm) comm->Close();
  platform::MessageLoop::SetCurrent(previousLoop);

  bool passed = report.AllPassed();
  if (report.outcome == app::RunOutcome::kCompleted ||
      report.outcome == app::RunOutcome::kUsbDisconnected ||
      report.outcome == app::RunOutcome::kComDisconnected) {
    for (int i = 0; i < app::kImageStepCount; ++i) {
      if (report.selected[i]) std::printf("%s: %s\n", StepName(i), ResultText(report.steps[i]));
    }
  }
  std::printf("update %s\n", passed ? "passed" : "failed");
  std::fflush(stdout);
  return passed ? 0 : 1;
}

}  // namespace

ZENTRO_COMMAND("update", kSynopsis, RunUpdate);
