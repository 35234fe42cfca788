/*
 * Writes a file under a temporary name beside its destination and renames it into place, so the
 * final name shows either the old content or the complete new one. Open settles the real
 * destination, creates the temporary file and registers it for removal by a signal; Close ends the
 * stream early so that another writer can take over; Commit checks the destination again, then
 * renames. A failure after creation goes through Discard, which deletes the temporary file.
 * InputFiles serves both checks, matching by device and inode so that an output naming an input is
 * refused.
 */
#include "update/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

namespace update {

namespace {

using platform::Text;

void SetError(platform::Error* error, platform::Error e) {
  if (error) *error = std::move(e);
}

// What failed, with the system's reason.
platform::Error CannotCreate(const std::string& path, int code) {
  return platform::SystemError(Text::translate("AtomicFile", "cannot create %1").Arg({path}), path, code);
}
platform::Error CannotWrite(const std::string& path, int code) {
  return platform::SystemError(Text::translate("AtomicFile", "cannot write %1").Arg({path}), path, code);
}

// The file that writing to path replaces: path itself when nothing or a
// regular file stands there, the regular file a symbolic link names.
// False with *error set for anything else.
bool ReplaceableTarget(const std::string& path, std::string* target, platform::Error* error) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    *target = path;  // nothing there (or unreachable: the create says why)
    return true;
  }
  if (S_ISREG(st.st_mode)) {
    *target = path;
    return true;
  }
  if (S_ISLNK(st.st_mode)) {
    // realpath gives null for a dangling link, which then counts as not regular. Its result comes
    // from malloc, so it is freed on both paths, after target has taken a copy.
    char* real = ::realpath(path.c_str(), nullptr);
    struct stat rst;
    const bool regular = real && ::stat(real, &rst) == 0 && S_ISREG(rst.st_mode);
    if (regular) *target = real;
    std::free(real);
    if (regular) return true;
    SetError(error,
             platform::Failed(Text::translate("AtomicFile",
                                              "%1 is a symbolic link to something that is not a regular "
                                              "file (not replaced)")
                                  .Arg({path}),
                              path));
    return false;
  }
  SetError(
      error,
      platform::Failed(
          Text::translate("AtomicFile", "%1 exists and is not a regular file (not replaced)").Arg({path}),
          path));
  return false;
}

// Refuses path when it names one of inputs.
bool NotAnInput(const std::string& path, const InputFiles& inputs, platform::Error* error) {
  const std::string* input = inputs.Find(path);
  if (!input) return true;
  SetError(error, InputWouldBeOverwritten(path, *input));
  return false;
}

}  // namespace

InputFiles::InputFiles(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) Add(path);
}

void InputFiles::Add(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) files_.push_back({st.st_dev, st.st_ino, path});
}

const std::string* InputFiles::Find(const std::string& path) const {
  struct stat st;
  if (files_.empty() || ::stat(path.c_str(), &st) != 0) return nullptr;
  for (const File& f : files_)
    if (f.device == st.st_dev && f.inode == st.st_ino) return &f.name;
  return nullptr;
}

std::string ReplacedFile(const std::string& path) {
  std::string target;
  return ReplaceableTarget(path, &target, nullptr) ? target : path;
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec1, ec2;
  const auto ca = std::filesystem::weakly_canonical(a, ec1);
  const auto cb = std::filesystem::weakly_canonical(b, ec2);
  if (ec1 || ec2) return a == b;
  if (ca == cb) return true;
  // Different canonical paths can still be hard links to one inode. When equivalent reports an
  // error, for example because neither file exists, the answer is false.
  return std::filesystem::equivalent(ca, cb, ec1) && !ec1;
}

platform::Error InputWouldBeOverwritten(const std::string& output, const std::string& input) {
  if (output == input)
    return platform::Failed(
        Text::translate("AtomicFile", "cannot write %1: the input would be overwritten").Arg({output}),
        output);
  return platform::Failed(
      Text::translate("AtomicFile", "cannot write %1: it is the input %2, which would be overwritten")
          .Arg({output, input}),
      output);
}

std::string RandomTempSuffix() {
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  // One generator per thread needs no lock. Eight base-36 digits give about 2.8 * 10^12 names; a
  // clash is still possible, and Open meets it with O_EXCL and a new suffix.
  thread_local std::mt19937_64 generator{std::random_device{}()};
  std::string suffix = ".tmp";
  for (int i = 0; i < 8; ++i) suffix += kDigits[generator() % 36];
  return suffix;
}

