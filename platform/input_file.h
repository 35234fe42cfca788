// Opening input files: only a regular file is read, and the open never
// waits (a FIFO without a writer, a terminal, a device).
#pragma once

#include <sys/stat.h>

#include <cstddef>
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

// Reads the whole regular file at path (opened as OpenRegularFile opens it)
// into *data when it holds at most maxBytes. False with errno set
// otherwise: the open's error, EISDIR or EINVAL for what is not a regular
// file (then *notRegular, when given, is true), EFBIG for a larger file
// (also one that grows past maxBytes while it is read: never more than
// maxBytes + 1 bytes are read), or a read's error.
bool ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string* data,
                     bool* notRegular = nullptr);

}  // namespace platform
