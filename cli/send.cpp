// zentro-tool send: sends download images to the device, each over the link
// its download header names: USB (device handshake, then the transfer) or
// the serial line (the device's XMODEM-1K variant at 115200 bit/s).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/image_text.h"
#include "cli/json_events.h"
#include "link/uart_download.h"
#include "link/usb_download.h"
#include "link/variants.h"
#include "platform/msgbox.h"
#include "platform/serial_ports.h"
#include "update/download_image.h"

namespace {

using platform::Text;

// A live progress line: redrawn in place on a terminal, one line per 25 %
// otherwise. The speed and the time left are shown once a rate is known (a
// second into the transfer); the last line shows the transfer's own rate,
// however short it was.
class ProgressLine {
 public:
  // Standard output decides the style once, at construction: a terminal gets one line redrawn in
  // place, a pipe or file gets whole lines.
  ProgressLine() : tty_(isatty(1) == 1) {}
  // Ends a line still open when the object goes. After an explicit Finish() open_ is false, so no
  // second line feed is printed.
  ~ProgressLine() { Finish(); }

  void Update(std::uint64_t sent, std::uint64_t total) {
    // Rounds down, so it stays under 100 until the last byte: 1023 of 1024 gives 99. A total of
    // zero counts as complete, which also keeps the division from running on zero.
    int percent = total ? static_cast<int>(sent * 100 / total) : 100;
    auto now = Clock::now();
    bool draw;
    // The first update draws whatever its figures are, and the end draws once even if it is
    // reported again. Off a terminal only a change of quarter draws: after a line at 20 %, 24 %
    // prints nothing (0 and 0) and 26 % does (1 against 0).
    if (!drawn_)
      draw = true;
    else if (sent == total)
      draw = !finalDrawn_;
    else if (tty_)
      draw = percent != percent_ || now - lastDraw_ >= std::chrono::milliseconds(200);
    else
      draw = percent / 25 != percent_ / 25;
    if (!draw) return;
    // This state changes only when a line is drawn, so the next update is compared with what the
    // reader last saw and not with the last report.
    finalDrawn_ = sent == total;
    percent_ = percent;
    lastDraw_ = now;
    drawn_ = true;
    std::string speed, left;
    // Both strings stay empty until a rate is known and then print as nothing. The end is let
    // through without a known rate, so that a very short transfer still shows its speed.
    if (sent == total || clock_.RateKnown()) {
      speed = "  " + std::to_string(clock_.Rate(sent) / 1024) + " KB/s";
      if (sent < total) left = cli::TimeLeftText(clock_.SecondsLeft(sent, total));
      if (!left.empty())
        left = "  " + platform::Arg(platform::translate("zentro-tool send", "%1 left"), {left});
    }
    const std::string bytes = platform::Arg(platform::translate("zentro-tool send", "%1/%2 bytes"),
                                            {std::to_string(sent), std::to_string(total)});
    // On a terminal the carriage return goes back to the first column and the escape sequence
    // clears what a longer earlier line left. No line feed is written, so without the flush below
    // the text could sit in the buffer.
    std::printf("%s  %3d%%  %s%s%s%s", tty_ ? "\r" : "", percent, bytes.c_str(), speed.c_str(), left.c_str(),
                tty_ ? "\033[K" : "\n");
    std::fflush(stdout);
    // Marks that a line feed is still owed. Off a terminal each line already carries its own.
    open_ = tty_;
  }
  // Can be called repeatedly, and with nothing drawn. A later Update() simply starts a new live
  // line.
  void Finish() {
    if (open_) std::printf("\n");
    open_ = false;
    std::fflush(stdout);
  }

 private:
  using Clock = std::chrono::steady_clock;
  bool tty_;
  cli::TransferClock clock_;  // from the start of the image
  // Read only once drawn_ is true, so it needs no starting value.
  Clock::time_point lastDraw_;
  bool drawn_ = false;
  bool finalDrawn_ = false;
  bool open_ = false;
  int percent_ = -1;
};

// The progress of one image: a live line, or with --json progress events.
class ImageProgress {
 public:
  // Exactly one of line_ and events_ is set, and the choice holds for the object's life. JSON
  // output must therefore be switched on before the object is made, as RunSend does.
  explicit ImageProgress(const std::string& image) {
    if (cli::JsonOutput()) {
      events_ = std::make_unique<cli::ProgressEvents>(image);
    } else {
      line_ = std::make_unique<ProgressLine>();
    }
  }
  // The rate goes to the JSON events only; the live line works out its own from its clock. USB
  // reports give no rate and pass the default 0.
  void Update(std::uint64_t sent, std::uint64_t total, std::uint64_t rate = 0) {
    if (events_) events_->Update(sent, total, rate);
    if (line_) line_->Update(sent, total);
  }
  void Finish() {
    if (line_) line_->Finish();
  }

