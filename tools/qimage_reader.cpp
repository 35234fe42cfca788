#include "tools/qimage_reader.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLoggingCategory>
#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <mutex>

#include <png.h>
#include <unistd.h>

#include "platform/input_file.h"
#include "platform/text.h"
#include "platform/unique.h"
#include "tools/bitmap_decoder.h"
#include "update/atomic_file.h"

namespace imgtool {

namespace {

std::string FromQ(const QString& s) { return s.toUtf8().toStdString(); }

// A marked reason in the user's language with %1, %2 ... filled in.
std::string Say(const char* text, std::initializer_list<std::string_view> args = {}) {
  return platform::Arg(platform::translate("PictureReader", text), args);
}

// Enough of a file for the headers of every format taken.
constexpr std::size_t kHeadBytes = 64 * 1024;

// The formats Qt decodes for us: their readers fail on a file that is cut
// short or damaged rather than fill in what is missing.
bool TakenFromQt(const QByteArray& format) {
  return format == "png" || format == "pbm" || format == "pgm" || format == "ppm";
}

// A reader over bytes held elsewhere (no copy), deciding the format by the
// content alone.
struct QtSource {
  QtSource(const std::uint8_t* data, std::size_t size)
      : bytes(QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))),
        buffer(&bytes) {
    buffer.open(QIODevice::ReadOnly);
    reader.setDevice(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
  }
  QByteArray bytes;
  QBuffer buffer;
  QImageReader reader;
};

// Qt's image readers tell of damage on standard error ("qt.gui.imageio:
// libpng warning: ...") beside our own refusal: their category is turned
// off, once, for the whole program (other categories as they were).
QLoggingCategory::CategoryFilter qtFilter = nullptr;
void QuietImageIo(QLoggingCategory* category) {
  if (qtFilter) qtFilter(category);
  if (std::strcmp(category->categoryName(), "qt.gui.imageio") == 0)
    for (QtMsgType type : {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg})
      category->setEnabled(type, false);
}
void QuietenImageIo() {
  static std::once_flag once;
  std::call_once(once, [] { qtFilter = QLoggingCategory::installFilter(QuietImageIo); });
}

// libpng's own errors bypass Qt: Qt's PNG reader leaves them to libpng,
// which prints "libpng error: ..." on standard error. So a PNG is first
// read here, with handlers that print nothing, as Qt reads it (its header;
// then, unless only the header is asked for or the picture is too big to
// take, every row and the chunks up to its end), and only a file that reads
// without error goes on to Qt.
struct PngBytes {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at;
  bool end;  // past the rows
};
void PngRead(png_structp png, png_bytep out, std::size_t n) {
  auto* in = static_cast<PngBytes*>(png_get_io_ptr(png));
  if (in->end && n == 4 && in->size - in->at < 4) {
    // As Qt reads it: a file that lacks the checksum of its end chunk, or
    // part of it, is given that checksum.
    static const png_byte kEndCrc[4] = {0xAE, 0x42, 0x60, 0x82};
    std::memcpy(out, kEndCrc, 4);
    in->at = in->size;
    return;
  }
  if (n > in->size - in->at) png_error(png, "cut short");
  std::memcpy(out, in->data + in->at, n);
  in->at += n;
}
[[noreturn]] void PngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

bool PngReadsWithoutError(const std::uint8_t* data, std::size_t size, bool headerOnly) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  // Nothing here has a destructor, and nothing set after setjmp is used
  // after a jump back to it.
  PngBytes in{data, size, 0, false};
  png_byte row[kMaxSide * 8];  // a row of the widest picture taken, 16-bit RGBA
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &in, PngRead);
  png_read_info(png, info);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const bool fits = png_get_image_width(png, info) <= kMaxSide && height <= kMaxSide &&
                    png_get_rowbytes(png, info) <= sizeof row;
  if (fits && !headerOnly) {
    for (int pass = 0; pass < passes; ++pass)
      for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, row, nullptr);
    in.end = true;
    png_read_end(png, nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// The reason for a format Qt reads but we do not take, or for no format.
std::string RefusedFormat(const QByteArray& format) {
  if (format.isEmpty())
    return Say(QT_TRANSLATE_NOOP("PictureReader", "it is not a picture (a BMP or PNG file)"));
  return Say(QT_TRANSLATE_NOOP("PictureReader", "its format, %1, is not taken: use a BMP or PNG picture"),
             {format.toUpper().toStdString()});
}

// The picture's size from the first bytes of its file; false when it
// cannot be told (the whole file then decides).
bool SizeFromHead(const std::uint8_t* data, std::size_t size, int* width, int* height) {
  std::string ignored;
  if (LooksLikeBitmap(data, size)) return BitmapSize(data, size, width, height, &ignored);
  QuietenImageIo();
  QtSource source(data, size);
  const QByteArray format = source.reader.format();
  if (!TakenFromQt(format) || (format == "png" && !PngReadsWithoutError(data, size, true))) return false;
  const QSize s = source.reader.size();
  if (!s.isValid()) return false;
  *width = s.width();
  *height = s.height();
  return true;
}

// Reads fd on into *out until it holds `limit` bytes or the file ends (then
// *end is true); false with errno when a read fails.
bool ReadUpTo(int fd, std::size_t limit, std::vector<std::uint8_t>* out, bool* end) {
  *end = false;
  while (out->size() < limit) {
    const std::size_t start = out->size();
    const std::size_t want = std::min(std::max<std::size_t>(start, kHeadBytes), limit - start);
    out->resize(start + want);
    ssize_t n;
    do n = ::read(fd, out->data() + start, want);
    while (n < 0 && errno == EINTR);
    out->resize(start + (n > 0 ? static_cast<std::size_t>(n) : 0));
    if (n < 0) return false;
    if (n == 0) {
      *end = true;
      break;
    }
  }
  return true;
}

}  // namespace

