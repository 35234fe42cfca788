// zentro-tool imggen, imgdump and info on pictures, run as a program: bitmaps
// of several kinds written through QImage become a download image and come
// back from imgdump as the device will show them.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <filesystem>

#include "support/bitmaps.h"
#include "support/files.h"
#include "support/run_program.h"
#include "tools/image_data.h"

namespace {

using testsupport::TempDir;

// Turns the row-by-row list from MixedPixels into an RGB32 picture, where pixel (x, y) is element
// y * w + x. The top byte is forced to 0xFF because Format_RGB32 expects opaque pixels.
QImage MixedImage(int w, int h, std::uint32_t seed) {
  const std::vector<std::uint32_t> pixels = testsupport::MixedPixels(w, h, seed);
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.setPixel(x, y, 0xFF000000u | pixels[static_cast<std::size_t>(y * w + x)]);
  return image;
}

// Reverse of MixedImage: the same row-by-row order with the top byte masked off, which is the
// layout MakeBitmap is given. pixel() returns a colour, not a palette index.
std::vector<std::uint32_t> PixelsOf(const QImage& image) {
  std::vector<std::uint32_t> p;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) p.push_back(image.pixel(x, y) & 0xFFFFFF);
  return p;
}

struct Original {
  std::string path;
  QImage image;  // what the file holds
};

// Bitmaps of several kinds: QImage's own 24-bit and 8-bit palette files, and
// from QImage pixels 32-bit, top-down and 124-byte header files.
std::vector<Original> WritePictures(const TempDir& dir) {
  // The order built here is the order on the imggen command line, so position k is also the
  // picture's number in the image and in the list of dumped names.
  std::vector<Original> out;
  QImage a = MixedImage(240, 128, 1);
  EXPECT_TRUE(a.save(QString::fromStdString(dir / "a24.bmp"), "BMP"));
  out.push_back({dir / "a24.bmp", a});
  // An 8-bit palette holds at most 256 colours, so the conversion can change pixels. The converted
  // picture is kept as the original, since that is what the file stores.
  QImage b = MixedImage(64, 48, 2).convertToFormat(QImage::Format_Indexed8);
  EXPECT_TRUE(b.save(QString::fromStdString(dir / "b8.bmp"), "BMP"));
  out.push_back({dir / "b8.bmp", b});
  // The sizes reach for edges: 255 wide and 255 high are the largest sides imggen takes, and 31
  // pixels of 24 bits make 93-byte rows, which a BMP pads to 96.
  struct Kind {
    const char* name;
    testsupport::BitmapOptions options;
    int w, h;
  } kinds[] = {{"c32.bmp", {32, false, false, 40}, 255, 3},
               {"dtop.bmp", {24, false, true, 40}, 31, 17},
               {"ev5.bmp", {32, false, false, 124}, 9, 255}};
  std::uint32_t seed = 3;
  for (const Kind& k : kinds) {
    QImage image = MixedImage(k.w, k.h, seed++);
    testsupport::WriteFileIn(dir.path(), k.name,
                             testsupport::MakeBitmap(k.w, k.h, PixelsOf(image), k.options));
    out.push_back({dir / k.name, image});
  }
  return out;
}

class ImggenTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its temporary
  // folder.
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }
  TempDir dir_;
};

