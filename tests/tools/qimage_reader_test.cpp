// The picture reader takes bitmaps of every kind current editors write
// (decoding them as Qt does, colour fields aside), PNG and the any-map
// pictures, and refuses what it cannot read, and formats whose readers
// take a file cut short, with the reason. Every picture comes from its own
// file's bytes alone.
#include "tools/qimage_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QBuffer>
#include <QImageWriter>

#include "support/bitmaps.h"
#include "support/files.h"

namespace {

using testsupport::BitmapOptions;

// width x height pixels from a few colours (at most `colours`).
std::vector<std::uint32_t> FewColours(int width, int height, int colours) {
  // Sixteen entries, so `colours` must be from 1 to 16: zero would divide by zero below, and more
  // would index past the end. Two colours give black and white.
  static const std::uint32_t kPalette[] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x808080,
                                           0x123456, 0xFEDCBA, 0x7F7F00, 0x00A0A0, 0xC0C0C0, 0x102030,
                                           0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0};
  std::vector<std::uint32_t> p;
  // Each row is made of runs of three equal pixels, and each further row starts five entries on.
  // With 16 colours row 0 starts with entry 0 and row 1 with entry 5, 0x808080. The runs give the
  // RLE cases something to shorten.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p.push_back(kPalette[(x / 3 + y * 5) % colours]);
  return p;
}

