// Header generation: device code (Intel HEX or a flat binary) becomes a
// download image beside the input, every step written into a report.
//
// For an input P the converted binary is P without its last three characters
// followed by "bin" (it stays on disk: it shows what the conversion made),
// and the download image is P without its last three characters followed by
// "hdr". The options:
//
//   -C  Intel HEX; payload = the converted binary from offset V to its end,
//       start address V, e-flash
//   -I  Intel HEX; payload = the whole converted binary, start address V
//       (always 0: the window fixes the offset at 0x0), e-flash
//   -N  binary; payload = the whole input, start address V, e-flash
//   -S  binary; payload = the whole input, start address V, Serial or NAND
//   -M  binary; payload = the input from offset V to its end, start address
//       V, e-flash
//
// -C, -I and -M check that V is a multiple of 512, that the offset does not
// lie beyond the end, and that V plus the payload length is at most 0x10000.
// The port byte comes from the caller in every option.
//
// Engines report through HeaderGenReport, one text at a time, with the
// texts' own line ends ("\r\n", and "\n" alone for the address limit).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tools {

class HeaderGenReport {
 public:
  virtual ~HeaderGenReport() = default;
  virtual void AppendReport(const std::string& text) = 0;
};

// What choosing an option does in the window, and what it means for a
// conversion.
struct HeaderOption {
  const char* name;        // "-C", "-I", "-N", "-S", "-M"
  int hexInput;            // 1: Intel HEX input, converted first; 0: binary
  bool flashEnabled;       // the Serial and NAND radios (only -S uses them)
  const char* offsetText;  // text the offset edit gets, and the default V
  bool offsetEnabled;      // whether the offset edit can be changed
  bool offsetFromText;     // -M: the announced offset is read from the edit's text
  std::uint32_t offset;    // the announced offset of the other options
  bool cut;                // payload starts at offset V (-C, -M)
  bool checked;            // the 512 / end / 0x10000 checks apply (-C, -I, -M)
  const char* step3;       // caption of the offset group box
};

// The five options in the window's order (-C, -I, -N, -S, -M).
const HeaderOption* HeaderOptions();
constexpr int kHeaderOptionCount = 5;
// The option of that name (exactly "-C" ...), or null.
const HeaderOption* FindHeaderOption(std::string_view name);
// The offset an option announces: -M reads the offset text with the pattern
// "0x%x" (previous is kept when that does not match); the others give their
// fixed value.
std::uint32_t AnnouncedOffset(const HeaderOption& option, const std::string& offsetText,
                              std::uint32_t previous);
// The report line of choosing an option, e.g.
// " >> IHX 2 BIN Conversion\t[Enable] With Offset 0x1000\r\n".
std::string OptionReportLine(const HeaderOption& option, std::uint32_t offset);
// The report as the window starts it (option -C with offset 0x1000).
std::string FirstReportLine();

// Names beside the input: the converted binary and the download image.
std::string TempBinName(const std::string& input);
std::string OutputName(const std::string& input);

// The fixed report texts.
extern const char* const kTextCannotOpenFile;  // no file chosen
extern const char* const kTextCheckingParameters;
extern const char* const kTextNotHexString;      // offset text without "0x"
extern const char* const kTextCannotOpenInput1;  // Intel HEX input
extern const char* const kTextCannotReadInput1;
extern const char* const kTextCannotOpenTemp;  // converted binary
extern const char* const kTextCannotWriteTemp;
extern const char* const kTextErrorOpeningInput;  // binary input / converted binary
extern const char* const kTextErrorReadingInput;
extern const char* const kTextErrorOpeningOutput;  // download image
extern const char* const kTextErrorWritingOutput;
extern const char* const kTextTargetAddressError;  // V not a multiple of 512
extern const char* const kTextInputSizeError;      // offset beyond the end; too large for the header
extern const char* const kTextMaxAddressError;     // V + payload above 0x10000
extern const char* const kTextNameOverwrites;      // the input would be overwritten
extern const char* const kTextNameTooShort;        // fewer than 3 characters to replace
extern const char* const kTextUnknownOption;
extern const char* const kTextAllDone;  // " >> All Process is Done !!!!\r\n"

// Converts the Intel HEX file `input` into the flat binary `temp`: the image
// from address 0 up to the last data byte, rounded up to 1024 bytes, gaps
// filled with 0x00. Reports a refused record or a file error and returns
// false; on success reports " >> Temp Bin Hex File\t\t[temp][0xLEN]\r\n",
// stores the length in *length and returns true. `temp` is replaced as an
// output is (update/atomic_file.h) and only when the conversion succeeded:
// otherwise an earlier file of that name stays as it was.
bool ConvertIntelHex(const std::string& input, const std::string& temp, HeaderGenReport* report,
                     std::uint32_t* length = nullptr);

struct HeaderGenRequest {
  std::string path;        // input file; empty when none was chosen
  std::string option;      // "-C", "-I", "-N", "-S" or "-M"
  int hexInput = 1;        // 1: convert Intel HEX first (the option's hexInput)
  std::string offsetText;  // "0x" and hexadecimal digits
  int port = 1;            // update::PORT_USB or update::PORT_UART
  int flashMemory = 2;     // for -S: update::FLASH_SERIAL or update::FLASH_NAND
  // Where the converted binary and the image go: "" beside the input (the
  // window, hdrgen); else this folder, under the same names.
  std::string outputFolder;
};

// The request of an option as hdrgen and the window make it: the option's
// name and input kind, offsetText (null for the option's default V), the
// port (USB unless uart) and, for -S, the flash memory (Serial unless nand).
HeaderGenRequest RequestFor(const HeaderOption& option, const std::string* offsetText, bool uart, bool nand,
                            const std::string& path);

// The download image a request writes (OutputName of the input, in the
// request's output folder when it has one).
std::string ImagePathOf(const HeaderGenRequest& request);

// The report line that ends a stopped run once the output was named:
// " >> No new image was written ([output] is as it was).\r\n".
std::string NoNewImageLine(const std::string& output);

// The conversion of the Convert button: checks, converts, writes the
// download image and reports every step. Returns true only when it ended
// with kTextAllDone. The download image appears only complete, replacing
// an earlier one (or written through a link to one); a stopped run leaves
// an earlier image of that name, or the link, as it was and ends the report
// with NoNewImageLine. stopText, when given, gets the text that stopped it.
// A stop for a file that cannot be opened, read or written says why on a
// report line of its own (" >> cannot create ...: Permission denied\r\n")
// after the fixed text, in the same report text.
bool ConvertHeader(const HeaderGenRequest& request, HeaderGenReport* report, std::string* stopText = nullptr);

}  // namespace tools
