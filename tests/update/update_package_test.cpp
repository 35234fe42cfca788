#include "update/update_package.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "support/files.h"
#include "support/run_program.h"
#include "update/download_image.h"

namespace update {
namespace {

using testsupport::Bytes;
using testsupport::ReadBytes;
using testsupport::TempDir;

const std::uint8_t kKey[16] = {'K', 'e', 'y', '-', 'f', 'o', 'r', '-', 't', 'e', 's', 't', 's', '!', '!', 0};
const std::uint8_t kOtherKey[16] = {'o', 't', 'h', 'e', 'r', '-', 'k', 'e',
                                    'y', '-', 'x', 'x', 'x', 'x', 'x', 0};

// A slot as raw bytes: 28 name bytes (zero-filled) and a 32-bit size.
struct Slot {
  std::string name;  // up to 28 bytes, copied as they stand
  std::uint32_t size;
};

Bytes Directory(const std::vector<Slot>& slots) {
  Bytes d(slots.size() * kSlotSize, 0);
  for (std::size_t i = 0; i < slots.size(); ++i) {
    std::memcpy(&d[i * kSlotSize], slots[i].name.data(), std::min<std::size_t>(28, slots[i].name.size()));
    for (int b = 0; b < 4; ++b)
      d[i * kSlotSize + 28 + b] = static_cast<std::uint8_t>(slots[i].size >> (8 * b));
  }
  return d;
}

Bytes Scrambled(const Bytes& plain, const std::uint8_t* key) {
  Bytes out = plain;
  for (std::size_t j = 0; j < out.size(); ++j) out[j] ^= key[j % 16];
  return out;
}

// A package: the directory, then each member's data scrambled on its own.
Bytes Package(const std::vector<Slot>& slots, const std::vector<Bytes>& plain,
              const std::uint8_t* key = kKey) {
  Bytes p = Directory(slots);
  for (const auto& m : plain) {
    Bytes s = Scrambled(m, key);
    p.insert(p.end(), s.begin(), s.end());
  }
  return p;
}

// The unpacking written out literally, 16-byte block by block, as the model
// the fast implementation must match: result and every file written. A
// member appears under its name only when whole.
int ModelUnpack(const Bytes& pkg, const std::uint8_t* key, std::map<std::string, Bytes>* files) {
  std::uint64_t dataOffset = 96;
  std::uint32_t previous = 0;
  for (int i = 0; i < 3; ++i) {
    if (pkg.size() < std::size_t(32 * i + 28)) return 0;
    std::string name(reinterpret_cast<const char*>(&pkg[32 * i]),
                     strnlen(reinterpret_cast<const char*>(&pkg[32 * i]), 28));
    if (!IsPlainMemberName(name)) return 0;
    Bytes file;
    if (pkg.size() < std::size_t(32 * i + 32)) return 0;
    const std::uint8_t* s = &pkg[32 * i + 28];
    const std::uint32_t size = s[0] | (s[1] << 8) | (s[2] << 16) | (std::uint32_t(s[3]) << 24);
    if (i > 0) dataOffset += previous;
    previous = size;
    std::uint64_t pos = dataOffset, written = 0;
    do {
      const std::uint64_t avail = pos < pkg.size() ? pkg.size() - pos : 0;
      const std::uint64_t n = std::min<std::uint64_t>(16, avail);
      for (std::uint64_t k = 0; k < n; ++k) file.push_back(pkg[pos + k] ^ key[k]);
      pos += n;
      written += n;
      if (n == 0 && written < size) return 0;  // no progress: the package ended
    } while (written < size);
    (*files)[name] = file;
  }
  return 1;
}

class UnpackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.path().empty());
    folder_ = root_ / "unpacked";
    ASSERT_EQ(::mkdir(folder_.c_str(), 0700), 0);
  }
  int Unpack(const Bytes& package, const std::uint8_t* key = kKey) {
    EXPECT_TRUE(testsupport::WriteBytes(root_ / "qdpk.dll", package));
    return UnpackUpdatePackage(root_ / "qdpk.dll", key, folder_, &detail_);
  }
  std::map<std::string, Bytes> FolderFiles() const {
    std::map<std::string, Bytes> files;
    for (const auto& name : testsupport::ListTree(folder_)) files[name] = ReadBytes(folder_ + "/" + name);
    return files;
  }
  // Everything under the test's root except the package and the folder's
  // own files: must stay exactly as before.
  std::vector<std::string> Outside() const {
    std::vector<std::string> out;
    for (const auto& e : testsupport::ListTree(root_.path()))
      if (e.rfind("unpacked/", 0) != 0 && e != "qdpk.dll") out.push_back(e);
    return out;
  }

  TempDir root_;
  std::string folder_;
  UnpackDetail detail_;  // of the last Unpack
};

