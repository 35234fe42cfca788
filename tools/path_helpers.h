// Small path helpers shared by the data preparation tools. Paths are POSIX
// paths ('/' between folders); case changes touch ASCII letters only, so
// multibyte (UTF-8) characters stay as they are.
#pragma once

#include <string>

// True when a file or folder of exactly this name exists. Leading and
// trailing white space of the name is ignored; an empty (or blank) name
// gives false. No wildcards: '*' and '?' are ordinary characters.
bool PathExists(const std::string& name);

// The file name of the path with its extension, as written ("a/b/Hello.WAV"
// gives "Hello.WAV"); "" when the path ends in '/' or is empty.
std::string GetPathFileName(const std::string& path);

// The file name without folder and extension ("a/b/hello.wav" gives
// "hello"), upper-cased when bUpper is set ("HELLO"); "" for an empty path.
// The extension starts at the last '.' of the file name.
std::string GetPathFileTitle(const std::string& path, bool bUpper = false);

// The same folders and file name with the extension replaced by ext (or
// added when the name has none), joined with a '.' unless ext starts with
// one: ("a/hello.wav", "enc") gives "a/hello.enc", ("a.d/x", "enc")
// gives "a.d/x.enc".
std::string ChangePathExt(const std::string& path, const std::string& ext);
