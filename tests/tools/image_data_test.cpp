// The picture tool's engine on real files, with pictures handed over
// decoded (the QImage reader has its own tests): run coding, run files,
// position table, download image, C header, messages and progress, the
// refusals, and the image read back as the device reads it.
#include "tools/image_data.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "support/files.h"
#include "tools/picture_image.h"

namespace {

using imgtool::Picture;
using testsupport::Bytes;
using testsupport::ReadBytes;
using testsupport::ReadText;
using testsupport::TempDir;

Picture Solid(int w, int h, std::uint32_t rgb) {
  return Picture{w, h,
                 std::vector<std::uint32_t>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), rgb)};
}

Picture FromRows(int w, const std::vector<std::uint32_t>& pixels) {
  return Picture{w, static_cast<int>(pixels.size()) / w, pixels};
}

// Pictures by path; a path it does not know cannot be read.
class FakeReader : public imgtool::PictureReader {
 public:
  std::map<std::string, Picture> pictures;
  bool Read(const std::string& path, Picture* picture, std::string* error) override {
    auto it = pictures.find(path);
    if (it == pictures.end()) {
      *error = "No such file or directory";
      return false;
    }
    *picture = it->second;
    return true;
  }
};

class Recorder : public imgtool::ConvertReporter {
 public:
  std::vector<int> progress;
  std::vector<std::string> messages;
  bool preview = false;
  std::vector<std::string> previewCalls;
  std::vector<Picture> drawn;
  int cancelAfterShown = -1;
  void Progress(int p) override { progress.push_back(p); }
  void Message(const std::string& t) override { messages.push_back(t); }
  bool WantsPreview() const override { return preview; }
  void ShowPicture(const Picture& p) override { previewCalls.push_back("show " + Size(p)); }
  void ClearPreview() override { previewCalls.push_back("clear"); }
  void DrawRuns(const Picture& p) override {
    previewCalls.push_back("draw " + Size(p));
    drawn.push_back(p);
  }
  void EraseRuns(int w, int h) override {
    previewCalls.push_back("erase " + std::to_string(w) + "x" + std::to_string(h));
  }
  void Finished() override { previewCalls.push_back("finished"); }
  void Reset() override { previewCalls.push_back("reset"); }
  bool Cancelled() const override {
    return cancelAfterShown >= 0 &&
           static_cast<int>(std::count_if(previewCalls.begin(), previewCalls.end(), [](const std::string& s) {
             return s.rfind("show", 0) == 0;
           })) > cancelAfterShown;
  }
  static std::string Size(const Picture& p) {
    return std::to_string(p.width) + "x" + std::to_string(p.height);
  }
};

Bytes RunFileOf(const Picture& p) {
  std::string refusal;
  Bytes b = imgtool::MakeRunFile("p", p, &refusal);
  EXPECT_EQ(refusal, "");
  return b;
}

std::uint32_t Reduced(std::uint32_t rgb) { return imgtool::Rgb888(imgtool::Rgb565(rgb)); }

// ---------------------------------------------------------------- run coding

TEST(RunCoding, EdgeCasesOfTheRunFile) {
  const std::uint32_t A = 0x102030, B = 0xFFFFFF;
  struct Case {
    const char* what;
    Picture picture;
    Bytes expected;
  } cases[] = {
      {"2 x 2 of one colour", Solid(2, 2, 0x123456), {2, 2, 0, 1, 4, 0x11, 0xAA}},
      {"200 x 2 white", Solid(200, 2, 0xFFFFFF), {200, 2, 0, 2, 251, 0xFF, 0xFF, 149, 0xFF, 0xFF}},
      {"pure red", Solid(1, 1, 0xFF0000), {1, 1, 0, 1, 1, 0xF8, 0x00}},
      {"pure green", Solid(1, 1, 0x00FF00), {1, 1, 0, 1, 1, 0x07, 0xE0}},
      {"pure blue", Solid(1, 1, 0x0000FF), {1, 1, 0, 1, 1, 0x00, 0x1F}},
      {"a run joins two rows",
       FromRows(2, {A, B, B, A}),
       {2, 2, 0, 3, 1, 0x11, 0x06, 2, 0xFF, 0xFF, 1, 0x11, 0x06}},
      {"colours equal in RGB565 join",
       FromRows(3, {0xFF0000, 0xF80307, 0x00FF00}),
       {3, 1, 0, 2, 2, 0xF8, 0x00, 1, 0x07, 0xE0}},
      {"251 then 1 of the same colour", Solid(252, 1, 0), {252, 1, 0, 2, 251, 0, 0, 1, 0, 0}},
      {"255 x 255 of one colour", Solid(255, 255, 0x0000FF),
       [] {
         Bytes b{255, 255, 0x01, 0x04};  // 65025 = 259 x 251 + 16
         for (int i = 0; i < 259; ++i) b.insert(b.end(), {251, 0x00, 0x1F});
         b.insert(b.end(), {16, 0x00, 0x1F});
         return b;
       }()},
  };
  for (const Case& c : cases) EXPECT_EQ(RunFileOf(c.picture), c.expected) << c.what;
}