TEST_F(UnpackTest, EdgeCasesOfTheBlockRule) {
  const Bytes a = testsupport::RandomBytes(64, 1), b = testsupport::RandomBytes(64, 2),
              c = testsupport::RandomBytes(64, 3);
  auto first = [](const Bytes& x, std::size_t n) { return Bytes(x.begin(), x.begin() + n); };
  struct Case {
    const char* what;
    std::vector<Slot> slots;
    std::vector<Bytes> data;
    std::map<std::string, Bytes> expected;  // plain contents
  };
  // Expected bytes beyond a member's size: the next member's plain bytes,
  // scrambled with that member's key positions, decoded with this one's.
  auto spill = [](const Bytes& next, std::size_t n, std::size_t at) {
    Bytes out;
    for (std::size_t k = 0; k < n; ++k) out.push_back(next[k] ^ kKey[k % 16] ^ kKey[(at + k) % 16]);
    return out;
  };
  auto concat = [](Bytes x, const Bytes& y) {
    x.insert(x.end(), y.begin(), y.end());
    return x;
  };
  const std::string name28(28, 'n');
  const Case cases[] = {
      {"sizes 32, 64, 16",
       {{"edogvoice.hdr", 32}, {"edogmap.hdr", 64}, {"edogsoftware.hdr", 16}},
       {first(a, 32), b, first(c, 16)},
       {{"edogvoice.hdr", first(a, 32)}, {"edogmap.hdr", b}, {"edogsoftware.hdr", first(c, 16)}}},
      {"size 20 then more: 32 bytes",
       {{"v", 20}, {"m", 16}, {"s", 16}},
       {first(a, 20), first(b, 16), first(c, 16)},
       {{"v", concat(first(a, 20), spill(b, 12, 20))}, {"m", first(b, 16)}, {"s", first(c, 16)}}},
      {"size 0 not last: the next 16 bytes",
       {{"v", 0}, {"m", 16}, {"s", 16}},
       {Bytes{}, first(b, 16), first(c, 16)},
       {{"v", first(b, 16)}, {"m", first(b, 16)}, {"s", first(c, 16)}}},
      {"last of size 20 at the end: exactly 20",
       {{"v", 16}, {"m", 16}, {"s", 20}},
       {first(a, 16), first(b, 16), first(c, 20)},
       {{"v", first(a, 16)}, {"m", first(b, 16)}, {"s", first(c, 20)}}},
      {"last of size 0 at the end: empty",
       {{"v", 16}, {"m", 16}, {"s", 0}},
       {first(a, 16), first(b, 16), Bytes{}},
       {{"v", first(a, 16)}, {"m", first(b, 16)}, {"s", Bytes{}}}},
      {"software in slot 0, 28-byte name used whole",
       {{"edogsoftware.hdr", 16}, {name28, 16}, {"edogvoice.hdr", 16}},
       {first(a, 16), first(b, 16), first(c, 16)},
       {{"edogsoftware.hdr", first(a, 16)}, {name28, first(b, 16)}, {"edogvoice.hdr", first(c, 16)}}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    for (const auto& e : testsupport::ListTree(folder_)) ::unlink((folder_ + "/" + e).c_str());
    const Bytes pkg = Package(k.slots, k.data);
    EXPECT_EQ(Unpack(pkg), 1);
    EXPECT_EQ(FolderFiles(), k.expected);
    std::map<std::string, Bytes> model;
    EXPECT_EQ(ModelUnpack(pkg, kKey, &model), 1);
    EXPECT_EQ(model, k.expected);
  }
  // The list holds full paths in writing order.
  ASSERT_GE(detail_.files.size(), 3u);
  EXPECT_EQ(detail_.files[detail_.files.size() - 3], folder_ + "/edogsoftware.hdr");
}

TEST_F(UnpackTest, MatchesTheBlockByBlockModelOnRandomPackages) {
  std::mt19937 gen(20261217);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<Slot> slots;
    std::size_t total = 0;
    for (int i = 0; i < 3; ++i) {
      std::uint32_t size = gen() % 4 == 0 ? gen() % 4 : gen() % 3000;
      slots.push_back({"m" + std::to_string(gen() % 4), size});  // names may repeat
      total += size;
    }
    Bytes pkg = Directory(slots);
    Bytes data = testsupport::RandomBytes(total, static_cast<std::uint32_t>(round));
    pkg.insert(pkg.end(), data.begin(), data.end());
    // Cut some packages anywhere (inside the directory, inside a member).
    if (gen() % 3 == 0) pkg.resize(gen() % (pkg.size() + 1));
    for (const auto& e : testsupport::ListTree(folder_)) ::unlink((folder_ + "/" + e).c_str());
    std::map<std::string, Bytes> model;
    const int expected = ModelUnpack(pkg, kKey, &model);
    ASSERT_EQ(Unpack(pkg), expected);
    ASSERT_EQ(FolderFiles(), model);
  }
}