bool DecodePicture(const std::uint8_t* data, std::size_t size, Picture* picture, std::string* error) {
  if (LooksLikeBitmap(data, size)) return DecodeBitmap(data, size, picture, error);
  QuietenImageIo();
  QtSource source(data, size);
  const QByteArray format = source.reader.format();
  if (!TakenFromQt(format)) {
    *error = RefusedFormat(format);
    return false;
  }
  const auto damaged = [&] {
    *error = Say(
        QT_TRANSLATE_NOOP("PictureReader", "its %1 data cannot be decoded: the file is cut short or damaged"),
        {format.toUpper().toStdString()});
    return false;
  };
  if (format == "png" && !PngReadsWithoutError(data, size, false)) return damaged();
  const QSize size0 = source.reader.size();
  if (size0.isValid() && (size0.width() > kMaxSide || size0.height() > kMaxSide)) {
    picture->width = size0.width();
    picture->height = size0.height();
    picture->pixels.clear();
    return true;
  }
  QImage image;  // new for every picture: nothing of an earlier one is left in it
  if (!source.reader.read(&image) || image.isNull()) return damaged();
  picture->width = image.width();
  picture->height = image.height();
  if (image.width() > kMaxSide || image.height() > kMaxSide) {
    picture->pixels.clear();
    return true;
  }
  if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
    image.convertTo(QImage::Format_RGB32);
  const std::size_t w = static_cast<std::size_t>(image.width());
  picture->pixels.resize(w * static_cast<std::size_t>(image.height()));
  for (int y = 0; y < image.height(); ++y)
    std::memcpy(picture->pixels.data() + static_cast<std::size_t>(y) * w, image.constScanLine(y), w * 4);
  return true;
}

bool QImagePictureReader::Read(const std::string& path, Picture* picture, std::string* error) {
  // A regular file only; the open never waits.
  bool notRegular = false;
  const platform::UniqueFd fd(platform::OpenRegularFile(path, nullptr, &notRegular));
  if (!fd) {
    *error =
        notRegular ? Say(QT_TRANSLATE_NOOP("PictureReader", "not a regular file")) : std::strerror(errno);
    return false;
  }
  bytes_.clear();
  bool end = false;
  bool ok = ReadUpTo(fd.get(), kHeadBytes, &bytes_, &end);
  if (ok && !end) {
    // A large file: a picture too big to take is told by its size alone.
    int width = 0, height = 0;
    if (SizeFromHead(bytes_.data(), bytes_.size(), &width, &height) &&
        (width > kMaxSide || height > kMaxSide)) {
      picture->width = width;
      picture->height = height;
      picture->pixels.clear();
      return true;
    }
    ok = ReadUpTo(fd.get(), kMaxFileBytes + 1, &bytes_, &end);
  }
  const int readErrno = errno;
  if (!ok) {
    *error = std::strerror(readErrno);
    return false;
  }
  if (!end || bytes_.size() > kMaxFileBytes) {
    *error =
        Say(QT_TRANSLATE_NOOP(
                "PictureReader",
                "the file is larger than %1 MiB, far more than a picture of at most 255 x 255 pixels takes"),
            {std::to_string(kMaxFileBytes >> 20)});
    return false;
  }
  return DecodePicture(bytes_.data(), bytes_.size(), picture, error);
}

QImage ToQImage(const Picture& picture) {
  QImage image(picture.width, picture.height, QImage::Format_RGB32);
  if (image.isNull()) return image;
  const std::size_t w = static_cast<std::size_t>(picture.width);
  for (int y = 0; y < picture.height; ++y) {
    auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    const std::uint32_t* src = picture.pixels.data() + static_cast<std::size_t>(y) * w;
    for (std::size_t x = 0; x < w; ++x) line[x] = 0xFF000000u | src[x];
  }
  return image;
}

bool WritePng(const std::string& path, const Picture& picture, std::string* error) {
  const QImage image = ToQImage(picture);
  if (image.isNull()) {
    *error = Say(QT_TRANSLATE_NOOP("PictureReader", "cannot hold %1 x %2 pixels"),
                 {std::to_string(picture.width), std::to_string(picture.height)});
    return false;
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(image)) {
    *error =
        Say(QT_TRANSLATE_NOOP("PictureReader", "cannot write %1: %2"), {path, FromQ(writer.errorString())});
    return false;
  }
  // As every output: only a regular file is replaced, and the file appears
  // only whole.
  update::AtomicFile file;
  platform::Error fileError;
  if (!file.Open(path, &fileError)) {
    *error = fileError.Message().local;
    return false;
  }
  const auto size = static_cast<std::size_t>(bytes.size());
  if (std::fwrite(bytes.constData(), 1, size, file.stream()) != size) {
    *error = Say(QT_TRANSLATE_NOOP("PictureReader", "cannot write %1: %2"), {path, std::strerror(errno)});
    return false;
  }
  if (!file.Commit(&fileError, false)) {
    *error = fileError.Message().local;
    return false;
  }
  return true;
}

}  // namespace imgtool