TEST(RunCoding, RunsDrawBackToThePictureReducedToRgb565) {
  Picture p{17, 9, {}};
  std::uint32_t s = 7;
  for (int i = 0; i < 17 * 9; ++i) {
    s = s * 1103515245u + 12345u;
    p.pixels.push_back(i % 5 ? 0x00FF00 : (s >> 8));
  }
  const Bytes file = RunFileOf(p);
  Picture back;
  ASSERT_TRUE(imgtool::DecodeRuns(file.data() + 4, (file.size() - 4) / 3, file[0], file[1], &back));
  ASSERT_EQ(back.pixels.size(), p.pixels.size());
  for (std::size_t i = 0; i < p.pixels.size(); ++i) EXPECT_EQ(back.pixels[i], Reduced(p.pixels[i])) << i;
  EXPECT_EQ(imgtool::Rgb888(0xFFFF), 0xFFFFFFu);
  EXPECT_EQ(imgtool::Rgb888(0x0000), 0u);
  // Runs that do not cover the picture exactly, or a count of 0.
  const Bytes two = {1, 0, 0, 1, 0, 0};
  EXPECT_FALSE(imgtool::DecodeRuns(two.data(), 2, 1, 1, &back));
  EXPECT_FALSE(imgtool::DecodeRuns(two.data(), 1, 2, 1, &back));
  const Bytes zero = {0, 0, 0};
  EXPECT_FALSE(imgtool::DecodeRuns(zero.data(), 1, 1, 1, &back));
}