TEST_F(UnpackTest, RoundTripsWithPack) {
  const std::vector<std::vector<std::size_t>> sizeSets = {
      {32, 64, 16}, {20, 0, 5}, {1, 17, 1000003}, {0, 0, 0}, {2 * 1024 * 1024 + 3, 15, 16}};
  const char* names[] = {"edogvoice.hdr", "edogmap.hdr", "edogsoftware.hdr"};
  for (const auto& sizes : sizeSets) {
    SCOPED_TRACE(std::to_string(sizes[0]) + "/" + std::to_string(sizes[1]) + "/" + std::to_string(sizes[2]));
    std::vector<PackageMember> members;
    for (int i = 0; i < 3; ++i) {
      PackageMember m;
      m.name = names[i];
      m.data = testsupport::RandomBytes(sizes[i], 100 + i);
      if (i == 1) {  // one member from a file, the others from memory
        m.sourcePath = root_ / "member";
        ASSERT_TRUE(testsupport::WriteBytes(m.sourcePath, m.data));
      }
      members.push_back(m);
    }
    std::string error;
    ASSERT_TRUE(PackUpdatePackage(root_ / "qdpk.dll", members, kKey, &error)) << error;
    const Bytes pkg = ReadBytes(root_ / "qdpk.dll");
    ASSERT_EQ(pkg.size(), 96 + sizes[0] + sizes[1] + sizes[2]);
    ASSERT_EQ(UnpackUpdatePackage(root_ / "qdpk.dll", kKey, folder_), 1);
    for (int i = 0; i < 3; ++i) {
      const Bytes got = ReadBytes(folder_ + "/" + names[i]);
      // Each member file holds its size rounded up to 16 (16 for 0), except
      // the last, which ends with the package.
      const std::size_t expectedSize =
          i == 2 ? sizes[i]
                 : std::min<std::size_t>(sizes[i] == 0 ? 16 : (sizes[i] + 15) / 16 * 16,
                                         pkg.size() - 96 - (i ? sizes[0] : 0) - (i > 1 ? sizes[1] : 0));
      ASSERT_EQ(got.size(), expectedSize) << names[i];
      ASSERT_TRUE(std::equal(members[i].data.begin(), members[i].data.end(), got.begin())) << names[i];
    }
    std::map<std::string, Bytes> model;
    EXPECT_EQ(ModelUnpack(pkg, kKey, &model), 1);
    EXPECT_EQ(FolderFiles(), model);
  }
}

TEST_F(UnpackTest, WrongKeyUnpacksButTheImagesHaveNoMarker) {
  Bytes image(HEADER_BLOCK_SIZE + 64, 0);
  image[0] = '$';
  ASSERT_EQ(Unpack(Package({{"edogvoice.hdr", 1088}, {"edogmap.hdr", 1088}, {"edogsoftware.hdr", 1088}},
                           {image, image, image}),
                   kOtherKey),
            1);
  const Bytes got = ReadBytes(folder_ + "/edogmap.hdr");
  DownloadHeader h;
  EXPECT_EQ(DecodeDownloadHeader(got.data(), got.size(), &h), HeaderStatus::kNoMarker);
}

