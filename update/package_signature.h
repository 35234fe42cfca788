// Signed update packages: the device maker signs each release of qdpk.dll
// with the standard minisign tool, which writes the detached signature
// qdpk.dll.minisig beside it; zentro checks it against the maker's public
// keys, minisign *.pub files in the folder package-keys/ beside the program.
//
// The formats are minisign's, read strictly (each line ended by "\n",
// nothing more, base64 with padding, sizes exact):
//   public key  "untrusted comment: ..." and base64 of 42 bytes: "Ed", the
//               8-byte key id, the 32-byte Ed25519 public key;
//   signature   "untrusted comment: ...", base64 of 74 bytes: "ED"
//               (Ed25519 over the BLAKE2b-512 hash of the file, minisign's
//               default) or "Ed" (over the file itself, minisign -l), the
//               key id, the 64-byte signature; "trusted comment: TEXT";
//               base64 of the 64-byte global signature over the signature
//               followed by TEXT.
// Verification is libsodium's; there is no signing code here.
//
// The package is opened once: CheckedPackage reads it, checks the
// signature over exactly the bytes it read and keeps those bytes in a
// sealed memory file, so that the unpacking reads what was checked and
// nothing can change them in between.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"
#include "platform/unique.h"

namespace update {

constexpr const char* kSignatureSuffix = ".minisig";
constexpr const char* kPackageKeysFolderName = "package-keys";

using KeyId = std::array<std::uint8_t, 8>;

// A public key file (*.pub).
struct PublicKey {
  KeyId keyId{};
  std::array<std::uint8_t, 32> key{};
  std::string file;  // where it was read from ("" when from text)
};

enum class SignatureAlgorithm {
  kPrehashed,  // "ED": over the BLAKE2b-512 hash of the file
  kLegacy,     // "Ed": over the file
};

// A signature file (*.minisig).
struct Signature {
  SignatureAlgorithm algorithm = SignatureAlgorithm::kPrehashed;
  KeyId keyId{};
  std::array<std::uint8_t, 64> signature{};
  std::string trustedComment;  // the text after "trusted comment: "
  std::array<std::uint8_t, 64> globalSignature{};
};

// The longest signature or public key file read (minisign's comments stay
// far below it).
constexpr std::size_t kMaxSignatureFileSize = 16 * 1024;

// Read the text of a public key file or a signature file. False with *why
// (one line) when it is not exactly that.
bool ParsePublicKey(std::string_view text, PublicKey* key, platform::Text* why);
bool ParseSignature(std::string_view text, Signature* signature, platform::Text* why);

// The pieces of that strict reading, for the secret key files of the
// signing side (update/package_signing.h): the lines of a file (each ended
// by "\n", exactly `expected` of them), the first one's "untrusted
// comment: ", and a base64 key line that must give exactly size bytes.
bool SplitKeyFileLines(std::string_view text, std::size_t expected, std::vector<std::string_view>* lines,
                       platform::Text* why);
bool CheckUntrustedCommentLine(std::string_view line, platform::Text* why);
bool DecodeKeyLine(std::string_view line, std::size_t size, std::uint8_t* out, platform::Text* why);

// A key id as minisign shows it: the 8 bytes as a little-endian number in
// upper-case hex without leading zeros ("9D88C48F2B12743").
std::string KeyIdText(const KeyId& id);

// A text from a signature file as it may be shown on a terminal or in a
// box: control characters other than a tab, and DEL, as \xNN.
std::string ShownText(std::string_view text);
// Both forms of a text so.
platform::Text ShownText(const platform::Text& text);

// The installed keys: every *.pub file of a folder.
struct PackageKeys {
  std::vector<PublicKey> keys;
  // Key files (or the folder) that could not be read, and any other entry
  // of the folder (every one is meant as a key): "FILE: why". They count as
  // installed: the check then refuses every package, saying so.
  std::vector<platform::Text> problems;