TEST(RunCoding, PicturesThatDoNotFitARunFileAreRefusedByNameAndSize) {
  struct Case {
    int w, h;
    const char* text;
  } cases[] = {
      {256, 1, "The picture \"/p/big.bmp\" is 256 x 1 pixels: a picture may be at most 255 x 255 pixels."},
      {1, 300, "The picture \"/p/big.bmp\" is 1 x 300 pixels: a picture may be at most 255 x 255 pixels."},
      {0, 5, "The picture \"/p/big.bmp\" is 0 x 5 pixels: an empty picture cannot be converted."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(imgtool::CheckPictureSize("/p/big.bmp", c.w, c.h), c.text);
    std::string refusal;
    EXPECT_TRUE(imgtool::MakeRunFile("/p/big.bmp", Solid(c.w, c.h, 0), &refusal).empty());
    EXPECT_EQ(refusal, c.text);
  }
  EXPECT_EQ(imgtool::CheckPictureSize("/p/a.bmp", 255, 255), "");
}

// ---------------------------------------------------------------- names

TEST(Names, RunFileEnumAndHeaderNames) {
  struct Case {
    const char* picture;
    const char* runFile;
    const char* enumName;
  } cases[] = {
      {"/img/logo.bmp", "/img/logo.bin", "LOGO"},    {"/img/LOGO.BMP", "/img/LOGO.BMPbin", "LOGO"},
      {"/img/lamp", "/img/labin", "LABIN"},          {"/img/arrow.bmp", "/img/arrow.bin", "ARROW"},
      {"/img/map.b.bmp", "/img/map.b.bin", "MAP.B"}, {"/img/限速.bmp", "/img/限速.bin", "限速"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(imgtool::RunFileName(c.picture), c.runFile);
    EXPECT_EQ(imgtool::EnumName(c.picture), c.enumName);
  }
  struct Header {
    const char* output;
    const char* header;
  } headers[] = {{"Image.hdr", "Image.h"},       {"a.b.hdr", "a.b.h"}, {"/x/Image.hdr", "/x/Image.h"},
                 {"/x.d/Image", "/x.d/Image.h"}, {"Image", "Image.h"}, {"./out/IMG.HDR", "./out/IMG.h"}};
  for (const Header& h : headers) EXPECT_EQ(imgtool::HeaderFileName(h.output), h.header) << h.output;
}

// The address text is read by ParseHexAddress (tool_texts_test.cpp).
TEST(Names, DisplayTimeTexts) {
  struct Dec {
    const char* text;
    bool ok;
    int value;
  } dec[] = {{"100", true, 100}, {"0", true, 0},    {" 25ms", true, 25},
             {"", false, 0},     {"abc", false, 0}, {"99999999999", false, 0}};
  for (const Dec& d : dec) {
    int v = -1;
    EXPECT_EQ(imgtool::ParseDisplayTime(d.text, &v), d.ok) << d.text;
    if (d.ok) {
      EXPECT_EQ(v, d.value) << d.text;
    }
  }
}

// ---------------------------------------------------------------- layout

TEST(Layout, SerialAddressesCountBytesAndNandAddressesMarkTheirPages) {
  // Two run files of 100 and 40 bytes at S = 0: addresses 9 and 109, 149 bytes.
  imgtool::Layout serial = imgtool::PlanLayout(0, false, {100, 40});
  EXPECT_EQ(serial.addresses, (std::vector<std::uint64_t>{9, 109}));
  EXPECT_EQ(serial.payloadLength, 149);
  EXPECT_EQ(imgtool::PositionTable(serial.addresses), (Bytes{0, 2, 0, 0, 9, 0, 0, 0x6D, 0}));
  // Three pictures at 0x1000: the first address is 0x100C.
  EXPECT_EQ(imgtool::PlanLayout(0x1000, false, {7, 7, 7}).addresses[0], 0x100Cu);

  // NAND at 0x10000 (page 0x80): the table takes page 0x80, each run file
  // whole pages after it.
  imgtool::Layout nand = imgtool::PlanLayout(0x10000, true, {100, 513, 512});
  EXPECT_EQ(nand.tableLength, 512);
  EXPECT_EQ(nand.addresses, (std::vector<std::uint64_t>{0x81, 0x82, 0x84}));
  EXPECT_EQ(nand.offsets, (std::vector<std::int64_t>{512, 1024, 2048}));
  EXPECT_EQ(nand.payloadLength, 2560);
  // A start that is not a page boundary starts at the page that holds it.
  EXPECT_EQ(imgtool::PlanLayout(0x10100, true, {100}).addresses[0], 0x81u);
  // 170 pictures: the table (513 bytes) takes two pages.
  EXPECT_EQ(imgtool::PlanLayout(0, true, std::vector<std::int64_t>(170, 7)).addresses[0], 2u);
}

// ---------------------------------------------------------------- the run

class ImageRunTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }
  std::string Add(const std::string& name, const Picture& p) {
    const std::string path = dir_ / name;
    reader_.pictures[path] = p;
    testsupport::WriteBytes(path, {'B', 'M'});  // the reader is a fake; the file marks the folder's content
    return path;
  }
  imgtool::ConvertOptions Options() {
    imgtool::ConvertOptions o;
    o.output = dir_ / "Image.hdr";
    return o;
  }
  imgtool::ConvertResult Run(const std::vector<std::string>& paths, const imgtool::ConvertOptions& o) {
    return imgtool::RunImageConversion(paths, o, reader_, rec_);
  }
  // Nothing but the pictures and the given extra names in the folder.
  void ExpectFolderHolds(std::vector<std::string> names) {
    for (const auto& [path, p] : reader_.pictures)
      if (path.rfind(dir_.path(), 0) == 0) names.push_back(path.substr(dir_.path().size() + 1));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(testsupport::ListTree(dir_.path()), names);
  }
  TempDir dir_;
  FakeReader reader_;
  Recorder rec_;
};