TEST_F(UnpackTest, HostilePackagesFailAndWriteNothingOutside) {
  const Bytes d16 = testsupport::RandomBytes(16, 5);
  struct Case {
    const char* what;
    Bytes package;
    std::vector<std::string> written;  // files expected in the folder afterwards: whole members only
  };
  auto pkg = [&](std::vector<Slot> s) {
    Bytes p = Directory(s);
    for (int i = 0; i < 3; ++i) p.insert(p.end(), d16.begin(), d16.end());
    return p;
  };
  auto cut = [](Bytes b, std::size_t n) {
    b.resize(n);
    return b;
  };
  const Bytes good = pkg({{"a", 16}, {"b", 16}, {"c", 16}});
  const Case cases[] = {
      {"traversal", pkg({{"../escaped", 16}, {"b", 16}, {"c", 16}}), {}},
      {"dot dot", pkg({{"..", 16}, {"b", 16}, {"c", 16}}), {}},
      {"dot", pkg({{".", 16}, {"b", 16}, {"c", 16}}), {}},
      {"empty name", pkg({{"", 16}, {"b", 16}, {"c", 16}}), {}},
      {"absolute", pkg({{"/tmp/escaped", 16}, {"b", 16}, {"c", 16}}), {}},
      {"backslash in slot 1", pkg({{"a", 16}, {"..\\escaped", 16}, {"c", 16}}), {"a"}},
      {"folder separator in slot 2", pkg({{"a", 16}, {"b", 16}, {"sub/c", 16}}), {"a", "b"}},
      {"control character", pkg({{"a\nb", 16}, {"b", 16}, {"c", 16}}), {}},
      {"delete character", pkg({{"a\x7f", 16}, {"b", 16}, {"c", 16}}), {}},
      {"empty file", {}, {}},
      {"directory cut in a name", cut(good, 40), {}},
      {"directory cut in a size", cut(good, 30), {}},
      {"directory cut before slot 2's size", cut(good, 95), {}},
      {"size beyond the file", pkg({{"a", 0xFFFFFFFFu}, {"b", 16}, {"c", 16}}), {}},
      {"last member cut", cut(good, 96 + 40), {"a", "b"}},
      {"data offset beyond the file", pkg({{"a", 0x7FFFFFFF}, {"b", 0x7FFFFFFF}, {"c", 16}}), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : testsupport::ListTree(folder_)) ::unlink((folder_ + "/" + e).c_str());
    const auto before = Outside();
    EXPECT_EQ(Unpack(c.package), 0);
    EXPECT_EQ(Outside(), before);
    EXPECT_EQ(testsupport::ListTree(folder_), c.written);
  }
  EXPECT_FALSE(FileExists("/tmp/escaped"));
}

TEST_F(UnpackTest, ZeroSizesFollowTheBlockRule) {
  // All sizes 0, no data: three empty files (each read meets the end of the
  // package with nothing left to write). Sizes 0 then data: 16-byte files.
  EXPECT_EQ(Unpack(Directory({{"a", 0}, {"b", 0}, {"c", 0}})), 1);
  EXPECT_EQ(FolderFiles(), (std::map<std::string, Bytes>{{"a", {}}, {"b", {}}, {"c", {}}}));
  Bytes withData = Directory({{"a", 0}, {"b", 0}, {"c", 0}});
  withData.resize(withData.size() + 20, 0);
  EXPECT_EQ(Unpack(withData), 1);
  EXPECT_EQ(ReadBytes(folder_ + "/a").size(), 16u);
  EXPECT_EQ(ReadBytes(folder_ + "/c").size(), 16u);
}