AtomicFile::~AtomicFile() { Abort(); }

bool AtomicFile::Open(const std::string& finalPath, platform::Error* error, const InputFiles& inputs) {
  Abort();
  if (!ReplaceableTarget(finalPath, &finalPath_, error) || !NotAnInput(finalPath, inputs, error))
    return false;
  inputs_ = inputs;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = finalPath_ + RandomTempSuffix();
    platform::UniqueFd fd;
    {
      // No ending signal between making the file and registering it.
      EndingSignalsBlocked blocked;
      fd.reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
      if (fd) removal_.Arm(path);
    }
    if (!fd) {
      // Only a name clash is worth another try; other errors, such as a missing folder, would just
      // repeat.
      if (errno == EEXIST) continue;
      SetError(error, CannotCreate(path, errno));
      return false;
    }
    tempPath_ = path;
    file_.reset(::fdopen(fd.get(), "wb"));
    if (!file_) {
      // errno is saved first because closing and unlinking may change it. A failed fdopen leaves
      // the descriptor open, so fd still has to close it.
      const int e = errno;
      fd.reset();
      Discard();
      SetError(error, CannotCreate(path, e));
      return false;
    }
    fd.release();  // the stream has it now
    return true;
  }
  SetError(error,
           platform::Failed(
               Text::translate("AtomicFile", "cannot create a temporary file beside %1").Arg({finalPath_}),
               finalPath_));
  return false;
}

bool AtomicFile::Close(platform::Error* error) {
  // With no stream, success means that a temporary file is waiting for Commit, so a second Close
  // after a good one returns true.
  if (!file_) return !tempPath_.empty();
  const bool flushed = std::fflush(file_.get()) == 0;
  int e = flushed ? 0 : errno;
  // fclose ends the stream even when it fails, so file_ gives it up first and cannot close it
  // twice.
  const bool closed = std::fclose(file_.release()) == 0;
  if (flushed && !closed) e = errno;
  if (flushed && closed) return true;
  Discard();
  SetError(error, CannotWrite(finalPath_, e));
  return false;
}

bool AtomicFile::Commit(platform::Error* error, bool sync) {
  if (tempPath_.empty()) {
    SetError(error, platform::Failed(Text::translate("AtomicFile", "no file is open")));
    return false;
  }
  bool ok = true;
  int e = 0;
  if (file_) {
    // fsync only covers what the kernel already has, so stdio's buffer is flushed first. The errno
    // saved next counts only when ok is false.
    ok = std::fflush(file_.get()) == 0 && (!sync || ::fsync(::fileno(file_.get())) == 0);
    e = errno;
    // The stream is closed whatever happened before; its error is recorded only when flush and
    // sync succeeded, so the first cause is the one reported.
    if (std::fclose(file_.release()) != 0 && ok) {
      ok = false;
      e = errno;
    }
  } else if (sync) {
    // Written by another writer after Close.
    const platform::UniqueFd fd(::open(tempPath_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    ok = fd && ::fsync(fd.get()) == 0;
    e = errno;
  }
  if (!ok) {
    Discard();
    SetError(error, CannotWrite(finalPath_, e));
    return false;
  }
  // Whatever appeared under the name meanwhile must still be replaceable.
  std::string target;
  if (!ReplaceableTarget(finalPath_, &target, error) || !NotAnInput(finalPath_, inputs_, error)) {
    Discard();
    return false;
  }
  if (::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) {
    e = errno;
    Discard();
    SetError(error, CannotCreate(finalPath_, e));
    return false;
  }
  // The temporary name is gone after the rename. Clearing tempPath_ keeps the destructor's Abort
  // from unlinking it.
  tempPath_.clear();
  removal_.Release();
  return true;
}

void AtomicFile::Abort() {
  file_.reset();
  Discard();
}

// Unlinks before Release, so that a signal in between still finds the name registered. With no
// temporary file it deletes nothing, which lets Abort run at the start of Open and in the
// destructor.
void AtomicFile::Discard() {
  if (!tempPath_.empty()) {
    ::unlink(tempPath_.c_str());
    tempPath_.clear();
  }
  removal_.Release();
}

}  // namespace update