TEST_F(ImageRunTest, SerialUsbImageAndCHeaderAsTheDeviceExpectsThem) {
  const Picture logo = Solid(2, 2, 0xFF0000);
  const Picture arrow = FromRows(3, {0x0000FF, 0x0000FF, 0x00FF00});
  const std::string a = Add("logo.bmp", logo), b = Add("arrow.bmp", arrow);
  imgtool::ConvertOptions o = Options();
  o.addressText = "1000";
  const imgtool::ConvertResult r = Run({a, b}, o);
  ASSERT_TRUE(r.ok) << r.message;

  const Bytes runA = RunFileOf(logo), runB = RunFileOf(arrow);  // 7 and 10 bytes
  Bytes payload{0, 2, 0, 0x10, 0x09, 0, 0x10, 0x10, 0};
  payload.insert(payload.end(), runA.begin(), runA.end());
  payload.insert(payload.end(), runB.begin(), runB.end());
  ASSERT_EQ(payload.size(), 26u);
  const update::HeaderBlock block = update::EncodeHeaderBlock({'$', 1, 2, 0x1000, 64, 1});
  Bytes expected(block.begin(), block.end());
  expected.insert(expected.end(), payload.begin(), payload.end());
  expected.resize(1024 + 64, 0);
  EXPECT_EQ(ReadBytes(dir_ / "Image.hdr"), expected);

  const std::string text =
      "enum {\r\n\tLOGO,\r\n\tARROW\r\n};\r\n\r\n"
      "const struct _FileInfo {\r\n\tchar *FileName;\r\n} FileInfo[] = {\r\n"
      "\t/*  0*/ { \"" +
      a + "\" },\r\n\t/*  1*/ { \"" + b +
      "\" }\r\n};\r\n\r\n"
      "const unsigned char FilePos[] = {\r\n\t      //addrh addrm addrl\r\n"
      "\t/*  0*/ 0x00, 0x10, 0x09,\r\n\t/*  1*/ 0x00, 0x10, 0x10\r\n};\r\n";
  EXPECT_EQ(ReadText(dir_ / "Image.h"), text);
  EXPECT_EQ(r.headerPath, dir_ / "Image.h");
  EXPECT_EQ(r.addresses, (std::vector<std::uint32_t>{0x1009, 0x1010}));

  // Progress of each pass, then 100 and the finish text; temp files cleaned.
  EXPECT_EQ(rec_.progress, (std::vector<int>{0, 22, 45, 47, 50, 52, 55, 57, 60, 77, 100}));
  EXPECT_EQ(rec_.messages,
            std::vector<std::string>{"Finish up converting!!\n\n2 file(s) has been converted to \"" +
                                     o.output + "\"\n\n\"" + o.output + "\""});
  EXPECT_EQ(r.imagePath, o.output);
  ExpectFolderHolds({"Image.h", "Image.hdr"});
}

// A NAND start inside a page is refused with the page starts to use;
// nothing is written.
TEST_F(ImageRunTest, NandStartInsideAPageIsRefused) {
  const std::string a = Add("a.bmp", Solid(10, 10, 0x808080));
  imgtool::ConvertOptions o = Options();
  o.nand = true;
  o.addressText = "10001";
  const imgtool::ConvertResult r = Run({a}, o);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message,
            "The NAND start address 0x10001 is not a multiple of 512 (the page size): use 0x10000 "
            "or 0x10200.");
  ExpectFolderHolds({});  // the pictures besides
}

TEST_F(ImageRunTest, HeaderFieldsAndPaddingForEachPortAndFlash) {
  const std::string a = Add("a.bmp", Solid(10, 10, 0x808080));  // run file 7 bytes
  struct Case {
    bool uart, nand;
    const char* address;
    update::DownloadHeader header;
    std::size_t fileLength;
  } cases[] = {
      // Serial: D = 6 + 7 = 13.
      {false, false, "0", {'$', 1, 2, 0, 64, 1}, 1024 + 64},
      {true, false, "0", {'$', 0, 2, 0, 1024, 1}, 1024 + 1024},
      // NAND at 0x10000: page 0x80; D = table page + run file page = 1024.
      {false, true, "10000", {'$', 1, 3, 0x80, 1024, 16}, 1024 + 1024},
      {true, true, "10000", {'$', 0, 3, 0x80, 1024, 1}, 1024 + 1024},
  };
  for (const Case& c : cases) {
    imgtool::ConvertOptions o = Options();
    o.uart = c.uart;
    o.nand = c.nand;
    o.addressText = c.address;
    const imgtool::ConvertResult r = Run({a}, o);
    ASSERT_TRUE(r.ok) << r.message;
    const Bytes image = ReadBytes(o.output);
    update::DownloadHeader h;
    ASSERT_EQ(update::DecodeDownloadHeader(image.data(), image.size(), &h), update::HeaderStatus::kOk);
    EXPECT_EQ(h, c.header) << c.uart << c.nand;
    EXPECT_EQ(image.size(), c.fileLength) << c.uart << c.nand;
    if (c.nand) {
      // The table on page 0x80, the run file at the start of page 0x81.
      EXPECT_EQ(Bytes(image.begin() + 1024, image.begin() + 1030), (Bytes{0, 1, 0, 0, 0x81, 0}));
      EXPECT_EQ(Bytes(image.begin() + 1024 + 512, image.begin() + 1024 + 519),
                RunFileOf(Solid(10, 10, 0x808080)));
      EXPECT_NE(ReadText(dir_ / "Image.h").find("\t/*  0*/ 0x00, 0x00, 0x81\r\n"), std::string::npos);
    }
  }
}