 private:
  std::unique_ptr<ProgressLine> line_;
  std::unique_ptr<cli::ProgressEvents> events_;
};

// A line for the reader: printed, or with --json a "status" event.
void Line(const Text& text) {
  if (cli::JsonOutput()) {
    // The event carries the source text, while the terminal gets the local one.
    cli::EmitEvent("status", cli::Json{{"text", text.source}});
    return;
  }
  std::printf("  %s\n", text.local.c_str());
  std::fflush(stdout);
}

// Passes the USB download's reports on to an ImageProgress and keeps its information text for
// RunSend's closing line.
class UsbProgress : public zlink::UsbDownloadReporter {
 public:
  explicit UsbProgress(const std::string& image) : progress_(image) {}
  void Status(int kind, const std::string& text, long value) override {
    // Other kinds of status are dropped. A later information text replaces the earlier one, so
    // Info() gives the last.
    if (kind == zlink::kDwnInfo) info_ = text;
  }
  void BytesSent(std::uint64_t sent, std::uint64_t payloadSize) override {
    progress_.Update(sent, payloadSize);
  }
  void Message(const Text& text) override { AfxMessageBox(text, MB_OK); }
  void Finish() { progress_.Finish(); }
  const std::string& Info() const { return info_; }

 private:
  ImageProgress progress_;
  std::string info_;
};

// The serial counterpart of UsbProgress. It also remembers the last progress report, because here
// the byte figures of the result come from the reporter and not from a result structure.
class UartProgressLine : public zlink::UartProgress {
 public:
  explicit UartProgressLine(const std::string& image) : progress_(image) {}
  void StatusLine(const Text& text, bool replacesLast) override {
    // "Download Size..." after each packet: the progress line shows it.
    if (replacesLast || text.source.rfind("Download Size...", 0) == 0) return;
    // Ends the live line first, or the text would be printed onto the end of it. The next progress
    // report opens a fresh line below.
    progress_.Finish();
    Line(text);
  }
  void Progress(const zlink::UartProgressInfo& info) override {
    // A copy, so that Figures() still has the numbers once the transfer has returned, whether it
    // succeeded or failed.
    last_ = info;
    progress_.Update(info.sentBytes, info.fileLength, static_cast<std::uint64_t>(info.bytesPerSecond));
  }
  // The figures of the transfer as it ended.
  cli::TransferFigures Figures() const {
    return cli::TransferFigures{last_.sentBytes, last_.takenBytes, true, last_.fileLength};
  }
  // A message from the serial transfer becomes a "box" event or a plain line here, where the USB
  // reporter calls AfxMessageBox.
  void Message(const Text& text) override {
    progress_.Finish();
    if (cli::JsonOutput()) {
      cli::EmitEvent("box", cli::Json{{"text", text.source}, {"caption", platform::AppName()}});
      return;
    }
    Line(text);
  }
  void Finish() { progress_.Finish(); }