// Each option set goes through the whole chain: imggen writes the image, info lists it, imgdump
// unpacks it, and the PNGs are compared with the pictures held in memory. Steps that later ones
// depend on use ASSERT.
TEST_F(ImggenTest, PicturesComeBackFromImgdumpAsTheDeviceShowsThem) {
  const std::vector<Original> pictures = WritePictures(dir_);
  struct Case {
    std::vector<std::string> options;
    // The address is printed with eight hexadecimal digits, so 0x20000 comes back as 0x00020000.
    // It is 256 times 512, which meets the page rule for NAND.
    const char* headerLines;
  } cases[] = {
      {{}, "-> port: USB\n-> flash memory: Serial\n-> start address: 0x00000000\n"},
      {{"--flash", "nand", "--port", "uart", "--address", "0x20000"},
       "-> port: UART\n-> flash memory: NAND\n-> start address: 0x00020000\n"},
  };
  for (const Case& c : cases) {
    const std::string image = dir_ / "Image.hdr";
    std::vector<std::string> args = {"imggen", "-o", image};
    args.insert(args.end(), c.options.begin(), c.options.end());
    for (const Original& o : pictures) args.push_back(o.path);
    const testsupport::ProgramRun gen = testsupport::RunZentroTool(args, {"LANG=en_US.UTF-8"});
    ASSERT_EQ(gen.status, 0) << gen.err;
    EXPECT_NE(gen.out.find("Finish up converting!!\n\n5 file(s) has been converted to \"" + image + "\""),
              std::string::npos)
        << gen.out;
    EXPECT_NE(gen.out.find("converting 100%"), std::string::npos) << gen.out;
    EXPECT_NE(gen.out.find(c.headerLines), std::string::npos) << gen.out;

    const testsupport::ProgramRun info = testsupport::RunZentroTool({"info", image}, {"LANG=en_US.UTF-8"});
    ASSERT_EQ(info.status, 0) << info.err;
    // The expected text stops after "0x", so the picture offsets are left open and only the count,
    // order and sizes are fixed.
    EXPECT_NE(info.out.find("-> pictures: 5\n-> picture 0: 240 x 128 at 0x"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("-> picture 4: 9 x 255 at 0x"), std::string::npos) << info.out;

    const std::string out = dir_ / "out";
    // Clears the dump of the previous option set, since the listing below must match exactly.
    std::filesystem::remove_all(out);
    const testsupport::ProgramRun dump =
        testsupport::RunZentroTool({"imgdump", image, out}, {"LANG=en_US.UTF-8"});
    ASSERT_EQ(dump.status, 0) << dump.err;
    // Each name is the three-digit picture number and the source file's stem in capitals: a24.bmp
    // as picture 0 gives 000_A24.png.
    const char* names[] = {"000_A24.png", "001_B8.png", "002_C32.png", "003_DTOP.png", "004_EV5.png"};
    EXPECT_EQ(testsupport::ListTree(out), std::vector<std::string>(std::begin(names), std::end(names)));
    for (std::size_t k = 0; k < pictures.size(); ++k) {
      const QImage back(QString::fromStdString(out + "/" + names[k]));
      const QImage& original = pictures[k].image;
      // Must stop the test on a mismatch: the loops run over the dumped size and read the original
      // at the same coordinates. A PNG that fails to load has size 0 x 0 and is caught here too.
      ASSERT_EQ(back.size(), original.size()) << names[k];
      // The expected colour is the original reduced to 5, 6 and 5 bits and widened again, because
      // the lost low bits cannot return. Counting gives one failure per picture instead of up to
      // 30720 for the 240 x 128 one.
      int wrong = 0;
      for (int y = 0; y < back.height(); ++y)
        for (int x = 0; x < back.width(); ++x)
          if ((back.pixel(x, y) & 0xFFFFFF) != imgtool::Rgb888(imgtool::Rgb565(original.pixel(x, y))))
            ++wrong;
      EXPECT_EQ(wrong, 0) << names[k];
    }
    // The run files are gone; no header beside: imgdump numbers only.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "a24.bin"));
    // Has to come after the named dump, which relies on this header. The next round's imggen run
    // writes it anew.
    std::filesystem::remove(dir_ / "Image.h");
    std::filesystem::remove_all(out);
    ASSERT_EQ(testsupport::RunZentroTool({"imgdump", image, out}, {"LANG=en_US.UTF-8"}).status, 0);
    EXPECT_EQ(testsupport::ListTree(out)[0], "000.png");
  }
}

// All rows share one folder and one output path, so an image left by any row would also fail the
// rows after it. The error text is matched as a part of the output, which lets a row give only the
// telling words.
TEST_F(ImggenTest, FailuresExitNonZeroNameTheCauseAndLeaveNoImage) {
  const std::string good = testsupport::WriteFileIn(
      dir_.path(), "good.bmp", testsupport::MakeBitmap(4, 4, testsupport::MixedPixels(4, 4, 1)));
  // One pixel over the width limit, with a harmless height. In its row it follows a good picture,
  // so the refusal comes when an acceptable one has already been named.
  const std::string big = testsupport::WriteFileIn(
      dir_.path(), "big.bmp", testsupport::MakeBitmap(256, 2, testsupport::MixedPixels(256, 2, 1)));
  const std::string image = dir_ / "Image.hdr";
  // In the NAND row 10100 is read as hexadecimal without a prefix: 65792 is 128.5 pages of 512,
  // hence the neighbours 0x10000 and 0x10200. Rows without -o would write the default Image.hdr
  // beside good.bmp, which is the very path checked below.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"imggen", "-o", image, good, big},
       2,
       "zentro-tool: The picture \"" + big +
           "\" is 256 x 2 pixels: a picture may be at most 255 x 255 pixels.\n"},
      {{"imggen", "-o", image, good, dir_ / "none.bmp"}, 2, "could not be read"},
      {{"imggen", "--flash", "eflash", good}, 2, "--flash takes serial or nand"},
      {{"imggen", "--address", "G00", good}, 2, "--address takes a hexadecimal number"},
      {{"imggen", "--flash", "nand", "--address", "10100", "-o", image, good},
       2,
       "zentro-tool: The NAND start address 0x10100 is not a multiple of 512 (the page size): use 0x10000 or "
       "0x10200.\n"},
      {{"imggen", "-o", image}, 2, "expected at least one PICTURE"},
      {{"imgdump", good, dir_ / "out"}, 2, "is not a picture image"},
  };
  for (const Case& c : cases) {
    const testsupport::ProgramRun r = testsupport::RunZentroTool(c.args, {"LANG=en_US.UTF-8"});
    EXPECT_EQ(r.status, c.status) << c.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(image)) << c.err;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "Image.h")) << c.err;
  }
}

