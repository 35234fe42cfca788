/*
 * Turns the text of a minisign secret key file into a usable key and writes detached signatures
 * with it. ParseSecretKeyFile splits the text into a SecretKeyFile, SecretKey::Open removes the
 * password layer and proves the result by its checksum, and SignFile then uses the opened key on a
 * package's hash. The order is fixed: SignFile refuses a key whose open_ flag is not set, and only
 * a matching Open sets it. Failures return false with the reason in *why, and SignFile fills
 * *signature only when it succeeds.
 */
#include "update/package_signing.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/input_file.h"
#include "platform/system_libraries.h"
#include "platform/unique.h"

namespace update {

using platform::Text;

namespace {

// The sum follows the field order of the file, 158 bytes in all; the offsets in ParseSecretKeyFile
// depend on it.
constexpr std::size_t kSecretKeyBytes = 2 + 2 + 2 + 32 + 8 + 8 + 104;
constexpr std::size_t kKeyIdBytes = 8;
constexpr std::size_t kSecretBytes = 64;
constexpr std::size_t kChecksumBytes = 32;
// The buffers and copies below use these fixed sizes, while libsodium reads and writes by its own
// constants, so a difference must stop the build.
static_assert(crypto_sign_SECRETKEYBYTES == kSecretBytes && crypto_sign_BYTES == 64);

// Starts at the highest byte, so p[0] ends up lowest: the bytes 00 00 10 00 00 00 00 00 give
// 0x100000, which is 1048576.
std::uint64_t Le64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// Base64 of bytes, without a line end.
std::string Base64(const platform::SodiumLibrary& sodium, const std::uint8_t* bytes, std::size_t size) {
  // The encoded length counts the final NUL, which is cut off again below: 74 bytes need 101 here
  // and leave 100 characters.
  std::string text(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium.bin2base64(text.data(), text.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
  text.resize(std::strlen(text.c_str()));
  return text;
}

// The BLAKE2b-512 hash of a regular file, read in pieces.
bool HashFile(const std::string& path, std::uint8_t (&digest)[64], Text* why) {
  Text loadWhy;
  const platform::CryptoLibrary* evp = platform::Crypto(&loadWhy);
  if (!evp) {
    *why = loadWhy;
    return false;
  }
  const platform::UniqueFd fd(platform::OpenRegularFile(path));
  if (!fd) {
    *why = Text::translate("PackageSigning", "cannot open %1: %2").Arg({path, std::strerror(errno)});
    return false;
  }
  // When no context can be made, ok is false, the loop is skipped and the function ends with
  // "cannot hash"; freeing a null context does nothing.
  EVP_MD_CTX* state = evp->MD_CTX_new();
  bool ok = state != nullptr && evp->DigestInit_ex(state, evp->blake2b512(), nullptr) == 1;
  // One buffer of 1 MiB is reused, so memory use does not grow with the package.
  std::vector<std::uint8_t> piece(1 << 20);
  while (ok) {
    const ssize_t n = ::read(fd.get(), piece.data(), piece.size());
    // A signal interrupted the read before any data came; the same read is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *why = Text::translate("PackageSigning", "cannot read %1: %2").Arg({path, std::strerror(errno)});
      evp->MD_CTX_free(state);
      return false;
    }
    if (n == 0) break;
    ok = evp->DigestUpdate(state, piece.data(), static_cast<std::size_t>(n)) == 1;
  }
  unsigned int length = 0;
  ok = ok && evp->DigestFinal_ex(state, digest, &length) == 1 && length == sizeof digest;
  evp->MD_CTX_free(state);
  if (!ok) *why = Text::translate("PackageSigning", "cannot hash %1").Arg({path});
  return ok;
}

}  // namespace

bool ParseSecretKeyFile(std::string_view text, SecretKeyFile* file, Text* why) {
  std::vector<std::string_view> lines;
  // The line count is checked first, which makes lines[0] and lines[1] valid to use.
  if (!SplitKeyFileLines(text, 2, &lines, why) || !CheckUntrustedCommentLine(lines[0], why)) return false;
  std::uint8_t raw[kSecretKeyBytes];
  if (!DecodeKeyLine(lines[1], kSecretKeyBytes, raw, why)) return false;
  if (raw[0] != 'E' || raw[1] != 'd') {
    *why = Text::translate("PackageSigning", "not an Ed25519 secret key");
    return false;
  }
  // The encrypted flag is written before the last check below, so *file is meaningful only after a
  // true result.
  if (raw[2] == 'S' && raw[3] == 'c') {
    file->encrypted = true;
  } else if (raw[2] == 0 && raw[3] == 0) {
    file->encrypted = false;
  } else {
    *why = Text::translate("PackageSigning", "the key is protected in an unknown way");
    return false;
  }
  if (raw[4] != 'B' || raw[5] != '2') {
    *why = Text::translate("PackageSigning", "unknown checksum algorithm of the key");
    return false;
  }
  // Offsets: 6 + 32 bytes of salt = 38, + 8 = 46, + 8 = 54, and the 104 sealed bytes end at 158.
  std::memcpy(file->salt.data(), raw + 6, file->salt.size());
  file->opsLimit = Le64(raw + 38);
  file->memLimit = Le64(raw + 46);
  std::memcpy(file->sealed.data(), raw + 54, file->sealed.size());
  return true;
}

SecretKey::~SecretKey() {
  // Wiped with libsodium when it is loaded (it is, once a key was opened).
  if (!open_) return;
  if (const platform::SodiumLibrary* sodium = platform::Sodium(nullptr))
    sodium->memzero(secret_.data(), secret_.size());
}

bool SecretKey::Open(const SecretKeyFile& file, std::string_view password, Text* why) {
  // Cleared first, so that after a failed attempt SignFile refuses this key.
  open_ = false;
  Text loadWhy;
  const platform::SodiumLibrary* sodium = platform::Sodium(&loadWhy);
  if (!sodium) {
    *why = loadWhy;
    return false;
  }
  // Decrypted in a copy: file stays as it was read, and another password can be tried on it.
  std::array<std::uint8_t, 104> plain = file.sealed;
  if (file.encrypted) {
    std::array<std::uint8_t, 104> stream{};
    if (sodium->pwhash_scryptsalsa208sha256(stream.data(), stream.size(), password.data(), password.size(),
                                            file.salt.data(), file.opsLimit,
                                            static_cast<std::size_t>(file.memLimit)) != 0) {
      *why = Text::translate("PackageSigning",
                             "cannot derive the key from its password (scrypt needs %1 MiB of memory)")
                 .Arg({std::to_string(file.memLimit >> 20)});
      return false;
    }
    // XOR with the same stream undoes the encryption. A wrong password is not noticed here; it
    // only yields other bytes, which the checksum then rejects.
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] ^= stream[i];
    sodium->memzero(stream.data(), stream.size());
  }
  // The checksum over "Ed", the key id and the secret key.
  std::uint8_t summed[2 + kKeyIdBytes + kSecretBytes] = {'E', 'd'};
  // The key id and the secret key lie side by side in plain, so one copy of 72 bytes places both
  // after "Ed".
  std::memcpy(summed + 2, plain.data(), kKeyIdBytes + kSecretBytes);
  std::uint8_t checksum[kChecksumBytes];
  sodium->generichash(checksum, sizeof checksum, summed, sizeof summed, nullptr, 0);
  // A key without a password may carry no checksum (all zeros, as
  // minisign -W writes it).
  static const std::uint8_t kNone[kChecksumBytes] = {};
  const std::uint8_t* stored = plain.data() + kKeyIdBytes + kSecretBytes;
  // The zero form is not accepted for an encrypted key, because there the checksum is the only
  // sign of a wrong password.
  const bool matches = std::memcmp(checksum, stored, kChecksumBytes) == 0 ||
                       (!file.encrypted && std::memcmp(stored, kNone, kChecksumBytes) == 0);
  if (matches) {
    std::memcpy(keyId_.data(), plain.data(), kKeyIdBytes);
    std::memcpy(secret_.data(), plain.data() + kKeyIdBytes, kSecretBytes);
    open_ = true;
  }
  // Both buffers hold the secret key, so they are wiped whether it matched or not, after the last
  // use of stored.
  sodium->memzero(summed, sizeof summed);
  sodium->memzero(plain.data(), plain.size());
  if (!matches)
    *why = file.encrypted
               ? Text::translate("PackageSigning", "wrong password (or a damaged key)")
               : Text::translate("PackageSigning", "the key is damaged (its checksum does not match)");
  return matches;
}

std::string ReleaseTrustedComment(std::time_t timestamp, const std::string& fileName, std::int64_t release) {
  return "timestamp:" + std::to_string(static_cast<long long>(timestamp)) + "\tfile:" + fileName +
         "\thashed\t" + ReleaseField(release);
}

bool SignFile(const std::string& path, const SecretKey& key, const std::string& trustedComment,
              std::string* signature, Text* why) {
  if (!key.open_) {
    *why = Text::translate("PackageSigning", "the secret key is not open");
    return false;
  }
  // A line break would add lines to the signature file, which is read back by its lines.
  if (trustedComment.find_first_of("\r\n") != std::string::npos) {
    *why = Text::translate("PackageSigning", "a trusted comment is one line");
    return false;
  }
  Text loadWhy;
  const platform::SodiumLibrary* sodium = platform::Sodium(&loadWhy);
  if (!sodium) {
    *why = loadWhy;
    return false;
  }
  std::uint8_t digest[64];
  if (!HashFile(path, digest, why)) return false;
  // "ED", the key id, the signature of the hash.
  std::uint8_t line[2 + kKeyIdBytes + crypto_sign_BYTES] = {'E', 'D'};
  std::memcpy(line + 2, key.keyId_.data(), kKeyIdBytes);
  // Points at offset 10, so the signature is written straight into the 74 bytes that are encoded
  // below.
  std::uint8_t* const signed_ = line + 2 + kKeyIdBytes;
  sodium->sign_detached(signed_, nullptr, digest, sizeof digest, key.secret_.data());
  // The global signature: the signature, then the trusted comment.
  std::vector<std::uint8_t> global(signed_, signed_ + crypto_sign_BYTES);
  // Only the text is covered, without its "trusted comment: " label: a comment of 50 characters
  // makes 114 bytes. Changing the comment later breaks this second signature while the first still
  // matches the package.
  global.insert(global.end(), trustedComment.begin(), trustedComment.end());
  std::uint8_t globalSignature[crypto_sign_BYTES];
  sodium->sign_detached(globalSignature, nullptr, global.data(), global.size(), key.secret_.data());
  *signature = "untrusted comment: signature from zentro-tool release, key " + KeyIdText(key.keyId_) + "\n" +
               Base64(*sodium, line, sizeof line) + "\ntrusted comment: " + trustedComment + "\n" +
               Base64(*sodium, globalSignature, sizeof globalSignature) + "\n";
  return true;
}

}  // namespace update
