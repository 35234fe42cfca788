// The signature check of update packages against keys and signatures made
// with the real minisign tool: what passes, every refusal with its reason,
// the strict reading of the two file formats, and that the unpacking reads
// exactly the bytes that were checked.
#include "update/package_signature.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support/files.h"
#include "support/signed_packages.h"
#include "update/update_package.h"

namespace update {
namespace {

using testsupport::Bytes;
using testsupport::ReadBytes;

const std::uint8_t kKey[16] = {'s', 'i', 'g', 'n', 'e', 'd', '-', 'p', 'a', 'c', 'k', 'a', 'g', 'e', '!', 0};

class PackageSignatureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    std::string error;
    ASSERT_TRUE(keys_.Make(dir_ / "keys", &error)) << error;
    members_ = {testsupport::RandomBytes(3000, 1), testsupport::RandomBytes(4096, 2),
                testsupport::RandomBytes(1234, 3)};
    std::vector<PackageMember> members;
    const char* names[] = {"edogvoice.hdr", "edogmap.hdr", "edogsoftware.hdr"};
    for (int i = 0; i < 3; ++i) members.push_back({names[i], "", members_[i]});
    ASSERT_TRUE(PackUpdatePackage(package_, members, kKey, &error)) << error;
    packageBytes_ = ReadBytes(package_);
  }

  PackageKeys Installed() const { return LoadPackageKeys(keys_.keysFolder); }

  // Unpacks what the check let through into a new folder; the members.
  std::vector<Bytes> UnpackChecked(const CheckedPackage& checked, const std::string& name) {
    const std::string out = dir_ / name;
    std::filesystem::create_directory(out);
    UnpackDetail detail;
    EXPECT_EQ(UnpackUpdatePackage(checked.Descriptor(), package_, kKey, out, &detail), 1)
        << detail.why.source;
    std::vector<Bytes> got;
    for (const char* n : {"edogvoice.hdr", "edogmap.hdr", "edogsoftware.hdr"}) {
      Bytes b = ReadBytes(out + "/" + n);
      got.push_back(b);
    }
    return got;
  }

  // A member as unpacked: its size rounded up to 16 bytes.
  static Bytes Head(const Bytes& unpacked, std::size_t size) {
    return Bytes(unpacked.begin(), unpacked.begin() + static_cast<long>(std::min(size, unpacked.size())));
  }

  testsupport::TempDir dir_{"zentro-signature-test"};
  testsupport::SigningKeys keys_;
  std::string package_ = dir_ / "qdpk.dll";
  Bytes packageBytes_;
  std::vector<Bytes> members_;
};

// Prehashed (minisign's default) and legacy signatures by an installed key
// pass; the report names the key as minisign does and carries the trusted
// comment; what is unpacked is the package.
TEST_F(PackageSignatureTest, ValidSignaturesPass) {
  for (bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy" : "prehashed");
    testsupport::WriteText(package_ + ".minisig",
                           keys_.Sign(packageBytes_, keys_.installed, testsupport::kTrustedComment, legacy));
    CheckedPackage checked;
    platform::Text error;
    ASSERT_TRUE(checked.Open(package_, Installed(), &error)) << error.source;
    const SignatureReport& r = checked.Report();
    EXPECT_EQ(r.state, SignatureState::kVerified) << r.reason.source;
    EXPECT_EQ(r.fault, SignatureFault::kNone);
    EXPECT_EQ(r.keyId, keys_.installedId);
    EXPECT_EQ(r.trustedComment, testsupport::kTrustedComment);
    EXPECT_EQ(r.release, -1);  // the comment carries no release:N
    EXPECT_EQ(r.reason.source, "");
    ASSERT_GE(checked.Descriptor(), 0);
    const std::vector<Bytes> got = UnpackChecked(checked, legacy ? "legacy" : "prehashed");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Head(got[i], members_[i].size()), members_[i]) << i;
  }
}

// Every way of spoiling a signed package is refused before a byte is
// unpacked, with its reason.
TEST_F(PackageSignatureTest, SpoiledPackagesAreRefusedWithTheirReason) {
  for (const testsupport::SpoiledPackage& c : testsupport::SpoiledPackages(keys_, packageBytes_)) {
    SCOPED_TRACE(c.name);
    c.Write(package_);
    CheckedPackage checked;
    platform::Text error;
    ASSERT_TRUE(checked.Open(package_, Installed(), &error)) << error.source;
    const SignatureReport& r = checked.Report();
    EXPECT_EQ(r.state, SignatureState::kRefused);
    EXPECT_EQ(r.fault, c.fault) << r.reason.source;
    EXPECT_NE(r.reason.source.find(c.reasonHas), std::string::npos) << r.reason.source;
    EXPECT_EQ(checked.Descriptor(), -1);
  }
}

