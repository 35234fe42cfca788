#include "tools/path_helpers.h"

#include <sys/stat.h>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Index of the first character of the file name part.
std::string::size_type NameStart(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

// Index of the '.' that starts the extension, or npos.
std::string::size_type ExtStart(const std::string& path) {
  const auto dot = path.rfind('.');
  if (dot == std::string::npos || dot < NameStart(path)) return std::string::npos;
  return dot;
}

}  // namespace

bool PathExists(const std::string& name) {
  std::string::size_type b = 0, e = name.size();
  while (b < e && IsBlank(name[b])) ++b;
  while (e > b && IsBlank(name[e - 1])) --e;
  if (b == e) return false;
  struct stat st;
  return ::stat(name.substr(b, e - b).c_str(), &st) == 0;
}

std::string GetPathFileName(const std::string& path) { return path.substr(NameStart(path)); }

std::string GetPathFileTitle(const std::string& path, bool bUpper) {
  const auto start = NameStart(path);
  const auto dot = ExtStart(path);
  std::string title = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
  if (bUpper)
    for (char& c : title)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return title;
}

std::string ChangePathExt(const std::string& path, const std::string& ext) {
  const auto dot = ExtStart(path);
  std::string stem = dot == std::string::npos ? path : path.substr(0, dot);
  if (ext.empty() || ext[0] != '.') stem += '.';
  return stem + ext;
}
