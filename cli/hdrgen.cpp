// zentro-tool hdrgen: header generation without the window. Device code
// (Intel HEX or binary) becomes a download image beside the input.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/image_text.h"
#include "cli/json_events.h"
#include "cli/tool_runs.h"
#include "tools/header_gen.h"
#include "update/download_image.h"

namespace {

// Prints report texts with plain line ends.
class PrintedReport : public tools::HeaderGenReport {
 public:
  // The text goes out as it comes: fputs adds no newline, so a report text that ends in mid-line
  // is continued by the next one.
  void AppendReport(const std::string& text) override {
    std::fputs(cli::PlainLineEnds(text).c_str(), stdout);
  }
};

// Checks all the options before the first report line is printed, so a usage error returns 2 with
// no conversion started. After that the status is 0 when the conversion finished and 1 when it
// stopped.
int RunHdrgen(const cli::Args& args) {
  const tools::HeaderOption* option = nullptr;
  // The loop runs on after a match in order to catch a second choice: with -C and -N, whichever
  // the table lists first is kept and the other ends in the usage error. A repeated flag such as
  // "-N -N" matches one table entry and passes.
  for (int i = 0; i < tools::kHeaderOptionCount; ++i) {
    const tools::HeaderOption& o = tools::HeaderOptions()[i];
    if (!args.Has(o.name)) continue;
    if (option)
      return args.UsageError(platform::translate("zentro-tool hdrgen", "give one of -C, -I, -N, -S and -M"));
    option = &o;
  }
  // The result is dereferenced below without a null check, so the table must keep an entry named
  // -C.
  if (!option) option = tools::FindHeaderOption("-C");

  // Only an offset that was actually given is refused; such an option without --offset passes.
  if (args.Has("--offset") && !option->offsetEnabled)
    return args.UsageError(platform::Arg(
        platform::translate("zentro-tool hdrgen", "%1 always downloads to %2; it takes no --offset"),
        {option->name, option->offsetText}));
  bool uart = false;
  // The default goes through the same parser as a typed value, so it must stay a word that
  // ParsePortName accepts.
  if (!cli::ParsePortName(args.Value("--port", "usb"), &uart))
    return args.UsageError(platform::translate("zentro-tool hdrgen", "--port takes usb or uart"));
  bool nand = false;
  if (!cli::ParseFlashName(args.Value("--flash", "serial"), &nand))
    return args.UsageError(platform::translate("zentro-tool hdrgen", "--flash takes serial or nand"));
  const std::string offset = args.Value("--offset");
  // A null pointer tells RequestFor that --offset was absent, which an empty string could not do.
  // Index 0 relies on the minimum of one positional declared below.
  const tools::HeaderGenRequest request =
      tools::RequestFor(*option, args.Has("--offset") ? &offset : nullptr, uart, nand, args.Positionals()[0]);

  PrintedReport report;
  // Built from the option's own table values, not from the request: "-C --offset 0x2000" passes
  // the same arguments here as a plain -C.
  report.AppendReport(
      tools::OptionReportLine(*option, tools::AnnouncedOffset(*option, option->offsetText, option->offset)));
  std::string stopText;
  const bool done = tools::ConvertHeader(request, &report, &stopText);
  // Redirected stdout is buffered while stderr is not, so without this flush the error line could
  // appear ahead of the report when both go to one place.
  std::fflush(stdout);
  if (done) return 0;
  std::fprintf(stderr, "zentro-tool hdrgen: %s\n", cli::HeaderGenReason(stopText).c_str());
  return 1;
}

}  // namespace

// The fields must stand in the order cli::Command declares them. The five mode flags must be
// spelled as in the HeaderOptions table, because RunHdrgen looks them up by those names.
// variantKeys stays false, so the help leaves out --variant and --keys.
ZENTRO_COMMAND(cli::Command{
    .name = "hdrgen",
    .synopsis = QT_TRANSLATE_NOOP("zentro-tool hdrgen",
                                  "make a download image from device code (Intel HEX or binary)"),
    .usage =
        QT_TRANSLATE_NOOP("zentro-tool hdrgen",
                          "usage: zentro-tool hdrgen [-C|-I|-N|-S|-M] [--offset 0xV] [--port usb|uart]\n"
                          "                          [--flash serial|nand] INPUT\n"
                          "\n"
                          "Makes the download image INPUT-less-its-last-3-characters + \"hdr\" beside\n"
                          "INPUT (app.hex -> app.hdr), as the Header Generation window does. Intel HEX\n"
                          "input is first converted into a flat binary, app.bin, which stays beside it.\n"),
    .options =
        {{"-C", "",
          QT_TRANSLATE_NOOP("zentro-tool hdrgen",
                            "Intel HEX; payload from offset V to the end;\nstart address V (default)")},
         {"-I", "",
          QT_TRANSLATE_NOOP("zentro-tool hdrgen", "Intel HEX; the whole binary; start address 0x0")},
         {"-N", "", QT_TRANSLATE_NOOP("zentro-tool hdrgen", "binary; the whole file; start address V")},
         {"-S", "",
          QT_TRANSLATE_NOOP("zentro-tool hdrgen",
                            "binary; the whole file; start address V in external\n(Serial/NAND) flash")},
         {"-M", "",
          QT_TRANSLATE_NOOP("zentro-tool hdrgen",
                            "binary; payload from offset V to the end; start address V")},
         {"--offset", "0xV",
          QT_TRANSLATE_NOOP("zentro-tool hdrgen",
                            "hexadecimal with a lower-case 0x prefix; default 0x1000\n"
                            "for -C and -M, 0x0 for -N and -S; -I takes none")},
         {"--port", "usb|uart", QT_TRANSLATE_NOOP("zentro-tool hdrgen", "port of the image (default usb)")},
         {"--flash", "serial|nand",
          QT_TRANSLATE_NOOP("zentro-tool hdrgen", "flash memory of -S (default serial)")}},
    .positionals = {1, 1, QT_TRANSLATE_NOOP("zentro-tool hdrgen", "expected one input file INPUT")},
    .epilogue =
        QT_TRANSLATE_NOOP("zentro-tool hdrgen",
                          "With -C, -I and -M, V must be a multiple of 512 and V plus the payload\n"
                          "length at most 0x10000. Prints the report; exit status 0 only when it ends\n"
                          "with \"All Process is Done\". The binary and the image replace only regular\n"
                          "files (a symbolic link is written through to its file) and appear only\n"
                          "complete; a stopped conversion leaves an earlier image as it was.\n"),
    .run = RunHdrgen,
});