TEST(QImageReader, EveryKindOfBitmapGivesItsPixels) {
  // The odd width makes rows need padding to a multiple of four bytes: at 24 bits a row has 39
  // bytes and takes 40, at 8 bits 13 bytes take 16. A reader that skipped the padding would shift
  // each row after the first one stored.
  const int w = 13, h = 7;
  struct Case {
    const char* what;
    // The four values are, as the case names show, bits per pixel, run-length coding, top-down
    // rows and the size of the information header.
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
  // One reader and one file name serve all cases, so each file replaces the one before and
  // anything kept from an earlier read would show as wrong pixels.
  for (const Case& c : cases) {
    const std::vector<std::uint32_t> pixels = FewColours(w, h, c.colours);
    const std::string path =
        testsupport::WriteFileIn(dir.path(), "p.bmp", testsupport::MakeBitmap(w, h, pixels, c.options));
    imgtool::Picture picture;
    std::string error;
    ASSERT_TRUE(reader.Read(path, &picture, &error)) << c.what << ": " << error;
    EXPECT_EQ(picture.width, w) << c.what;
    EXPECT_EQ(picture.height, h) << c.what;
    // The loop below indexes both vectors by the same number, so a different size has to end the
    // test here.
    ASSERT_EQ(picture.pixels.size(), pixels.size()) << c.what;
    int wrong = 0;
    // A 16-bit file keeps 5, 6 and 5 bits of red, green and blue, so 0x123456 comes down to 2, 13
    // and 10 and cannot return in full. Both sides are therefore reduced before they are compared.
    // Counting gives one failure for a bad case instead of up to 91.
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
  // The reason contains the system's own text for a missing file; searching for it leaves the
  // words around it free.
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;

  const std::string text = "just some text, not a picture\n";
  const std::string notPicture =
      testsupport::WriteFileIn(dir.path(), "text.bmp", testsupport::Bytes(text.begin(), text.end()));
  // Emptied first, so that a text found afterwards must come from this call and not from the
  // missing file.
  error.clear();
  EXPECT_FALSE(reader.Read(notPicture, &picture, &error));
  EXPECT_FALSE(error.empty());

  testsupport::Bytes noPixels = testsupport::MakeBitmap(20, 20, FewColours(20, 20, 4));
  // The file header takes 14 bytes, which leaves 16 for the information header.
  noPixels.resize(30);  // the information header cut short
  error.clear();
  EXPECT_FALSE(reader.Read(testsupport::WriteFileIn(dir.path(), "cut.bmp", noPixels), &picture, &error));
  EXPECT_FALSE(error.empty());

  const std::string big =
      testsupport::WriteFileIn(dir.path(), "big.bmp", testsupport::MakeBitmap(300, 2, FewColours(300, 2, 4)));
  // A picture wider or higher than 255 pixels is no failure for the reader: it returns true with
  // the size and no pixels. A caller therefore has to check the size before it uses the pixels;
  // the size is what lets it tell the user how large the picture is.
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
  // The top byte of a decoded pixel is left out of the comparison, while the written pixels must
  // have a zero there.
  for (std::size_t i = 0; i < p.pixels.size(); ++i) EXPECT_EQ(back.pixels[i] & 0xFFFFFF, p.pixels[i]);
  // WritePng does not create missing folders; it fails.
  EXPECT_FALSE(imgtool::WritePng(dir / "no/such/folder/p.png", p, &error));
}

TEST(QImageReader, BitmapsDecodeAsQtDecodesThem) {
  // Where Qt's own decoding is exact (palettes, RLE, 8-bit fields), the
  // decoder gives the same pixels.
  const int w = 37, h = 11;
  struct Case {
    const char* what;
    BitmapOptions options;
    int colours;  // 0: mixed content
  } cases[] = {
      {"1 bit", {1, false, false, 40}, 2},
      {"4 bits", {4, false, false, 40}, 16},
      {"4 bits RLE", {4, true, false, 40}, 16},
      {"8 bits", {8, false, false, 40}, 16},
      {"8 bits RLE", {8, true, false, 40}, 16},
      {"8 bits core", {8, false, false, 12}, 16},
      {"24 bits", {24, false, false, 40}, 0},
      {"24 bits top-down", {24, false, true, 40}, 0},
      {"24 bits core", {24, false, false, 12}, 0},
      {"32 bits", {32, false, false, 40}, 0},
      {"32 bits V5 alpha", {32, false, false, 124}, 0},
  };
  testsupport::TempDir dir;
  imgtool::QImagePictureReader reader;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::uint32_t> pixels =
        c.colours ? FewColours(w, h, c.colours) : testsupport::MixedPixels(w, h, 7);
    const std::string path =
        testsupport::WriteFileIn(dir.path(), "p.bmp", testsupport::MakeBitmap(w, h, pixels, c.options));
    imgtool::Picture picture;
    std::string error;
    ASSERT_TRUE(reader.Read(path, &picture, &error)) << error;
    // Converting brings palette and alpha pictures to one layout, so that one comparison serves
    // all cases. If Qt cannot load the file the image is null, and the size check below stops the
    // test before any pixel is asked for.
    const QImage qt = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(qt.size(), QSize(w, h));
    int differ = 0;
    // The reader's pixels run row by row from the top, also for bitmaps stored bottom-up, so pixel
    // (x, y) is at y * w + x. Here their top byte must be zero, since only Qt's side is masked.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        differ += (qt.pixel(x, y) & 0xFFFFFF) != picture.pixels[static_cast<std::size_t>(y * w + x)];
    EXPECT_EQ(differ, 0);
  }
}

TEST(QImageReader, OtherFormatsAreTakenOnlyWhereACutFileIsRefused) {
  QImage source(12, 9, QImage::Format_RGB32);
  const std::vector<std::uint32_t> mixed = testsupport::MixedPixels(12, 9, 3);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 12; ++x)
      source.setPixel(x, y, 0xFF000000u | mixed[static_cast<std::size_t>(y * 12 + x)]);
  // Writes `source` in the named format into memory. The buffer has to be open before the writer
  // uses it. EXPECT is used because an ASSERT returns without a value, which a lambda that returns
  // bytes cannot do.
  auto encode = [&](const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(source)) << format;
    return testsupport::Bytes(bytes.begin(), bytes.end());
  };

  // Taken: each cut of the file is refused, or (a cut after the pixel data)
  // gives the whole picture.
  for (const char* format : {"png", "ppm", "pgm", "pbm"}) {
    SCOPED_TRACE(format);
    const testsupport::Bytes whole = encode(format);
    imgtool::Picture full;
    std::string error;
    ASSERT_TRUE(imgtool::DecodePicture(whole.data(), whole.size(), &full, &error)) << error;
    ASSERT_EQ(full.pixels.size(), 12u * 9u);
    int taken = 0;
    // Runs over each proper beginning of the file, from no bytes at all to all but the last.
    for (std::size_t n = 0; n < whole.size(); ++n) {
      // Filled beforehand with one colour at the right size: a decoder that reported success
      // without storing pixels would leave this filling and fail the comparison.
      imgtool::Picture p{12, 9, std::vector<std::uint32_t>(12 * 9, 0x123456)};
      error.clear();
      if (imgtool::DecodePicture(whole.data(), n, &p, &error)) {
        ++taken;
        // Compared with the decoded whole file and not with `source`, because pgm keeps only grey
        // and pbm only black and white.
        EXPECT_EQ(p.pixels, full.pixels) << "cut at " << n;
      } else {
        EXPECT_FALSE(error.empty());
      }
    }
    // Bounds the cuts that may succeed, which are those behind the pixel data. In a PNG the
    // closing IEND chunk alone is 12 bytes without pixels.
    EXPECT_LT(taken, 16);
  }

  // Refused: formats whose readers fill in what a cut file lacks.
  struct Refused {
    const char* format;
    const char* name;
  } refused[] = {{"jpeg", "JPEG"}, {"xbm", "XBM"}, {"xpm", "XPM"}, {"ico", "ICO"}};
  for (const Refused& r : refused) {
    // These files are whole, so it is the format that gets them refused, and the reason must name
    // it.
    const testsupport::Bytes bytes = encode(r.format);
    imgtool::Picture p;
    std::string error;
    EXPECT_FALSE(imgtool::DecodePicture(bytes.data(), bytes.size(), &p, &error)) << r.format;
    EXPECT_NE(error.find(std::string("its format, ") + r.name + ", is not taken"), std::string::npos)
        << error;
  }
}