// Whatever stands in the folder under a member's name is never written
// through: a file, a hard link to a file outside, a symbolic link, a FIFO.
// The run's way (kReplace) renames the whole member over it; kRefuse
// (zentro-tool unpack without --force) fails and leaves it.
TEST_F(UnpackTest, ExistingNamesAreReplacedOrRefusedNeverWrittenThrough) {
  const Bytes victim = {'k', 'e', 'e', 'p'};
  const Bytes d = testsupport::RandomBytes(48, 1);
  Bytes p = Directory({{"a", 16}, {"b", 16}, {"c", 16}});
  p.insert(p.end(), d.begin(), d.end());
  ASSERT_TRUE(testsupport::WriteBytes(root_ / "qdpk.dll", p));
  struct Case {
    const char* what;
    std::function<void(const std::string& path)> plant;  // puts something at folder/b
  };
  const Case cases[] = {
      {"file", [&](const std::string& path) { testsupport::WriteBytes(path, victim); }},
      {"hard link",
       [&](const std::string& path) { ASSERT_EQ(::link((root_ / "victim").c_str(), path.c_str()), 0); }},
      {"symbolic link",
       [&](const std::string& path) { ASSERT_EQ(::symlink((root_ / "victim").c_str(), path.c_str()), 0); }},
      {"FIFO", [&](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
  };
  for (const Case& c : cases) {
    for (ExistingMember mode : {ExistingMember::kRefuse, ExistingMember::kReplace}) {
      SCOPED_TRACE(std::string(c.what) + (mode == ExistingMember::kRefuse ? ", refuse" : ", replace"));
      for (const auto& e : std::filesystem::directory_iterator(folder_)) std::filesystem::remove(e.path());
      ASSERT_TRUE(testsupport::WriteBytes(root_ / "victim", victim));
      c.plant(folder_ + "/b");
      UnpackDetail detail;
      detail.existing = mode;
      const int result = UnpackUpdatePackage(root_ / "qdpk.dll", kKey, folder_, &detail);
      EXPECT_EQ(ReadBytes(root_ / "victim"), victim) << "written through";
      if (mode == ExistingMember::kRefuse) {
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(detail.folderFault);
        EXPECT_NE(detail.why.source.find("exists already"), std::string::npos) << detail.why.source;
        EXPECT_FALSE(FileExists(folder_ + "/c"));
      } else {
        EXPECT_EQ(result, 1) << detail.why.source;
        struct stat st;
        ASSERT_EQ(::lstat((folder_ + "/b").c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_nlink, 1u);
        EXPECT_EQ(ReadBytes(folder_ + "/b").size(), 16u);
      }
    }
  }
}

TEST_F(UnpackTest, FifoPackageNeverHangs) {
  ASSERT_EQ(::mkfifo((root_ / "fifo.dll").c_str(), 0600), 0);
  EXPECT_EQ(UnpackUpdatePackage(root_ / "fifo.dll", kKey, root_ / "unpacked"), 0);
}

// Names from a package appear in error texts with every byte outside
// printable ASCII escaped (a terminal never sees raw control or 8-bit bytes).
TEST_F(UnpackTest, NamesInErrorTextsAreEscaped) {
  const std::string hostile =
      "\x9b"
      "31m\xe4\xb8\xad/x";
  platform::Text why;
  EXPECT_EQ(Unpack(Directory({{hostile, 16}, {"b", 16}, {"c", 16}})), 0);
  EXPECT_EQ(UnpackUpdatePackage(root_ / "qdpk.dll", kKey, folder_, &why), 0);
  EXPECT_NE(why.source.find("'\\x9b31m\\xe4\\xb8\\xad/x'"), std::string::npos) << why.source;
  for (unsigned char ch : why.source) EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << why.source;
  EXPECT_EQ(EscapedName("a\x01\x7f\x80\xff"), "a\\x01\\x7f\\x80\\xff");
  std::string error;
  EXPECT_FALSE(PackUpdatePackage(root_ / "p.dll",
                                 {PackageMember{"\xff", "", Bytes(1)}, PackageMember{"b", "", Bytes(1)},
                                  PackageMember{"\xff", "", Bytes(1)}},
                                 kKey, &error));
  EXPECT_EQ(error, "member name '\\xff' is given twice");
}

TEST_F(UnpackTest, MissingPackageOrFolder) {
  platform::Text why;
  EXPECT_EQ(UnpackUpdatePackage(root_ / "missing.dll", kKey, folder_, &why), 0);
  EXPECT_NE(why.source.find("missing.dll"), std::string::npos);
  EXPECT_TRUE(testsupport::ListTree(folder_).empty());
  const Bytes pkg = Package({{"a", 16}, {"b", 16}, {"c", 16}}, {Bytes(16), Bytes(16), Bytes(16)});
  ASSERT_TRUE(testsupport::WriteBytes(root_ / "qdpk.dll", pkg));
  // An empty folder path would put the members at the root of the file system.
  const std::string noFolder, missingFolder = root_ / "no-such-folder";
  for (const std::string* folder : {&noFolder, &missingFolder}) {
    EXPECT_EQ(UnpackUpdatePackage(root_ / "qdpk.dll", kKey, *folder, &detail_), 0);
    EXPECT_TRUE(detail_.files.empty());
  }
  EXPECT_EQ(UnpackUpdatePackage(root_.path(), kKey, folder_, &detail_), 0);  // a folder as package
  EXPECT_TRUE(detail_.files.empty());
  // A trailing '/' on the folder is fine.
  EXPECT_EQ(UnpackUpdatePackage(root_ / "qdpk.dll", kKey, folder_ + "/", &detail_), 1);
  EXPECT_EQ(detail_.files.front(), folder_ + "/a");
}

TEST_F(UnpackTest, FailedWriteEndsWithZero) {
  // A file size limit makes the member writes fail (EFBIG) as a full disk
  // would; in a child process so the limit touches nothing else.
  const Bytes pkg = Package({{"a", 16}, {"big", 5000}, {"c", 16}},
                            {Bytes(16), testsupport::RandomBytes(5000, 4), Bytes(16)});
  ASSERT_TRUE(testsupport::WriteBytes(root_ / "qdpk.dll", pkg));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::_exit(UnpackUpdatePackage(root_ / "qdpk.dll", kKey, folder_) == 0 ? 42 : 1);
  }
  int status = 0;
  ASSERT_TRUE(testsupport::WaitForChild(child, 30000, &status)) << "the unpacking did not end";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 42);
  // The member that could not be written whole is not there at all.
  EXPECT_EQ(testsupport::ListTree(folder_), std::vector<std::string>{"a"});
}

TEST(TempFolder, MakeTempFolderHonoursTmpThenTmpdir) {
  struct EnvGuard {
    std::optional<std::string> tmp, tmpdir;
    EnvGuard() {
      if (const char* v = std::getenv("TMP")) tmp = v;
      if (const char* v = std::getenv("TMPDIR")) tmpdir = v;
    }
    ~EnvGuard() {
      tmp ? ::setenv("TMP", tmp->c_str(), 1) : ::unsetenv("TMP");
      tmpdir ? ::setenv("TMPDIR", tmpdir->c_str(), 1) : ::unsetenv("TMPDIR");
    }
  } guard;
  TempDir a, b;
  auto parentOf = [](const std::string& p) { return p.substr(0, p.rfind('/')); };
  struct Case {
    const char* tmp;
    const char* tmpdir;
    std::string parent;
  };
  const std::string missing = a / "missing";
  const std::string slashed = a.path() + "/";
  const Case cases[] = {
      {a.path().c_str(), b.path().c_str(), a.path()}, {slashed.c_str(), nullptr, a.path()},
      {missing.c_str(), b.path().c_str(), b.path()},  {nullptr, b.path().c_str(), b.path()},
      {missing.c_str(), missing.c_str(), "/tmp"},     {nullptr, nullptr, "/tmp"},
  };
  for (const auto& c : cases) {
    c.tmp ? ::setenv("TMP", c.tmp, 1) : ::unsetenv("TMP");
    c.tmpdir ? ::setenv("TMPDIR", c.tmpdir, 1) : ::unsetenv("TMPDIR");
    const std::string first = MakeTempFolder(), second = MakeTempFolder();
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(parentOf(first), c.parent);
    EXPECT_EQ(first.substr(first.rfind('/') + 1, 3), "tmp");
    struct stat st;
    ASSERT_EQ(::stat(first.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(testsupport::ListTree(first).empty());
    ::rmdir(first.c_str());
    ::rmdir(second.c_str());
  }
  // A folder where nothing can be made: no path, and a reason that says where.
  ::setenv("TMP", "/proc", 1);
  platform::Text why;
  EXPECT_EQ(MakeTempFolder(&why), "");
  EXPECT_NE(why.source.find("/proc"), std::string::npos) << why.source;
}

// A TempFolder deletes the files it owns, then its folder; a folder that
// still holds a file of someone else's stays.
TEST(TempFolder, RemovesItsFilesThenTheFolder) {
  std::string folder;
  {
    TempFolder owner;
    ASSERT_TRUE(owner.Make());
    folder = owner.Path();
    for (const auto& p : {folder + "/a", folder + "/b"}) ASSERT_TRUE(testsupport::WriteBytes(p, Bytes(3)));
    owner.Own({folder + "/a", folder + "/b", folder + "/gone-already"});
  }
  EXPECT_FALSE(FileExists(folder));  // the destructor removed it

  TempFolder owner;
  ASSERT_TRUE(owner.Make());
  folder = owner.Path();
  ASSERT_TRUE(testsupport::WriteBytes(folder + "/a", Bytes(3)));
  ASSERT_TRUE(testsupport::WriteBytes(folder + "/stranger", Bytes(1)));
  owner.Own({folder + "/a"});
  owner.Remove();
  EXPECT_EQ(owner.Path(), "");
  EXPECT_FALSE(FileExists(folder + "/a"));
  EXPECT_TRUE(FileExists(folder + "/stranger"));
  ::unlink((folder + "/stranger").c_str());
  ::rmdir(folder.c_str());
}

// An ending signal during a run: the recorded temporary folder goes with
// everything in it, and the program still ends by that signal. An ignored
// signal stays ignored.
TEST(TempFolder, EndingSignalsRemoveTheFolderFirst) {
  TempDir root;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::setenv("TMP", root.path().c_str(), 1);
      RemoveTempFolderOnSignals();
      const std::string folder = MakeTempFolder();
      for (int i = 0; i < 40; ++i)
        testsupport::WriteBytes(folder + "/member" + std::to_string(i), Bytes(100));
      ::raise(sig);
      ::_exit(3);  // not reached
    }
    int status = 0;
    ASSERT_TRUE(testsupport::WaitForChild(child, 30000, &status));
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(testsupport::CountEntries(root.path()), 0);
  }
  // Removed by its TempFolder: a later signal has nothing to remove, and
  // an ignored signal does not end the program.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setenv("TMP", root.path().c_str(), 1);
    ::signal(SIGHUP, SIG_IGN);
    RemoveTempFolderOnSignals();
    TempFolder folder;
    folder.Make();
    folder.Remove();
    ::raise(SIGHUP);
    ::_exit(::access(root.path().c_str(), F_OK) == 0 ? 42 : 1);
  }
  int status = 0;
  ASSERT_TRUE(testsupport::WaitForChild(child, 30000, &status));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 42);
}

