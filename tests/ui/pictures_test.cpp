// The program's pictures: present as resources in a program that only links
// zentro_resources, in the formats the main window relies on, and what
// make-pictures draws.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace {

// The application is created on the first call and never deleted, so later calls return the same
// one. Qt keeps referring to argc and argv for the application's lifetime, which is why they are
// static.
QGuiApplication* App() {
  static int argc = 1;
  static char name[] = "ui_pictures_test";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  return app;
}

// Folds from the highest offset down, so the byte at the lowest offset ends up least significant:
// 36 00 00 00 gives 0x36 = 54. The cast stops bytes from 0x80 up being sign-extended into v. There
// is no bounds check, so the caller must know that at + bytes fits.
std::uint32_t LE(const QByteArray& b, int at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(b[at + i]);
  return v;
}

// resource is null for the package icons, so only code that goes by file may walk those. bmp24
// selects the header checks instead of the transparency checks.
struct Picture {
  const char* resource;
  const char* file;
  int width, height;
  bool bmp24;
};
const Picture kPictures[] = {
    {":/bitmap1024.bmp", "bitmap1024.bmp", 500, 233, true},
    {":/bitmap153.bmp", "bitmap153.bmp", 48, 80, true},
    {":/icon128.png", "icon128.png", 32, 32, false},
    {":/icon128-16.png", "icon128-16.png", 16, 16, false},
    {":/icon128-64.png", "icon128-64.png", 64, 64, false},
};
// The other sizes of the desktop icon: files for the Debian package, not
// compiled in.
const Picture kPackageIcons[] = {
    {nullptr, "icon128-24.png", 24, 24, false},
    {nullptr, "icon128-48.png", 48, 48, false},
    {nullptr, "icon128-128.png", 128, 128, false},
    {nullptr, "icon128-256.png", 256, 256, false},
};

// An uncompressed bottom-up BMP, 24 bits per pixel, of the given size.
void ExpectBmp24(const QByteArray& b, int width, int height) {
  // Covers the 14-byte file header and the 40-byte info header, so the LE reads below stay inside
  // the data.
  ASSERT_GE(b.size(), 54);
  EXPECT_EQ(b.left(2), QByteArray("BM"));
  EXPECT_EQ(LE(b, 2, 4), static_cast<std::uint32_t>(b.size()));
  EXPECT_EQ(LE(b, 10, 4), 54u);
  EXPECT_EQ(LE(b, 14, 4), 40u);
  EXPECT_EQ(LE(b, 18, 4), static_cast<std::uint32_t>(width));
  // A top-down BMP stores a negative height, which would fail here as a huge unsigned value.
  EXPECT_EQ(LE(b, 22, 4), static_cast<std::uint32_t>(height));
  EXPECT_EQ(LE(b, 28, 2), 24u);
  EXPECT_EQ(LE(b, 30, 4), 0u);
  // Rows are padded to a multiple of four bytes. A width of 500 gives 1500 bytes, already a
  // multiple, so 233 rows make 54 + 349500 = 349554.
  EXPECT_EQ(b.size(), 54 + ((width * 3 + 3) & ~3) * height);
}

TEST(Pictures, ResourcesArePresentWithTheirSizesAndFormats) {
  App();
  for (const Picture& pic : kPictures) {
    SCOPED_TRACE(pic.resource);
    QFile f(QString::fromLatin1(pic.resource));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const QImage img = QImage::fromData(bytes);
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.size(), QSize(pic.width, pic.height));
    if (pic.bmp24) {
      ExpectBmp24(bytes, pic.width, pic.height);
    } else {
      EXPECT_TRUE(img.hasAlphaChannel());
      EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);  // rounded corners are transparent
      EXPECT_EQ(qAlpha(img.pixel(pic.width / 2, pic.height / 2)), 255);
    }
  }
  // The foot of the background is the quiet light panel the controls sit on.
  const QImage bg(QStringLiteral(":/bitmap1024.bmp"));
  // Checks the bottom 23 rows, sampling every seventh column.
  for (int y = 210; y < 233; ++y)
    for (int x = 0; x < 500; x += 7) {
      const QRgb c = bg.pixel(x, y);
      ASSERT_TRUE(qRed(c) >= 0xE4 && qGreen(c) >= 0xE4 && qBlue(c) >= 0xE4) << x << "," << y;
    }
}

// make-pictures draws the committed pictures again (allowing for small
// differences in font rendering).
TEST(Pictures, GeneratorDrawsTheCommittedPictures) {
  App();
  QTemporaryDir out;
  ASSERT_TRUE(out.isValid());
  QProcess gen;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The child process inherits the rest of the environment but needs no display.
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  gen.setProcessEnvironment(env);
  gen.start(QStringLiteral(MAKE_PICTURES), {out.path()});
  // Also false when the program could not be started. The exit code below means something only
  // after a normal exit, hence the order.
  ASSERT_TRUE(gen.waitForFinished(60000)) << "make-pictures did not finish";
  ASSERT_EQ(gen.exitStatus(), QProcess::NormalExit);
  ASSERT_EQ(gen.exitCode(), 0) << gen.readAllStandardError().toStdString();

  std::vector<Picture> all(std::begin(kPictures), std::end(kPictures));
  all.insert(all.end(), std::begin(kPackageIcons), std::end(kPackageIcons));
  for (const Picture& pic : all) {
    SCOPED_TRACE(pic.file);
    const QString made = QDir(out.path()).filePath(QString::fromLatin1(pic.file));
    const QString committed =
        QDir(QStringLiteral(PICTURES_SOURCE_DIR)).filePath(QString::fromLatin1(pic.file));
    if (pic.bmp24) {
      QFile f(made);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      ExpectBmp24(f.readAll(), pic.width, pic.height);
    }
    const QImage a = QImage(made).convertToFormat(QImage::Format_ARGB32);
    const QImage b = QImage(committed).convertToFormat(QImage::Format_ARGB32);
    // The loop below indexes both images with a's bounds, so a mismatch must stop the test.
    ASSERT_EQ(a.size(), b.size());
    // Two unreadable files would both be 0x0 and pass the comparison above; this catches them.
    EXPECT_EQ(b.size(), QSize(pic.width, pic.height));
    if (!pic.bmp24) {
      EXPECT_EQ(qAlpha(b.pixel(0, 0)), 0);  // rounded corners are transparent
    }
    double diff = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) {
        const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
        diff += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                std::abs(qBlue(p) - qBlue(q)) + std::abs(qAlpha(p) - qAlpha(q));
      }
    // Mean difference per channel on the 0..255 scale. For a 16x16 icon the divisor is 1024, so
    // the summed difference must stay below 1024.
    EXPECT_LT(diff / (a.width() * a.height() * 4.0), 1.0);
  }
}

}  // namespace