// Several keys may be installed (a maker rotates keys): a package signed by
// either passes. Anything else in the folder (a damaged key file, a file
// not named *.pub, a folder) refuses every package and names the file;
// verify --keys-dir takes the *.pub files of another folder only.
TEST_F(PackageSignatureTest, InstalledKeysAreEveryPubFileOfTheFolder) {
  std::filesystem::copy_file(keys_.other.pub, keys_.keysFolder + "/rotated.pub");
  EXPECT_EQ(Installed().keys.size(), 2u);
  for (const testsupport::MinisignKey* key : {&keys_.installed, &keys_.other}) {
    testsupport::WriteText(package_ + ".minisig", keys_.Sign(packageBytes_, *key, "rotation"));
    CheckedPackage checked;
    platform::Text error;
    ASSERT_TRUE(checked.Open(package_, Installed(), &error)) << error.source;
    EXPECT_EQ(checked.Report().state, SignatureState::kVerified) << checked.Report().reason.source;
  }
  const std::string pub = testsupport::ReadText(keys_.other.pub);
  const struct {
    const char* name;
    std::function<void(const std::string& path)> make;
  } strays[] = {
      {"broken.pub", [](const std::string& p) { testsupport::WriteText(p, "untrusted comment: x\nRWQ=\n"); }},
      {"maker.PUB", [&](const std::string& p) { testsupport::WriteText(p, pub); }},
      {"rotated.pub.bak", [&](const std::string& p) { testsupport::WriteText(p, pub); }},
      {"README", [](const std::string& p) { testsupport::WriteText(p, "not a key"); }},
      {".pub", [&](const std::string& p) { testsupport::WriteText(p, pub); }},
      {"old.pub", [](const std::string& p) { std::filesystem::create_directory(p); }},
  };
  CheckedPackage checked;
  platform::Text error;
  for (const auto& stray : strays) {
    SCOPED_TRACE(stray.name);
    const std::string path = keys_.keysFolder + "/" + stray.name;
    stray.make(path);
    ASSERT_TRUE(checked.Open(package_, Installed(), &error)) << error.source;
    EXPECT_EQ(checked.Report().state, SignatureState::kRefused);
    EXPECT_EQ(checked.Report().fault, SignatureFault::kKeysUnreadable);
    EXPECT_NE(checked.Report().reason.source.find(path), std::string::npos) << checked.Report().reason.source;
    EXPECT_EQ(checked.Descriptor(), -1);
    // A folder that is not package-keys/ (a maker's, beside its secret key)
    // gives its *.pub files only.
    const bool pubName = std::string(stray.name).size() > 4 && path.substr(path.size() - 4) == ".pub";
    EXPECT_EQ(LoadPackageKeys(keys_.keysFolder, KeysFolder::kPubFiles).problems.empty(), !pubName);
    std::filesystem::remove(path);
  }

  // No folder, or an empty one: nothing installed, nothing checked; the
  // package itself is unpacked.
  std::filesystem::create_directory(dir_ / "empty");
  for (const std::string& folder : {dir_ / "none", dir_ / "empty"}) {
    EXPECT_FALSE(LoadPackageKeys(folder).Installed()) << folder;
    ASSERT_TRUE(checked.Open(package_, LoadPackageKeys(folder), &error)) << error.source;
    EXPECT_EQ(checked.Report().state, SignatureState::kUnsigned);
    const std::vector<Bytes> got = UnpackChecked(checked, "unsigned");
    EXPECT_EQ(Head(got[2], members_[2].size()), members_[2]);
  }
}

// Open once: once checked, the package may be changed or replaced under
// its name; the unpacking still reads the bytes that were checked, and
// nothing can write to them.
TEST_F(PackageSignatureTest, TheUnpackingReadsTheCheckedBytes) {
  testsupport::WriteText(package_ + ".minisig",
                         keys_.Sign(packageBytes_, keys_.installed, testsupport::kTrustedComment));
  CheckedPackage checked;
  platform::Text error;
  ASSERT_TRUE(checked.Open(package_, Installed(), &error)) << error.source;
  ASSERT_EQ(checked.Report().state, SignatureState::kVerified) << checked.Report().reason.source;

  // Rewritten in place (the same file), then replaced by another file.
  Bytes evil = packageBytes_;
  for (std::size_t i = 96; i < evil.size(); ++i) evil[i] ^= 0x5A;
  const int fd = ::open(package_.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, evil.data(), evil.size(), 0), static_cast<ssize_t>(evil.size()));
  ::close(fd);
  testsupport::WriteBytes(dir_ / "evil.dll", evil);
  std::filesystem::rename(dir_ / "evil.dll", package_);

  EXPECT_EQ(::write(checked.Descriptor(), "x", 1), -1);
  EXPECT_EQ(::ftruncate(checked.Descriptor(), 10), -1);
  const std::vector<Bytes> got = UnpackChecked(checked, "out");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Head(got[i], members_[i].size()), members_[i]) << i;
}

