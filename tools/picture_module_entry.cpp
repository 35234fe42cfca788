// The entry point of libzentro-pictures.so (see tools/picture_module.h).
#include "tools/picture_module.h"
#include "tools/qimage_reader.h"

namespace {

std::unique_ptr<imgtool::PictureReader> NewReader() {
  return std::make_unique<imgtool::QImagePictureReader>();
}

}  // namespace

// extern "C" keeps the name unmangled, so that the lookup by kPictureModuleEntry finds it; both
// must change together.
extern "C" __attribute__((visibility("default"))) const imgtool::PictureCodecs* zentro_picture_codecs_1() {
  // Static, because the caller keeps the pointer.
  static const imgtool::PictureCodecs codecs{NewReader, imgtool::WritePng};
  return &codecs;
}
