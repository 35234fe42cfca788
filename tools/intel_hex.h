// Intel HEX records read into the 128 KiB code image of header generation,
// one line at a time, and the two small hexadecimal helpers of the tool.
//
// A line is a record when it starts with ':' followed by two letters or
// digits; any other line (blank, comment, a blank before the ':') is skipped.
// A record must be whole and sound: hexadecimal digits only, a byte count
// that matches the line's length, a correct checksum, and data that stays
// inside the image without writing a byte twice. The first record that is
// not is refused with a report line that names it, so a damaged file never
// becomes a plausible image.
//
// Addresses: type 2 (extended segment address) sets the base to its value
// times 16; type 4 (extended linear address) sets it to its value times
// 0x8000, not 0x10000 (see IntelHexReader::Line). End-of-file and start
// address records are ignored and reading goes on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

// Value of the leading hexadecimal digits of text (0-9, A-F, a-f): value =
// value * 16 + digit until the first other character; no digits give 0.
// The value wraps in 32 bits.
std::uint32_t HexStringToInt(std::string_view text);

// Number of significant hexadecimal digits (leading zeros not counted) at the
// start of text: more than 8 do not fit HexStringToInt's 32 bits.
std::size_t SignificantHexDigits(std::string_view text);

// High nibble * 16 + low nibble, where a nibble is the character's low four
// bits, plus 9 when the character is not a decimal digit: the usual value
// for 0-9, A-F and a-f.
int HexPairToByte(char high, char low);

// The code image: addresses 0 to 0x1FFFF.
constexpr std::uint32_t kHexImageSize = 0x20000;
// The converted binary's length is rounded up to a multiple of this.
constexpr std::uint32_t kHexLengthUnit = 1024;

class IntelHexReader {
 public:
  IntelHexReader();
  // Starts over with an empty image, as for a new file.
  void Reset();

  // Takes the next line of the file, without or with its line end. Returns
  // false when the line is refused; Error() then holds the report line.
  // After a refusal the reader takes no more lines. `truncated` says that
  // the line went on beyond what was kept (see HexLineSplitter): such a
  // record is refused, any other such line skipped.
  bool Line(std::string_view line, bool truncated = false);

  // Largest data address written plus 1 (0 when no data came).
  std::uint32_t HighWater() const { return highWater_; }
  // HighWater() rounded up to a multiple of 1024 (0 stays 0): the length of
  // the converted binary, image()[0, Length()).
  std::uint32_t Length() const;
  const std::vector<std::uint8_t>& image() const { return image_; }
  const std::string& Error() const { return error_; }
  // Lines taken so far (the number of the last line).
  std::uint64_t LineNumber() const { return lineNumber_; }

 private:
  bool Refuse(const std::string& text);

  std::vector<std::uint8_t> image_;
  std::vector<bool> written_;
  std::uint32_t base_ = 0;
  std::uint32_t highWater_ = 0;
  std::uint64_t lineNumber_ = 0;
  std::string error_;
};

// Longest line kept whole; a record has at most 1 + 2 * (255 + 5) = 521
// characters.
constexpr std::size_t kMaxHexLine = 4096;

// Cuts text that arrives in pieces into lines at '\n' and hands them to a
// reader. A line longer than kMaxHexLine keeps its first kMaxHexLine
// characters and is marked truncated, unless all the rest is blank.
class HexLineSplitter {
 public:
  explicit HexLineSplitter(IntelHexReader* reader) : reader_(reader) {}
  // False once the reader has refused a line.
  bool Feed(const char* data, std::size_t size);
  // Hands over the last line when the text does not end with '\n'.
  bool Finish();

 private:
  bool Emit();
  IntelHexReader* reader_;
  std::string line_;
  bool truncated_ = false;
  bool pending_ = false;  // characters seen since the last '\n'
};

// Feeds a whole text to a reader; false when a line was refused.
bool ReadIntelHexText(std::string_view text, IntelHexReader* reader);

// Report lines of a refused record.
extern const char* const kTextAddressCheckError;  // " >> Address Check Error!\r\n"
std::string HexDigitErrorText(std::uint64_t line);
std::string RecordLengthErrorText(std::uint64_t line);
std::string ChecksumErrorText(std::uint64_t line);
std::string OverlapErrorText(std::uint64_t line);

}  // namespace tools