// Started from another folder, a relative output name (the default one
// too) goes beside the first picture, and the report names full paths.
TEST_F(ImggenTest, ARelativeOutputGoesBesideTheFirstPicture) {
  std::filesystem::create_directories(dir_ / "pics");
  std::filesystem::create_directories(dir_ / "started-here");
  const std::string first = testsupport::WriteFileIn(
      dir_ / "pics", "first.bmp", testsupport::MakeBitmap(3, 2, testsupport::MixedPixels(3, 2, 1)));
  const std::string second = testsupport::WriteFileIn(
      dir_.path(), "second.bmp", testsupport::MakeBitmap(2, 2, testsupport::MixedPixels(2, 2, 2)));
  // The two rounds use different output names, so files left by the first cannot satisfy the
  // existence checks of the second.
  for (const std::vector<std::string>& output : {std::vector<std::string>{}, {"-o", "Out.hdr"}}) {
    const std::string name = output.empty() ? "Image" : "Out";
    std::vector<std::string> args = {"imggen"};
    args.insert(args.end(), output.begin(), output.end());
    // The first picture is relative to the start folder and the second is absolute in another
    // folder, so the output place can only come from the first.
    args.insert(args.end(), {"../pics/first.bmp", second});
    // Uses RunProgram directly because the last argument sets the working folder, against which
    // ../pics is resolved.
    const testsupport::ProgramRun r =
        testsupport::RunProgram(std::string(ZENTRO_PROGRAM_DIR) + "/zentro-tool", args, {"LANG=en_US.UTF-8"},
                                60000, dir_ / "started-here");
    ASSERT_EQ(r.status, 0) << r.err;
    // The reported path is joined but not simplified, so the ".." stays in the expected text. The
    // existence checks below reach the same files by the plain path.
    const std::string image = dir_ / "started-here/../pics/" + name + ".hdr";
    EXPECT_NE(r.out.find("has been converted to \"" + name + ".hdr\"\n\n\"" + image + "\"\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("C header: " + dir_ / "started-here/../pics/" + name + ".h\n"), std::string::npos)
        << r.out;
    EXPECT_TRUE(std::filesystem::exists(dir_ / ("pics/" + name + ".hdr")));
    EXPECT_TRUE(std::filesystem::exists(dir_ / ("pics/" + name + ".h")));
    EXPECT_EQ(testsupport::CountEntries(dir_ / "started-here"), 0);
  }
}

// The offset of the first chunk of this type in a PNG file, or 0.
std::size_t ChunkAt(const testsupport::Bytes& png, const char* type) {
  // Starts after the 8-byte PNG signature. A chunk takes at least 12 bytes: 4 of length, 4 of type
  // and 4 of checksum.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    if (std::equal(type, type + 4, png.begin() + static_cast<long>(at) + 4)) return at;
    // The length is big-endian and counts only the data. IHDR at 8 with 13 data bytes leads to the
    // next chunk at 8 + 12 + 13 = 33. Widening before the shift keeps a high top byte out of the
    // sign bit of an int.
    at += 12 + (std::size_t{png[at]} << 24 | std::size_t{png[at + 1]} << 16 | std::size_t{png[at + 2]} << 8 |
                png[at + 3]);
  }
  // No chunk can start at 0, where the signature lies, so 0 can stand for "not found".
  return 0;
}

TEST_F(ImggenTest, ADamagedPictureIsRefusedInOurOwnLineAlone) {
  // libpng and Qt's readers would tell of the damage on standard error
  // themselves; only our line may reach it. A warning alone (the checksum
  // of an ancillary chunk) refuses nothing and prints nothing.
  auto encode = [](const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return testsupport::Bytes(bytes.begin(), bytes.end());
  };
  const testsupport::Bytes png = encode(MixedImage(12, 9, 1), "PNG");
  // Random pixels hardly compress: 195075 bytes of colour stay well above the 64 KiB asserted
  // below.
  QImage noise(255, 255, QImage::Format_RGB32);  // a file larger than the first read
  const testsupport::Bytes random = testsupport::RandomBytes(255 * 255 * 3, 7);
  for (int y = 0; y < 255; ++y)
    for (int x = 0; x < 255; ++x) {
      const std::uint8_t* p = &random[static_cast<std::size_t>(y * 255 + x) * 3];
      noise.setPixel(x, y, qRgb(p[0], p[1], p[2]));
    }
  const testsupport::Bytes bigPng = encode(noise, "PNG");
  ASSERT_GT(bigPng.size(), 64u * 1024);
  const testsupport::Bytes ppm = encode(MixedImage(12, 9, 2), "PPM");
  // Checksum offsets are the chunk start plus 8 bytes of length and type plus the data: 13 bytes
  // for IHDR, giving 29, and 9 for pHYs.
  const std::size_t ihdrCrc = 8 + 8 + 13, physCrc = ChunkAt(png, "pHYs") + 8 + 9, idat = ChunkAt(png, "IDAT"),
                    iend = ChunkAt(png, "IEND");
  ASSERT_EQ(ChunkAt(png, "IHDR"), 8u);
  // A missing pHYs would make ChunkAt return 0 and physCrc exactly 17, so anything above 17 proves
  // the chunk was found.
  ASSERT_GT(physCrc, 17u);
  ASSERT_GT(iend, idat);
  // Takes a copy, so the source bytes serve several cases. XOR with a nonzero value is certain to
  // alter the byte, and at() throws if the offset is outside the file.
  auto changed = [](testsupport::Bytes b, std::size_t at) {
    b.at(at) ^= 0x5A;
    return b;
  };
  auto cut = [](const testsupport::Bytes& b, std::size_t n) {
    return testsupport::Bytes(b.begin(), b.begin() + static_cast<long>(n));
  };
  // The cuts fall at chosen places: idat + 12 keeps the chunk's 8 leading bytes and 4 more, while
  // iend keeps all image data and drops only the closing chunk. Changing iend + 4 spoils the first
  // letter of the type: 'I', 0x49, becomes 0x13.
  struct Case {
    const char* name;
    testsupport::Bytes bytes;
    const char* format;  // of the refusal; null: taken
  } cases[] = {
      {"header.png", changed(png, ihdrCrc), "PNG"},      {"big-header.png", changed(bigPng, ihdrCrc), "PNG"},
      {"cut-in-data.png", cut(png, idat + 12), "PNG"},   {"no-end.png", cut(png, iend), "PNG"},
      {"end-type.png", changed(png, iend + 4), "PNG"},   {"cut.ppm", cut(ppm, ppm.size() / 2), "PPM"},
      {"ancillary.png", changed(png, physCrc), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = testsupport::WriteFileIn(dir_.path(), c.name, c.bytes);
    const testsupport::ProgramRun r =
        testsupport::RunZentroTool({"imggen", "-o", dir_ / "Image.hdr", path}, {"LANG=en_US.UTF-8"});
    // The picture with only a bad pHYs checksum must convert, and the empty error output shows
    // that the library's warning was held back.
    if (!c.format) {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
      continue;
    }
    EXPECT_EQ(r.status, 2);
    // Compares the whole of standard error, not a part of it, so a single extra line from a
    // decoding library fails the case.
    EXPECT_EQ(r.err, "zentro-tool: The picture \"" + path + "\" could not be read: its " + c.format +
                         " data cannot be decoded: the file is cut short or damaged\n");
  }
}

}  // namespace
