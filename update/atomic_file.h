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

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/unique.h"
#include "update/signal_cleanup.h"

namespace update {

// The suffix of a temporary name: ".tmp" and eight random letters or
// digits.
std::string RandomTempSuffix();

// The files a command reads, known by device and inode: an output that is
// one of them is refused, under the same name or another one (a symbolic
// link to it, a hard link).
class InputFiles {
 public:
  InputFiles() = default;
  explicit InputFiles(const std::vector<std::string>& paths);
  // Adds the file that path names (through symbolic links); a name that
  // names nothing is left out.
  void Add(const std::string& path);
  // The input (its name as added) that path names, through symbolic links;
  // null when it names none of them, or nothing.
  const std::string* Find(const std::string& path) const;

 private:
  struct File {
    dev_t device;
    ino_t inode;
    std::string name;
  };
  std::vector<File> files_;
};

// The file that writing to path as AtomicFile does replaces: the regular
// file a symbolic link there names, else path itself.
std::string ReplacedFile(const std::string& path);

// True when a and b name the same file: the same path once made canonical
// (also when no file is there yet), or the same device and inode (a
// symbolic or hard link).
bool SameFile(const std::string& a, const std::string& b);

// The refusal of an output that is the input `input`: "cannot write OUT:
// the input would be overwritten" (naming the input too when its name is
// another).
platform::Error InputWouldBeOverwritten(const std::string& output, const std::string& input);

class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Checks finalPath (see above; and that it is none of inputs) and creates
  // the temporary file beside the file to be replaced (mode 0666 less the
  // umask). Returns false with *error set on failure (its file: the name
  // that failed).
  bool Open(const std::string& finalPath, platform::Error* error, const InputFiles& inputs = {});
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
  InputFiles inputs_;
  SignalRemoval removal_;
};

}  // namespace update