 private:
  ImageProgress progress_;
  zlink::UartProgressInfo last_;
};

// With --json: the result of one image, with its transfer's figures when
// given.
void ImageResult(const std::string& image, bool passed, const Text& reason,
                 const cli::TransferFigures* figures = nullptr) {
  if (cli::JsonOutput()) cli::EmitImageResult(image, passed, reason, figures);
}

// The image's header, when the image may be sent: a download image whose
// file holds the whole payload its header declares.
bool ReadHeader(const std::string& path, update::DownloadHeader* header, Text* error) {
  std::uint8_t bytes[update::DOWNLOAD_HEADER_SIZE];
  // Starts at zero, so a read that stores no count leaves the decoder with no bytes to look at.
  std::size_t n = 0;
  std::uint64_t length = 0;
  switch (update::ReadHeaderBytes(path, bytes, &n, nullptr, &length)) {
    case update::HeaderRead::kOpenFailed:
      *error = Text::translate("zentro-tool send", "cannot open the image");
      return false;
    case update::HeaderRead::kNotRegular:
      *error = Text::translate("zentro-tool send", "not a regular file");
      return false;
    case update::HeaderRead::kOk:
    // A failed read is not refused here: the decoder is given the n bytes there are, and its
    // status decides and supplies the reason.
    case update::HeaderRead::kReadFailed: break;
  }
  update::HeaderStatus status = update::DecodeDownloadHeader(bytes, n, header);
  if (status != update::HeaderStatus::kOk) {
    *error = Text::translate("zentro-tool send", "not a download image: %1")
                 .Arg({Text::Marked("DownloadImage", update::HeaderRejectionText(status))});
    return false;
  }
  // Comes after decoding because it compares the file's length with what the decoded header
  // declares.
  if (!update::HoldsWholeImage(*header, length)) {
    *error = update::CutShortText(*header, length);
    return false;
  }
  return true;
}

// The flash memory as the JSON events name it (translated for people).
const char* FlashName(int flash) {
  // QT_TRANSLATE_NOOP only marks a string for translation and leaves it as it is, so the events
  // get the same words in every language. A value without a case is named as unknown, not refused.
  switch (flash) {
    case update::FLASH_EFLASH: return QT_TRANSLATE_NOOP("zentro-tool send", "e-flash");
    case update::FLASH_SERIAL: return QT_TRANSLATE_NOOP("zentro-tool send", "Serial flash");
    case update::FLASH_NAND: return QT_TRANSLATE_NOOP("zentro-tool send", "NAND flash");
    default: return QT_TRANSLATE_NOOP("zentro-tool send", "unknown flash");
  }
}

// The context has to be the one the names are marked with in FlashName, or the lookup would not
// find them.
std::string HumanFlashName(int flash) { return platform::translate("zentro-tool send", FlashName(flash)); }

// Checks the options, then takes the images in the order given. An image that fails is reported
// and counted, and the loop goes on to the next. Returns 0 when all were sent, 1 when any failed,
// and 2 when the keys cannot be installed.
int RunSend(const cli::Args& args) {
  const bool json = args.Has("--json");
  // Zero means that no port was given. ComPortNumber also gives 0 for a name it cannot use, which
  // is why that is refused below.
  int comPort = 0;
  if (args.Has("--port")) {
    comPort = platform::ComPortNumber(args.Value("--port"));
    if (comPort == 0)
      return args.UsageError(platform::translate("zentro-tool send", "--port takes a name COM1 to COM255"));
  }
  DWORD baud = cli::kDefaultBaud;
  // ParseBaud runs only when the option is present; without it baud keeps the default.
  if (args.Has("--baud") && !cli::ParseBaud(args.Value("--baud"), &baud))
    return args.UsageError(
        platform::translate("zentro-tool send", "--baud takes a line speed such as 115200, 57600 or 9600"));
  const std::vector<std::string>& images = args.Positionals();
  // Has to come before the first image, since ImageProgress, Line and ImageResult all ask for the
  // output mode.
  if (json) cli::EnableJsonOutput();
  Text error;

  bool keysInstalled = false;
  int failed = 0;
  for (const std::string& path : images) {
    update::DownloadHeader header;
    // A refused image gets its result without an "image_start" event or transfer figures, and
    // neither link is touched for it.
    if (!ReadHeader(path, &header, &error)) {
      cli::Fail(path + ": " + error.local);
      ImageResult(path, false, error);
      ++failed;
      continue;
    }
    // Only the UART value selects the serial line; every other port value goes over USB.
    const bool usb = header.port != update::PORT_UART;
    if (usb) {
      const std::string variant = zlink::VariantLetter(args.Variant());
      if (json) {
        cli::EmitEvent("image_start", cli::Json{{"image", path},
                                                {"link", "usb"},
                                                {"flash", FlashName(header.flashMemory)},
                                                {"variant", variant}});
      } else {
        std::printf("%s\n", platform::Arg(platform::translate("zentro-tool send", "%1: USB, %2, variant %3"),
                                          {path, HumanFlashName(header.flashMemory), variant})
                                .c_str());
        std::fflush(stdout);
      }
      // Asked for at the first USB image and not repeated, so a batch of serial images runs
      // without keys. When it fails, the command ends here and the images that follow are not
      // tried.
      if (!keysInstalled) {
        if (!args.InstallKeys()) return 2;
        keysInstalled = true;
      }
      UsbProgress progress(path);
      zlink::UsbTransferResult result;
      bool ok =
          zlink::RunUsbDownload(path, static_cast<unsigned>(args.Variant()), &progress, &error, &result);
      // The destructor would run only at the end of this block, after the result is printed, so
      // the live line has to be ended here.
      progress.Finish();
      const cli::TransferFigures figures = cli::FiguresOf(result);
      // error is shared by all images and may still hold the reason of an earlier one, so a
      // success passes an empty text. The figures go along for a failure too.
      ImageResult(path, ok, ok ? Text{} : error, &figures);
      if (!ok) {
        cli::Fail(path + ": " + error.local);
        ++failed;
        continue;
      }
      if (!json)
        std::printf("%s\n",
                    platform::Arg(platform::translate("zentro-tool send", "%1: sent %2 payload bytes (%3)"),
                                  {path, std::to_string(result.sent), progress.Info()})
                        .c_str());
    } else {
      // A copy for this image: comPort stays 0 without --port, so the ports are listed afresh for
      // each serial image and the first one found is used.
      int port = comPort;
      if (port == 0) {
        auto ports = platform::EnumerateSerialPorts();
        if (ports.empty()) {
          cli::Fail(path + ": " +
                    platform::translate("zentro-tool send", "no serial port found (give --port COMn)"));
          ImageResult(path, false, Text::translate("zentro-tool send", "no serial port found"));
          ++failed;
          continue;
        }
        port = platform::ComPortNumber(ports.front().name);
      }
      if (json) {
        cli::EmitEvent("image_start", cli::Json{{"image", path},
                                                {"link", "serial"},
                                                {"flash", FlashName(header.flashMemory)},
                                                {"port", "COM" + std::to_string(port)},
                                                {"baud", static_cast<unsigned>(baud)}});
      } else {
        std::printf(
            "%s\n",
            platform::Arg(
                platform::translate("zentro-tool send", "%1: serial line COM%2 at %3 bit/s, %4"),
                {path, std::to_string(port), std::to_string(baud), HumanFlashName(header.flashMemory)})
                .c_str());
        std::fflush(stdout);
      }
      UartProgressLine progress(path);
      // Takes the line speed where the USB call takes the variant, so this branch needs no keys.
      bool ok = zlink::SendImageOverUart(port, baud, path, &progress, &error);
      progress.Finish();
      const cli::TransferFigures figures = progress.Figures();
      ImageResult(path, ok, ok ? Text{} : error, &figures);
      if (!ok) {
        cli::Fail(path + ": " + error.local);
        ++failed;
        continue;
      }
      if (!json)
        std::printf("%s\n",
                    platform::Arg(platform::translate("zentro-tool send", "%1: sent"), {path}).c_str());
    }
    // Keeps the output in step with the images when it goes to a pipe or file, where it would
    // otherwise wait in the buffer.
    std::fflush(stdout);
  }
  // Each image raises failed at most once, as every increment is followed by continue, so the
  // subtraction is exact: 5 images with 2 failures give 3 passed.
  if (json) {
    cli::EmitEvent("result", cli::Json{{"result", failed ? "failed" : "passed"},
                                       {"passed", static_cast<int>(images.size()) - failed},
                                       {"failed", failed}});
  }
  if (failed) {
    cli::Fail(platform::Arg(
        platform::translate("zentro-tool send", "send: %1 of %2 image(s) did not reach the device"),
        {std::to_string(failed), std::to_string(images.size())}));
    return 1;
  }
  return 0;
}

}  // namespace

