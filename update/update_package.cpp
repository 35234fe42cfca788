#include "update/update_package.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/input_file.h"
#include "platform/win.h"
#include "update/atomic_file.h"
#include "update/le32.h"

namespace update {

namespace {

// Size of the buffers the unpacking reads and writes through. A multiple of
// the 16-byte block, so the key position of a buffer's first byte is 0.
constexpr std::size_t kIoBuffer = 1 << 20;
static_assert(kIoBuffer % kUnpackBlockSize == 0);

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int Close() {
    int r = fd_ >= 0 ? ::close(fd_) : 0;
    fd_ = -1;
    return r;
  }

 private:
  int fd_;
};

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

// ---- the temporary folder a signal removes

// The folder, for the signal handler: written before `armed` is set and
// only while it is clear, so the handler never reads a half-written path.
char g_signalFolder[PATH_MAX];
volatile sig_atomic_t g_signalFolderArmed = 0;

void ArmSignalFolder(const std::string& path) {
  g_signalFolderArmed = 0;
  if (path.size() >= sizeof g_signalFolder) return;
  std::memcpy(g_signalFolder, path.c_str(), path.size() + 1);
  g_signalFolderArmed = 1;
}

struct LinuxDirent64 {
  std::uint64_t d_ino;
  std::int64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

// Removes every entry of the folder and then the folder itself, with
// async-signal-safe calls only. The folder is a private one of ours: its
// entries are plain files.
void WipeFolder(const char* path) {
  const int dir = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir >= 0) {
    // Removing entries while reading the folder may skip some: read it
    // again until a pass removes nothing.
    for (int pass = 0; pass < 8; ++pass) {
      bool removed = false;
      ::lseek(dir, 0, SEEK_SET);
      alignas(8) char buf[4096];
      for (;;) {
        const long n = ::syscall(SYS_getdents64, dir, buf, sizeof buf);
        if (n <= 0) break;
        for (long at = 0; at < n;) {
          const auto* e = reinterpret_cast<const LinuxDirent64*>(buf + at);
          const char* name = e->d_name;
          const bool self = name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
          if (!self && ::unlinkat(dir, name, 0) == 0) removed = true;
          at += e->d_reclen;
        }
      }
      if (!removed) break;
    }
    ::close(dir);
  }
  ::rmdir(path);
}

void OnEndingSignal(int sig) {
  const int savedErrno = errno;
  if (g_signalFolderArmed) WipeFolder(g_signalFolder);
  g_signalFolderArmed = 0;
  errno = savedErrno;
  // The handler was reset on entry (SA_RESETHAND): the signal, raised
  // again, ends the program with the usual status.
  ::raise(sig);
}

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

void RemoveTempFolderOnSignals() {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_handler = &OnEndingSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    ::sigaction(sig, &sa, nullptr);
  }
}

bool FileExists(const std::string& name) {
  struct stat st;
  return !name.empty() && ::stat(name.c_str(), &st) == 0;
}

std::string MakeTempFolder(std::string* error) {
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
  std::string templ = (base == "/" ? std::string() : base) + "/tmpXXXXXX";
  std::vector<char> buffer(templ.begin(), templ.end());
  buffer.push_back('\0');
  // No ending signal between making the folder and recording it.
  sigset_t ending, previous;
  sigemptyset(&ending);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, sig);
  ::pthread_sigmask(SIG_BLOCK, &ending, &previous);
  const bool made = ::mkdtemp(buffer.data()) != nullptr;  // mode 0700
  const int e = errno;
  if (made) ArmSignalFolder(buffer.data());
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (!made) {
    if (error) *error = "cannot make a temporary folder in " + base + ": " + std::strerror(e);
    return "";
  }
  return buffer.data();
}

