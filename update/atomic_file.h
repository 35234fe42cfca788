// A file that appears under its final name only when it is complete: it is
// written to a new temporary file in the same folder and renamed over the
// final name on Commit. Without Commit (an error, an early return) the
// temporary file is removed and the final name is left as it was.
//
// Only a regular file is ever replaced: an existing final name that is a
// device, a FIFO, a folder or a socket is refused, and a symbolic link is
// written through to the regular file it names (the link stays; a link to
// anything else, or to nothing, is refused).
#pragma once

#include <cstdio>
#include <string>

namespace update {

class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Checks finalPath (see above) and creates the temporary file beside the
  // file to be replaced (mode 0666 less the umask). Returns false with
  // *error set on failure.
  bool Open(const std::string& finalPath, std::string* error);
  std::FILE* stream() const { return file_; }
  // Flushes, syncs and closes the temporary file, then renames it to the
  // final name. Returns false with *error set (and removes the temporary
  // file) on failure.
  bool Commit(std::string* error);
  // Closes and removes the temporary file.
  void Abort();

 private:
  std::FILE* file_ = nullptr;
  std::string finalPath_;
  std::string tempPath_;
};

}  // namespace update
