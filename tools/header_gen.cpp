/*
 * Turns a raw binary or an Intel HEX file into a download image, with a running report of each
 * step. ConvertHeader derives the output names and announces the parameters, and ConvertAnnounced
 * then checks the request against the option table, decodes HEX input into a binary beside the
 * image, and passes the source to WriteDownloadImage. Both output files go through AtomicFile, so
 * a name changes only at Commit. A failing step appends its own text to the report before it
 * returns false, and ConvertHeader relies on that order to hand the last text back as the reason
 * for stopping.
 */
#include "tools/header_gen.h"

#include <sys/stat.h>

#include <cstdio>
#include <limits>

#include "platform/error.h"
#include "platform/format.h"
#include "platform/input_file.h"
#include "platform/text.h"
#include "platform/unique.h"
#include "tools/intel_hex.h"
#include "update/atomic_file.h"
#include "update/download_image.h"

namespace tools {

const char* const kTextCannotOpenFile = " >> Cannot open file!\r\n";
const char* const kTextCheckingParameters = " >> Checking Parameters :\r\n";
const char* const kTextNotHexString = " >> Enter the Hexdecimal String As Parameter....\r\n";
const char* const kTextCannotOpenInput1 = " >> Cannot open input(1) file.\r\n";
// QT_TRANSLATE_NOOP only marks the literal for translation and leaves it as it is; the lookup
// happens in Tr when the line is reported.
const char* const kTextCannotReadInput1 =
    QT_TRANSLATE_NOOP("HeaderGen", " >> Cannot read input(1) file.\r\n");
const char* const kTextCannotOpenTemp = " >> Cannot open output file.\r\n";
const char* const kTextCannotWriteTemp = QT_TRANSLATE_NOOP("HeaderGen", " >> Cannot write output file.\r\n");
const char* const kTextErrorOpeningInput = " >> Error opening input file.\r\n";
const char* const kTextErrorReadingInput =
    QT_TRANSLATE_NOOP("HeaderGen", " >> Error reading input file.\r\n");
const char* const kTextErrorOpeningOutput = " >> Error opening output file.\r\n";
const char* const kTextErrorWritingOutput =
    QT_TRANSLATE_NOOP("HeaderGen", " >> Error writing output file.\r\n");
const char* const kTextTargetAddressError = " >> Download_Target_Address Check Error ..Exit.\r\n";
const char* const kTextInputSizeError = " >> Input file size check error ..Exit.\r\n";
const char* const kTextMaxAddressError = "Max_Address_Chips Error ..Exit.\n";
const char* const kTextNameOverwrites = QT_TRANSLATE_NOOP(
    "HeaderGen", " >> Input file name check error: the input would be overwritten ..Exit.\r\n");
const char* const kTextNameTooShort =
    QT_TRANSLATE_NOOP("HeaderGen", " >> Input file name check error: the name is too short ..Exit.\r\n");
const char* const kTextUnknownOption =
    QT_TRANSLATE_NOOP("HeaderGen", " >> Convert flag check error ..Exit.\r\n");
const char* const kTextAllDone = " >> All Process is Done !!!!\r\n";

namespace {

// Checked options take only multiples of this as address: 0x1000 is 8 * 512 and passes, 0x1100
// leaves 256 and is refused.
constexpr std::uint32_t kOffsetAlign = 512;
// Exclusive end: address plus length may equal it but not exceed it.
constexpr std::uint64_t kCodeAreaEnd = 0x10000;

//                 name  hex  flash  edit      edit   fromText offset  cut    checked offset group box
const HeaderOption kOptions[kHeaderOptionCount] = {
    {"-C", 1, false, "0x1000", true, false, 0x1000, true, true, "Step 3. Offset"},
    {"-I", 1, false, "0x0", false, false, 0, false, true, "Step 3. Download Address"},
    {"-N", 0, false, "0x0", true, false, 0, false, false, "Step 3. Download Address"},
    {"-S", 0, true, "0x0", true, false, 0, false, false, "Step 3. Download Address"},
    {"-M", 0, false, "0x1000", true, true, 0, true, true, "Step 3. Offset"},
};

using platform::Format;

// A report text in the user's language: the lines this tool added have
// translations; the tool's own lines read the same in every language.
std::string Tr(const char* text) { return platform::translate("HeaderGen", text); }

// A stopping report text followed by why, on a report line of its own.
std::string WithReason(const char* text, const platform::Error& error) {
  if (error.empty()) return Tr(text);
  return Tr(text) + " >> " + error.Message().local + "\r\n";
}

// errno as the reason of what failed on path.
platform::Error CannotOpen(const std::string& path) {
  // The reason is whatever errno holds at the time of the call, so nothing that can change errno
  // belongs between the failure and this. The same goes for the two helpers below.
  return platform::SystemError(platform::Text::translate("HeaderGen", "cannot open %1").Arg({path}), path,
                               errno);
}
platform::Error CannotRead(const std::string& path) {
  return platform::SystemError(platform::Text::translate("HeaderGen", "cannot read %1").Arg({path}), path,
                               errno);
}
platform::Error CannotWrite(const std::string& path) {
  return platform::SystemError(platform::Text::translate("HeaderGen", "cannot write %1").Arg({path}), path,
                               errno);
}

std::string WithoutLastThree(const std::string& path) {
  // Cuts by count, not at the dot, so "app.hex" gives "app." and a path under three characters
  // gives an empty string.
  return path.substr(0, path.size() >= 3 ? path.size() - 3 : 0);
}

}  // namespace

const HeaderOption* HeaderOptions() { return kOptions; }

// The match is exact and case-sensitive. The result points into the static table, so it stays
// valid and must not be freed; an unknown name gives nullptr.
const HeaderOption* FindHeaderOption(std::string_view name) {
  for (const HeaderOption& o : kOptions)
    if (name == o.name) return &o;
  return nullptr;
}

// Only an option with offsetFromText reads the text. Text that does not start with "0x" and a
// digit, such as "2000" or an empty string, keeps the previous value. ConvertAnnounced parses the
// offset by its own, stricter rules.
std::uint32_t AnnouncedOffset(const HeaderOption& option, const std::string& offsetText,
                              std::uint32_t previous) {
  if (!option.offsetFromText) return option.offset;
  unsigned value = 0;
  return std::sscanf(offsetText.c_str(), "0x%x", &value) == 1 ? value : previous;
}

// The offset is printed only for options that cut; for the others the argument is ignored.
std::string OptionReportLine(const HeaderOption& option, std::uint32_t offset) {
  if (option.hexInput && option.cut)
    return Format(" >> IHX 2 BIN Conversion\t[Enable] With Offset 0x%X\r\n", offset);
  if (option.hexInput) return " >> IHX 2 BIN Conversion\t[Enable] Without Offset\r\n";
  if (option.cut) return Format(" >> IHX 2 BIN Conversion\t[Disable] With Offset 0x%X\r\n", offset);
  return " >> IHX 2 BIN Conversion\t[Disable]\r\n";
}

// Tied to the first table entry, "-C", and its offset; reordering kOptions would change this line.
std::string FirstReportLine() { return OptionReportLine(kOptions[0], 0x1000); }

// The dot survives the cut, so "dir/app.hex" becomes "dir/app.bin" here and "dir/app.hdr" below.
std::string TempBinName(const std::string& input) { return WithoutLastThree(input) + "bin"; }
std::string OutputName(const std::string& input) { return WithoutLastThree(input) + "hdr"; }

// Streams the HEX text through the splitter into the reader, which collects the image, and writes
// that image out in one go. The length pointer may be null and is set only on success.
bool ConvertIntelHex(const std::string& input, const std::string& temp, HeaderGenReport* report,
                     std::uint32_t* length) {
  const platform::UniqueFile in(platform::OpenRegularStream(input));  // line ends: the reader drops the '\r'
  if (!in) {
    report->AppendReport(WithReason(kTextCannotOpenInput1, CannotOpen(input)));
    return false;
  }
  // Written beside its name and put in place only when whole: a refused
  // file or a signal leaves an earlier binary of that name as it was.
  update::AtomicFile out;
  platform::Error error;
  if (!out.Open(temp, &error)) {
    report->AppendReport(WithReason(kTextCannotOpenTemp, error));
    return false;
  }

  IntelHexReader reader;
  // The splitter is given the reader's address, so the reader has to be declared first and outlive
  // it.
  HexLineSplitter splitter(&reader);
  char buffer[16 * 1024];
  bool refused = false;
  std::size_t n;
  // Testing refused first stops the reading as soon as a piece is rejected. A count of 0 means
  // either end of file or a read error, which ferror tells apart below.
  while (!refused && (n = std::fread(buffer, 1, sizeof buffer, in.get())) > 0)
    refused = !splitter.Feed(buffer, n);
  // Finish can refuse too, so input is accepted only after it has run.
  if (!refused) refused = !splitter.Finish();
  const bool readError = std::ferror(in.get()) != 0;
  if (refused || readError) {
    // If the reader refused and the stream also failed, the reader's text is the one reported.
    report->AppendReport(refused ? reader.Error() : WithReason(kTextCannotReadInput1, CannotRead(input)));
    return false;
  }

  const std::uint32_t size = reader.Length();
  // An empty image passes: writing 0 bytes returns 0, which equals size.
  if (std::fwrite(reader.image().data(), 1, size, out.stream()) != size) error = CannotWrite(temp);
  // A failed write skips Commit through the short circuit, so a partly written file never replaces
  // the earlier binary.
  if (!error.empty() || !out.Commit(&error)) {
    report->AppendReport(WithReason(kTextCannotWriteTemp, error));
    return false;
  }
  report->AppendReport(Format(" >> Temp Bin Hex File\t\t[%s][0x%x]\r\n", temp.c_str(), size));
  if (length) *length = size;
  return true;
}

std::string NoNewImageLine(const std::string& output) {
  return platform::Arg(
      Tr(QT_TRANSLATE_NOOP("HeaderGen", " >> No new image was written ([%1] is as it was).\r\n")), {output});
}

namespace {

// Passes the report on and keeps the last text.
class LastTextReport : public HeaderGenReport {
 public:
  // The wrapped report is not owned and must outlive this object.
  explicit LastTextReport(HeaderGenReport* report) : report_(report) {}
  void AppendReport(const std::string& text) override {
    last_ = text;
    report_->AppendReport(text);
  }
  const std::string& Last() const { return last_; }

