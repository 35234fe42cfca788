// The QImage picture reader takes bitmaps of every kind current editors
// write, and refuses what it cannot read with the reason.
#include "tools/qimage_reader.h"

#include <gtest/gtest.h>

#include "support/bitmaps.h"
#include "support/files.h"

namespace {

using testsupport::BitmapOptions;

// width x height pixels from a few colours (at most `colours`).
std::vector<std::uint32_t> FewColours(int width, int height, int colours) {
  static const std::uint32_t kPalette[] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x808080,
                                           0x123456, 0xFEDCBA, 0x7F7F00, 0x00A0A0, 0xC0C0C0, 0x102030,
                                           0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0};
  std::vector<std::uint32_t> p;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p.push_back(kPalette[(x / 3 + y * 5) % colours]);
  return p;
}

TEST(QImageReader, EveryKindOfBitmapGivesItsPixels) {
  const int w = 13, h = 7;
  struct Case {
    const char* what;
    BitmapOptions options;
    int colours;
  } cases[] = {
      {"1 bit, palette", {1, false, false, 40}, 2},
      {"4 bits, palette", {4, false, false, 40}, 16},
      {"4 bits, RLE", {4, true, false, 40}, 16},
      {"8 bits, palette", {8, false, false, 40}, 16},
      {"8 bits, RLE", {8, true, false, 40}, 16},
      {"8 bits, core header", {8, false, false, 12}, 16},
      {"16 bits, RGB565 fields", {16, false, false, 40}, 16},
      {"16 bits, 124-byte header", {16, false, false, 124}, 16},
      {"24 bits", {24, false, false, 40}, 16},
      {"24 bits, top-down", {24, false, true, 40}, 16},
      {"24 bits, core header", {24, false, false, 12}, 16},
      {"32 bits", {32, false, false, 40}, 16},
      {"32 bits, top-down", {32, false, true, 40}, 16},
      {"32 bits, 108-byte header", {32, false, false, 108}, 16},
      {"32 bits, 124-byte header with alpha", {32, false, false, 124}, 16},
  };
  testsupport::TempDir dir;
  imgtool::QImagePictureReader reader;
  for (const Case& c : cases) {
    const std::vector<std::uint32_t> pixels = FewColours(w, h, c.colours);
    const std::string path =
        testsupport::WriteFileIn(dir.path(), "p.bmp", testsupport::MakeBitmap(w, h, pixels, c.options));
    imgtool::Picture picture;
    std::string error;
    ASSERT_TRUE(reader.Read(path, &picture, &error)) << c.what << ": " << error;
    EXPECT_EQ(picture.width, w) << c.what;
    EXPECT_EQ(picture.height, h) << c.what;
    ASSERT_EQ(picture.pixels.size(), pixels.size()) << c.what;
    int wrong = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i)
      if (imgtool::Rgb565(picture.pixels[i]) != imgtool::Rgb565(pixels[i])) ++wrong;
    EXPECT_EQ(wrong, 0) << c.what;
  }
}

TEST(QImageReader, RefusesWhatItCannotReadAndSizesBigPicturesWithoutDecoding) {
  testsupport::TempDir dir;
  imgtool::QImagePictureReader reader;
  imgtool::Picture picture;
  std::string error;
  EXPECT_FALSE(reader.Read(dir / "missing.bmp", &picture, &error));
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;

  const std::string text = "just some text, not a picture\n";
  const std::string notPicture =
      testsupport::WriteFileIn(dir.path(), "text.bmp", testsupport::Bytes(text.begin(), text.end()));
  error.clear();
  EXPECT_FALSE(reader.Read(notPicture, &picture, &error));
  EXPECT_FALSE(error.empty());

  testsupport::Bytes noPixels = testsupport::MakeBitmap(20, 20, FewColours(20, 20, 4));
  noPixels.resize(30);  // the information header cut short
  error.clear();
  EXPECT_FALSE(reader.Read(testsupport::WriteFileIn(dir.path(), "cut.bmp", noPixels), &picture, &error));
  EXPECT_FALSE(error.empty());

  const std::string big =
      testsupport::WriteFileIn(dir.path(), "big.bmp", testsupport::MakeBitmap(300, 2, FewColours(300, 2, 4)));
  ASSERT_TRUE(reader.Read(big, &picture, &error)) << error;
  EXPECT_EQ(picture.width, 300);
  EXPECT_EQ(picture.height, 2);
  EXPECT_TRUE(picture.pixels.empty());
}

TEST(QImageReader, PngWrittenReadsBack) {
  testsupport::TempDir dir;
  imgtool::Picture p{5, 3, testsupport::MixedPixels(5, 3, 9)};
  std::string error;
  ASSERT_TRUE(imgtool::WritePng(dir / "p.png", p, &error)) << error;
  imgtool::QImagePictureReader reader;
  imgtool::Picture back;
  ASSERT_TRUE(reader.Read(dir / "p.png", &back, &error)) << error;
  ASSERT_EQ(back.pixels.size(), p.pixels.size());
  for (std::size_t i = 0; i < p.pixels.size(); ++i) EXPECT_EQ(back.pixels[i] & 0xFFFFFF, p.pixels[i]);
  EXPECT_FALSE(imgtool::WritePng(dir / "no/such/folder/p.png", p, &error));
}

}  // namespace
