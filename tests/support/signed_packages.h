// Signed update packages for the tests: minisign keys made for the test,
// packages signed with the real minisign tool, and the ways a signed
// package must be refused, as files, so that the engine, zentro-tool and
// the window are each checked against the same cases. Link
// zentro_test_support.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/minisign.h"
#include "update/package_signature.h"

namespace testsupport {

// The key id of a minisign public key file as minisign names it in the
// file's comment ("untrusted comment: minisign public key 9D88C48F2B12743").
inline std::string MinisignKeyId(const std::string& pubPath) {
  const std::string text = ReadText(pubPath);
  const std::string prefix = "untrusted comment: minisign public key ";
  if (text.rfind(prefix, 0) != 0) return "";
  return text.substr(prefix.size(), text.find('\n') - prefix.size());
}

// Two key pairs in dir: `installed`, whose public key lies in keysFolder
// (a package-keys/ folder), and `other`, which is installed nowhere.
struct SigningKeys {
  MinisignKey installed, other;
  std::string installedId, otherId;
  std::string keysFolder;
  std::string dir;

  // Makes them in folder, the public key of `installed` in keys (default:
  // folder/package-keys); false with *error.
  bool Make(const std::string& folder, std::string* error, const std::string& keys = {}) {
    dir = folder;
    keysFolder = keys.empty() ? dir + "/package-keys" : keys;
    std::filesystem::create_directories(dir);
    std::filesystem::create_directories(keysFolder);
    installed = MakeMinisignKey(dir, "maker", error);
    if (installed.pub.empty()) return false;
    other = MakeMinisignKey(dir, "stranger", error);
    if (other.pub.empty()) return false;
    installedId = MinisignKeyId(installed.pub);
    otherId = MinisignKeyId(other.pub);
    std::filesystem::copy_file(installed.pub, keysFolder + "/maker.pub");
    return !installedId.empty() && !otherId.empty();
  }

  // The text of a signature of bytes by key (prehashed, or legacy).
  std::string Sign(const Bytes& bytes, const MinisignKey& key, const std::string& comment,
                   bool legacy = false) const {
    const std::string file = dir + "/to-sign.bin";
    WriteBytes(file, bytes);
    std::string error;
    if (!MinisignSign(file, key, comment, legacy, &error)) ADD_FAILURE() << error;
    const std::string text = ReadText(file + ".minisig");
    std::filesystem::remove(file + ".minisig");
    return text;
  }
};

constexpr const char* kTrustedComment = "release 2027-01, variant D";

// The note (and head of the summary box) of a package verified with the
// installed key and kTrustedComment.
inline std::string VerifiedNote(const SigningKeys& keys) {
  return std::string("升级包签名已验证：") + kTrustedComment + "（密钥 " + keys.installedId + "）\r\n";
}

// One way of spoiling a validly signed package: the bytes of the package
// and of its signature file (none: no signature file) that are written,
// the fault the check must find and a part of the reason it gives.
struct SpoiledPackage {
  std::string name;
  Bytes package;
  std::optional<std::string> signature;
  update::SignatureFault fault;
  std::string reasonHas;

  // Writes the package to path and its signature beside it (or removes
  // the signature file).
  void Write(const std::string& path) const {
    WriteBytes(path, package);
    std::filesystem::remove(path + ".minisig");
    if (signature) WriteText(path + ".minisig", *signature);
  }
};

// Every refusal of the check, made from package (a real update package).
inline std::vector<SpoiledPackage> SpoiledPackages(const SigningKeys& keys, const Bytes& package) {
  using F = update::SignatureFault;
  const std::string good = keys.Sign(package, keys.installed, kTrustedComment);
  Bytes otherPackage = package;
  otherPackage.push_back('!');
  const std::string mismatch = "does not match the package";
  auto flipped = [&](std::size_t at) {
    Bytes b = package;
    b[at] ^= 0x01;
    return b;
  };
  Bytes appended = package;
  appended.push_back(0);
  Bytes cut = package;
  cut.pop_back();
  // A base64 character of the signature line made into one base64 does not
  // have; the file cut in the middle of that line.
  std::string damaged = good;
  damaged[good.find('\n') + 10] = '*';
  const std::string truncated = good.substr(0, good.find('\n') + 40);
  std::string edited = good;
  const std::string trusted = std::string("trusted comment: ") + kTrustedComment;
  edited.replace(edited.find(trusted), trusted.size(), "trusted comment: release 2027-02, variant D");

  return {
      {"flipped first byte", flipped(0), good, F::kMismatch, mismatch},
      {"flipped middle byte", flipped(package.size() / 2), good, F::kMismatch, mismatch},
      {"flipped last byte", flipped(package.size() - 1), good, F::kMismatch, mismatch},
      {"one byte appended", appended, good, F::kMismatch, mismatch},
      {"one byte cut", cut, good, F::kMismatch, mismatch},
      {"another package's signature", package, keys.Sign(otherPackage, keys.installed, kTrustedComment),
       F::kMismatch, mismatch},
      {"empty package", Bytes(), good, F::kMismatch, mismatch},
      {"unknown key", package, keys.Sign(package, keys.other, kTrustedComment), F::kUnknownKey,
       "signed by key " + keys.otherId + ", which is not installed"},
      {"damaged signature file", package, damaged, F::kDamagedSignature, "is damaged: the signature line"},
      {"truncated signature file", package, truncated, F::kDamagedSignature,
       "is damaged: line 2 has no line end"},
      {"empty signature file", package, std::string(), F::kDamagedSignature,
       "is damaged: 0 lines instead of 4"},
      {"edited trusted comment", package, edited, F::kCommentChanged,
       "trusted comment of the signature was changed"},
      {"no signature file", package, std::nullopt, F::kNoSignatureFile, "no signature file"},
  };
}

}  // namespace testsupport
