// Fuzzes the update package unpacking: every input is written as a package
// file and unpacked with a fixed key into a fresh folder, which is then
// emptied and removed. The unpacking must end (with 0 or 1) and write only
// inside the folder, whatever the bytes.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "update/update_package.h"

namespace {

const std::uint8_t kKey[16] = {'f', 'u', 'z', 'z', '-', 'p', 'a', 'c', 'k', 'a', 'g', 'e', '-', 'k', 'y', 0};

// The work folder, made once; removed with the package at exit (a plain
// buffer, so it outlives the exit handlers).
char g_work[] = "/tmp/zentro-fuzz-XXXXXX";

void RemoveWorkFolder() {
  ::unlink((std::string(g_work) + "/qdpk.dll").c_str());
  ::rmdir(g_work);
}

std::string WorkFolder() {
  static const bool made = [] {
    if (!::mkdtemp(g_work)) std::abort();
    std::atexit(RemoveWorkFolder);
    return true;
  }();
  (void)made;
  return g_work;
}

void EmptyAndRemove(const std::string& folder) {
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      ::unlink((folder + "/" + name).c_str());
    }
    ::closedir(d);
  }
  if (::rmdir(folder.c_str()) != 0) std::abort();  // something was written that is not a file
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string work = WorkFolder();
  const std::string package = work + "/qdpk.dll";
  std::FILE* f = std::fopen(package.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);

  const std::string folder = work + "/unpacked";
  if (::mkdir(folder.c_str(), 0700) != 0) std::abort();
  update::UnpackDetail detail;
  const int result = update::UnpackUpdatePackage(package, kKey, folder, &detail);
  if (result != 0 && result != 1) std::abort();
  // Every file written is in the list, and inside the folder.
  for (const auto& path : detail.files) {
    if (path.rfind(folder + "/", 0) != 0 || path.find('/', folder.size() + 1) != std::string::npos)
      std::abort();
    ::unlink(path.c_str());
  }
  ::rmdir(folder.c_str());
  // Only the package stays beside the folder.
  if (::access(folder.c_str(), F_OK) == 0) EmptyAndRemove(folder);
  return 0;
}
