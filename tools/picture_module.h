// The picture decoders and the PNG writer as a module that zentro-tool
// loads only for the commands that read or write pictures.
//
// Qt's image library (QtGui, and with it D-Bus, X11, fontconfig, ...) takes
// longer to load than most commands take in all, so zentro-tool does not
// link it: the picture reader of tools/qimage_reader.h is built into
// libzentro-pictures.so in the program folder, which imggen and imgdump load
// when they start. The module holds nothing of ours besides the reader and
// the bitmap decoder: it takes the program's own files, texts and ending
// signal clean-up from the program (zentro-tool exports them to it, see
// cli/module_exports.list), so that a partly written PNG is removed by
// Ctrl-C as every other output. The window links the reader itself.
#pragma once

#include <memory>
#include <string>

#include "tools/image_data.h"

namespace imgtool {

// What the module gives.
struct PictureCodecs {
  // A new reader of picture files (a QImagePictureReader).
  std::unique_ptr<PictureReader> (*newReader)();
  // WritePng of tools/qimage_reader.h.
  bool (*writePng)(const std::string& path, const Picture& picture, std::string* error);
};

// The module's file in the program folder.
inline constexpr char kPictureModuleFile[] = "libzentro-pictures.so";
// Its entry point, extern "C" const PictureCodecs* NAME(): the number
// changes with PictureCodecs and the types it takes, so that a module of
// another build is refused rather than called.
inline constexpr char kPictureModuleEntry[] = "zentro_picture_codecs_1";

// Loads the module from the program folder (once; it stays loaded). Null
// with a one-line *error when it is missing or cannot be loaded. Not for
// two threads at once.
const PictureCodecs* LoadPictureCodecs(std::string* error);

}  // namespace imgtool