TEST_F(ImageRunTest, TempFileCleanOffKeepsTheRunFilesNextToThePictures) {
  const Picture logo = Solid(2, 2, 1), lamp = Solid(1, 3, 0xFFFFFF);
  const std::string a = Add("LOGO.BMP", logo), b = Add("lamp", lamp);
  imgtool::ConvertOptions o = Options();
  o.tempClean = false;
  ASSERT_TRUE(Run({a, b}, o).ok);
  EXPECT_EQ(ReadBytes(dir_ / "LOGO.BMPbin"), RunFileOf(logo));
  EXPECT_EQ(ReadBytes(dir_ / "labin"), RunFileOf(lamp));
  EXPECT_NE(ReadText(dir_ / "Image.h").find("enum {\r\n\tLOGO,\r\n\tLABIN\r\n};"), std::string::npos);
  ExpectFolderHolds({"Image.h", "Image.hdr", "LOGO.BMPbin", "labin"});
}

TEST_F(ImageRunTest, TheSamePictureTwiceAndLongRunFiles) {
  // A 255 x 255 picture of alternating colours has 65025 runs: its run file
  // (195079 bytes) takes two extra enum lines, each with its comma.
  Picture stripes{255, 255, {}};
  for (int i = 0; i < 255 * 255; ++i) stripes.pixels.push_back(i % 2 ? 0xFFFFFF : 0);
  const std::string s = Add("stripes.bmp", stripes), dot = Add("dot.bmp", Solid(1, 1, 0));
  const imgtool::ConvertResult r = Run({dot, s, dot, s}, Options());
  ASSERT_TRUE(r.ok) << r.message;
  const std::string text = ReadText(dir_ / "Image.h");
  EXPECT_EQ(text.substr(0, text.find("};")),
            "enum {\r\n\tDOT,\r\n\tSTRIPES_0,\r\n\tSTRIPES_1,\r\n\tSTRIPES,\r\n\tDOT,\r\n"
            "\tSTRIPES_0,\r\n\tSTRIPES_1,\r\n\tSTRIPES\r\n");
  // Both copies of each picture are in the image (the run files are deleted
  // only after their last use).
  imgtool::ImageFile file;
  platform::Error fileError;
  ASSERT_TRUE(file.Open(dir_ / "Image.hdr", &fileError)) << fileError.Message().source;
  std::string error;
  imgtool::PictureImage image;
  ASSERT_TRUE(imgtool::ParsePictureImage(file.Reader(), file.Length(), &image, &error)) << error;
  ASSERT_EQ(image.pictures.size(), 4u);
  EXPECT_EQ(image.pictures[3].runs, 65025u);
  Picture back;
  ASSERT_TRUE(imgtool::ReadPicture(file.Reader(), image.pictures[3], &back, &error)) << error;
  EXPECT_EQ(back.pixels, stripes.pixels);
  ExpectFolderHolds({"Image.h", "Image.hdr"});
}

