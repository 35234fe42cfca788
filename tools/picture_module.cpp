#include "tools/picture_module.h"

#include "platform/library.h"

namespace imgtool {

const PictureCodecs* LoadPictureCodecs(std::string* error) {
  static const PictureCodecs* codecs = nullptr;
  if (codecs) return codecs;
  std::string why;
  platform::HMODULE module = platform::LoadProgramModule(kPictureModuleFile, &why);
  if (!module) {
    *error = std::string("cannot load the picture module ") + kPictureModuleFile + ": " + why;
    return nullptr;
  }
  using Entry = const PictureCodecs* (*)();
  const auto entry = reinterpret_cast<Entry>(GetProcAddress(module, kPictureModuleEntry));
  if (!entry) {
    FreeLibrary(module);
    *error = std::string("the picture module ") + kPictureModuleFile + " is of another build of zentro";
    return nullptr;
  }
  codecs = entry();
  return codecs;
}

}  // namespace imgtool