// Runs killed with SIGKILL (nothing of theirs runs at the end) leave their
// folders; the next run's Make removes them with their files, and only
// them: the folder of a live run, another user's, a link to a folder, a
// file, and folders not named as a run's stay.
TEST(TempFolder, ALaterRunRemovesTheFoldersOfRunsThatAreGone) {
  TempDir root;
  // A run in a child process: its folder, with a member, named on the pipe;
  // it lives until its other pipe closes, then removes its folder.
  struct Run {
    pid_t pid = -1;
    int release = -1;
    std::string folder;
  };
  auto start = [&root]() {
    int named[2], release[2];
    Run run;
    if (::pipe(named) != 0 || ::pipe(release) != 0) return run;
    run.pid = ::fork();
    if (run.pid == 0) {
      ::close(named[0]);
      ::close(release[1]);
      ::setenv("TMP", root.path().c_str(), 1);
      TempFolder folder;
      if (!folder.Make()) ::_exit(1);
      testsupport::WriteBytes(folder.Path() + "/edogmap.hdr", Bytes(4096, 7));
      folder.Own({folder.Path() + "/edogmap.hdr"});
      const std::string line = folder.Path() + "\n";
      if (::write(named[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) ::_exit(1);
      char c;
      while (::read(release[0], &c, 1) > 0) {
      }
      folder.Remove();
      ::_exit(0);
    }
    ::close(named[1]);
    ::close(release[0]);
    run.release = release[1];
    pollfd p{named[0], POLLIN, 0};
    char buffer[512];
    ssize_t n = ::poll(&p, 1, 10000) == 1 ? ::read(named[0], buffer, sizeof buffer) : -1;
    if (n > 1) run.folder.assign(buffer, static_cast<std::size_t>(n - 1));
    ::close(named[0]);
    return run;
  };

  std::vector<std::string> killed;
  for (int i = 0; i < 3; ++i) {
    Run run = start();
    ASSERT_GT(run.pid, 0);
    ASSERT_FALSE(run.folder.empty());
    ::kill(run.pid, SIGKILL);
    int status = 0;
    ASSERT_TRUE(testsupport::WaitForChild(run.pid, 10000, &status));
    ::close(run.release);
    EXPECT_TRUE(FileExists(run.folder + "/edogmap.hdr")) << "left by the killed run";
    killed.push_back(run.folder);
  }
  const Run live = start();
  ASSERT_GT(live.pid, 0);
  ASSERT_FALSE(live.folder.empty());

  // What is not a gone run's folder (a name one letter too long, too).
  const std::vector<std::string> others = {root / "tmpAbC123", root / "zentro-update-LiNk01",
                                           root / "zentro-update-File01", root / "zentro-update-Longer7"};
  ASSERT_EQ(::mkdir(others[0].c_str(), 0700), 0);
  ASSERT_TRUE(testsupport::WriteBytes(others[0] + "/edogmap.hdr", Bytes(10)));
  ASSERT_EQ(::mkdir(others[3].c_str(), 0700), 0);
  ASSERT_TRUE(testsupport::WriteBytes(others[3] + "/keep", Bytes(10)));
  ASSERT_EQ(::symlink(others[3].c_str(), others[1].c_str()), 0);
  ASSERT_TRUE(testsupport::WriteBytes(others[2], Bytes(10)));
  std::vector<std::string> stay = {others[0] + "/edogmap.hdr", others[1], others[2], others[3] + "/keep",
                                   live.folder + "/edogmap.hdr"};
  if (::geteuid() == 0) {  // another user's (root can give it away)
    const std::string theirs = root / "zentro-update-Their1";
    ASSERT_EQ(::mkdir(theirs.c_str(), 0700), 0);
    ASSERT_TRUE(testsupport::WriteBytes(theirs + "/edogmap.hdr", Bytes(10)));
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    stay.push_back(theirs + "/edogmap.hdr");
  }

  const char* previous = std::getenv("TMP");
  const std::string saved = previous ? previous : "";
  ::setenv("TMP", root.path().c_str(), 1);
  TempFolder mine;
  const bool made = mine.Make();
  previous ? ::setenv("TMP", saved.c_str(), 1) : ::unsetenv("TMP");
  ASSERT_TRUE(made);
  EXPECT_EQ(mine.Path().rfind(root / kRunFolderPrefix, 0), 0u) << mine.Path();
  for (const std::string& folder : killed) EXPECT_FALSE(FileExists(folder)) << folder;
  for (const std::string& path : stay) EXPECT_TRUE(FileExists(path)) << path;

  // The live run ends as usual: its folder goes with it.
  ::close(live.release);
  int status = 0;
  ASSERT_TRUE(testsupport::WaitForChild(live.pid, 10000, &status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_FALSE(FileExists(live.folder));
  mine.Remove();
  EXPECT_FALSE(FileExists(mine.Path()));
}

TEST(TempFolder, FileExists) {
  TempDir root;
  ASSERT_TRUE(testsupport::WriteBytes(root / "f", Bytes(1)));
  EXPECT_TRUE(FileExists(root / "f"));
  EXPECT_TRUE(FileExists(root.path()));
  EXPECT_FALSE(FileExists(root / "g"));
  EXPECT_FALSE(FileExists(""));
}

TEST(Pack, RefusesBadMembersAndLeavesNothingBehind) {
  TempDir root;
  const Bytes old = {'o', 'l', 'd'};
  ASSERT_TRUE(testsupport::WriteBytes(root / "qdpk.dll", old));
  auto member = [](std::string name) { return PackageMember{std::move(name), "", Bytes(5)}; };
  struct Case {
    const char* what;
    std::vector<PackageMember> members;
  };
  const Case cases[] = {
      {"two members", {member("a"), member("b")}},
      {"four members", {member("a"), member("b"), member("c"), member("d")}},
      {"29-byte name", {member(std::string(29, 'x')), member("b"), member("c")}},
      {"separator", {member("a"), member("x/b"), member("c")}},
      {"dot dot", {member(".."), member("b"), member("c")}},
      {"empty name", {member(""), member("b"), member("c")}},
      {"same name twice", {member("a"), member("b"), member("a")}},
      {"missing source", {member("a"), PackageMember{"b", root / "missing", {}}, member("c")}},
      {"folder as source", {member("a"), PackageMember{"b", root.path(), {}}, member("c")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_FALSE(PackUpdatePackage(root / "qdpk.dll", c.members, kKey, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadBytes(root / "qdpk.dll"), old);
    EXPECT_EQ(testsupport::ListTree(root.path()), std::vector<std::string>{"qdpk.dll"});
  }
  // A package that cannot be written where asked.
  std::string error;
  EXPECT_FALSE(
      PackUpdatePackage(root / "no-such/qdpk.dll", {member("a"), member("b"), member("c")}, kKey, &error));
  EXPECT_NE(error.find("no-such"), std::string::npos);
}

TEST(Pack, WritesTheDirectoryAndScramblesEachMemberFromByteZero) {
  TempDir root;
  const std::string name28(28, 'z');
  const Bytes a = testsupport::RandomBytes(20, 1), b = testsupport::RandomBytes(3, 2),
              c = testsupport::RandomBytes(40, 3);
  std::string error;
  ASSERT_TRUE(
      PackUpdatePackage(root / "p", {{"edogvoice.hdr", "", a}, {name28, "", b}, {"s", "", c}}, kKey, &error))
      << error;
  Bytes expected = Package({{"edogvoice.hdr", 20}, {name28, 3}, {"s", 40}}, {a, b, c});
  EXPECT_EQ(ReadBytes(root / "p"), expected);
  // Byte 15 of every 16 is the key's zero byte: stored unchanged.
  EXPECT_EQ(ReadBytes(root / "p")[96 + 15], a[15]);
}

}  // namespace
}  // namespace update