TEST_F(ImageRunTest, PreviewShowsEachPictureThenDrawsItsRunsBack) {
  const Picture p1 = FromRows(2, {0xFF0000, 0x123456, 0x00FF00, 0x0000FF}), p2 = Solid(3, 1, 0xABCDEF);
  const std::string a = Add("a.bmp", p1), b = Add("b.bmp", p2);
  rec_.preview = true;
  ASSERT_TRUE(Run({a, b}, Options()).ok);
  EXPECT_EQ(rec_.previewCalls,
            (std::vector<std::string>{"show 2x2", "show 3x1", "clear", "clear", "draw 2x2", "erase 2x2",
                                      "clear", "draw 3x1", "erase 3x1", "finished"}));
  ASSERT_EQ(rec_.drawn.size(), 2u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(rec_.drawn[0].pixels[i], Reduced(p1.pixels[i]));
}

// Every refusal is made before anything is written: the pictures are all
// read and checked first, so a bad fourth picture leaves no run file of the
// first three, nor any temporary file; earlier outputs and run files stay
// as they were, and the progress and preview are put back.
TEST_F(ImageRunTest, RefusalsWriteNothingAndNameWhatIsWrong) {
  const std::string good = Add("good.bmp", Solid(4, 4, 0x111111));
  const std::string two = Add("two.bmp", Solid(3, 4, 0x222222));
  const std::string three = Add("three.bmp", Solid(2, 4, 0x333333));
  const std::string big = Add("big.bmp", Solid(300, 20, 0));
  const std::string missing = dir_ / "missing.bmp";
  Add("a.bmp", Solid(1, 1, 0));
  Add("a.bin", Solid(1, 1, 0));
  // An older image, header and run file stay as they were.
  testsupport::WriteBytes(dir_ / "Image.hdr", {'o', 'l', 'd'});
  testsupport::WriteBytes(dir_ / "Image.h", {'o', 'l', 'd'});
  testsupport::WriteBytes(dir_ / "two.bin", {'o', 'l', 'd'});

  struct Case {
    std::vector<std::string> paths;
    std::string address, display, output;
    std::string message;
  } cases[] = {
      {{}, "0", "100", "", "No Image Files"},
      {{good, two, three, big},
       "0",
       "100",
       "",
       "The picture \"" + big + "\" is 300 x 20 pixels: a picture may be at most 255 x 255 pixels."},
      {{good, two, missing},
       "0",
       "100",
       "",
       "The picture \"" + missing + "\" could not be read: No such file or directory"},
      {{good}, "ZZ", "100", "", "The address \"ZZ\" is not a hexadecimal number."},
      {{good}, "0", "fast", "", "The display speed \"fast\" is not a number of milliseconds."},
      {{good},
       "0",
       "100",
       dir_ / "pictures.h",
       "The C header \"" + (dir_ / "pictures.h") +
           "\" would take the name of the download image: choose an output name that does not end in "
           "\".h\"."},
      {{dir_ / "a.bmp", dir_ / "a.bin"},
       "0",
       "100",
       "",
       "The run file \"" + (dir_ / "a.bin") + "\" of the picture \"" + (dir_ / "a.bmp") +
           "\" would overwrite the picture \"" + (dir_ / "a.bin") + "\"."},
  };
  for (const bool clean : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.message + (clean ? "" : " (run files kept)"));
      rec_ = Recorder{};
      rec_.preview = true;
      imgtool::ConvertOptions o = Options();
      o.addressText = c.address;
      o.displayText = c.display;
      o.tempClean = clean;
      if (!c.output.empty()) o.output = c.output;
      const imgtool::ConvertResult r = Run(c.paths, o);
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(rec_.messages, std::vector<std::string>{c.message});
      EXPECT_EQ(r.message, c.message);
      ASSERT_FALSE(rec_.previewCalls.empty());
      EXPECT_EQ(rec_.previewCalls.back(), "reset");
      EXPECT_EQ(ReadText(dir_ / "Image.hdr"), "old");
      EXPECT_EQ(ReadText(dir_ / "Image.h"), "old");
      EXPECT_EQ(ReadText(dir_ / "two.bin"), "old");
      ExpectFolderHolds({"Image.h", "Image.hdr", "two.bin"});
    }
  }
}