bool IsPlainMemberName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name) {
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

int UnpackUpdatePackage(const std::string& packagePath, const std::uint8_t* key, const std::string& folder,
                        std::string* why) {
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
  detail->why.clear();
  detail->folderFault = false;
  detail->files.clear();
  auto fail = [&](const std::string& reason) {
    detail->why = reason;
    return 0;
  };
  // The folder cannot take the members: not the package's fault.
  auto folderFail = [&](const std::string& reason) {
    detail->folderFault = true;
    return fail(reason);
  };
  if (folder.empty()) return folderFail("no folder to unpack into");
  if (packageFd < 0) return fail("cannot open " + packagePath + ": " + std::strerror(openErrno));
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return folderFail("cannot open the folder " + folder + ": " + ErrnoText());
  const std::string prefix = folder.back() == '/' ? folder : folder + "/";

  std::unique_ptr<std::uint8_t[]> buffer;
  std::uint64_t dataOffset = kDirectorySize;
  for (int i = 0; i < kPackageMembers; ++i) {
    const std::string slot = "slot " + std::to_string(i);
    // The name.
    char rawName[kSlotNameSize];
    ssize_t n = ReadAt(packageFd, rawName, kSlotNameSize, std::uint64_t(kSlotSize) * i);
    if (n < 0) return fail("cannot read " + packagePath + ": " + ErrnoText());
    if (n < kSlotNameSize) return fail("the package directory is short (" + slot + ")");
    const std::string_view name(rawName, ::strnlen(rawName, kSlotNameSize));
    if (!IsPlainMemberName(name))
      return fail(slot + ": '" + EscapedName(name) + "' is not a plain file name");

    // The member file, always a new one: whatever stands under its name (a
    // file, a hard or symbolic link, a FIFO) is removed first or refused,
    // never written through.
    const std::string memberName(name);
    const std::string memberPath = prefix + memberName;
    const std::string shownPath = prefix + EscapedName(memberName);
    if (detail->existing == ExistingMember::kReplace && ::unlinkat(dir.get(), memberName.c_str(), 0) != 0 &&
        errno != ENOENT)
      return folderFail("cannot replace " + shownPath + ": " + ErrnoText());
    Fd member(::openat(dir.get(), memberName.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
    if (member.get() < 0) {
      if (errno == EEXIST) return folderFail(shownPath + " exists already (not replaced)");
      return folderFail("cannot create " + shownPath + ": " + ErrnoText());
    }
    detail->files.push_back(memberPath);

    // The size.
    std::uint8_t rawSize[4];
    n = ReadAt(packageFd, rawSize, 4, std::uint64_t(kSlotSize) * i + kSlotNameSize);
    if (n < 0) return fail("cannot read " + packagePath + ": " + ErrnoText());
    if (n < 4) return fail("the package directory is short (" + slot + ")");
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
      if (n < 0) return fail("cannot read " + packagePath + ": " + ErrnoText());
      if (static_cast<std::size_t>(n) < chunk) atEnd = true;
      Scramble(buffer.get(), static_cast<std::size_t>(n), key);
      if (!platform::WriteAll(member.get(), buffer.get(), static_cast<std::size_t>(n)))
        return folderFail("cannot write " + shownPath + ": " + ErrnoText());
      written += static_cast<std::uint64_t>(n);
    }
    if (written < size)
      return fail("member " + std::to_string(i) + " ('" + EscapedName(name) +
                  "') ends beyond the end of the package");
    if (member.Close() != 0) return folderFail("cannot write " + shownPath + ": " + ErrnoText());
    dataOffset += size;
  }
  return 1;
}

}  // namespace

int UnpackUpdatePackage(const std::string& packagePath, const std::uint8_t* key, const std::string& folder,
                        UnpackDetail* detail) {
  // Non-blocking open: a FIFO under the package name must not hang us; its
  // reads then fail (no seeking on a FIFO).
  Fd package(::open(packagePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  const int openErrno = errno;
  return Unpack(package.get(), openErrno, packagePath, key, folder, detail);
}

int UnpackUpdatePackage(int packageFd, const std::string& packagePath, const std::uint8_t* key,
                        const std::string& folder, UnpackDetail* detail) {
  return Unpack(packageFd, EBADF, packagePath, key, folder, detail);
}

bool TempFolder::Make(std::string* error) {
  Remove();
  path_ = MakeTempFolder(error);
  return !path_.empty();
}

void TempFolder::Own(const std::vector<std::string>& files) {
  files_.insert(files_.end(), files.begin(), files.end());
}

void TempFolder::Remove() {
  if (path_.empty()) return;
  for (const auto& path : files_) ::unlink(path.c_str());
  ::rmdir(path_.c_str());
  g_signalFolderArmed = 0;
  path_.clear();
  files_.clear();
}

bool PackUpdatePackage(const std::string& outPath, const std::vector<PackageMember>& members,
                       const std::uint8_t* key, std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = what;
    return false;
  };
  if (members.size() != static_cast<std::size_t>(kPackageMembers))
    return fail("a package holds exactly 3 members, not " + std::to_string(members.size()));

  // Sizes first: the directory comes before the data.
  std::uint32_t sizes[kPackageMembers];
  std::vector<std::unique_ptr<Fd>> sources;
  for (int i = 0; i < kPackageMembers; ++i) {
    const PackageMember& m = members[i];
    if (m.name.size() > static_cast<std::size_t>(kSlotNameSize))
      return fail("member name '" + EscapedName(m.name) + "' is longer than 28 bytes");
    if (!IsPlainMemberName(m.name))
      return fail("member name '" + EscapedName(m.name) + "' is not a plain file name");
    for (int j = 0; j < i; ++j) {
      if (members[j].name == m.name) return fail("member name '" + EscapedName(m.name) + "' is given twice");
    }
    std::uint64_t size = m.data.size();
    if (!m.sourcePath.empty()) {
      struct stat st;
      bool notRegular = false;
      auto fd = std::make_unique<Fd>(platform::OpenRegularFile(m.sourcePath, &st, &notRegular));
      if (notRegular) return fail(m.sourcePath + " is not a regular file");
      if (fd->get() < 0) return fail("cannot open " + m.sourcePath + ": " + ErrnoText());
      size = static_cast<std::uint64_t>(st.st_size);
      sources.push_back(std::move(fd));
    } else {
      sources.push_back(nullptr);
    }
    if (size > 0xFFFFFFFFull) return fail("member " + EscapedName(m.name) + " is 4 GiB or larger");
    sizes[i] = static_cast<std::uint32_t>(size);
  }

  AtomicFile out;
  if (!out.Open(outPath, error)) return false;
  std::uint8_t directory[kDirectorySize] = {};
  for (int i = 0; i < kPackageMembers; ++i) {
    std::uint8_t* slot = directory + i * kSlotSize;
    std::memcpy(slot, members[i].name.data(), members[i].name.size());
    PutLe32(slot + kSlotNameSize, sizes[i]);
  }
  auto writeError = [&]() { return fail("cannot write " + outPath + ": " + ErrnoText()); };
  if (std::fwrite(directory, 1, sizeof directory, out.stream()) != sizeof directory) return writeError();

  std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[kIoBuffer]);
  for (int i = 0; i < kPackageMembers; ++i) {
    const PackageMember& m = members[i];
    std::uint64_t done = 0;
    while (done < sizes[i]) {
      const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(kIoBuffer, sizes[i] - done));
      if (sources[i]) {
        ssize_t n = ReadAt(sources[i]->get(), buffer.get(), chunk, done);
        if (n < 0) return fail("cannot read " + m.sourcePath + ": " + ErrnoText());
        if (static_cast<std::size_t>(n) != chunk)
          return fail(m.sourcePath + " became shorter while it was packed");
      } else {
        std::memcpy(buffer.get(), m.data.data() + done, chunk);
      }
      Scramble(buffer.get(), chunk, key);  // chunk starts at a multiple of 16
      if (std::fwrite(buffer.get(), 1, chunk, out.stream()) != chunk) return writeError();
      done += chunk;
    }
  }
  return out.Commit(error);
}

}  // namespace update
