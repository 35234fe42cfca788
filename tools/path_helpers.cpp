/*
 * Cuts POSIX paths by string work alone: Split finds where the file name and its extension begin,
 * and the other functions copy what they need from those offsets. Only PathExists and AbsolutePath
 * ask the system.
 */
#include "tools/path_helpers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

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
  // A '.' in a folder name does not count: in "/a.b/c" it is at 2 but the name starts at 5, so dot
  // stays npos.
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
  // Without an extension dot is npos and the whole path is kept; an empty ext turns "x.wav" into
  // "x".
  std::string out = path.substr(0, p.dot);
  if (!ext.empty() && ext[0] != '.') out += '.';
  return out + ext;
}

std::string GetPathFolder(const std::string& path) { return path.substr(0, Split(path).name); }

std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  // Given a null buffer, getcwd allocates the result, which has to be freed here.
  char* cwd = ::getcwd(nullptr, 0);
  if (!cwd) return path;
  std::string base = cwd;
  std::free(cwd);
  std::size_t from = 0;
  // "././/a" moves from to 2, 4 and then 5, leaving "a".
  while (path.compare(from, 2, "./") == 0) {
    from += 2;
    while (from < path.size() && path[from] == '/') ++from;
  }
  if (base.back() != '/') base += '/';
  return base + path.substr(from);
}
