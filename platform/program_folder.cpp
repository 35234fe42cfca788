/*
 * Works out the folder the program runs from and the folder for the user's settings. An override
 * set with SetProgramFolder wins over the executable's own location.
 */
#include "platform/program_folder.h"

#include <unistd.h>
#include <cstdlib>
#include <mutex>

namespace platform {
namespace {
std::mutex g_mu;
std::string g_override;
}  // namespace

std::string ProgramFolder() {
  {
    std::lock_guard<std::mutex> lock(g_mu);
    if (!g_override.empty()) return g_override;
  }
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  // Without a readable link the current directory stands in.
  if (n <= 0) return "./";
  // readlink adds no terminating zero, so the length comes from n.
  std::string path(buf, static_cast<size_t>(n));
  auto slash = path.rfind('/');
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

void SetProgramFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(g_mu);
  // An empty folder removes the override.
  g_override = folder;
  if (!g_override.empty() && g_override.back() != '/') g_override += '/';
}

std::string UserConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // An empty variable counts as unset.
  if (xdg && *xdg) return std::string(xdg) + "/zentro";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.config/zentro";
}
}  // namespace platform
