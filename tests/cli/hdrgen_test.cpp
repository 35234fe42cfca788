// zentro-tool hdrgen, run as a program: the report with plain line ends,
// the outputs beside the input, the defaults, the exit status and the one
// line on stderr that says why a conversion stopped.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/files.h"
#include "support/run_program.h"
#include "tools/hex_fixture.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::RunZentroTool;

// Gives each test a fresh folder holding app.hex, the Intel HEX text of code_ in records from
// address 0. The tests run hdrgen on that path and read the results back from the same folder,
// because app.hdr and app.bin are written beside the input.
class HdrgenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    hex_ = hextest::WriteText(dir_ / "app.hex", hextest::Text(hextest::DataRecords(0, code_), "\r\n"));
  }
  testsupport::TempDir dir_{"zentro-hdrgen-cli"};
  // The length is deliberately not a multiple of 1024: 0x2345 bytes pad to 0x2400, so the expected
  // sizes below show the padding as well as the data.
  const Bytes code_ = testsupport::RandomBytes(0x2345, 11);
  std::string hex_;
};

TEST_F(HdrgenTest, DefaultsToOptionCAtOffset0x1000OverUsb) {
  const auto run = RunZentroTool({"hdrgen", hex_});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The whole report is compared, so a changed tab, space or line end fails here. 0x2400 is the
  // padded size of the full conversion, before the offset is applied.
  const std::string expected =
      " >> IHX 2 BIN Conversion\t[Enable] With Offset 0x1000\n"
      " >> Checking Parameters :\n"
      " >> Convert flag\t\t\t[-C]\n"
      " >> Input Intel Hex/Bin File\t\t[" +
      hex_ +
      "]\n"
      " >> Output Bin File with Header\t[" +
      (dir_ / "app.hdr") +
      "]\n"
      " >> Target/Offset Address\t\t[0x1000]\n"
      " >> Temp Bin Hex File\t\t[" +
      (dir_ / "app.bin") +
      "][0x2400]\n"
      " >> All Process is Done !!!!\n";
  EXPECT_EQ(run.out, expected);
  const hextest::Image image = hextest::ReadImage(dir_ / "app.hdr");
  EXPECT_EQ(image.port, 1);
  EXPECT_EQ(image.flash, 1);
  EXPECT_EQ(image.start, 0x1000u);
  // The offset drops the front of the converted data: of 0x2400 padded bytes, those from 0x1000 on
  // remain, a payload of 0x1400 bytes.
  const Bytes converted = hextest::Padded(code_, 1024);
  EXPECT_EQ(image.payload, Bytes(converted.begin() + 0x1000, converted.end()));
}

TEST_F(HdrgenTest, OptionsPortAndFlash) {
  auto run = RunZentroTool({"hdrgen", "-S", "--port", "uart", "--flash", "nand", "--offset", "0x123", hex_});
  ASSERT_EQ(run.status, 0) << run.err;
  hextest::Image image = hextest::ReadImage(dir_ / "app.hdr");
  EXPECT_EQ(image.port, 0);
  EXPECT_EQ(image.flash, 3);
  EXPECT_EQ(image.start, 0x123u);
  // With -S the input is not converted: the payload is the text of the HEX file itself, padded to
  // 1024, and no bytes are cut for the offset 0x123.
  EXPECT_EQ(image.payload, hextest::Padded(testsupport::ReadBytes(hex_), 1024));

  run = RunZentroTool({"hdrgen", "-I", hex_});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.rfind(" >> IHX 2 BIN Conversion\t[Enable] Without Offset\n >> Checking", 0), 0u)
      << run.out;
  // The same app.hdr as before, overwritten by this run, so it has to be read again.
  image = hextest::ReadImage(dir_ / "app.hdr");
  EXPECT_EQ(image.start, 0u);
  EXPECT_EQ(image.payload, hextest::Padded(code_, 1024));

  const std::string bin =
      testsupport::WriteFileIn(dir_.path(), "data.bin", testsupport::RandomBytes(0x1234, 3));
  run = RunZentroTool({"hdrgen", "-M", bin});
  ASSERT_EQ(run.status, 0) << run.err;
  image = hextest::ReadImage(dir_ / "data.hdr");
  EXPECT_EQ(image.start, 0x1000u);
  // Here the size is rounded to 16 bytes, not 1024: 0x1234 - 0x1000 leaves 0x234, which becomes
  // 0x240.
  EXPECT_EQ(image.payload.size(), 0x240u);
}

TEST_F(HdrgenTest, AStoppedConversionFailsWithItsReason) {
  const struct {
    std::vector<std::string> args;
    std::string reason;
    // When empty, stderr must hold the reason line alone.
    std::string why;  // the line after it, when the system said why
  } cases[] = {
      {{"--offset", "0X1000"}, "Enter the Hexdecimal String As Parameter....", ""},
      {{"--offset", "0x1100"}, "Download_Target_Address Check Error ..Exit.", ""},
      {{"--offset", "0x2600"}, "Input file size check error ..Exit.", ""},
      {{"-N", "--offset", "0x0", "missing.dat"},
       "Error opening input file.",
       "cannot open " + (dir_ / "missing.dat") + ": No such file or directory"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"hdrgen"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // "missing.dat" is a placeholder, replaced by its path in the test folder; the other cases get
    // the real input appended.
    if (c.args.back() != "missing.dat")
      args.push_back(hex_);
    else
      args.back() = dir_ / "missing.dat";
    // The locale is fixed because the system's explanation is compared word for word.
    const auto run = RunZentroTool(args, {testsupport::kEnglishLocale});
    EXPECT_EQ(run.status, 1) << c.reason;
    EXPECT_EQ(run.err, "zentro-tool hdrgen: " + c.reason + (c.why.empty() ? "" : "\n" + c.why) + "\n");
    EXPECT_NE(run.out.find(c.reason), std::string::npos) << run.out;
    // An empty why is found at position 0, so this line only tests the case that has one.
    EXPECT_NE(run.out.find(c.why), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(dir_ / "app.hdr"));
  }
}

TEST_F(HdrgenTest, UsageErrors) {
  // None of these input files exists, so status 2 rather than 1 shows that the arguments are
  // refused before a file is opened.
  const std::vector<std::vector<std::string>> cases = {
      {"hdrgen", "-C", "-N", "x.hex"},
      {"hdrgen", "-I", "--offset", "0x1000", "x.hex"},
      {"hdrgen", "--port", "com1", "x.hex"},
      {"hdrgen", "--flash", "eflash", "x.hex"},
      {"hdrgen"},
      {"hdrgen", "-X", "x.hex"},
      {"hdrgen", "a.hex", "b.hex"},
  };
  for (const auto& args : cases) {
    const auto run = RunZentroTool(args);
    EXPECT_EQ(run.status, 2) << args.back();
    EXPECT_EQ(run.out, "") << args.back();
    EXPECT_NE(run.err.find("zentro-tool hdrgen: "), std::string::npos) << run.err;
  }
  const auto help = RunZentroTool({"hdrgen", "--help"}, {"LANG=en_US.UTF-8"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: zentro-tool hdrgen", 0), 0u);
}

}  // namespace
