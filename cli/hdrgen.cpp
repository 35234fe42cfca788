// zentro-tool hdrgen: header generation without the window. Device code
// (Intel HEX or binary) becomes a download image beside the input.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/image_text.h"
#include "tools/header_gen.h"
#include "update/download_image.h"

namespace {

const char kHelp[] =
    "usage: zentro-tool hdrgen [-C|-I|-N|-S|-M] [--offset 0xV] [--port usb|uart]\n"
    "                          [--flash serial|nand] INPUT\n"
    "\n"
    "Makes the download image INPUT-less-its-last-3-characters + \"hdr\" beside\n"
    "INPUT (app.hex -> app.hdr), as the Header Generation window does. Intel HEX\n"
    "input is first converted into a flat binary, app.bin, which stays beside it.\n"
    "\n"
    "  -C  Intel HEX; payload from offset V to the end; start address V (default)\n"
    "  -I  Intel HEX; the whole binary; start address 0x0\n"
    "  -N  binary; the whole file; start address V\n"
    "  -S  binary; the whole file; start address V in external (Serial/NAND) flash\n"
    "  -M  binary; payload from offset V to the end; start address V\n"
    "\n"
    "  --offset 0xV          hexadecimal with a lower-case 0x prefix; default 0x1000\n"
    "                        for -C and -M, 0x0 for -N and -S; -I takes none\n"
    "  --port usb|uart       port of the image (default usb)\n"
    "  --flash serial|nand   flash memory of -S (default serial)\n"
    "\n"
    "With -C, -I and -M, V must be a multiple of 512 and V plus the payload\n"
    "length at most 0x10000. Prints the report; exit status 0 only when it ends\n"
    "with \"All Process is Done\".\n";

// Prints report texts with plain line ends and keeps the last one.
class PrintedReport : public tools::HeaderGenReport {
 public:
  void AppendReport(const std::string& text) override {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i)
      if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) plain += text[i];
    std::fputs(plain.c_str(), stdout);
    last_ = plain;
  }
  // The last text without its line end and its " >> " lead.
  std::string LastLine() const {
    std::string s = last_;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    const std::size_t start = s.find_first_not_of(" >");
    return start == std::string::npos ? s : s.substr(start);
  }

 private:
  std::string last_;
};

int RunHdrgen(const std::vector<std::string>& input) {
  std::vector<std::string> args = input;
  cli::CommonOptions options;
  std::string error;
  if (!cli::TakeCommonOptions(&args, &options, &error)) return cli::Usage("hdrgen", error);
  const tools::HeaderOption* option = nullptr;
  for (int i = 0; i < tools::kHeaderOptionCount; ++i) {
    const tools::HeaderOption& o = tools::HeaderOptions()[i];
    if (!cli::TakeFlag(&args, o.name)) continue;
    if (option && option != &o) return cli::Usage("hdrgen", "give one of -C, -I, -N, -S and -M");
    option = &o;
  }
  if (!option) option = tools::FindHeaderOption("-C");
  std::string offset, port, flash;
  bool haveOffset = false, havePort = false, haveFlash = false;
  if (!cli::TakeOption(&args, "--offset", &offset, &haveOffset, &error) ||
      !cli::TakeOption(&args, "--port", &port, &havePort, &error) ||
      !cli::TakeOption(&args, "--flash", &flash, &haveFlash, &error))
    return cli::Usage("hdrgen", error);
  if (options.help) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  std::vector<std::string> positionals;
  if (!cli::TakePositionals("hdrgen", args, &positionals)) return 2;

  tools::HeaderGenRequest request;
  request.option = option->name;
  request.hexInput = option->hexInput;
  if (haveOffset && !option->offsetEnabled)
    return cli::Usage("hdrgen", std::string(option->name) + " always downloads to " + option->offsetText +
                                    "; it takes no --offset");
  request.offsetText = haveOffset ? offset : option->offsetText;
  request.port = update::PORT_USB;
  if (havePort) {
    if (port == "usb" || port == "USB") request.port = update::PORT_USB;
    else if (port == "uart" || port == "UART") request.port = update::PORT_UART;
    else return cli::Usage("hdrgen", "--port takes usb or uart");
  }
  request.flashMemory = update::FLASH_SERIAL;
  if (haveFlash) {
    if (flash == "serial" || flash == "Serial") request.flashMemory = update::FLASH_SERIAL;
    else if (flash == "nand" || flash == "NAND") request.flashMemory = update::FLASH_NAND;
    else return cli::Usage("hdrgen", "--flash takes serial or nand");
  }
  if (positionals.size() != 1) return cli::Usage("hdrgen", "expected one input file INPUT");
  request.path = positionals[0];

  PrintedReport report;
  report.AppendReport(tools::OptionReportLine(
      *option, tools::AnnouncedOffset(*option, option->offsetText, option->offset)));
  const bool done = tools::ConvertHeader(request, &report);
  std::fflush(stdout);
  if (done) return 0;
  std::fprintf(stderr, "zentro-tool hdrgen: %s\n", report.LastLine().c_str());
  return 1;
}

}  // namespace

ZENTRO_COMMAND("hdrgen", "make a download image from device code (Intel HEX or binary)", RunHdrgen);
