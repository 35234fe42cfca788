// A file that appears under its final name only when it is complete: it is
// written to a new temporary file in the same folder and renamed over the
// final name on Commit. Without Commit (an error, an early return) the
// temporary file is removed and the final name is left as it was.
//
// Only a regular file is ever replaced: an existing final name that is a
// device, a FIFO, a folder or a socket is refused, and a symbolic link is
// written through to the regular file it names (the link stays; a link to
// anything else, or to nothing, is refused). Nothing ever opens the final
// name, so a FIFO or a device there cannot make the program wait.
//
// The temporary file is registered for removal by an ending signal
// (update/signal_cleanup.h) from its creation until Commit or Abort.
#pragma once

#include <cstdio>
#include <string>

#include "platform/error.h"
#include "platform/unique.h"
#include "update/signal_cleanup.h"

namespace update {

// The suffix of a temporary name: ".tmp" and eight random letters or
// digits.
std::string RandomTempSuffix();

class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Checks finalPath (see above) and creates the temporary file beside the
  // file to be replaced (mode 0666 less the umask). Returns false with
  // *error set on failure (its file: the name that failed).
  bool Open(const std::string& finalPath, platform::Error* error);
  std::FILE* stream() const { return file_.get(); }
  // The temporary file, from Open until Commit or Abort. Another writer
  // (a library that takes a path) may write it once the stream is closed.
  const std::string& TempPath() const { return tempPath_; }
  // Flushes and closes the stream; the temporary file stays for Commit.
  // Returns false with *error set (and removes the temporary file) when the
  // data cannot be written.
  bool Close(platform::Error* error);
  // Flushes and closes the stream when it is still open, syncs the file to
  // the disk unless sync is false (for intermediate files), then renames it
  // to the final name. Returns false with *error set (and removes the
  // temporary file) on failure.
  bool Commit(platform::Error* error, bool sync = true);
  // Closes and removes the temporary file.
  void Abort();

 private:
  void Discard();

  platform::UniqueFile file_;
  std::string finalPath_;
  std::string tempPath_;
  SignalRemoval removal_;
};

}  // namespace update