  // True when any key file is there (even a damaged one): signatures are
  // then required.
  bool Installed() const { return !keys.empty() || !problems.empty(); }
};

// Which entries of a keys folder are meant as keys.
enum class KeysFolder {
  kInstalled,  // package-keys/: every entry (one that is not a *.pub key file is a problem)
  kPubFiles,   // any folder (a maker's, with its secret key and packages): its *.pub files only
};
// Reads the *.pub files of folder (no folder: no keys).
PackageKeys LoadPackageKeys(const std::string& folder, KeysFolder kind = KeysFolder::kInstalled);
// package-keys/ in the program folder.
std::string DefaultPackageKeysFolder();

// What the check found, for the notes, the JSON event and the history.
enum class SignatureState {
  kVerified,  // a valid signature by an installed key
  kUnsigned,  // no key installed: nothing was checked
  kRefused,   // keys installed, and no valid signature by one of them
};

enum class SignatureFault {
  kNone,
  kNoSignatureFile,    // PACKAGE.minisig is missing
  kDamagedSignature,   // the signature file is not one (or cannot be read)
  kUnknownKey,         // signed by a key that is not installed
  kMismatch,           // the signature does not match the package
  kCommentChanged,     // the trusted comment was changed
  kKeysUnreadable,     // an installed key file is damaged (or the folder unreadable)
  kPackageUnreadable,  // the package could not be read to the end
  kLibraryMissing,     // libsodium, or libcrypto for the hash, cannot be loaded
};

struct SignatureReport {
  SignatureState state = SignatureState::kUnsigned;
  SignatureFault fault = SignatureFault::kNone;
  std::string keyId;           // KeyIdText of the signature's key, once read
  std::string trustedComment;  // as in the signature file, once read (not escaped)
  // ReleaseOfComment of the trusted comment (-1: none); a release only
  // once the signature is verified.
  std::int64_t release = -1;
  platform::Text reason;  // why it was refused: one line
};

// The release number a trusted comment carries: one field "release:N"
// (fields are separated by tabs or spaces, as minisign's "timestamp:" and
// "file:"), N a decimal number from 1 up, without sign or leading zero.
// -1 when there is none, when N is not such a number, or when the comment
// holds more than one release field (a comment that cannot be read one
// way only).
std::int64_t ReleaseOfComment(std::string_view trustedComment);
// The field that a release's signature carries: "release:N".
std::string ReleaseField(std::int64_t release);
// For people: "release 5", or "release unknown" for -1.
platform::Text ReleaseText(std::int64_t release);

// "verified", "unsigned", "refused".
const char* SignatureStateName(SignatureState state);

// Reads the signature file at path. kRefused with kNoSignatureFile or
// kDamagedSignature; otherwise kUnsigned (nothing is verified yet) with
// keyId and trustedComment filled in.
SignatureReport ReadSignatureFile(const std::string& path, Signature* signature);

// An update package opened once for its check and its unpacking.
class CheckedPackage {
 public:
  CheckedPackage() = default;
  ~CheckedPackage();
  CheckedPackage(const CheckedPackage&) = delete;
  CheckedPackage& operator=(const CheckedPackage&) = delete;

  // Opens the package at path once (a regular file). With no key
  // installed: kUnsigned, and Descriptor() is the package itself. With
  // keys: reads the signature file path + ".minisig", reads the package to
  // its end into a sealed memory file and checks the signature over those
  // bytes; Descriptor() is then that memory file, and only when the
  // signature was verified (-1 when refused).
  //
  // False when the package itself cannot be opened or is not a regular
  // file (*error says why; no signature report then).
  bool Open(const std::string& path, const PackageKeys& keys, platform::Text* error);

  const SignatureReport& Report() const { return report_; }
  // A descriptor of the bytes to unpack (read with pread, from offset 0),
  // or -1. Owned here.
  int Descriptor() const { return fd_.get(); }
  // Closes the descriptor.
  void Close();

 private:
  platform::UniqueFd fd_;
  SignatureReport report_;
};

}  // namespace update
