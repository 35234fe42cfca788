#include "tools/qimage_reader.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <cerrno>
#include <cstring>

#include <unistd.h>

#include "platform/input_file.h"
#include "update/atomic_file.h"

namespace imgtool {

namespace {
[[maybe_unused]] QString ToQ(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
std::string FromQ(const QString& s) { return s.toUtf8().toStdString(); }
}  // namespace

bool QImagePictureReader::Read(const std::string& path, Picture* picture, std::string* error) {
  // A regular file only; the open never waits.
  bool notRegular = false;
  const int fd = platform::OpenRegularFile(path, nullptr, &notRegular);
  if (fd < 0) {
    *error = notRegular ? std::string("not a regular file") : std::strerror(errno);
    return false;
  }
  QFile file;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    *error = FromQ(file.errorString());
    return false;
  }
  QImageReader reader(&file);
  reader.setAutoTransform(false);
  const QSize size = reader.size();
  if (size.isValid() && (size.width() > kMaxSide || size.height() > kMaxSide)) {
    picture->width = size.width();
    picture->height = size.height();
    picture->pixels.clear();
    return true;
  }
  QImage& image = image_;
  if (!reader.read(&image)) {
    *error = FromQ(reader.errorString());
    if (error->empty() || *error == "Unknown error") *error = "not a picture";
    return false;
  }
  picture->width = image.width();
  picture->height = image.height();
  if (image.width() > kMaxSide || image.height() > kMaxSide || image.isNull()) {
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
    *error =
        "cannot hold " + std::to_string(picture.width) + " x " + std::to_string(picture.height) + " pixels";
    return false;
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(image)) {
    *error = "cannot write " + path + ": " + FromQ(writer.errorString());
    return false;
  }
  // As every output: only a regular file is replaced, and the file appears
  // only whole.
  update::AtomicFile file;
  if (!file.Open(path, error)) return false;
  const auto size = static_cast<std::size_t>(bytes.size());
  if (std::fwrite(bytes.constData(), 1, size, file.stream()) != size) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return file.Commit(error, false);
}

}  // namespace imgtool
