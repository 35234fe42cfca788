// zentro-tool voxgen: wave files -> voice download image and C header, the
// voice tool's run without the window.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/image_text.h"
#include "cli/tool_runs.h"
#include "tools/tool_texts.h"
#include "tools/voice_data.h"
#include "tools/wave_info.h"

namespace {

// "progress: 42%", the number right-aligned in width characters.
std::string ProgressLine(int percent, int width) {
  char number[16];
  // The width comes from the argument: with 3, the values 7, 42 and 100 give lines of equal
  // length, so a redraw fully covers the one before. A width of 0 adds no padding.
  std::snprintf(number, sizeof number, "%*d", width, percent);
  return platform::Arg(platform::translate("zentro-tool voxgen", "progress: %1%"), {number});
}

// Turns the callbacks of a voice run into console output. On a terminal, progress is redrawn on
// one line that stays open without a newline; elsewhere the value is only remembered. Whatever
// prints next has to close that open line first, which is what EndLine is for.
class ConsoleReporter : public voice::VoiceRunReporter {
 public:
  explicit ConsoleReporter(bool live) : live_(live) {}
  // Closes a line still open when the reporter goes out of scope; after an explicit EndLine this
  // prints nothing more.
  ~ConsoleReporter() override { EndLine(); }
  void Status(WPARAM code, LPARAM value) override {
    if (code != kVoiceProgress) return;
    // Kept even when nothing is drawn, because RunVoxgen prints the last value itself when stdout
    // is not a terminal.
    progress_ = static_cast<int>(value);
    if (live_) {
      // The carriage return goes back to the start of the line without ending it. With no newline
      // to push the text out, the flush is what makes it visible.
      std::printf("\r%s", ProgressLine(progress_, 3).c_str());
      std::fflush(stdout);
      open_ = true;
    }
  }
  void Message(const std::string& text) override {
    // Ends the progress line and flushes stdout before writing to stderr; otherwise the message
    // would be appended to the percentage or appear ahead of it.
    EndLine();
    std::fflush(stdout);
    std::fprintf(stderr, "zentro-tool voxgen: %s\n", cli::OneLineMessage(text).c_str());
  }
  void EndLine() {
    // Safe to repeat: the newline is printed only for an open line, and the flag is then cleared.
    if (open_) std::printf("\n");
    open_ = false;
  }
  int progress() const { return progress_; }

 private:
  bool live_;
  // True only while a drawn progress line lacks its newline, so it stays false when live_ is
  // false.
  bool open_ = false;
  // -1 until the first progress report, which keeps "none yet" apart from 0 percent.
  int progress_ = -1;
};

// Fills a VoiceRunInput from the options and the wave list, then hands it to RunVoiceData. Wrong
// options end in a usage error, and refused waves or a failed run return 1.
int RunVoxgen(const cli::Args& args) {
  voice::VoiceRunInput run;
  // The digits are read as hexadecimal, so 10 means 16. The default "0" passes through the same
  // parser as a given value.
  if (!ParseHexAddress(args.Value("--address", "0"), &run.startAddress))
    return args.UsageError(platform::translate("zentro-tool voxgen",
                                               "--address takes a hexadecimal address of at most 8 digits"));
  bool nand = false, uart = false;
  if (!cli::ParseFlashName(args.Value("--flash", "serial"), &nand))
    return args.UsageError(platform::translate("zentro-tool voxgen", "--flash takes serial or nand"));
  if (!cli::ParsePortName(args.Value("--port", "usb"), &uart))
    return args.UsageError(platform::translate("zentro-tool voxgen", "--port takes usb or uart"));
  // The run takes numbers for both choices: 1 for NAND and 0 for serial, 1 for UART and 0 for USB.
  run.flashType = nand ? 1 : 0;
  run.portType = uart ? 1 : 0;
  run.outputName = args.Value("-o", "VOXA_DATA.HDR");
  // A slash is refused because the folder is not the user's choice here: the image goes where the
  // last wave file lies. An explicitly empty name is refused too.
  if (run.outputName.empty() || run.outputName.find('/') != std::string::npos)
    return args.UsageError(platform::translate(
        "zentro-tool voxgen", "-o takes a file name; the image goes to the last wave file's folder"));
  run.saveFreqNbit = args.Has("--save-rate-bits");
  // The sense is reversed: the option asks to keep the encoded files, the field asks to delete
  // them.
  run.tempFileClean = !args.Has("--keep-enc");

  // The list's checks, every file, before anything is written.
  std::vector<cli::WaveEntry> waves;
  // Taken by value, since the suffix is cut off the copy below.
  for (std::string wave : args.Positionals()) {
    std::string bits = "4";
    // "a.wav:3" becomes a.wav at 3 bits, while "a.wav:5" stays whole as a file name. A file really
    // named "x:4" has to be given as "x:4:4", since only the last suffix is cut. The size check
    // leaves a bare ":3" as a name.
    if (wave.size() > 2 && wave[wave.size() - 2] == ':' && (wave.back() == '3' || wave.back() == '4')) {
      // The digit must be read before the resize removes it.
      bits = wave.substr(wave.size() - 1);
      wave.resize(wave.size() - 2);
    }
    waves.push_back({wave, bits});
  }
  std::vector<cli::WaveRefusal> refusals;
  std::vector<std::string> warnings;
  cli::AddWaveList(waves, &run, &refusals, &warnings);
  // The whole list of refusals is printed before the run ends, so the user can correct the files
  // in one go.
  for (const cli::WaveRefusal& refusal : refusals)
    std::fprintf(stderr, "zentro-tool voxgen: %s\n", refusal.text.c_str());
  if (!refusals.empty()) return 1;
  // Said, not refused: rates the device does not play, or that differ.
  for (const std::string& warning : warnings)
    std::fprintf(stderr, "zentro-tool voxgen: %s\n",
                 platform::Arg(platform::translate("zentro-tool voxgen", "warning: %1"), {warning}).c_str());

  voice::VoiceRunResult result;
  bool ok;
  {
    // Redrawing is only for a terminal; a pipe or a log file would fill up with carriage returns.
    ConsoleReporter reporter(::isatty(STDOUT_FILENO) == 1);
    ok = voice::RunVoiceData(run, &reporter, &result);
    // Needed before the prints that follow, which would otherwise continue the progress line.
    reporter.EndLine();
    // Without a terminal nothing was drawn during the run, so a successful one gets a single
    // closing line, unpadded because nothing is drawn over it.
    if (ok && !::isatty(STDOUT_FILENO)) std::printf("%s\n", ProgressLine(reporter.progress(), 0).c_str());
  }
  if (!ok) return 1;
  std::printf("%s\n",
              cli::OneLineMessage(voice::FinishText(result.files, run.outputName, result.dataPath)).c_str());
  std::printf("%s\n", platform::Arg(platform::translate("zentro-tool voxgen", "data file: %1\nC header:  %2"),
                                    {result.dataPath, result.headerPath})
                          .c_str());
  return 0;
}

}  // namespace

