/*
 * Loads the picture module on first use, looks up its entry point by name and keeps the function
 * table it returns for later calls.
 */
#include "tools/picture_module.h"

#include "platform/library.h"
#include "platform/text.h"

namespace imgtool {

const PictureCodecs* LoadPictureCodecs(std::string* error) {
  // Set only on success, so a failed load is tried again at the next call.
  static const PictureCodecs* codecs = nullptr;
  if (codecs) return codecs;
  std::string why;
  platform::HMODULE module = platform::LoadProgramModule(kPictureModuleFile, &why);
  if (!module) {
    *error = platform::Arg(platform::translate("PictureModule", "cannot load the picture module %1: %2"),
                           {kPictureModuleFile, why});
    return nullptr;
  }
  using Entry = const PictureCodecs* (*)();
  const auto entry = reinterpret_cast<Entry>(GetProcAddress(module, kPictureModuleEntry));
  if (!entry) {
    FreeLibrary(module);
    *error = platform::Arg(
        platform::translate("PictureModule", "the picture module %1 is of another build of zentro"),
        {kPictureModuleFile});
    return nullptr;
  }
  // The table lies inside the module, which therefore must not be freed any more.
  codecs = entry();
  return codecs;
}

}  // namespace imgtool
