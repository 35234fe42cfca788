// Pictures through Qt's image reader (QtGui only: no display is needed).
// Any picture QImage decodes is taken, bitmaps of every kind among them
// (1 to 32 bits per pixel, palettes, RLE, top-down, every information header
// size); width and height come from the decoded picture.
#pragma once

#include <QImage>
#include <string>

#include "tools/image_data.h"

namespace imgtool {

class QImagePictureReader : public PictureReader {
 public:
  // A picture wider or higher than kMaxSide is given by its size alone,
  // without decoding it.
  bool Read(const std::string& path, Picture* picture, std::string* error) override;

 private:
  QImage image_;  // kept: the next picture of the same size decodes into it
};

// The picture as an opaque RGB32 image; a null image when Qt cannot hold
// its size.
QImage ToQImage(const Picture& picture);

// Writes a picture as a PNG file, as every output is written (only a
// regular file is replaced, see update/atomic_file.h); false with *error.
bool WritePng(const std::string& path, const Picture& picture, std::string* error);

}  // namespace imgtool