// A download image or C header that cannot be created: the message box
// says so as designed, then why on a line of its own; nothing new stays.
TEST_F(ImageRunTest, AnOutputThatCannotBeCreatedSaysWhyAfterTheMessage) {
  const std::string good = Add("good.bmp", Solid(4, 4, 0x111111));
  const std::string two = Add("two.bmp", Solid(3, 4, 0x222222));
  testsupport::WriteBytes(dir_ / "Image.hdr", {'o', 'l', 'd'});
  ASSERT_EQ(::mkdir((dir_ / "held.h").c_str(), 0700), 0);
  const std::string kDesign = "Tmp File could not be opened !\n";
  struct Case {
    std::string output, start, end;  // the message: kDesign + start ... end
  } cases[] = {
      {dir_ / "no/such/folder/Image.hdr", "cannot create " + (dir_ / "no/such/folder/Image.hdr.tmp"),
       ": No such file or directory"},
      {dir_ / "held.hdr", (dir_ / "held.h") + " exists and is not a regular file (not replaced)", ""},
  };
  for (const bool clean : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.output + (clean ? "" : " (run files kept)"));
      rec_ = Recorder{};
      rec_.preview = true;
      imgtool::ConvertOptions o = Options();
      o.tempClean = clean;
      o.output = c.output;
      const imgtool::ConvertResult r = Run({good, two}, o);
      EXPECT_FALSE(r.ok);
      ASSERT_EQ(rec_.messages.size(), 1u);
      const std::string& m = rec_.messages[0];
      EXPECT_EQ(r.message, m);
      EXPECT_EQ(m.rfind(kDesign + c.start, 0), 0u) << m;
      EXPECT_EQ(m.find('\n', kDesign.size()), std::string::npos) << m;
      ASSERT_GE(m.size(), c.end.size());
      EXPECT_EQ(m.substr(m.size() - c.end.size()), c.end) << m;
      ASSERT_FALSE(rec_.previewCalls.empty());
      EXPECT_EQ(rec_.previewCalls.back(), "reset");
      EXPECT_EQ(ReadText(dir_ / "Image.hdr"), "old");
      ExpectFolderHolds({"Image.hdr", "held.h"});
    }
  }
}

// A run asked to stop ends without a message, and nothing it wrote stays.
TEST_F(ImageRunTest, AStoppedRunEndsWithoutAMessageOrAnImage) {
  const std::string a = Add("a.bmp", Solid(2, 2, 0)), b = Add("b.bmp", Solid(2, 2, 1));
  for (int stopAfter : {0, 1}) {
    rec_ = Recorder{};
    rec_.preview = true;
    rec_.cancelAfterShown = stopAfter;
    const imgtool::ConvertResult r = Run({a, b}, Options());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(rec_.messages.empty());
    ExpectFolderHolds({});
  }
}

// A relative output name puts the image and its header beside the first
// picture, wherever the program was started; the finish text names the
// full path. An absolute one is taken as it is.
TEST_F(ImageRunTest, ARelativeOutputGoesBesideTheFirstPicture) {
  ASSERT_EQ(::mkdir((dir_ / "pics").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((dir_ / "pics/out").c_str(), 0700), 0);
  const std::string first = Add("pics/first.bmp", Solid(2, 2, 0)), second = Add("second.bmp", Solid(1, 1, 1));
  const struct {
    std::string output, image;
  } cases[] = {
      {"Image.hdr", dir_ / "pics/Image.hdr"},
      {"out/Pictures.hdr", dir_ / "pics/out/Pictures.hdr"},
      {dir_ / "Elsewhere.hdr", dir_ / "Elsewhere.hdr"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    rec_ = Recorder{};
    imgtool::ConvertOptions o = Options();
    o.output = c.output;
    const imgtool::ConvertResult r = Run({first, second}, o);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.imagePath, c.image);
    EXPECT_EQ(r.headerPath, c.image.substr(0, c.image.size() - 3) + "h");
    EXPECT_TRUE(std::filesystem::exists(r.imagePath));
    EXPECT_TRUE(std::filesystem::exists(r.headerPath));
    EXPECT_EQ(rec_.messages.back(), imgtool::FinishText(2, c.output, c.image));
    EXPECT_NE(rec_.messages.back().find("\n\n\"" + c.image + "\""), std::string::npos);
  }
  EXPECT_EQ(imgtool::OutputPathOf("Image.hdr", "/img/a.bmp"), "/img/Image.hdr");
  EXPECT_EQ(imgtool::OutputPathOf("/x/Image.hdr", "/img/a.bmp"), "/x/Image.hdr");
}

// A run file's name holding a link to a missing file is refused, nothing is
// created where it points; a link to a regular file is written through when
// the run files are kept and left alone when they are cleaned. (FIFOs under
// these names: in the command-line test, whose waits are bounded.)
TEST_F(ImageRunTest, RunFilesReplaceOnlyRegularFiles) {
  const std::string a = Add("a.bmp", Solid(2, 2, 0x123456));
  ASSERT_EQ(::mkdir((dir_ / "keep").c_str(), 0700), 0);
  ASSERT_EQ(::symlink((dir_ / "elsewhere.bin").c_str(), (dir_ / "a.bin").c_str()), 0);
  rec_ = Recorder{};
  imgtool::ConvertResult r = Run({a}, Options());
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.message.find("could not be created"), std::string::npos) << r.message;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "elsewhere.bin"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "a.bin"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "Image.hdr"));

  std::filesystem::remove(dir_ / "a.bin");
  testsupport::WriteBytes(dir_ / "keep/a.bin", {'o', 'l', 'd'});
  ASSERT_EQ(::symlink((dir_ / "keep/a.bin").c_str(), (dir_ / "a.bin").c_str()), 0);
  for (const bool clean : {true, false}) {
    imgtool::ConvertOptions o = Options();
    o.tempClean = clean;
    ASSERT_TRUE(Run({a}, o).ok);
    EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "a.bin"));
    if (clean) {
      EXPECT_EQ(ReadText(dir_ / "keep/a.bin"), "old");
    } else {
      EXPECT_EQ(ReadBytes(dir_ / "keep/a.bin"), RunFileOf(Solid(2, 2, 0x123456)));
    }
    EXPECT_EQ(testsupport::ListTree(dir_ / "keep"), std::vector<std::string>{"a.bin"});
  }
}

