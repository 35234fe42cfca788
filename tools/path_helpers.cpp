#include "tools/path_helpers.h"

#include <sys/stat.h>

namespace {

// Offsets of the file name in path and of its extension's '.' (npos for
// none).
struct PathParts {
  std::size_t name;
  std::size_t dot;
};

PathParts Split(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  PathParts p{slash == std::string::npos ? 0 : slash + 1, std::string::npos};
  const std::size_t dot = path.find_last_of('.');
  if (dot != std::string::npos && dot >= p.name) p.dot = dot;
  return p;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

bool PathExists(const std::string& name) {
  std::size_t first = 0;
  std::size_t last = name.size();
  while (first < last && IsSpace(name[first])) ++first;
  while (last > first && IsSpace(name[last - 1])) --last;
  if (first == last) return false;
  struct stat st;
  return ::stat(name.substr(first, last - first).c_str(), &st) == 0;
}

std::string GetPathFileName(const std::string& path) { return path.substr(Split(path).name); }

std::string GetPathFileTitle(const std::string& path, bool upperCase) {
  const PathParts p = Split(path);
  std::string title = path.substr(p.name, p.dot == std::string::npos ? std::string::npos : p.dot - p.name);
  if (upperCase)
    for (char& c : title)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return title;
}

std::string ChangePathExt(const std::string& path, const std::string& ext) {
  const PathParts p = Split(path);
  std::string out = path.substr(0, p.dot);
  if (!ext.empty() && ext[0] != '.') out += '.';
  return out + ext;
}
