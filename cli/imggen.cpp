// zentro-tool imggen: pictures to run files, one download image and its C
// header, as the picture tool's OK does it (without the preview's waits).
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/image_text.h"
#include "tools/image_data.h"
#include "tools/picture_module.h"
#include "tools/tool_texts.h"

namespace {

// The run's progress as one line: redrawn in place on a terminal, a line
// per quarter otherwise.
class CliReporter : public imgtool::ConvertReporter {
 public:
  // The choice is made once, so one run doesn't mix the two styles.
  CliReporter() : tty_(isatty(1) == 1) {}
  // On a terminal a repeated percentage is dropped. Elsewhere a line appears when a new quarter is
  // reached: 0, 25, 50, 75 and 100 give one each, while a jump from 24 to 80 gives a single line
  // saying 80.
  void Progress(int percent) override {
    if (tty_) {
      if (percent == percent_) return;
      percent_ = percent;
      // The carriage return moves to the start of the same line, so the new text covers the old
      // one. There is no newline, hence the explicit flush.
      std::printf("\r%s", Line(percent).c_str());
      std::fflush(stdout);
      open_ = true;
    } else if (percent / 25 > quarter_) {
      quarter_ = percent / 25;
      std::printf("%s\n", Line(percent).c_str());
    }
  }
  // Only kept, and replaced by the next one: whether the text is a success or an error isn't known
  // until the conversion returns.
  void Message(const std::string& text) override { message_ = text; }
  // Must be called before anything else is printed, or that text would continue the progress line.
  // When no line is open, as in the quarter style, it adds no newline.
  void EndLine() {
    if (open_) std::fputc('\n', stdout);
    open_ = false;
    std::fflush(stdout);
  }
  const std::string& Text() const { return message_; }

 private:
  static std::string Line(int percent) {
    char number[8];
    // Padded to three places so that each redraw has the same length as the last; 25 gives "
    // converting  25%".
    std::snprintf(number, sizeof number, "%3d", percent);
    return platform::Arg(platform::translate("zentro-tool imggen", "  converting %1%"), {number});
  }

  bool tty_;
  bool open_ = false;
  // Both marks start at -1, below any real value, so that 0 percent is already shown.
  int percent_ = -1;
  int quarter_ = -1;
  std::string message_;
};

// Makes a message of several lines fit a one-line error: trailing newlines and spaces go first,
// then each inner newline becomes a space, so "a\nb\n" gives "a b".
std::string OneLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  for (char& c : text)
    if (c == '\n') c = ' ';
  return text;
}

int RunImggen(const cli::Args& args) {
  imgtool::ConvertOptions options;
  // The defaults of ConvertOptions are passed back in as fallbacks, so an absent option leaves
  // them as they are.
  options.addressText = args.Value("--address", options.addressText);
  options.output = args.Value("-o", options.output);
  options.tempClean = !args.Has("--keep-runs");
  std::uint32_t address = 0;
  // Parsed here just to refuse a bad number as a usage error; the conversion receives the text in
  // options, not this value.
  if (!ParseHexAddress(options.addressText, &address))
    return args.UsageError(platform::translate("zentro-tool imggen", "--address takes a hexadecimal number"));
  if (!cli::ParseFlashName(args.Value("--flash", "serial"), &options.nand))
    return args.UsageError(platform::translate("zentro-tool imggen", "--flash takes serial or nand"));
  if (!cli::ParsePortName(args.Value("--port", "usb"), &options.uart))
    return args.UsageError(platform::translate("zentro-tool imggen", "--port takes usb or uart"));
  // Catches an empty name given with -o.
  if (options.output.empty())
    return args.UsageError(platform::translate("zentro-tool imggen", "-o needs a file name"));
  const std::vector<std::string>& pictures = args.Positionals();

  std::string error;
  const imgtool::PictureCodecs* codecs = imgtool::LoadPictureCodecs(&error);
  if (!codecs) return cli::Fail(error);
  // The codecs make the reader but this function owns it; it has to live until the conversion
  // returns, since that works through a reference to it.
  const std::unique_ptr<imgtool::PictureReader> reader = codecs->newReader();
  CliReporter reporter;
  const imgtool::ConvertResult result = imgtool::RunImageConversion(pictures, options, *reader, reporter);
  // Comes before both the error and the success text, which would otherwise land on the progress
  // line.
  reporter.EndLine();
  if (!result.ok) return cli::Fail(OneLine(reporter.Text()));
  std::printf("%s\n", reporter.Text().c_str());
  std::printf(
      "%s\n",
      platform::Arg(platform::translate("zentro-tool imggen", "C header: %1"), {result.headerPath}).c_str());
  // The finished image is read back from disk and listed with the same header lines the info
  // command prints. This is extra output: the status already follows from result.ok.
  std::vector<std::string> lines;
  platform::Text reason;
  if (cli::DescribeImageFile(result.imagePath, &lines, &reason) == cli::ImageTextResult::kListed)
    for (const auto& line : lines) std::printf("%s\n", line.c_str());
  return 0;
}

}  // namespace

// One picture or more, with -1 for no upper limit. The output option also has a long form,
// --output, while RunImggen looks it up as -o.
ZENTRO_COMMAND(cli::Command{
    .name = "imggen",
    .synopsis = QT_TRANSLATE_NOOP("zentro-tool imggen",
                                  "turn pictures into a picture download image and C header"),
    .usage = QT_TRANSLATE_NOOP(
        "zentro-tool imggen",
        "usage: zentro-tool imggen [--address HEX] [--flash serial|nand] [--port usb|uart]\n"
        "                          [--keep-runs] [-o Image.hdr] PICTURE...\n"
        "\n"
        "Turns the pictures, in the order given, into run-length coded RGB565 run\n"
        "files next to them (logo.bmp gives logo.bin), then writes the download image\n"
        "(default Image.hdr) with a position table and the run files, and the C header\n"
        "beside it (Image.h) with the picture names, paths and device addresses.\n"
        "A relative -o name is taken in the folder of the first picture, as the\n"
        "picture tool does. Pictures may be at most 255 x 255 pixels: bitmaps (BMP)\n"
        "of every kind, PNG and PBM/PGM/PPM pictures. A file cut short or\n"
        "inconsistent is refused. Every picture is checked before anything is\n"
        "written.\n"),
    .options = {{"--address", "HEX",
                 QT_TRANSLATE_NOOP("zentro-tool imggen", "start address in hexadecimal (default 0)")},
                {"--flash", "serial|nand",
                 QT_TRANSLATE_NOOP("zentro-tool imggen",
                                   "serial (byte addresses, default) or nand (512-byte pages)")},
                {"--port", "usb|uart", QT_TRANSLATE_NOOP("zentro-tool imggen", "usb (default) or uart")},
                {"--keep-runs", "",
                 QT_TRANSLATE_NOOP("zentro-tool imggen", "keep the run files (they are deleted by default)")},
                {"-o", "FILE",
                 QT_TRANSLATE_NOOP("zentro-tool imggen",
                                   "the download image (default Image.hdr, beside the\nfirst picture)"),
                 "--output"}},
    .positionals = {1, -1, QT_TRANSLATE_NOOP("zentro-tool imggen", "expected at least one PICTURE")},
    .epilogue =
        QT_TRANSLATE_NOOP("zentro-tool imggen",
                          "The image, the header and kept run files appear only when the run succeeds\n"
                          "(replacing only regular files; a symbolic link is written through to its\n"
                          "file); a failure or Ctrl-C leaves nothing new. Prints the full path of the\n"
                          "image and of the header. Exit status 0 only on success.\n"),
    .run = RunImggen,
});
