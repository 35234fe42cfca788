// zentro-tool imggen: pictures to run files, one download image and its C
// header, as the picture tool's OK does it (without the preview's waits).
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/image_text.h"
#include "tools/image_data.h"
#include "tools/qimage_reader.h"
#include "tools/tool_texts.h"

namespace {

const char kHelp[] =
    "usage: zentro-tool imggen [--address HEX] [--flash serial|nand] [--port usb|uart]\n"
    "                          [--keep-runs] [-o Image.hdr] PICTURE...\n"
    "\n"
    "Turns the pictures, in the order given, into run-length coded RGB565 run\n"
    "files next to them (logo.bmp gives logo.bin), then writes the download image\n"
    "(default Image.hdr) with a position table and the run files, and the C header\n"
    "beside it (Image.h) with the picture names, paths and device addresses.\n"
    "Pictures may be at most 255 x 255 pixels; any bitmap (and any other picture\n"
    "Qt reads) is taken.\n"
    "\n"
    "  --address HEX   start address in hexadecimal (default 0)\n"
    "  --flash         serial (byte addresses, default) or nand (512-byte pages)\n"
    "  --port          usb (default) or uart\n"
    "  --keep-runs     keep the run files (they are deleted by default)\n"
    "  -o FILE         the download image (default Image.hdr)\n"
    "\n"
    "The image and the header appear only when the run succeeds. Exit status 0\n"
    "only on success.\n";

// The run's progress as one line: redrawn in place on a terminal, a line
// per quarter otherwise.
class CliReporter : public imgtool::ConvertReporter {
 public:
  CliReporter() : tty_(isatty(1) == 1) {}
  void Progress(int percent) override {
    if (tty_) {
      if (percent == percent_) return;
      percent_ = percent;
      std::printf("\r  converting %3d%%", percent);
      std::fflush(stdout);
      open_ = true;
    } else if (percent / 25 > quarter_) {
      quarter_ = percent / 25;
      std::printf("  converting %3d%%\n", percent);
    }
  }
  void Message(const std::string& text) override { message_ = text; }
  void EndLine() {
    if (open_) std::fputc('\n', stdout);
    open_ = false;
    std::fflush(stdout);
  }
  const std::string& Text() const { return message_; }

 private:
  bool tty_;
  bool open_ = false;
  int percent_ = -1;
  int quarter_ = -1;
  std::string message_;
};

std::string OneLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  for (char& c : text)
    if (c == '\n') c = ' ';
  return text;
}

int RunImggen(const std::vector<std::string>& input) {
  std::vector<std::string> args = input;
  cli::CommonOptions common;
  std::string error;
  if (!cli::TakeCommonOptions(&args, &common, &error)) return cli::Usage("imggen", error);
  imgtool::ConvertOptions options;
  std::string flash = "serial", port = "usb";
  bool found = false;
  if (!cli::TakeOption(&args, "--address", &options.addressText, &found, &error) ||
      !cli::TakeOption(&args, "--flash", &flash, &found, &error) ||
      !cli::TakeOption(&args, "--port", &port, &found, &error) ||
      !cli::TakeOption(&args, "-o", &options.output, &found, &error))
    return cli::Usage("imggen", error);
  if (!found && !cli::TakeOption(&args, "--output", &options.output, &found, &error))
    return cli::Usage("imggen", error);
  options.tempClean = !cli::TakeFlag(&args, "--keep-runs");
  if (common.help) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  std::vector<std::string> pictures;
  if (!cli::TakePositionals("imggen", args, &pictures)) return 2;
  std::uint32_t address = 0;
  if (!ParseHexAddress(options.addressText, &address))
    return cli::Usage("imggen", "--address takes a hexadecimal number");
  if (flash != "serial" && flash != "nand") return cli::Usage("imggen", "--flash takes serial or nand");
  if (port != "usb" && port != "uart") return cli::Usage("imggen", "--port takes usb or uart");
  if (options.output.empty()) return cli::Usage("imggen", "-o needs a file name");
  if (pictures.empty()) return cli::Usage("imggen", "expected at least one PICTURE");
  options.nand = flash == "nand";
  options.uart = port == "uart";

  CliReporter reporter;
  imgtool::QImagePictureReader reader;
  const imgtool::ConvertResult result = imgtool::RunImageConversion(pictures, options, reader, reporter);
  reporter.EndLine();
  if (!result.ok) return cli::Fail(OneLine(reporter.Text()));
  std::printf("%s\n", reporter.Text().c_str());
  std::printf("C header: %s\n", result.headerPath.c_str());
  std::vector<std::string> lines;
  std::string reason;
  if (cli::DescribeImageFile(options.output, &lines, &reason) == cli::ImageTextResult::kListed)
    for (const auto& line : lines) std::printf("%s\n", line.c_str());
  return 0;
}

}  // namespace

ZENTRO_COMMAND("imggen", "turn pictures into a picture download image and C header", RunImggen);