// A minimum of 1 and a maximum of -1 let the wave list be as long as wanted. Options with an empty
// value name are switches, which RunVoxgen reads with Has alone. The default image name in the
// usage text repeats the one in RunVoxgen.
ZENTRO_COMMAND(cli::Command{
    .name = "voxgen",
    .synopsis = QT_TRANSLATE_NOOP("zentro-tool voxgen",
                                  "encode wave files into a voice download image and C header"),
    .usage = QT_TRANSLATE_NOOP(
        "zentro-tool voxgen",
        "usage: zentro-tool voxgen [--address HEX] [--flash serial|nand] [--port usb|uart]\n"
        "                          [--save-rate-bits] [--keep-enc] [-o NAME] WAVE[:3|:4]...\n"
        "\n"
        "Encodes the wave files, in the order given, with the voice encoder library\n"
        "(libVoxa100.so beside the program) at 4 bits a sample, or 3 bits for a file\n"
        "written WAVE:3, and writes the voice download image NAME (default\n"
        "VOXA_DATA.HDR) and its C header (NAME up to its last '.', then 'h') in the\n"
        "folder of the last wave file. Each encoded file (the wave file's name with\n"
        "the extension .enc) is deleted once copied, unless --keep-enc is given.\n"),
    .options =
        {{"--address", "HEX",
          QT_TRANSLATE_NOOP("zentro-tool voxgen", "device start address, hexadecimal (default 0)")},
         {"--flash", "serial|nand",
          QT_TRANSLATE_NOOP("zentro-tool voxgen", "flash memory of the voice data (default serial)")},
         {"--port", "usb|uart",
          QT_TRANSLATE_NOOP("zentro-tool voxgen", "download port recorded in the image (default usb)")},
         {"--save-rate-bits", "",
          QT_TRANSLATE_NOOP("zentro-tool voxgen", "the file table also carries each file's rate and bits")},
         {"--keep-enc", "", QT_TRANSLATE_NOOP("zentro-tool voxgen", "keep the encoded files")},
         {"-o", "NAME", QT_TRANSLATE_NOOP("zentro-tool voxgen", "file name of the image (no folder)"),
          "--output"}},
    .positionals = {1, -1, QT_TRANSLATE_NOOP("zentro-tool voxgen", "expected at least one WAVE file")},
    .epilogue =
        QT_TRANSLATE_NOOP("zentro-tool voxgen",
                          "Files are checked first as the voice tool's list checks them: stereo\n"
                          "files and files that are not RIFF/WAVE or cannot be read are refused, and\n"
                          "nothing is written. The image, the header and kept encoded files appear\n"
                          "only when the run succeeds (replacing only regular files; a symbolic link\n"
                          "is written through to its file); a failure or Ctrl-C leaves nothing new.\n"
                          "Prints the full path of the image and of the header. Exit status 0 only\n"
                          "when the image and header were written.\n"),
    .run = RunVoxgen,
});