 private:
  HeaderGenReport* report_;
  std::string last_;
};

// The conversion after the parameters were announced: false with the
// stopping text reported.
bool ConvertAnnounced(const HeaderGenRequest& r, const std::string& temp, const std::string& out,
                      HeaderGenReport* report) {
  auto say = [report](const char* text, const platform::Error& error = {}) {
    report->AppendReport(WithReason(text, error));
  };
  const HeaderOption* option = FindHeaderOption(r.option);
  if (!option) {
    say(kTextUnknownOption);
    return false;
  }
  // "0x" (lower-case x), then hexadecimal digits up to the first other
  // character; a value beyond 32 bits is refused rather than wrapped.
  if (r.offsetText.compare(0, 2, "0x") != 0 || SignificantHexDigits(r.offsetText.substr(2)) > 8) {
    say(kTextNotHexString);
    return false;
  }
  // At most eight digits of four bits each get this far, so the value fits 32 bits: "0x1000" gives
  // 4096.
  const std::uint32_t v = HexStringToInt(r.offsetText.substr(2));

  // The converted binary and the download image take the input's name with
  // its last three characters replaced: never the input itself.
  const std::size_t slash = r.path.find_last_of('/');
  // Counts the file name alone. For "/a/bc" that is 5 - 3 = 2 characters; without this check the
  // cut would reach into the folder and give "/abin".
  if (r.path.size() - (slash == std::string::npos ? 0 : slash + 1) < 3) {
    say(kTextNameTooShort);
    return false;
  }
  // Has to come before the conversion, which already replaces temp. An input "fw.hdr" collides
  // with the image, and a HEX input "fw.bin" with the converted binary; temp matters only for HEX
  // input, as it is not written otherwise.
  if ((r.hexInput && update::SameFile(temp, r.path)) || update::SameFile(out, r.path)) {
    say(kTextNameOverwrites);
    return false;
  }

  // ConvertIntelHex has reported its own reason, so nothing is added here.
  if (r.hexInput && !ConvertIntelHex(r.path, temp, report)) return false;
  const std::string& sourceName = r.hexInput ? temp : r.path;
  struct stat st;
  const platform::UniqueFile source(platform::OpenRegularStream(sourceName, &st));
  // st is read only after a successful open, since it has no initial value.
  const std::int64_t length = source ? st.st_size : 0;
  if (!source) {
    say(kTextErrorOpeningInput, CannotOpen(sourceName));
    return false;
  }

  // The image is written beside its name and put in place only when
  // whole: a stopped run leaves an earlier image (or the link to it) as it
  // was.
  update::AtomicFile image;
  platform::Error error;
  if (!image.Open(out, &error)) {
    say(kTextErrorOpeningOutput, error);
    return false;
  }
  // Callers build the reason as an argument, so errno is captured before Abort runs.
  auto stop = [&](const char* text, const platform::Error& why = {}) {
    image.Abort();
    say(text, why);
    return false;
  };

  std::int64_t offset = 0;
  int flash = update::FLASH_EFLASH;
  if (option->checked) {
    // With cut, the first v bytes of the source are left out; without it, v is only the target
    // address.
    offset = option->cut ? v : 0;
    if (v % kOffsetAlign != 0) return stop(kTextTargetAddressError);
    // A length equal to the offset passes and leaves no bytes to copy.
    if (length < offset) return stop(kTextInputSizeError);
    // The sum is taken in 64 bits so that it cannot wrap. With cut it comes to the whole length:
    // 0x1000 + (0x10000 - 0x1000) is 0x10000 and just fits. Without cut, 0xF001 bytes at 0x1000
    // end at 0x10001 and are refused.
    if (static_cast<std::uint64_t>(v) + static_cast<std::uint64_t>(length - offset) > kCodeAreaEnd)
      return stop(kTextMaxAddressError);
    // WriteDownloadImage reads from the stream's current position, so the cut is made by seeking
    // past it.
    if (offset > 0 && ::fseeko(source.get(), offset, SEEK_SET) != 0)
      return stop(kTextErrorReadingInput, CannotRead(sourceName));
  } else {
    // The requested flash kind counts only for an option with flashEnabled; the others keep
    // FLASH_EFLASH.
    if (option->flashEnabled) flash = r.flashMemory;
    // The header's size field is 32-bit.
    if (update::RoundUpToPacket(length, r.port) > std::numeric_limits<std::int32_t>::max())
      return stop(kTextInputSizeError);
  }
  if (update::WriteDownloadImage(source.get(), image.stream(), length - offset, static_cast<std::int32_t>(v),
                                 flash, r.port) != 0) {
    // A file that ended early has no reason of the system's.
    if (std::feof(source.get())) return stop(kTextErrorReadingInput);
    if (std::ferror(source.get())) return stop(kTextErrorReadingInput, CannotRead(sourceName));
    // With neither flag set on the source, the failure is put down to the output.
    return stop(kTextErrorWritingOutput, CannotWrite(out));
  }
  if (!image.Commit(&error)) {
    say(kTextErrorWritingOutput, error);
    return false;
  }
  say(kTextAllDone);
  return true;
}

}  // namespace

namespace {

// The input's path, or its file name in the request's output folder.
std::string OutputBase(const HeaderGenRequest& r) {
  if (r.outputFolder.empty()) return r.path;
  const std::size_t slash = r.path.find_last_of('/');
  const std::string name = slash == std::string::npos ? r.path : r.path.substr(slash + 1);
  // back() needs a non-empty string, which the early return ensures. Folder "out" and path
  // "src/a.hex" give "out/a.hex".
  return r.outputFolder + (r.outputFolder.back() == '/' ? "" : "/") + name;
}

}  // namespace

HeaderGenRequest RequestFor(const HeaderOption& option, const std::string* offsetText, bool uart, bool nand,
                            const std::string& path) {
  HeaderGenRequest request;
  request.option = option.name;
  request.hexInput = option.hexInput;
  // Only a null pointer selects the option's default text; an empty string is taken as given and
  // later refused for lacking "0x".
  request.offsetText = offsetText ? *offsetText : option.offsetText;
  request.port = uart ? update::PORT_UART : update::PORT_USB;
  request.flashMemory = nand ? update::FLASH_NAND : update::FLASH_SERIAL;
  request.path = path;
  return request;
}

// Uses the same derivation as ConvertHeader, so both name the same file; they must change
// together.
std::string ImagePathOf(const HeaderGenRequest& request) { return OutputName(OutputBase(request)); }

// stopText may be null and is written only on failure. An empty path stops before any parameter is
// announced.
bool ConvertHeader(const HeaderGenRequest& r, HeaderGenReport* report, std::string* stopText) {
  if (r.path.empty()) {
    report->AppendReport(Tr(kTextCannotOpenFile));
    if (stopText) *stopText = Tr(kTextCannotOpenFile);
    return false;
  }
  // Only the output names use the output folder; the input is still read from r.path.
  const std::string temp = TempBinName(OutputBase(r));
  const std::string out = OutputName(OutputBase(r));
  LastTextReport tracked(report);
  tracked.AppendReport(Tr(kTextCheckingParameters));
  tracked.AppendReport(" >> Convert flag\t\t\t[" + r.option + "]\r\n");
  tracked.AppendReport(" >> Input Intel Hex/Bin File\t\t[" + r.path + "]\r\n");
  tracked.AppendReport(" >> Output Bin File with Header\t[" + out + "]\r\n");
  tracked.AppendReport(" >> Target/Offset Address\t\t[" + r.offsetText + "]\r\n");
  if (ConvertAnnounced(r, temp, out, &tracked)) return true;
  if (stopText) *stopText = tracked.Last();
  // Goes to the report after the stop text was taken, so this closing line is never given as the
  // reason.
  report->AppendReport(NoNewImageLine(out));
  return false;
}

}  // namespace tools
