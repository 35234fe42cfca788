// Header generation engine on real files: the hexadecimal helpers, the Intel
// HEX reader with its refusals, the conversion with its options and checks,
// and cross-checks against objcopy and srec_cat.
#include "tools/header_gen.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "support/files.h"
#include "support/run_program.h"
#include "tools/hex_fixture.h"
#include "tools/intel_hex.h"

namespace {

namespace fs = std::filesystem;
using hextest::Bytes;
using hextest::Data;
using hextest::LinesReport;
using hextest::Record;
using testsupport::ReadBytes;
using testsupport::TempDir;

// The seed picks the content. Tests give blocks different seeds where a mix-up between them has to
// show in a comparison.
Bytes Seq(std::size_t n, std::uint32_t seed) { return testsupport::RandomBytes(n, seed); }

// ------------------------------------------------------------ helpers

TEST(HexHelpers, HexStringToIntTakesLeadingDigitsAndWraps) {
  // Reading stops at the first character that is not a hexadecimal digit, so "0x10" gives 0: the
  // prefix is not understood here and has to be dealt with before the call. Nine digits lose the
  // top one, and "123456789" becomes 0x23456789.
  const struct {
    const char* text;
    std::uint32_t value;
  } cases[] = {{"", 0},
               {"zz", 0},
               {"1000", 0x1000},
               {"1000zz", 0x1000},
               {"aBcDeF", 0xABCDEF},
               {"ffffffff", 0xFFFFFFFFu},
               {"123456789", 0x23456789},
               {"0x10", 0}};
  for (const auto& c : cases) EXPECT_EQ(tools::HexStringToInt(c.text), c.value) << c.text;
  // Leading zeros do not count and reading ends at 'z', so the first text has 8 digits although 16
  // stand there. A count of 9 is how a value beyond 32 bits can be told, since HexStringToInt
  // wraps: 0x100001000 would otherwise pass for 0x1000.
  EXPECT_EQ(tools::SignificantHexDigits("00000000ffffffffzz"), 8u);
  EXPECT_EQ(tools::SignificantHexDigits("100000000"), 9u);
}

TEST(HexHelpers, HexPairToByteGivesEveryByteInBothCases) {
  // The counter is an int because a byte could not reach 256 and the loop would not end. Each
  // buffer holds two digits and the closing zero.
  for (int v = 0; v < 256; ++v) {
    char upper[3], lower[3];
    std::snprintf(upper, sizeof upper, "%02X", v);
    std::snprintf(lower, sizeof lower, "%02x", v);
    ASSERT_EQ(tools::HexPairToByte(upper[0], upper[1]), v);
    ASSERT_EQ(tools::HexPairToByte(lower[0], lower[1]), v);
  }
}

// ------------------------------------------------------------ the HEX reader

struct ReadCase {
  // Goes to SCOPED_TRACE, so that a failure inside the shared loop names its case.
  const char* what;
  std::string text;
  // A multiple of 1024: the end of the highest data record rounded up, or 0 when there is no data
  // record.
  std::uint32_t length;                                   // of the converted binary
  std::vector<std::pair<std::uint32_t, Bytes>> expected;  // bytes at addresses (the rest 0)
};

// Each text goes through a new reader, and its whole image is compared, so bytes in a wrong place
// fail as well as missing ones.
TEST(IntelHexReader, LaysRecordsOutAsTheToolDoes) {
  // 255 is the largest count that the one-byte length field of a record can hold.
  const Bytes a = Seq(16, 1), b = Seq(5, 2), c = Seq(255, 3);
  // A linear base n adds n * 0x8000 here, not n * 0x10000. Base 1 with 0x8000 gives 0x10000, base
  // 2 with 0x8000 gives 0x18000, and base 2 with 0xFFF0 gives 0x1FFF0, whose 16 bytes end exactly
  // at 0x20000.
  std::vector<std::string> banked = {Data(0x0000, a), Data(0x8000, b),     hextest::Linear(1),
                                     Data(0x8000, a), hextest::Linear(2),  Data(0x8000, b),
                                     Data(0xFFF0, a), hextest::EndOfFile()};
  // Lengths follow from the last byte: 5 bytes at 0x2340 end at 0x2345 and round up to 0x2400,
  // while data ending at 0x2400 adds nothing. A segment counts 16 bytes per unit, so 0x1000 and
  // 0x0010 give 0x10010. In the case with a blank before ':' the whole line is passed over: its 16
  // bytes are not among the expected ones, so address 0 must still hold 0x00.
  const ReadCase cases[] = {
      {"data ending at 0x2345",
       hextest::Text({Data(0x2340, b), hextest::EndOfFile()}),
       0x2400,
       {{0x2340, b}}},
      {"data ending at 0x2400", hextest::Text({Data(0x23F0, a)}), 0x2400, {{0x23F0, a}}},
      {"no data records", hextest::Text({hextest::Linear(1), hextest::EndOfFile()}), 0, {}},
      {"a gap stays 0x00",
       hextest::Text({Data(0x0100, a), Data(0x0200, b)}),
       0x400,
       {{0x100, a}, {0x200, b}}},
      {"linear 1 and 0x8000 give 0x10000",
       hextest::Text({hextest::Linear(1), Data(0x8000, b)}),
       0x10400,
       {{0x10000, b}}},
      {"segment 0x1000 and 0x0010 give 0x10010",
       hextest::Text({hextest::Segment(0x1000), Data(0x0010, b)}),
       0x10400,
       {{0x10010, b}}},
      // Banked code: common area and bank 0 below 0x10000, bank 1's window
      // at 0x10000, bank 2's at 0x18000, up to the image's last byte.
      {"banked code laid out flat",
       hextest::Text(banked),
       0x20000,
       {{0x0000, a}, {0x8000, b}, {0x10000, a}, {0x18000, b}, {0x1FFF0, a}}},
      {"a blank before ':' is skipped",
       " " + Data(0x0000, a) + "\n" + Data(0x0400, b) + "\n",
       0x800,
       {{0x400, b}}},
      {"comments, blank lines and '\\r\\n' ends",
       "; made by hand\r\n\r\n" + Data(0x10, b) + "\r\n",
       0x400,
       {{0x10, b}}},
      {"lower-case digits, no final line end", ":0300300002337a1e", 0x400, {{0x30, {0x02, 0x33, 0x7A}}}},
      {"end of file does not end reading",
       hextest::Text({hextest::EndOfFile(), Data(0x800, b)}),
       0xC00,
       {{0x800, b}}},
      {"a record of 255 bytes", hextest::Text({Data(0x1000, c)}), 0x1400, {{0x1000, c}}},
      {"a record up to the image's end",
       hextest::Text({hextest::Linear(3), Data(0x7FF0, a)}),
       0x20000,
       {{0x1FFF0, a}}},
  };
  for (const ReadCase& rc : cases) {
    SCOPED_TRACE(rc.what);
    tools::IntelHexReader reader;
    ASSERT_TRUE(tools::ReadIntelHexText(rc.text, &reader)) << reader.Error();
    EXPECT_EQ(reader.Length(), rc.length);
    // Starts as all zeros over the full image size, so gaps and everything beyond the last record
    // are checked too, not only the listed bytes.
    Bytes want(tools::kHexImageSize, 0);
    for (const auto& [at, bytes] : rc.expected) std::copy(bytes.begin(), bytes.end(), want.begin() + at);
    // A plain comparison keeps a failure from printing both images byte by byte.
    EXPECT_TRUE(reader.image() == want);
  }
}

// Each damaged text is made from a good record by one small change, so that only the check under
// test can refuse it. The expected text carries the line number, counted from 1 with blank lines
// included.
TEST(IntelHexReader, RefusesDamagedRecordsNamingTheLine) {
  const Bytes a = Seq(16, 4);
  const std::string good = Data(0x0000, a);
  std::string badSum = Data(0x0010, a);
  // The last character is the low digit of the checksum. Swapping '0' for '1', and anything else
  // for '0', changes it whatever it was.
  badSum.back() = badSum.back() == '0' ? '1' : '0';
  std::string badDigit = Data(0x0010, a);
  // Index 12 lies in the second data byte: ':' is 0, the count 1 to 2, the address 3 to 6, the
  // type 7 to 8. The fields before the data stay readable.
  badDigit[12] = 'G';
  std::string shortLine = Data(0x0010, a);
  // Two digits go, so the number of digits stays even, but the count still says 16 where 15 data
  // bytes are left.
  shortLine.erase(20, 2);
  std::string longCount = Data(0x0010, a);
  // The count becomes 0x11, 17 bytes, while 16 follow. The changed count also upsets the sum, yet
  // a length error is expected: the length has to be checked before the checksum.
  longCount.replace(1, 2, "11");
  // A file beyond 64 KiB with 0x10000-sized linear bases folds onto itself.
  const std::string folded =
      hextest::Text({Data(0x0000, a), Data(0x8000, a), hextest::Linear(1), Data(0x0000, a)});
  const struct {
    const char* what;
    std::string text;
    std::string error;
  } cases[] = {
      {"checksum", hextest::Text({good, badSum}), tools::ChecksumErrorText(2)},
      {"not a digit", hextest::Text({good, "", badDigit}), tools::HexDigitErrorText(3)},
      {"count longer than the line", hextest::Text({shortLine}), tools::RecordLengthErrorText(1)},
      {"count shorter than the line", hextest::Text({longCount}), tools::RecordLengthErrorText(1)},
      {"odd number of digits", ":0000000", tools::RecordLengthErrorText(1)},
      {"linear address without its value", hextest::Text({Record(4, 0, {})}),
       tools::RecordLengthErrorText(1)},
      {"a byte written twice", hextest::Text({good, Data(0x000F, {1, 2})}), tools::OverlapErrorText(2)},
      {"an ordinary file beyond 64 KiB", folded, tools::OverlapErrorText(4)},
      {"a record running past 0x1FFFF", hextest::Text({hextest::Linear(3), Data(0x7FF0, Seq(17, 5))}),
       tools::kTextAddressCheckError},
      {"a record at 0x20000", hextest::Text({hextest::Linear(4), Data(0x0000, {1})}),
       tools::kTextAddressCheckError},
      {"any record above 0x20000", hextest::Text({hextest::Linear(5), hextest::EndOfFile()}),
       tools::kTextAddressCheckError},
      {"a record longer than any line", Data(0, a) + std::string(tools::kMaxHexLine, '0') + "\n",
       tools::RecordLengthErrorText(1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tools::IntelHexReader reader;
    EXPECT_FALSE(tools::ReadIntelHexText(c.text, &reader));
    EXPECT_EQ(reader.Error(), c.error);
    // The refusal sticks: this record is good by itself, but the reader must still answer false.
    EXPECT_FALSE(reader.Line(good));  // nothing more is taken
  }
  // A long blank tail is no record length error, a long comment no record.
  tools::IntelHexReader reader;
  // Only the 16 bytes of the good record count, and they round up to 1024.
  EXPECT_TRUE(
      tools::ReadIntelHexText(good + std::string(10000, ' ') + "\n;" + std::string(10000, 'x'), &reader));
  EXPECT_EQ(reader.Length(), 1024u);
}

// ------------------------------------------------------------ the conversion

class HeaderGenTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test goes on without a folder of
  // its own.
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }
  std::string Hex(const std::string& name, const std::vector<std::string>& lines) {
    return hextest::WriteText(dir_ / name, hextest::Text(lines));
  }
  // ASSERT cannot be used in a function that returns a value, so a failed write is only noted and
  // the path is returned all the same.
  std::string Bin(const std::string& name, const Bytes& bytes) {
    EXPECT_TRUE(testsupport::WriteBytes(dir_ / name, bytes));
    return dir_ / name;
  }
  // Runs the conversion; the report lines land in report_.
  bool Convert(const std::string& path, const std::string& option, const std::string& offset, int port = 1,
               int flash = 2) {
    // Several tests convert more than once. Clearing the lines here and stop_ below keeps the text
    // of an earlier run from satisfying a later check.
    report_.lines.clear();
    tools::HeaderGenRequest r;
    r.path = path;
    r.option = option;
    // An option that is not in the table gives 0 instead of a null dereference.
    r.hexInput = tools::FindHeaderOption(option) ? tools::FindHeaderOption(option)->hexInput : 0;
    r.offsetText = offset;
    r.port = port;
    r.flashMemory = flash;
    stop_.clear();
    const bool done = tools::ConvertHeader(r, &report_, &stop_);
    // A stopped run says that it wrote no image, once it has named it.
    if (!done && !path.empty()) {
      // Checked here for each stopped run, so the tests need not repeat it. As this line closes
      // the report, the reason for the stop has to be read from stop_ and not from Last().
      EXPECT_EQ(report_.Last(), tools::NoNewImageLine(tools::OutputName(path)));
    }
    return done;
  }
  std::vector<std::string> Entries() { return testsupport::ListTree(dir_.path()); }

  TempDir dir_{"zentro-hdrgen-test"};
  LinesReport report_;
  std::string stop_;  // the text that stopped the last run
};

// The input is 0x2000 bytes and the offset 0x1000, so the upper half becomes the payload: 0x1000
// bytes in 64 packets of 64. The flash field is 1 although Convert passes 2 by default.
TEST_F(HeaderGenTest, OptionCWithTheDefaultOffsetReportsEveryStep) {
  const Bytes code = Seq(0x2000, 6);
  const std::string in = Hex("app.hex", hextest::DataRecords(0, code));
  ASSERT_TRUE(Convert(in, "-C", "0x1000"));
  const std::vector<std::string> expected = {
      " >> Checking Parameters :\r\n",
      " >> Convert flag\t\t\t[-C]\r\n",
      " >> Input Intel Hex/Bin File\t\t[" + in + "]\r\n",
      " >> Output Bin File with Header\t[" + (dir_ / "app.hdr") + "]\r\n",
      " >> Target/Offset Address\t\t[0x1000]\r\n",
      " >> Temp Bin Hex File\t\t[" + (dir_ / "app.bin") + "][0x2000]\r\n",
      " >> All Process is Done !!!!\r\n"};
  EXPECT_EQ(report_.lines, expected);
  EXPECT_EQ(testsupport::ReadBytes(dir_ / "app.bin"), code);
  const hextest::Image image = hextest::ReadImage(dir_ / "app.hdr");
  EXPECT_EQ(image.marker, '$');
  EXPECT_EQ(image.port, 1);
  EXPECT_EQ(image.flash, 1);
  EXPECT_EQ(image.start, 0x1000u);
  EXPECT_EQ(image.fileSize, 0x1000u);
  EXPECT_EQ(image.packets, 0x1000u / 64);
  EXPECT_EQ(image.payload, Bytes(code.begin() + 0x1000, code.end()));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"app.bin", "app.hdr", "app.hex"}));
}