// The two files are read strictly: exactly their lines, each ended by a
// line feed, base64 with its padding, sizes exact; anything else is a
// damaged file with a reason.
TEST_F(PackageSignatureTest, SignatureAndKeyFilesAreReadStrictly) {
  const std::string good = keys_.Sign(packageBytes_, keys_.installed, "strict");
  Signature s;
  platform::Text why;
  ASSERT_TRUE(ParseSignature(good, &s, &why)) << why.source;
  EXPECT_EQ(s.algorithm, SignatureAlgorithm::kPrehashed);
  EXPECT_EQ(s.trustedComment, "strict");
  EXPECT_EQ(KeyIdText(s.keyId), keys_.installedId);

  const std::size_t line2 = good.find('\n') + 1;
  const std::size_t line3 = good.find('\n', line2) + 1;
  auto withLine2 = [&](const std::string& base64) {
    return good.substr(0, line2) + base64 + "\n" + good.substr(line3);
  };
  std::string crlf;
  for (char c : good) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  struct Case {
    const char* name;
    std::string text;
    const char* why;
  } cases[] = {
      {"DOS line ends", crlf, "line 1 holds a carriage return"},
      {"no last line end", good.substr(0, good.size() - 1), "line 4 has no line end"},
      {"a fifth line", good + "untrusted comment: more\n", "5 lines instead of 4"},
      {"three lines", good.substr(0, good.rfind('\n', good.size() - 2) + 1), "3 lines instead of 4"},
      {"no untrusted comment", "comment: x" + good.substr(good.find('\n')), "line 1 does not start"},
      {"no trusted comment",
       withLine2(good.substr(line2, line3 - line2 - 1)).replace(line3, 17, "trusted remark: "),
       "line 3 does not start"},
      // 74 bytes: "Xd" is no algorithm of minisign's.
      {"unknown algorithm", withLine2("WGQ" + good.substr(line2 + 3, line3 - line2 - 4)),
       "unknown signature algorithm"},
      {"signature line without padding", withLine2(good.substr(line2, line3 - line2 - 2)), "not base64"},
      {"signature line one byte short", withLine2(std::string(96, 'A') + "AA=="),
       "holds 73 bytes instead of 74"},
      {"signature line one byte long", withLine2(std::string(100, 'A')), "holds 75 bytes instead of 74"},
      {"global signature of 63 bytes",
       good.substr(0, good.rfind('\n', good.size() - 2) + 1) + std::string(84, 'A') + "\n",
       "global signature line holds 63 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    why = {};
    EXPECT_FALSE(ParseSignature(c.text, &s, &why));
    EXPECT_NE(why.source.find(c.why), std::string::npos) << why.source;
  }

  const std::string pub = testsupport::ReadText(keys_.installed.pub);
  PublicKey key;
  ASSERT_TRUE(ParsePublicKey(pub, &key, &why)) << why.source;
  EXPECT_EQ(KeyIdText(key.keyId), keys_.installedId);
  for (const std::string& bad :
       {pub.substr(0, pub.size() - 1), pub + "\n", pub.substr(pub.find('\n') + 1), good}) {
    EXPECT_FALSE(ParsePublicKey(bad, &key, &why)) << bad;
  }
}

// What a trusted comment may hold is shown harmlessly: control characters
// (but a tab) escaped, UTF-8 as it stands.
TEST(ShownTextTest, EscapesControlCharacters) {
  EXPECT_EQ(ShownText("版本 2027\ttab"), "版本 2027\ttab");
  EXPECT_EQ(ShownText("a\x1b[2Jb\x7f"), "a\\x1b[2Jb\\x7f");
}

// The release number of a trusted comment: one field release:N among
// minisign's, anything doubtful counts as no release.
TEST(ReleaseOfCommentTest, OneWellFormedFieldOnly) {
  const struct {
    const char* comment;
    std::int64_t release;
  } cases[] = {
      {"timestamp:1767225600\tfile:qdpk.dll\thashed\trelease:5", 5},
      {"release:12 variant D", 12},
      {"release:9007199254740991", 9007199254740991},
      {"release 2027-01, variant D", -1},  // no field
      {"", -1},
      {"release:", -1},
      {"release:0", -1},
      {"release:07", -1},
      {"release:-3", -1},
      {"release:5a", -1},
      {"release:9007199254740992", -1},  // beyond what JSON keeps exactly
      {"prerelease:5", -1},
      {"release:5 release:6", -1},  // two readings
      {"release:5\trelease:5", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(ReleaseOfComment(c.comment), c.release) << c.comment;
  EXPECT_EQ(ReleaseField(42), "release:42");
  EXPECT_EQ(ReleaseOfComment(ReleaseField(42)), 42);
}

}  // namespace
}  // namespace update
