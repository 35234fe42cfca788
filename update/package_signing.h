// Signing an update package the way minisign does, with a minisign secret
// key, so that a maker's release needs no second tool: the signature file
// (PACKAGE.minisig) is one that `minisign -V` and zentro's own check
// (update/package_signature.h) accept.
//
// The secret key file is minisign's: "untrusted comment: ..." and the
// base64 of 158 bytes:
//   "Ed"           signature algorithm
//   "Sc" or 0 0    key derivation: scrypt (a key with a password) or none
//   "B2"           checksum algorithm, BLAKE2b
//   32 bytes       scrypt salt
//   8 + 8 bytes    scrypt opslimit and memlimit, little-endian
//   104 bytes      key id (8), Ed25519 secret key (64), checksum (32); with
//                  a password XORed with as many bytes of scrypt(password)
// The checksum is the 32-byte BLAKE2b hash of "Ed", the key id and the
// secret key: a wrong password gives a wrong checksum. A key without a
// password may leave it zero (minisign -W does).
//
// The signature is minisign's default one: Ed25519 over the BLAKE2b-512
// hash of the package ("ED"), and the global signature over that signature
// followed by the trusted comment. libsodium signs; the package's hash is
// OpenSSL's (as the check takes it). Both are loaded at their first use
// (platform/system_libraries.h).
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/text.h"
#include "update/package_signature.h"

namespace update {

// A secret key file as read, before its password is known.
struct SecretKeyFile {
  bool encrypted = false;  // "Sc": the key needs its password
  std::array<std::uint8_t, 32> salt{};
  std::uint64_t opsLimit = 0;
  std::uint64_t memLimit = 0;
  std::array<std::uint8_t, 104> sealed{};  // key id, secret key, checksum (XORed when encrypted)
};

// Reads the text of a secret key file strictly (two lines, each ended by
// "\n"). False with *why (one line) when it is not one.
bool ParseSecretKeyFile(std::string_view text, SecretKeyFile* file, platform::Text* why);

// An opened secret key; its bytes are wiped when it goes.
class SecretKey {
 public:
  SecretKey() = default;
  ~SecretKey();
  SecretKey(const SecretKey&) = delete;
  SecretKey& operator=(const SecretKey&) = delete;

  // Opens the key with its password (ignored for a key without one).
  // False with *why when the checksum does not match: a wrong password,
  // or a damaged key.
  bool Open(const SecretKeyFile& file, std::string_view password, platform::Text* why);

  const KeyId& Id() const { return keyId_; }

 private:
  friend bool SignFile(const std::string&, const SecretKey&, const std::string&, std::string*,
                       platform::Text*);
  KeyId keyId_{};
  std::array<std::uint8_t, 64> secret_{};
  bool open_ = false;
};

// The trusted comment of a release's signature: minisign's own fields and
// the release number (ReleaseField), tab-separated:
//   "timestamp:1767225600\tfile:qdpk.dll\thashed\trelease:5"
std::string ReleaseTrustedComment(std::time_t timestamp, const std::string& fileName, std::int64_t release);

// Signs the file at path (prehashed) and gives the text of its signature
// file in *signature. False with *why when the file cannot be read, a
// library cannot be loaded, or the key is not open.
bool SignFile(const std::string& path, const SecretKey& key, const std::string& trustedComment,
              std::string* signature, platform::Text* why);

}  // namespace update