// Runs each option just inside and just outside its limits, then works out the expected header and
// payload from the input and compares them with the image read back.
TEST_F(HeaderGenTest, OptionsChecksAndOffsets) {
  struct Case {
    const char* what;
    std::string option;
    std::size_t inputSize;  // HEX from address 0 (-C, -I), binary otherwise
    std::string offset;
    int port, flash;
    std::string stop;  // the last report line when a check stops the run
    // Used only by the cases that succeed: the start address in the header, and where the payload
    // begins in the source.
    std::uint32_t start = 0, payloadFrom = 0;
  };
  // HEX input is measured after rounding up to 1024. 0x2345 bytes become 0x2400, so offset 0x2400
  // is the end and gives an empty payload, while 0x2600 lies beyond. 0x10001 bytes become 0x10400
  // and break the 0x10000 limit. 0x1100 is 8.5 times 512. The nine digits of 0x100001000 are
  // refused rather than wrapped to 0x1000.
  const Case cases[] = {
      {"-C 0x10000 bytes pass", "-C", 0x10000, "0x1000", 1, 2, "", 0x1000, 0x1000},
      {"-C 0x11000 bytes fail", "-C", 0x11000, "0x1000", 1, 2, tools::kTextMaxAddressError},
      {"-C offset not a multiple of 512", "-C", 0x2000, "0x1100", 1, 2, tools::kTextTargetAddressError},
      {"-C offset beyond the end", "-C", 0x2345, "0x2600", 1, 2, tools::kTextInputSizeError},
      {"-C offset at the end", "-C", 0x2345, "0x2400", 1, 2, "", 0x2400, 0x2400},
      {"-C 0x1000zz reads as 0x1000", "-C", 0x2000, "0x1000zz", 0, 2, "", 0x1000, 0x1000},
      {"-C 0X1000 refused", "-C", 0x2000, "0X1000", 1, 2, tools::kTextNotHexString},
      {"-C no 0x at all", "-C", 0x2000, "1000", 1, 2, tools::kTextNotHexString},
      {"-C more than 32 bits", "-C", 0x2000, "0x100001000", 1, 2, tools::kTextNotHexString},
      {"-I at address 0", "-I", 0x3000, "0x0", 1, 2, "", 0, 0},
      {"-I up to 0x10000", "-I", 0x10000, "0x0", 0, 2, "", 0, 0},
      {"-I beyond 0x10000", "-I", 0x10001, "0x0", 1, 2, tools::kTextMaxAddressError},
      {"-N any address, any length", "-N", 0x18001, "0x123", 1, 3, "", 0x123, 0},
      {"-S Serial", "-S", 0x18001, "0x201", 0, 2, "", 0x201, 0},
      {"-S NAND keeps the address", "-S", 100, "0x10100", 1, 3, "", 0x10100, 0},
      {"-M from the offset", "-M", 0x1801, "0x1000", 1, 2, "", 0x1000, 0x1000},
      {"-M beyond 0x10000", "-M", 0x11000, "0x1000", 1, 2, tools::kTextMaxAddressError},
      {"-M offset beyond the end", "-M", 0xFFF, "0x1000", 1, 2, tools::kTextInputSizeError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case: an image or binary of the case before would upset the checks for
    // files that must not exist.
    TempDir dir("zentro-hdrgen-case");
    const Bytes content = Seq(c.inputSize, static_cast<std::uint32_t>(c.inputSize));
    const bool hex = c.option == "-C" || c.option == "-I";
    const std::string in =
        hex ? hextest::WriteText(dir / "code.hex", hextest::Text(hextest::DataRecords(0, content)))
            : testsupport::WriteFileIn(dir.path(), "code.dat", content);
    const bool done = Convert(in, c.option, c.offset, c.port, c.flash);
    if (!c.stop.empty()) {
      EXPECT_FALSE(done);
      EXPECT_EQ(stop_, c.stop);
      EXPECT_FALSE(fs::exists(dir / "code.hdr"));
      // The converted binary stays when the run got that far.
      EXPECT_EQ(fs::exists(dir / "code.bin"), hex && c.stop != tools::kTextNotHexString);
      continue;
    }
    ASSERT_TRUE(done) << report_.Last();
    // Only the converted binary is filled up to 1024. Binary input is used as it is, and just the
    // payload is padded below.
    const Bytes source = hex ? hextest::Padded(content, 1024) : content;
    if (hex) {
      EXPECT_EQ(testsupport::ReadBytes(dir / "code.bin"), source);
    }
    const hextest::Image image = hextest::ReadImage(dir / "code.hdr");
    const Bytes payload(source.begin() + c.payloadFrom, source.end());
    // Port 0 uses packets of 1024 bytes, any other port 64. For -M, 0x1801 bytes from 0x1000 leave
    // 0x801, which pad to 0x840 with port 1.
    const std::size_t packet = c.port ? 64 : 1024;
    EXPECT_EQ(image.port, c.port);
    // Only -S carries the requested flash type into the header. The -N case asks for 3 and must
    // still get 1.
    EXPECT_EQ(image.flash, c.option == "-S" ? c.flash : 1);
    EXPECT_EQ(image.start, c.start);
    EXPECT_EQ(image.fileSize, hextest::Padded(payload, packet).size());
    EXPECT_EQ(image.packets, image.fileSize / packet);
    EXPECT_EQ(image.payload, hextest::Padded(payload, packet));
  }
}

TEST_F(HeaderGenTest, NothingIsWrittenWithoutAFileOrAHexadecimalOffset) {
  EXPECT_FALSE(Convert("", "-C", "0x1000"));
  // Without a path there is no output name either, so the error is the whole report, with no
  // closing line about the image.
  EXPECT_EQ(report_.lines, std::vector<std::string>{tools::kTextCannotOpenFile});
  const std::string in = Hex("app.hex", {Data(0, Seq(16, 1))});
  EXPECT_FALSE(Convert(in, "-C", "0X1000"));
  EXPECT_EQ(report_.lines.size(), 7u);
  EXPECT_EQ(stop_, tools::kTextNotHexString);
  // The offset is refused before the conversion, so not even app.bin appears.
  EXPECT_EQ(Entries(), std::vector<std::string>{"app.hex"});
}

// The report line as designed, then why on a line of its own.
TEST_F(HeaderGenTest, FilesThatCannotBeOpenedEndTheRunWithAReportLineAndWhy) {
  EXPECT_FALSE(Convert(dir_ / "missing.hex", "-C", "0x1000"));
  EXPECT_EQ(stop_, std::string(tools::kTextCannotOpenInput1) + " >> cannot open " + (dir_ / "missing.hex") +
                       ": No such file or directory\r\n");
  EXPECT_FALSE(Convert(dir_ / "missing.dat", "-N", "0x0"));
  EXPECT_EQ(stop_, std::string(tools::kTextErrorOpeningInput) + " >> cannot open " + (dir_ / "missing.dat") +
                       ": No such file or directory\r\n");
  // A folder exists and can be opened for reading on Linux, so a check that the name is there
  // would not be enough to stop this run.
  ASSERT_EQ(::mkdir((dir_ / "folder.dat").c_str(), 0700), 0);
  EXPECT_FALSE(Convert(dir_ / "folder.dat", "-S", "0x0"));
  EXPECT_EQ(stop_, std::string(tools::kTextErrorOpeningInput) + " >> cannot open " + (dir_ / "folder.dat") +
                       ": Is a directory\r\n");
  // The converted binary's name is taken by a folder.
  const std::string in = Hex("held.hex", {Data(0, Seq(16, 1))});
  // Derived from held.hex, this is the first file that a HEX conversion has to write.
  ASSERT_EQ(::mkdir((dir_ / "held.bin").c_str(), 0700), 0);
  EXPECT_FALSE(Convert(in, "-C", "0x0"));
  EXPECT_EQ(stop_, std::string(tools::kTextCannotOpenTemp) + " >> " + (dir_ / "held.bin") +
                       " exists and is not a regular file (not replaced)\r\n");
  // The image's name is taken by a folder: it stays as it was.
  const std::string bin = Bin("taken.dat", Seq(100, 2));
  // -N makes no converted binary, so the image is the only name it could fail to write.
  ASSERT_EQ(::mkdir((dir_ / "taken.hdr").c_str(), 0700), 0);
  EXPECT_FALSE(Convert(bin, "-N", "0x0"));
  EXPECT_EQ(stop_, std::string(tools::kTextErrorOpeningOutput) + " >> " + (dir_ / "taken.hdr") +
                       " exists and is not a regular file (not replaced)\r\n");
  EXPECT_TRUE(fs::is_directory(dir_ / "taken.hdr"));
  // Covers all the runs above: none may leave a file with .tmp in its name.
  for (const auto& e : Entries()) EXPECT_EQ(e.find(".tmp"), std::string::npos) << e;
}

// All inputs hold a valid HEX record, so the clash of names is the only thing that can stop them.
// Names are compared by the file they lead to, not just by their text.
TEST_F(HeaderGenTest, TheInputIsNeverItsOwnBinaryOrImage) {
  const std::string record = Data(0, Seq(16, 3));
  const Bytes hexText(record.begin(), record.end());
  const std::string bin = Bin("code.bin", hexText);
  const std::string hdr = Bin("code.hdr", hexText);
  const std::string shortName = Bin("ab", hexText);
  // The binary derived from linked.hex is a link back to linked.hex, so writing it would destroy
  // the input under another name. A link may be made before its target exists, and the target is
  // written next.
  ASSERT_EQ(::symlink("linked.hex", (dir_ / "linked.bin").c_str()), 0);
  const std::string linked = Bin("linked.hex", hexText);
  const struct {
    std::string path, option, line;
  } cases[] = {
      {bin, "-C", tools::kTextNameOverwrites},    {bin, "-I", tools::kTextNameOverwrites},
      {hdr, "-N", tools::kTextNameOverwrites},    {hdr, "-S", tools::kTextNameOverwrites},
      {hdr, "-M", tools::kTextNameOverwrites},    {hdr, "-C", tools::kTextNameOverwrites},
      {linked, "-C", tools::kTextNameOverwrites}, {shortName, "-N", tools::kTextNameTooShort},
  };
  const auto before = Entries();
  for (const auto& c : cases) {
    EXPECT_FALSE(Convert(c.path, c.option, "0x0")) << c.path << " " << c.option;
    EXPECT_EQ(stop_, c.line) << c.path << " " << c.option;
  }
  EXPECT_EQ(Entries(), before);
  // Has to come before the run below, which replaces code.hdr with a real image.
  for (const std::string& p : {bin, hdr, shortName, linked})
    EXPECT_EQ(testsupport::ReadBytes(p), hexText) << p;
  // A binary named *.bin is the usual input of -N.
  EXPECT_TRUE(Convert(bin, "-N", "0x0")) << report_.Last();
  EXPECT_EQ(testsupport::ReadBytes(bin), hexText);
}

// A stopped run leaves an earlier image of the output's name as it was, and
// a symbolic link there with the file it names; the report says that no new
// image was written. The converted binary of a run that got that far is the
// new one; a refused record leaves an earlier binary as it was.
TEST_F(HeaderGenTest, AStoppedRunLeavesAnEarlierImageAndItsLinkAsTheyWere) {
  const Bytes code = Seq(0x3000, 8);
  const std::string in = Hex("app.hex", hextest::DataRecords(0, code));
  const std::string bad = Hex("bad.hex", {Data(0, Seq(16, 1)), Data(8, Seq(16, 2))});
  ASSERT_EQ(::mkdir((dir_ / "keep").c_str(), 0700), 0);
  const struct {
    const char* what;
    std::string input, offset, stop;
  } stops[] = {
      {"offset not a multiple of 512", in, "0x1100", tools::kTextTargetAddressError},
      {"offset beyond the end", in, "0x3400", tools::kTextInputSizeError},
      {"not hexadecimal", in, "0X1000", tools::kTextNotHexString},
      {"refused record", bad, "0x1000", tools::OverlapErrorText(2)},
  };
  // The links come last because the run after the loops needs app.hdr and app.bin to be links.
  for (const bool linked : {false, true}) {
    for (const auto& c : stops) {
      SCOPED_TRACE(std::string(c.what) + (linked ? ", through a link" : ""));
      // Cuts "hex" but keeps the dot, so "hdr" or "bin" can be put straight after it.
      const std::string stem = c.input.substr(0, c.input.size() - 3);
      // An earlier good image and binary under the names of this input,
      // or links to them.
      const std::string good = Hex("good.hex", hextest::DataRecords(0, Seq(0x2000, 9)));
      ASSERT_TRUE(Convert(good, "-I", "0x0")) << report_.Last();
      const Bytes earlierImage = ReadBytes(dir_ / "good.hdr"), earlierBin = ReadBytes(dir_ / "good.bin");
      for (const char* ext : {"hdr", "bin"}) {
        const std::string name = stem + ext;
        // Clears what the round before left at this name. On a link this removes the link itself
        // and not the file it names, and a missing name is no error.
        std::filesystem::remove(name);
        if (linked) {
          fs::rename(dir_ / "good." + ext, dir_ / "keep/earlier." + ext);
          fs::create_symlink(dir_ / "keep/earlier." + ext, name);
        } else {
          fs::rename(dir_ / "good." + ext, name);
        }
      }
      EXPECT_FALSE(Convert(c.input, "-C", c.offset));
      EXPECT_EQ(stop_, c.stop);
      const std::string image = linked ? dir_ / "keep/earlier.hdr" : stem + "hdr";
      EXPECT_EQ(ReadBytes(image), earlierImage);
      EXPECT_EQ(fs::is_symlink(stem + "hdr"), linked);
      // The binary: new when the conversion got that far, else as it was.
      const bool converted = c.input == in && c.stop != tools::kTextNotHexString;
      // The input is 0x3000 bytes, a multiple of 1024, so the new binary equals it without
      // padding. With a link the read goes through to the file in keep.
      EXPECT_EQ(ReadBytes(stem + "bin"), converted ? code : earlierBin);
      EXPECT_EQ(fs::is_symlink(stem + "bin"), linked);
      for (const auto& e : Entries()) EXPECT_EQ(e.find(".tmp"), std::string::npos) << e;
    }
  }
  // Through the links a good run writes the files they name.
  ASSERT_TRUE(Convert(in, "-C", "0x1000")) << report_.Last();
  EXPECT_TRUE(fs::is_symlink(dir_ / "app.hdr"));
  EXPECT_EQ(hextest::ReadImage(dir_ / "keep/earlier.hdr").payload, Bytes(code.begin() + 0x1000, code.end()));
  EXPECT_EQ(ReadBytes(dir_ / "keep/earlier.bin"), code);
}

// Derived names that are not regular files are refused, never opened or
// followed: a dangling link there creates nothing where it points, a
// folder stays. (FIFOs: in the command-line test, whose waits are bounded.)
TEST_F(HeaderGenTest, DerivedNamesOnlyReplaceRegularFiles) {
  const std::string in = Hex("app.hex", hextest::DataRecords(0, Seq(0x2000, 4)));
  const struct {
    const char* what;
    std::string name;  // what stands at this derived name
    bool folder;       // a folder, else a link to a missing file
    std::string stop;  // the report line, then why
  } cases[] = {
      {"dangling link as binary", "app.bin", false,
       tools::kTextCannotOpenTemp + (" >> " + (dir_ / "app.bin")) +
           " is a symbolic link to something that is not a regular file (not replaced)\r\n"},
      {"dangling link as image", "app.hdr", false,
       tools::kTextErrorOpeningOutput + (" >> " + (dir_ / "app.hdr")) +
           " is a symbolic link to something that is not a regular file (not replaced)\r\n"},
      {"folder as image", "app.hdr", true,
       tools::kTextErrorOpeningOutput + (" >> " + (dir_ / "app.hdr")) +
           " exists and is not a regular file (not replaced)\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.folder) {
      ASSERT_EQ(::mkdir((dir_ / c.name).c_str(), 0700), 0);
    } else {
      // Nothing named elsewhere is ever made by the test, so if it exists after the run, the
      // conversion wrote through the link.
      ASSERT_EQ(::symlink((dir_ / "elsewhere").c_str(), (dir_ / c.name).c_str()), 0);
    }
    EXPECT_FALSE(Convert(in, "-C", "0x1000"));
    EXPECT_EQ(stop_, c.stop);
    EXPECT_FALSE(fs::exists(dir_ / "elsewhere"));
    EXPECT_EQ(fs::is_directory(dir_ / c.name), c.folder);
    EXPECT_EQ(fs::is_symlink(dir_ / c.name), !c.folder);
    for (const auto& e : Entries()) EXPECT_EQ(e.find(".tmp"), std::string::npos) << e;
    // Removes the link or the empty folder. The last two cases use the same name, and mkdir would
    // fail if the link were still there.
    fs::remove(dir_ / c.name);
  }
}

TEST_F(HeaderGenTest, LongPathsWork) {
  std::string folder = dir_.path();
  // Six levels of 61 characters add 366 to the path, while each single name stays within the usual
  // limit of 255. mkdir makes one level at a time, so every parent has to be there first.
  for (int i = 0; i < 6; ++i) {
    folder += "/" + std::string(60, static_cast<char>('a' + i));
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  }
  const std::string in =
      hextest::WriteText(folder + "/firmware.hex", hextest::Text({Data(0x1000, Seq(16, 9))}));
  ASSERT_GT(in.size(), 300u);
  ASSERT_TRUE(Convert(in, "-C", "0x1000")) << report_.Last();
  // The 16 bytes end at 0x1010, which rounds up to 0x1400. Cut at 0x1000, that leaves the 0x400
  // bytes of payload checked next.
  EXPECT_EQ(report_.lines[5], " >> Temp Bin Hex File\t\t[" + folder + "/firmware.bin][0x1400]\r\n");
  EXPECT_EQ(hextest::ReadImage(folder + "/firmware.hdr").payload.size(), 0x400u);
}

// ------------------------------------------------------------ cross-checks

// Random binaries turned into Intel HEX by objcopy: -I gives back each one,
// padded to 1024, as the payload; -C cuts what srec_cat puts at 0x1000 and
// beyond. Above 64 KiB objcopy writes segment address records: the
// converted binary still matches, and the 0x10000 check stops the image.
TEST_F(HeaderGenTest, AgreesWithObjcopyAndSrecCat) {
  const std::string objcopy = testsupport::FindProgram("objcopy"),
                    srecCat = testsupport::FindProgram("srec_cat");
  // A missing tool fails the test rather than skipping it, so the cross-check cannot drop out
  // unnoticed.
  ASSERT_FALSE(objcopy.empty()) << "objcopy (binutils) is needed";
  ASSERT_FALSE(srecCat.empty()) << "srec_cat (srecord) is needed";
  // Sizes on both sides of the 1024 padding, of the 0x1000 offset and of the 0x10000 limit, with
  // 100000 well above it.
  std::vector<std::size_t> sizes = {1, 1023, 1024, 0xFFF, 0x1000, 0x1001, 0xFFFF, 0x10000, 100000};
  std::mt19937 gen(20240611);
  // Gives 1 to 0x10000, so a random size is not empty and still fits. The fixed seed of the
  // generator repeats the same sizes in each run.
  for (int i = 0; i < 6; ++i) sizes.push_back(1 + gen() % 0x10000);
  for (std::size_t size : sizes) {
    SCOPED_TRACE("size " + std::to_string(size));
    TempDir dir("zentro-hdrgen-cross");
    const Bytes code = Seq(size, static_cast<std::uint32_t>(size) * 7 + 1);
    const std::string raw = testsupport::WriteFileIn(dir.path(), "code.raw", code);
    const std::string hex = dir / "code.hex";
    ASSERT_EQ(testsupport::RunProgram(objcopy, {"-I", "binary", "-O", "ihex", raw, hex}).status, 0);
    const bool fits = size <= 0x10000;

    EXPECT_EQ(Convert(hex, "-I", "0x0"), fits) << report_.Last();
    // Holds for 100000 bytes as well: the size check stops only the image, after the binary has
    // been written with 0x18800 bytes.
    EXPECT_EQ(testsupport::ReadBytes(dir / "code.bin"), hextest::Padded(code, 1024));
    if (fits) {
      EXPECT_EQ(hextest::ReadImage(dir / "code.hdr").payload, hextest::Padded(code, 1024));
    }

    const std::string flat = dir / "srec.flat";
    ASSERT_EQ(testsupport::RunProgram(srecCat, {hex, "-Intel", "-o", flat, "-Binary"}).status, 0);
    // srec_cat ends its output at the last byte of data, so it is padded here to be comparable
    // with the converted binary.
    const Bytes expected = hextest::Padded(testsupport::ReadBytes(flat), 1024);
    const bool done = Convert(hex, "-C", "0x1000");
    // Judged after padding. 1024 bytes or fewer stay below the offset and are refused, but 0xFFF
    // bytes become 0x1000, so the offset is exactly the end and the run succeeds with an empty
    // payload.
    if (expected.size() < 0x1000) {
      EXPECT_FALSE(done);
      EXPECT_EQ(stop_, tools::kTextInputSizeError);
    } else if (!fits) {
      EXPECT_FALSE(done);
      EXPECT_EQ(stop_, tools::kTextMaxAddressError);
    } else {
      ASSERT_TRUE(done) << report_.Last();
      EXPECT_EQ(hextest::ReadImage(dir / "code.hdr").payload,
                Bytes(expected.begin() + 0x1000, expected.end()));
    }
  }
}

}  // namespace