// ---------------------------------------------------------------- read back

TEST_F(ImageRunTest, TheImageReadsBackAsTheDeviceFindsItAndBrokenImagesAreNotPictures) {
  const Picture p1 = FromRows(3, {1, 2, 3, 4, 5, 6}), p2 = Solid(40, 30, 0xFF00FF);
  const std::string a = Add("a.bmp", p1), b = Add("b.bmp", p2);
  for (bool nand : {false, true}) {
    imgtool::ConvertOptions o = Options();
    o.nand = nand;
    o.addressText = nand ? "12400" : "12345";  // NAND: a page start
    ASSERT_TRUE(Run({a, b}, o).ok);
    Bytes bytes = ReadBytes(o.output);
    auto reader = [&bytes](std::int64_t off, std::size_t n, std::uint8_t* out) {
      if (off < 0 || off + static_cast<std::int64_t>(n) > static_cast<std::int64_t>(bytes.size()))
        return false;
      std::copy_n(bytes.begin() + off, n, out);
      return true;
    };
    imgtool::PictureImage image;
    std::string why;
    ASSERT_TRUE(imgtool::ParsePictureImage(reader, static_cast<std::int64_t>(bytes.size()), &image, &why))
        << why;
    ASSERT_EQ(image.pictures.size(), 2u);
    EXPECT_EQ(image.pictures[1].width, 40);
    EXPECT_EQ(image.pictures[1].height, 30);
    Picture back;
    ASSERT_TRUE(imgtool::ReadPicture(reader, image.pictures[0], &back, &why)) << why;
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(back.pixels[static_cast<std::size_t>(i)], Reduced(p1.pixels[static_cast<std::size_t>(i)]));
    // The paths of the C header give the names back.
    EXPECT_EQ(imgtool::HeaderPicturePaths(ReadText(dir_ / "Image.h")), (std::vector<std::string>{a, b}));

    // A wrong address, a run count that does not cover the picture, a cut file.
    const std::size_t table = 1024 + 2;
    Bytes saved = bytes;
    bytes[table + 2] ^= 1;
    EXPECT_FALSE(imgtool::ParsePictureImage(reader, static_cast<std::int64_t>(bytes.size()), &image, &why));
    EXPECT_EQ(why, "picture 0: its address does not mark its run file");
    bytes = saved;
    ASSERT_TRUE(imgtool::ParsePictureImage(reader, static_cast<std::int64_t>(bytes.size()), &image, &why));
    bytes[1024 + static_cast<std::size_t>(image.pictures[0].offset) + 4] = 2;  // first run: 2 pixels, not 1
    EXPECT_FALSE(imgtool::ReadPicture(reader, image.pictures[0], &back, &why));
    bytes = saved;
    EXPECT_FALSE(imgtool::ParsePictureImage(
        reader, static_cast<std::int64_t>(1024 + image.pictures[1].offset + 5), &image, &why));
  }
}

}  // namespace
