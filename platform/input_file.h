// Opening input files: only a regular file is read, and the open never
// waits (a FIFO without a writer, a terminal, a device).
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace platform {

// Opens path for reading (close-on-exec). Returns the descriptor, or -1
// with errno set: the open's error, or EISDIR for a folder and EINVAL for
// anything else that is not a regular file (then *notRegular, when given,
// is true). st, when given, gets the file's status.
int OpenRegularFile(const std::string& path, struct stat* st = nullptr, bool* notRegular = nullptr);

// The same as a stdio stream opened "rb"; null on failure.
std::FILE* OpenRegularStream(const std::string& path, struct stat* st = nullptr, bool* notRegular = nullptr);

}  // namespace platform
