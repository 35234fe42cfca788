/*
 * Finds shared objects in the program's own folder and opens them through the dl functions.
 * LoadProgramModule stays within that folder and explains a failure in words, while LoadLibraryA
 * maps a Windows-style name and falls back to the loader's search. Handles from either are plain
 * dlopen handles, so GetProcAddress and FreeLibrary accept both.
 */
#include "platform/library.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include "platform/program_folder.h"
#include "platform/text.h"

namespace platform {
// Drops any folder part, then rewrites a .dll ending in either case: "bin\Foo.DLL" gives
// "libFoo.so". Other names keep their base name, and so does a bare ".dll", which has no stem.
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

namespace {

// Whether path names a regular file (through symbolic links): a library is
// opened only then, since the loader's open would wait on a FIFO.
enum class Found { kNothing, kRegular, kOther };
Found Look(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return Found::kNothing;
  return S_ISREG(st.st_mode) ? Found::kRegular : Found::kOther;
}

}  // namespace

// fileName is used as given, without SharedObjectName. *error is written only on failure, and
// error must not be null then.
HMODULE LoadProgramModule(const std::string& fileName, std::string* error) {
  const std::string folder = ProgramFolder();
  const std::string path = folder + fileName;
  switch (Look(path)) {
    case Found::kNothing:
      *error = Arg(translate("Library", "it is not in the program folder (%1)"), {folder});
      return nullptr;
    case Found::kOther:
      *error = Arg(translate("Library", "%1 is not a regular file"), {path});
      return nullptr;
    case Found::kRegular: break;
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
  if (platform::Look(local) == platform::Found::kRegular)
    if (void* h = dlopen(local.c_str(), RTLD_NOW | RTLD_LOCAL)) return h;
  // Also reached when the local file exists but would not load. The name has no slash, so the
  // loader searches its usual places.
  return dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* GetProcAddress(platform::HMODULE module, const char* name) {
  // With glibc a null handle means RTLD_DEFAULT, which would search the global symbols instead of
  // failing.
  if (!module || !name) return nullptr;
  return dlsym(module, name);
}

// Turns dlclose's 0 for success into 1. dlclose counts references, so each successful load needs
// its own FreeLibrary.
int FreeLibrary(platform::HMODULE module) {
  if (!module) return 0;
  return dlclose(module) == 0 ? 1 : 0;
}
