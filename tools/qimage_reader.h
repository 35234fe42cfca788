// Pictures from files. Bitmaps (BMP) are decoded by our own strict decoder
// (tools/bitmap_decoder.h); PNG and the portable any-map pictures (PBM, PGM,
// PPM) go through Qt's image reader (QtGui only: no display is needed),
// whose decoders refuse such files when they are cut short. A PNG is read
// through libpng first, so that its errors never reach standard error (the
// Qt readers' own messages are turned off too): a refusal is our one line.
// Other formats Qt may read are refused: the JPEG and XBM readers fill in
// what a cut file lacks, and the others (GIF, XPM, ICO, ...) are not known
// to refuse it.
// Width and height come from the decoded picture.
//
// The file is read once, whole, and decoded from those bytes, so a file that
// changes meanwhile is decoded as it was read or refused.
#pragma once

#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/image_data.h"

namespace imgtool {

class QImagePictureReader : public PictureReader {
 public:
  // A picture wider or higher than kMaxSide is given by its size alone,
  // without decoding it (nor reading more of it than its headers).
  bool Read(const std::string& path, Picture* picture, std::string* error) override;

  // The largest file read: far more than any picture of at most
  // kMaxSide x kMaxSide pixels takes.
  static constexpr std::size_t kMaxFileBytes = 64u << 20;

 private:
  std::vector<std::uint8_t> bytes_;  // the file as read; its capacity is kept
};

// Decodes a picture held in memory the same way (for tests and fuzzing).
bool DecodePicture(const std::uint8_t* data, std::size_t size, Picture* picture, std::string* error);

// The picture as an opaque RGB32 image; a null image when Qt cannot hold
// its size.
QImage ToQImage(const Picture& picture);

// Writes a picture as a PNG file, as every output is written (only a
// regular file is replaced, see update/atomic_file.h); false with *error.
bool WritePng(const std::string& path, const Picture& picture, std::string* error);

}  // namespace imgtool
