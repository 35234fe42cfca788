#include "platform/library.h"

#include <dlfcn.h>
#include <unistd.h>

#include "platform/program_folder.h"
#include "platform/text.h"

namespace platform {
std::string SharedObjectName(const std::string& name) {
  std::string stem = name;
  auto slash = stem.find_last_of("/\\");
  if (slash != std::string::npos) stem = stem.substr(slash + 1);
  if (stem.size() > 4) {
    std::string ext = stem.substr(stem.size() - 4);
    for (auto& c : ext) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (ext == ".dll") stem = "lib" + stem.substr(0, stem.size() - 4) + ".so";
  }
  return stem;
}

HMODULE LoadProgramModule(const std::string& fileName, std::string* error) {
  const std::string folder = ProgramFolder();
  const std::string path = folder + fileName;
  if (::access(path.c_str(), F_OK) != 0) {
    *error = Arg(translate("Library", "it is not in the program folder (%1)"), {folder});
    return nullptr;
  }
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* why = dlerror();
    *error = why ? why : "cannot load " + path;
  }
  return module;
}
}  // namespace platform

platform::HMODULE LoadLibraryA(const char* name) {
  if (!name) return nullptr;
  std::string so = platform::SharedObjectName(name);
  std::string local = platform::ProgramFolder() + so;
  if (void* h = dlopen(local.c_str(), RTLD_NOW | RTLD_LOCAL)) return h;
  return dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* GetProcAddress(platform::HMODULE module, const char* name) {
  if (!module || !name) return nullptr;
  return dlsym(module, name);
}

int FreeLibrary(platform::HMODULE module) {
  if (!module) return 0;
  return dlclose(module) == 0 ? 1 : 0;
}