// At least one image is required and -1 sets no upper limit, so RunSend does not check for an
// empty list.
ZENTRO_COMMAND(cli::Command{
    .name = "send",
    .synopsis = QT_TRANSLATE_NOOP("zentro-tool send",
                                  "send download images to the device (USB or serial line)"),
    .usage = QT_TRANSLATE_NOOP(
        "zentro-tool send",
        "usage: zentro-tool send [--variant X] [--port COMn] [--baud N] [--keys FILE] [--json]\n"
        "                        IMAGE...\n"
        "\n"
        "Sends each download image to the device over the link its download header\n"
        "names: USB through libZorvexUSB.so, after the device handshake of the\n"
        "variant; or the serial line COMn at 115200 bit/s (default: the first serial\n"
        "port found). A live progress line shows bytes, percent, speed and time left.\n"
        "An image whose file ends before the payload its header declares is refused\n"
        "before anything goes to the device, with both sizes.\n"),
    .options = {{"--port", "COMn",
                 QT_TRANSLATE_NOOP("zentro-tool send",
                                   "serial port for images that go over the serial line")},
                {"--baud", "N", QT_TRANSLATE_NOOP("zentro-tool send", "its speed in bit/s (default 115200)")},
                {"--json", "",
                 QT_TRANSLATE_NOOP("zentro-tool send",
                                   "one JSON object a line on standard output (progress, boxes,\n"
                                   "each image's result; see docs/json-events.md)")}},
    .positionals = {1, -1, QT_TRANSLATE_NOOP("zentro-tool send", "no image given")},
    .epilogue = QT_TRANSLATE_NOOP("zentro-tool send",
                                  "Exit status: 0 when every image reached the device, 1 when any did not,\n"
                                  "2 for a usage error.\n"),
    .variantKeys = true,
    .run = RunSend,
});