TEST(QImageReader, APngIsTakenExactlyWhereQtTakesIt) {
  // A PNG is read through libpng before Qt reads it (so that libpng's
  // errors never reach standard error): that first reading refuses no file
  // Qt takes, and takes none Qt refuses. Every cut of a few kinds of PNG,
  // and each of their bytes changed.
  QImage argb(13, 7, QImage::Format_ARGB32);
  const std::vector<std::uint32_t> mixed = testsupport::MixedPixels(13, 7, 5);
  // Pixels where x + y is a multiple of three get alpha 0x80, the others are opaque: (0, 0) is
  // half transparent, (1, 0) is not.
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 13; ++x)
      argb.setPixel(x, y,
                    ((x + y) % 3 ? 0xFF000000u : 0x80000000u) | mixed[static_cast<std::size_t>(y * 13 + x)]);
  // The image's format decides which kind of PNG Qt writes: with alpha, without it, with a
  // palette, or in 16-bit grey.
  for (const QImage& image :
       {argb, argb.convertToFormat(QImage::Format_RGB32), argb.convertToFormat(QImage::Format_Indexed8),
        argb.convertToFormat(QImage::Format_Grayscale16)}) {
    SCOPED_TRACE(image.format());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(QImageWriter(&buffer, "png").write(image));
    const testsupport::Bytes whole(bytes.begin(), bytes.end());
    int taken = 0, differ = 0;
    // The first half of the range cuts the file to n bytes, the second half changes one byte. For
    // a file of 200 bytes, n = 50 keeps 50 bytes and n = 250 changes byte 50. XOR with a value
    // other than zero is sure to change the byte.
    for (std::size_t n = 0; n < 2 * whole.size(); ++n) {
      testsupport::Bytes file = whole;
      if (n < whole.size())
        file.resize(n);
      else
        file[n - whole.size()] ^= 0x5A;
      imgtool::Picture p;
      std::string error;
      const bool ours = imgtool::DecodePicture(file.data(), file.size(), &p, &error);
      QImage qt;
      // Naming the format keeps Qt from trying its other readers on a damaged file.
      const bool theirs = qt.loadFromData(file.data(), static_cast<int>(file.size()), "PNG");
      taken += ours;
      if (ours != theirs) ADD_FAILURE() << (n < whole.size() ? "cut at " : "changed at ") << n % whole.size();
      differ += ours != theirs;
      // Ends the loop at the sixth disagreement, so that a general fault does not fill the log.
      if (differ > 5) break;
    }
    // Agreement alone would also hold if both sides refused everything.
    EXPECT_GT(taken, 0);
  }
}

