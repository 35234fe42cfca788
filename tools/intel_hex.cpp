/*
 * Turns Intel HEX text into a flat byte image. HexLineSplitter gathers the characters fed to it
 * into lines and hands each to IntelHexReader::Line, which checks the record and stores its data
 * at the record address plus the current base. The first refusal is kept as a text, and every
 * later line is refused until Reset. Text may arrive in pieces cut anywhere, so Finish has to
 * follow the last Feed to deliver a line without a newline.
 */
#include "tools/intel_hex.h"

#include <algorithm>
#include <string>

#include "platform/text.h"

namespace tools {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool IsAlnum(char c) { return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsLineEndOrBlank(char c) {
  return c == '\r' || c == '\n' || c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// A report line of a marked text with the line number as %1.
std::string LineText(const char* text, std::uint64_t line) {
  return platform::Arg(platform::translate("IntelHex", text), {std::to_string(line)});
}

// Record types.
constexpr int kData = 0;
constexpr int kExtendedSegment = 2;
constexpr int kExtendedLinear = 4;

}  // namespace

const char* const kTextAddressCheckError = " >> Address Check Error!\r\n";

// The macro only marks the literal for translation; the lookup happens in LineText, so the context
// "IntelHex" must be the same in both places.
std::string HexDigitErrorText(std::uint64_t line) {
  return LineText(QT_TRANSLATE_NOOP("IntelHex", " >> Hexadecimal Digit Error in line %1!\r\n"), line);
}
std::string RecordLengthErrorText(std::uint64_t line) {
  return LineText(QT_TRANSLATE_NOOP("IntelHex", " >> Record Length Error in line %1!\r\n"), line);
}
std::string ChecksumErrorText(std::uint64_t line) {
  return LineText(QT_TRANSLATE_NOOP("IntelHex", " >> Checksum Error in line %1!\r\n"), line);
}
std::string OverlapErrorText(std::uint64_t line) {
  return LineText(QT_TRANSLATE_NOOP("IntelHex", " >> Data Overlap Error in line %1!\r\n"), line);
}

// Stops at the first character that is no hex digit, so "1Fh" gives 0x1F and an empty text 0.
// Beyond eight significant digits the upper ones are shifted out; SignificantHexDigits counts
// them.
std::uint32_t HexStringToInt(std::string_view text) {
  std::uint32_t value = 0;
  for (char c : text) {
    if (!IsHexDigit(c)) break;
    value = value * 16 + static_cast<std::uint32_t>(HexPairToByte('0', c));
  }
  return value;
}

// Leading zeros do not count: "0012" gives 2 and "000" gives 0.
std::size_t SignificantHexDigits(std::string_view text) {
  std::size_t digits = 0;
  for (char c : text) {
    if (!IsHexDigit(c)) break;
    if (digits > 0 || c != '0') ++digits;
  }
  return digits;
}

// The low four bits of 'A' and 'a' are both 1, so adding 9 gives 10 for either case. The
// characters must already be known to be hex digits.
int HexPairToByte(char high, char low) {
  auto nibble = [](char c) { return (c & 0x0F) + (IsDigit(c) ? 0 : 9); };
  return nibble(high) * 16 + nibble(low);
}

IntelHexReader::IntelHexReader() : image_(kHexImageSize, 0), written_(kHexImageSize, false) {}

void IntelHexReader::Reset() {
  std::fill(image_.begin(), image_.end(), 0);
  std::fill(written_.begin(), written_.end(), false);
  base_ = 0;
  highWater_ = 0;
  lineNumber_ = 0;
  error_.clear();
}

// Rounds the end of the highest data up to a whole unit; without data it stays 0.
std::uint32_t IntelHexReader::Length() const {
  return (highWater_ + kHexLengthUnit - 1) / kHexLengthUnit * kHexLengthUnit;
}

bool IntelHexReader::Refuse(const std::string& text) {
  error_ = text;
  return false;
}

bool IntelHexReader::Line(std::string_view line, bool truncated) {
  if (!error_.empty()) return false;
  // Counted before any line is skipped, so reported numbers match the lines of the text.
  ++lineNumber_;
  while (!line.empty() && IsLineEndOrBlank(line.back())) line.remove_suffix(1);
  if (line.size() < 3 || line[0] != ':' || !IsAlnum(line[1]) || !IsAlnum(line[2])) return true;
  if (truncated) return Refuse(RecordLengthErrorText(lineNumber_));

  // ':' count(2) address(4) type(2) data(2 * count) checksum(2)
  const std::string_view digits = line.substr(1);
  for (char c : digits)
    if (!IsHexDigit(c)) return Refuse(HexDigitErrorText(lineNumber_));
  // Ten digits are a record without data. This must come before the count byte is read.
  if (digits.size() < 10 || digits.size() % 2 != 0) return Refuse(RecordLengthErrorText(lineNumber_));
  auto byteAt = [&](std::size_t i) { return HexPairToByte(digits[2 * i], digits[2 * i + 1]); };
  const int count = byteAt(0);
  if (digits.size() != 2 * (static_cast<std::size_t>(count) + 5))
    return Refuse(RecordLengthErrorText(lineNumber_));
  unsigned sum = 0;
  // The checksum byte is included, so a good record sums to a multiple of 256: :0100000041BE gives
  // 01 + 41 + BE = 0x100.
  for (std::size_t i = 0; i < digits.size() / 2; ++i) sum += static_cast<unsigned>(byteAt(i));
  if (sum % 256 != 0) return Refuse(ChecksumErrorText(lineNumber_));

  const std::uint64_t address = static_cast<std::uint64_t>(byteAt(1)) * 256 + byteAt(2) + base_;
  if (address > kHexImageSize) return Refuse(kTextAddressCheckError);
  const int type = byteAt(3);
  // A new base replaces the old one, whichever type set it, and applies from the next record on.
  if (type == kExtendedSegment || type == kExtendedLinear) {
    if (count < 2) return Refuse(RecordLengthErrorText(lineNumber_));
    const std::uint32_t value = static_cast<std::uint32_t>(byteAt(4)) * 256 + byteAt(5);
    // The linear base is the value times 0x8000, on purpose: banked code is
    // laid out flat with the bank number standing in the upper address word
    // and each bank's window at 0x8000, so value 1 with a record at 0x8000
    // lands at 0x10000. An ordinary file beyond 64 KiB that uses these
    // records folds onto its lower half and is refused as overlapping data.
    base_ = type == kExtendedSegment ? value * 16 : value * 0x8000;
  } else if (type == kData) {
    if (address + static_cast<std::uint64_t>(count) > kHexImageSize) return Refuse(kTextAddressCheckError);
    const auto start = static_cast<std::uint32_t>(address);
    // The whole range is checked before the first byte is stored, so a refused record changes
    // nothing. Writing the same value twice is refused too.
    for (int k = 0; k < count; ++k)
      if (written_[start + k]) return Refuse(OverlapErrorText(lineNumber_));
    for (int k = 0; k < count; ++k) {
      image_[start + k] = static_cast<std::uint8_t>(byteAt(4 + static_cast<std::size_t>(k)));
      written_[start + k] = true;
    }
    // Records may come in any address order, so the mark only ever rises.
    if (count > 0 && start + static_cast<std::uint32_t>(count) > highWater_)
      highWater_ = start + static_cast<std::uint32_t>(count);
  }
  return true;
}

bool HexLineSplitter::Emit() {
  const bool ok = reader_->Line(line_, truncated_);
  line_.clear();
  truncated_ = false;
  pending_ = false;
  return ok;
}

bool HexLineSplitter::Feed(const char* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    const char c = data[i];
    if (c == '\n') {
      if (!Emit()) return false;
      continue;
    }
    pending_ = true;
    // Blanks past the limit are dropped without marking the line as cut, since Line strips them
    // from the end anyway.
    if (line_.size() < kMaxHexLine)
      line_ += c;
    else if (!IsLineEndOrBlank(c))
      truncated_ = true;
  }
  return reader_->Error().empty();
}

// A text ending in a newline has nothing pending, so no extra empty line is counted.
bool HexLineSplitter::Finish() { return pending_ ? Emit() : reader_->Error().empty(); }

bool ReadIntelHexText(std::string_view text, IntelHexReader* reader) {
  HexLineSplitter splitter(reader);
  return splitter.Feed(text.data(), text.size()) && splitter.Finish();
}

}  // namespace tools
