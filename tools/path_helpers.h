// Small path helpers shared by the picture and voice tools. Paths are POSIX
// paths: '/' separates folders; a file's extension starts at the last '.'
// of its name. Upper-casing changes ASCII letters only, so UTF-8 names (Chinese
// characters included) keep every other byte.
#pragma once

#include <string>

// True when a file or folder of exactly this name exists; white space at
// either end of the name is ignored, and an empty name gives false.
bool PathExists(const std::string& name);

// The file name with its extension, as written: "/img/logo.bmp" gives
// "logo.bmp"; "" when the path ends in '/' or is empty.
std::string GetPathFileName(const std::string& path);

// The file name without folder and extension, upper-cased when upperCase is
// set: "/img/logo.bmp" gives "logo" (or "LOGO"); "" for an empty path.
std::string GetPathFileTitle(const std::string& path, bool upperCase);

// The same folders and file title with the given extension, joined with a
// '.' unless the extension starts with one: ("x.wav", "enc") gives "x.enc".
std::string ChangePathExt(const std::string& path, const std::string& ext);

// The folder part of a path, up to and including its last '/'; "" when the
// path has no folder part: "/img/logo.bmp" gives "/img/".
std::string GetPathFolder(const std::string& path);

// The path made absolute with the current folder (leading "./" dropped);
// an absolute path, or one when the current folder cannot be told, is
// given back as it is.
std::string AbsolutePath(const std::string& path);