TEST(QImageReader, APictureComesFromItsOwnFileAlone) {
  // A good picture, then bad ones of the same size: nothing of the good one
  // is taken for them, and each is refused the same way every time.
  testsupport::TempDir dir;
  // The file has 374 bytes: 54 of headers and ten rows of 30 bytes, each padded to 32.
  const testsupport::Bytes redBytes =
      testsupport::MakeBitmap(10, 10, std::vector<std::uint32_t>(100, 0xFF0000));
  const std::string red = testsupport::WriteFileIn(dir.path(), "red.bmp", redBytes);
  testsupport::Bytes pastEnd = redBytes;
  // Bytes 10 to 13 of a bitmap hold the offset of its pixel data, lowest byte first: 0xA0 + 0x86 *
  // 256 + 0x01 * 65536 = 160 + 34304 + 65536 = 100000.
  pastEnd[10] = 0xA0, pastEnd[11] = 0x86, pastEnd[12] = 0x01;  // pixel data at byte 100000
  const std::string bad = testsupport::WriteFileIn(dir.path(), "bad.bmp", pastEnd);
  // Half of the 374 bytes: the headers stay whole and 133 bytes of pixel data remain, so the
  // refusal must come from the missing rows.
  const std::string half = testsupport::WriteFileIn(
      dir.path(), "half.bmp", testsupport::Bytes(redBytes.begin(), redBytes.begin() + 187));
  imgtool::QImagePictureReader reader;
  imgtool::Picture picture;
  std::string error;
  // The good picture is read before the bad ones in both rounds. `error` is not emptied in
  // between, so the exact texts also show that each refusal replaces the previous one.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(reader.Read(red, &picture, &error)) << error;
    EXPECT_FALSE(reader.Read(bad, &picture, &error));
    EXPECT_EQ(error, "it is cut short: its pixel data start at byte 100000, but the file has only 374 bytes");
    EXPECT_FALSE(reader.Read(half, &picture, &error));
    EXPECT_EQ(error, "it is cut short: its pixel data end at byte 374, but the file has only 187 bytes");
  }

  // The run names the file it refuses.
  class Quiet : public imgtool::ConvertReporter {
  } quiet;
  imgtool::ConvertOptions options;
  options.output = dir / "Image.hdr";
  const imgtool::ConvertResult result = imgtool::RunImageConversion({red, bad}, options, reader, quiet);
  EXPECT_FALSE(result.ok);
  // The run puts the file's path in front and passes on the reader's reason word for word.
  EXPECT_EQ(result.message, "The picture \"" + bad +
                                "\" could not be read: it is cut short: its pixel data start at byte 100000, "
                                "but the file has only 374 bytes");
}

TEST(QImageReader, LargeFilesAreSizedByTheirHeadersOrRefused) {
  testsupport::TempDir dir;
  imgtool::QImagePictureReader reader;
  imgtool::Picture picture;
  std::string error;
  // Larger than the first read: a picture too big is given by its size.
  const std::string big = testsupport::WriteFileIn(
      dir.path(), "big.bmp", testsupport::MakeBitmap(300, 300, testsupport::MixedPixels(300, 300, 1)));
  // 300 rows of 900 bytes and 54 bytes of headers make 270054 bytes.
  ASSERT_TRUE(reader.Read(big, &picture, &error)) << error;
  EXPECT_EQ(picture.width, 300);
  EXPECT_TRUE(picture.pixels.empty());
  imgtool::Picture noisy{300, 300, testsupport::MixedPixels(300, 300, 2)};
  ASSERT_TRUE(imgtool::WritePng(dir / "big.png", noisy, &error)) << error;
  ASSERT_TRUE(reader.Read(dir / "big.png", &picture, &error)) << error;
  EXPECT_EQ(picture.height, 300);
  EXPECT_TRUE(picture.pixels.empty());

  // A small picture in a file larger than any picture takes.
  const std::string padded = testsupport::WriteFileIn(
      dir.path(), "padded.bmp", testsupport::MakeBitmap(10, 10, std::vector<std::uint32_t>(100, 0xFF0000)));
  // Growing a file with truncate fills it with zero bytes, so the bitmap at its start stays
  // intact. It ends up one byte over the limit, at 67108865 bytes, and only its size can be the
  // reason for the refusal.
  ASSERT_EQ(::truncate(padded.c_str(), imgtool::QImagePictureReader::kMaxFileBytes + 1), 0);
  EXPECT_FALSE(reader.Read(padded, &picture, &error));
  EXPECT_EQ(error,
            "the file is larger than 64 MiB, far more than a picture of at most 255 x 255 pixels takes");
}

}  // namespace
