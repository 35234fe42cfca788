#include "update/update_package.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/input_file.h"
#include "platform/unique.h"
#include "platform/win.h"
#include "update/atomic_file.h"
#include "update/le32.h"
#include "update/package_signature.h"
#include "update/signal_cleanup.h"

namespace update {

using platform::Text;

namespace {

// Size of the buffers the unpacking reads and writes through. A multiple of
// the 16-byte block, so the key position of a buffer's first byte is 0.
constexpr std::size_t kIoBuffer = 1 << 20;
static_assert(kIoBuffer % kUnpackBlockSize == 0);

bool IsFolder(const char* path) {
  struct stat st;
  return path && *path && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// pread until count bytes or the end of the file. Returns the bytes read,
// or -1 on an error.
ssize_t ReadAt(int fd, void* buffer, std::size_t count, std::uint64_t offset) {
  auto* p = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = ::pread(fd, p + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

// XORs data with the key repeated every 16 bytes, starting at key position
// 0. Word-wise for speed; the result is the same as byte-wise.
void Scramble(std::uint8_t* data, std::size_t count, const std::uint8_t* key) {
  std::uint64_t k[2];
  std::memcpy(k, key, 16);
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    std::uint64_t w[2];
    std::memcpy(w, data + i, 16);
    w[0] ^= k[0];
    w[1] ^= k[1];
    std::memcpy(data + i, w, 16);
  }
  for (; i < count; ++i) data[i] ^= key[i % 16];
}

std::string ErrnoText() { return std::strerror(errno); }

// The temporary folder made last, for the signal clean-up. Never destroyed:
// an ending signal may come at any time up to the very end.
SignalRemoval& LastTempFolder() {
  static SignalRemoval* removal = new SignalRemoval;
  return *removal;
}

// A member file on its way: written under a temporary name in the folder
// (removed by an ending signal, and by the destructor unless it was put in
// place) and renamed to its own name once whole.
class MemberFile {
 public:
  explicit MemberFile(int dir) : dir_(dir) {}
  ~MemberFile() {
    fd_.reset();
    if (!tempName_.empty()) ::unlinkat(dir_, tempName_.c_str(), 0);
  }
  MemberFile(const MemberFile&) = delete;
  MemberFile& operator=(const MemberFile&) = delete;

  // Creates the temporary file for name (prefix: the folder's path with its
  // '/'). False with errno set when it cannot be made.
  bool Create(const std::string& prefix, const std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string tempName = name + RandomTempSuffix();
      EndingSignalsBlocked blocked;  // none between making it and registering it
      fd_.reset(::openat(dir_, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
      if (fd_) {
        tempName_ = tempName;
        removal_.Arm(prefix + tempName);
        return true;
      }
      if (errno != EEXIST) return false;
    }
    errno = EEXIST;
    return false;
  }
  int get() const { return fd_.get(); }

  // Closes the file and renames it to name: over whatever entry stands
  // there (kReplace; never written through), or only when there is none
  // (kRefuse: EEXIST otherwise). False with errno set on failure.
  bool PutInPlace(const std::string& name, ExistingMember existing) {
    if (const int error = fd_.Close()) {
      errno = error;
      return false;
    }
    if (existing == ExistingMember::kReplace) {
      if (::renameat(dir_, tempName_.c_str(), dir_, name.c_str()) != 0) return false;
    } else if (::renameat2(dir_, tempName_.c_str(), dir_, name.c_str(), RENAME_NOREPLACE) != 0) {
      // A file system that cannot rename without replacing: a hard link
      // fails just as well when the name is taken.
      if (errno != EINVAL && errno != ENOSYS) return false;
      if (::linkat(dir_, tempName_.c_str(), dir_, name.c_str(), 0) != 0) return false;
      ::unlinkat(dir_, tempName_.c_str(), 0);
    }
    tempName_.clear();
    removal_.Release();
    return true;
  }

 private:
  int dir_;
  platform::UniqueFd fd_;
  std::string tempName_;
  SignalRemoval removal_;
};

}  // namespace

std::string EscapedName(std::string_view name) {
  std::string out;
  for (unsigned char c : name) {
    if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void RemoveTempFolderOnSignals() { RemoveOnEndingSignals(); }

bool FileExists(const std::string& name) {
  struct stat st;
  return !name.empty() && ::stat(name.c_str(), &st) == 0;
}

namespace {

// The folder temporary folders are made in: $TMP when it is a folder, else
// $TMPDIR when it is one, else /tmp; without a '/' at the end (but "/").
std::string TempBase() {
  std::string base;
  const char* tmp = std::getenv("TMP");
  const char* tmpdir = std::getenv("TMPDIR");
  if (IsFolder(tmp)) {
    base = tmp;
  } else if (IsFolder(tmpdir)) {
    base = tmpdir;
  } else {
    base = "/tmp";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base;
}

std::string InBase(const std::string& base, const std::string& name) {
  return (base == "/" ? std::string() : base) + "/" + name;
}

// mkdtemp in base, the name starting with "tmp"; with the ending signals
// blocked. "" with *error set when it fails.
std::string MakeFolderIn(const std::string& base, platform::Text* error) {
  std::string templ = InBase(base, "tmpXXXXXX");
  if (::mkdtemp(templ.data()) != nullptr) return templ;  // mode 0700
  if (error)
    *error =
        Text::translate("UpdatePackage", "cannot make a temporary folder in %1: %2").Arg({base, ErrnoText()});
  return "";
}

// Removes the entries of a folder (plain files; a link is removed, not
// followed), then the folder itself (only when it is empty by then).
void RemoveFolderAt(int parent, const std::string& name, int folder) {
  if (DIR* d = ::fdopendir(::dup(folder))) {
    std::vector<std::string> entries;
    while (const dirent* e = ::readdir(d)) {
      const std::string entry = e->d_name;
      if (entry != "." && entry != "..") entries.push_back(entry);
    }
    ::closedir(d);
    for (const std::string& entry : entries) ::unlinkat(folder, entry.c_str(), 0);
  }
  ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

// kRunFolderPrefix and six letters or digits, as TempFolder::Make names.
bool IsRunFolderName(std::string_view name) {
  const std::string_view prefix = kRunFolderPrefix;
  if (name.size() != prefix.size() + 6 || name.substr(0, prefix.size()) != prefix) return false;
  for (char c : name.substr(prefix.size()))
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

std::string MakeTempFolder(platform::Text* error) {
  EndingSignalsBlocked blocked;  // none between making the folder and recording it
  const std::string path = MakeFolderIn(TempBase(), error);
  if (!path.empty()) LastTempFolder().Arm(path, SignalRemoval::Kind::kFolderTree);
  return path;
}

void RemoveStaleTempFolders(const std::string& base) {
  const platform::UniqueFd parent(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!parent) return;
  std::vector<std::string> names;
  if (DIR* d = ::fdopendir(::dup(parent.get()))) {
    while (const dirent* e = ::readdir(d))
      if (IsRunFolderName(e->d_name)) names.push_back(e->d_name);
    ::closedir(d);
  }
  for (const std::string& name : names) {
    // Only a folder (not a link to one) of this user.
    const platform::UniqueFd folder(
        ::openat(parent.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (!folder || ::fstat(folder.get(), &st) != 0 || st.st_uid != ::geteuid()) continue;
    // Its run holds the lock while it lives; so does a sweep of another run.
    if (::flock(folder.get(), LOCK_EX | LOCK_NB) != 0) continue;
    RemoveFolderAt(parent.get(), name, folder.get());
  }
}

bool IsPlainMemberName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name) {
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

int UnpackUpdatePackage(const std::string& packagePath, const std::uint8_t* key, const std::string& folder,
                        platform::Text* why) {
  UnpackDetail detail;
  const int result = UnpackUpdatePackage(packagePath, key, folder, &detail);
  if (why && result == 0) *why = detail.why;
  return result;
}

namespace {

// The unpacking from the package open at packageFd (not closed here; when
// it is -1, openErrno says why it did not open).
int Unpack(int packageFd, int openErrno, const std::string& packagePath, const std::uint8_t* key,
           const std::string& folder, UnpackDetail* detail) {
  UnpackDetail ignored;
  if (!detail) detail = &ignored;
  detail->why = {};
  detail->folderFault = false;
  detail->files.clear();
  auto fail = [&](const Text& reason) {
    detail->why = reason;
    return 0;
  };
  // The folder cannot take the members: not the package's fault.
  auto folderFail = [&](const Text& reason) {
    detail->folderFault = true;
    return fail(reason);
  };
  auto readFail = [&] {
    return fail(Text::translate("UpdatePackage", "cannot read %1: %2").Arg({packagePath, ErrnoText()}));
  };
  if (folder.empty()) return folderFail(Text::translate("UpdatePackage", "no folder to unpack into"));
  if (packageFd < 0)
    return fail(
        Text::translate("UpdatePackage", "cannot open %1: %2").Arg({packagePath, std::strerror(openErrno)}));
  const platform::UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir)
    return folderFail(
        Text::translate("UpdatePackage", "cannot open the folder %1: %2").Arg({folder, ErrnoText()}));
  const std::string prefix = folder.back() == '/' ? folder : folder + "/";

  // No member replaces the package or its signature file, under their own
  // names or through a link: every name is looked at before anything is
  // written. (Without kReplace an existing name is refused anyway.)
  const InputFiles inputs({packagePath, packagePath + kSignatureSuffix});
  for (int i = 0; i < kPackageMembers && detail->existing == ExistingMember::kReplace; ++i) {
    char rawName[kSlotNameSize];
    if (ReadAt(packageFd, rawName, kSlotNameSize, std::uint64_t(kSlotSize) * i) != ssize_t{kSlotNameSize})
      break;
    const std::string name(rawName, ::strnlen(rawName, kSlotNameSize));
    if (!IsPlainMemberName(name)) break;
    if (const std::string* input = inputs.Find(prefix + name))
      return folderFail(InputWouldBeOverwritten(prefix + EscapedName(name), *input).Message());
  }

  std::unique_ptr<std::uint8_t[]> buffer;
  std::uint64_t dataOffset = kDirectorySize;
  std::vector<SignalRemoval> placed;  // the members put in place
  for (int i = 0; i < kPackageMembers; ++i) {
    const std::string slot = std::to_string(i);
    auto shortDirectory = [&] {
      return fail(Text::translate("UpdatePackage", "the package directory is short (slot %1)").Arg({slot}));
    };
    // The name.
    char rawName[kSlotNameSize];
    ssize_t n = ReadAt(packageFd, rawName, kSlotNameSize, std::uint64_t(kSlotSize) * i);
    if (n < 0) return readFail();
    if (n < kSlotNameSize) return shortDirectory();
    const std::string_view name(rawName, ::strnlen(rawName, kSlotNameSize));
    if (!IsPlainMemberName(name))
      return fail(Text::translate("UpdatePackage", "slot %1: '%2' is not a plain file name")
                      .Arg({slot, EscapedName(name)}));

    // The member file: written under a temporary name and renamed when
    // whole, so that its name never holds a part of it. Whatever stands
    // under its name (a file, a hard or symbolic link, a FIFO) is replaced
    // by the rename or refused, never written through.
    const std::string memberName(name);
    const std::string memberPath = prefix + memberName;
    const std::string shownPath = prefix + EscapedName(memberName);
    struct stat existing;
    if (detail->existing == ExistingMember::kRefuse &&
        ::fstatat(dir.get(), memberName.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0)
      return folderFail(
          Text::translate("UpdatePackage", "%1 exists already (not replaced)").Arg({shownPath}));
    MemberFile member(dir.get());
    if (!member.Create(prefix, memberName))
      return folderFail(
          Text::translate("UpdatePackage", "cannot create %1: %2").Arg({shownPath, ErrnoText()}));

    // The size.
    std::uint8_t rawSize[4];
    n = ReadAt(packageFd, rawSize, 4, std::uint64_t(kSlotSize) * i + kSlotNameSize);
    if (n < 0) return readFail();
    if (n < 4) return shortDirectory();
    const std::uint32_t size = GetLe32(rawSize);

    // The data, as the 16-byte block loop takes it: whole blocks until at
    // least `size` bytes are written (one block for size 0); a block is
    // short only at the end of the package. The loop fails when the package
    // ends before `size` bytes have been written. Here the same bytes go
    // through large buffers.
    const std::uint64_t blocks = size == 0 ? 1 : (std::uint64_t(size) + 15) / 16;
    const std::uint64_t wanted = blocks * 16;
    if (!buffer) buffer.reset(new std::uint8_t[kIoBuffer]);
    std::uint64_t written = 0;
    bool atEnd = false;
    while (written < wanted && !atEnd) {
      const std::size_t chunk =
          static_cast<std::size_t>(std::min<std::uint64_t>(kIoBuffer, wanted - written));
      n = ReadAt(packageFd, buffer.get(), chunk, dataOffset + written);
      if (n < 0) return readFail();
      if (static_cast<std::size_t>(n) < chunk) atEnd = true;
      Scramble(buffer.get(), static_cast<std::size_t>(n), key);
      if (!platform::WriteAll(member.get(), buffer.get(), static_cast<std::size_t>(n)))
        return folderFail(
            Text::translate("UpdatePackage", "cannot write %1: %2").Arg({shownPath, ErrnoText()}));
      written += static_cast<std::uint64_t>(n);
    }
    if (written < size)
      return fail(Text::translate("UpdatePackage", "member %1 ('%2') ends beyond the end of the package")
                      .Arg({slot, EscapedName(name)}));
    {
      // Removed by an ending signal until the whole package is unpacked: a
      // stopped unpacking leaves no part of the set.
      EndingSignalsBlocked blocked;
      if (!member.PutInPlace(memberName, detail->existing)) {
        if (errno == EEXIST)
          return folderFail(
              Text::translate("UpdatePackage", "%1 exists already (not replaced)").Arg({shownPath}));
        return folderFail(
            Text::translate("UpdatePackage", "cannot write %1: %2").Arg({shownPath, ErrnoText()}));
      }
      placed.emplace_back().Arm(memberPath);
    }
    detail->files.push_back(memberPath);
    dataOffset += size;
  }
  return 1;
}

}  // namespace

int UnpackUpdatePackage(const std::string& packagePath, const std::uint8_t* key, const std::string& folder,
                        UnpackDetail* detail) {
  // Non-blocking open: a FIFO under the package name must not hang us; its
  // reads then fail (no seeking on a FIFO).
  const platform::UniqueFd package(::open(packagePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  const int openErrno = errno;
  return Unpack(package.get(), openErrno, packagePath, key, folder, detail);
}

int UnpackUpdatePackage(int packageFd, const std::string& packagePath, const std::uint8_t* key,
                        const std::string& folder, UnpackDetail* detail) {
  return Unpack(packageFd, EBADF, packagePath, key, folder, detail);
}

bool TempFolder::Make(platform::Text* error) {
  Remove();
  const std::string base = TempBase();
  RemoveStaleTempFolders(base);
  // Made under a "tmp" name, locked, and only then given the name a later
  // run looks for: a folder under that name is always locked by its run
  // while the run lives.
  EndingSignalsBlocked blocked;  // none between making the folder and recording it
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string made = MakeFolderIn(base, error);
    if (made.empty()) return false;
    platform::UniqueFd lock(::open(made.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!lock || ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
      // No lock here (a file system without them): an ordinary folder,
      // which no later run removes.
      path_ = made;
      LastTempFolder().Arm(path_, SignalRemoval::Kind::kFolderTree);
      return true;
    }
    const std::string named = InBase(base, kRunFolderPrefix + made.substr(made.size() - 6));
    const bool renamed = ::renameat2(AT_FDCWD, made.c_str(), AT_FDCWD, named.c_str(), RENAME_NOREPLACE) == 0;
    if (!renamed && errno == EEXIST) {
      ::rmdir(made.c_str());
      continue;
    }
    // Not renamed otherwise (a file system that cannot rename so): the
    // ordinary folder, as above.
    path_ = renamed ? named : made;
    lock_ = std::move(lock);
    LastTempFolder().Arm(path_, SignalRemoval::Kind::kFolderTree);
    return true;
  }
  if (error)
    *error = Text::translate("UpdatePackage", "cannot make a temporary folder in %1: %2")
                 .Arg({base, std::strerror(EEXIST)});
  return false;
}

void TempFolder::Own(const std::vector<std::string>& files) {
  files_.insert(files_.end(), files.begin(), files.end());
}

void TempFolder::Remove() {
  if (path_.empty()) return;
  for (const auto& path : files_) ::unlink(path.c_str());
  ::rmdir(path_.c_str());
  LastTempFolder().Release();
  lock_.reset();  // last: a folder left behind is a later run's to remove
  path_.clear();
  files_.clear();
}

bool PackUpdatePackage(const std::string& outPath, const std::vector<PackageMember>& members,
                       const std::uint8_t* key, std::string* error,
                       const std::vector<std::string>& alsoRead) {
  auto fail = [&](const Text& what) {
    if (error) *error = what.local;
    return false;
  };
  if (members.size() != static_cast<std::size_t>(kPackageMembers))
    return fail(Text::translate("UpdatePackage", "a package holds exactly 3 members, not %1")
                    .Arg({std::to_string(members.size())}));

  // Sizes first: the directory comes before the data.
  std::uint32_t sizes[kPackageMembers];
  std::vector<platform::UniqueFd> sources;  // none for a member given as data
  for (int i = 0; i < kPackageMembers; ++i) {
    const PackageMember& m = members[i];
    if (m.name.size() > static_cast<std::size_t>(kSlotNameSize))
      return fail(Text::translate("UpdatePackage", "member name '%1' is longer than 28 bytes")
                      .Arg({EscapedName(m.name)}));
    if (!IsPlainMemberName(m.name))
      return fail(Text::translate("UpdatePackage", "member name '%1' is not a plain file name")
                      .Arg({EscapedName(m.name)}));
    for (int j = 0; j < i; ++j) {
      if (members[j].name == m.name)
        return fail(
            Text::translate("UpdatePackage", "member name '%1' is given twice").Arg({EscapedName(m.name)}));
    }
    std::uint64_t size = m.data.size();
    if (!m.sourcePath.empty()) {
      struct stat st;
      bool notRegular = false;
      platform::UniqueFd fd(platform::OpenRegularFile(m.sourcePath, &st, &notRegular));
      if (notRegular)
        return fail(Text::translate("UpdatePackage", "%1 is not a regular file").Arg({m.sourcePath}));
      if (!fd)
        return fail(Text::translate("UpdatePackage", "cannot open %1: %2").Arg({m.sourcePath, ErrnoText()}));
      size = static_cast<std::uint64_t>(st.st_size);
      sources.push_back(std::move(fd));
    } else {
      sources.emplace_back();
    }
    if (size > 0xFFFFFFFFull)
      return fail(
          Text::translate("UpdatePackage", "member %1 is 4 GiB or larger").Arg({EscapedName(m.name)}));
    sizes[i] = static_cast<std::uint32_t>(size);
  }

  // Never over a member's file, nor another file the caller read.
  InputFiles inputs(alsoRead);
  for (const PackageMember& m : members)
    if (!m.sourcePath.empty()) inputs.Add(m.sourcePath);
  AtomicFile out;
  platform::Error outError;
  if (!out.Open(outPath, &outError, inputs)) return fail(outError.Message());
  std::uint8_t directory[kDirectorySize] = {};
  for (int i = 0; i < kPackageMembers; ++i) {
    std::uint8_t* slot = directory + i * kSlotSize;
    std::memcpy(slot, members[i].name.data(), members[i].name.size());
    PutLe32(slot + kSlotNameSize, sizes[i]);
  }
  auto writeError = [&]() {
    return fail(Text::translate("UpdatePackage", "cannot write %1: %2").Arg({outPath, ErrnoText()}));
  };
  if (std::fwrite(directory, 1, sizeof directory, out.stream()) != sizeof directory) return writeError();

  std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[kIoBuffer]);
  for (int i = 0; i < kPackageMembers; ++i) {
    const PackageMember& m = members[i];
    std::uint64_t done = 0;
    while (done < sizes[i]) {
      const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(kIoBuffer, sizes[i] - done));
      if (sources[i]) {
        ssize_t n = ReadAt(sources[i].get(), buffer.get(), chunk, done);
        if (n < 0)
          return fail(
              Text::translate("UpdatePackage", "cannot read %1: %2").Arg({m.sourcePath, ErrnoText()}));
        if (static_cast<std::size_t>(n) != chunk)
          return fail(
              Text::translate("UpdatePackage", "%1 became shorter while it was packed").Arg({m.sourcePath}));
      } else {
        std::memcpy(buffer.get(), m.data.data() + done, chunk);
      }
      Scramble(buffer.get(), chunk, key);  // chunk starts at a multiple of 16
      if (std::fwrite(buffer.get(), 1, chunk, out.stream()) != chunk) return writeError();
      done += chunk;
    }
  }
  if (!out.Commit(&outError)) return fail(outError.Message());
  return true;
}

}  // namespace update
