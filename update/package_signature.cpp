#include "update/package_signature.h"

#include <dirent.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/input_file.h"
#include "platform/program_folder.h"
#include "platform/system_libraries.h"
#include "platform/unique.h"
#include "platform/win.h"

namespace update {

using platform::Text;

namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr std::size_t kPublicKeyBytes = 2 + 8 + 32;  // "Ed", key id, key
constexpr std::size_t kSignatureBytes = 2 + 8 + 64;  // algorithm, key id, signature
constexpr std::size_t kGlobalSignatureBytes = 64;
// The package is read (and hashed) in pieces of this size.
constexpr std::size_t kReadPiece = 1 << 20;

static_assert(crypto_sign_PUBLICKEYBYTES == 32 && crypto_sign_BYTES == 64);

std::string ErrnoText(int e) { return std::strerror(e); }

// The base64 lines of the two files, and what is wrong with one.
enum class Line { kKey, kSignature, kGlobalSignature };
struct LineTexts {
  const char* notBase64;
  const char* wrongSize;  // %1 bytes it holds, %2 bytes it must hold
};
const LineTexts kLineTexts[] = {
    {QT_TRANSLATE_NOOP("PackageSignature", "the key line is not base64"),
     QT_TRANSLATE_NOOP("PackageSignature", "the key line holds %1 bytes instead of %2")},
    {QT_TRANSLATE_NOOP("PackageSignature", "the signature line is not base64"),
     QT_TRANSLATE_NOOP("PackageSignature", "the signature line holds %1 bytes instead of %2")},
    {QT_TRANSLATE_NOOP("PackageSignature", "the global signature line is not base64"),
     QT_TRANSLATE_NOOP("PackageSignature", "the global signature line holds %1 bytes instead of %2")},
};

// Splits text into lines, each of which must end in "\n". False with *why
// when a line has no line end, or holds a carriage return.
bool SplitLines(std::string_view text, std::size_t expected, std::vector<std::string_view>* lines,
                Text* why) {
  lines->clear();
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::size_t number = lines->size() + 1;
    if (end == std::string_view::npos) {
      *why = Text::translate("PackageSignature", "line %1 has no line end (the file is cut short?)")
                 .Arg({std::to_string(number)});
      return false;
    }
    const std::string_view line = text.substr(at, end - at);
    if (line.find('\r') != std::string_view::npos) {
      *why = Text::translate("PackageSignature", "line %1 holds a carriage return (DOS line ends?)")
                 .Arg({std::to_string(number)});
      return false;
    }
    lines->push_back(line);
    at = end + 1;
  }
  if (lines->size() != expected) {
    *why = (lines->size() == 1 ? Text::translate("PackageSignature", "%1 line instead of %2")
                               : Text::translate("PackageSignature", "%1 lines instead of %2"))
               .Arg({std::to_string(lines->size()), std::to_string(expected)});
    return false;
  }
  return true;
}

// Decodes a line of standard base64 (with padding) that must give exactly
// size bytes.
bool DecodeBase64Line(std::string_view line, std::size_t size, std::uint8_t* out, Line what, Text* why) {
  std::size_t got = 0;
  const char* end = nullptr;
  // One byte more room than needed, so that a longer line is seen as such.
  std::vector<std::uint8_t> buffer(size + 1);
  Text loadWhy;
  const platform::SodiumLibrary* sodium = platform::Sodium(&loadWhy);
  if (sodium == nullptr) {
    *why = loadWhy;
    return false;
  }
  if (line.empty() ||
      sodium->base642bin(buffer.data(), buffer.size(), line.data(), line.size(), nullptr, &got, &end,
                         sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != line.data() + line.size()) {
    *why = Text::Marked("PackageSignature", kLineTexts[static_cast<int>(what)].notBase64);
    return false;
  }
  if (got != size) {
    *why = Text::Marked("PackageSignature", kLineTexts[static_cast<int>(what)].wrongSize)
               .Arg({std::to_string(got), std::to_string(size)});
    return false;
  }
  std::memcpy(out, buffer.data(), size);
  return true;
}

bool CheckUntrustedComment(std::string_view line, Text* why) {
  if (line.substr(0, kUntrustedPrefix.size()) == kUntrustedPrefix) return true;
  *why = Text::translate("PackageSignature", "line 1 does not start with \"untrusted comment: \"");
  return false;
}

// Reads a small file whole: a regular file of at most kMaxSignatureFileSize
// bytes. False with *error (and *missing when it does not exist).
bool ReadSmallFile(const std::string& path, std::string* text, Text* error, bool* missing) {
  bool notRegular = false;
  *missing = false;
  if (platform::ReadRegularFile(path, kMaxSignatureFileSize, text, &notRegular)) return true;
  const int e = errno;
  *missing = e == ENOENT;
  if (notRegular)
    *error = Text::translate("PackageSignature", "%1 is not a regular file").Arg({path});
  else if (e == EFBIG)
    *error = Text::translate("PackageSignature", "%1 is longer than %2 bytes")
                 .Arg({path, std::to_string(kMaxSignatureFileSize)});
  else
    *error = Text::translate("PackageSignature", "cannot open %1: %2").Arg({path, ErrnoText(e)});
  return false;
}

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The BLAKE2b-512 hash of a stream of pieces, taken on a thread of its
// own: hashing is the slow part of a check, and this way the reading and
// copying go on beside it. The hash is OpenSSL's, which takes about half
// the time of libsodium's here; libsodium verifies the signatures. The pieces lie in a ring of buffers: Next
// gives a free one to fill, Filled hands it to the hashing thread, which frees it once hashed.
class PieceHash {
 public:
  explicit PieceHash(const platform::CryptoLibrary& evp) : evp_(evp) {
    if (state_ == nullptr || evp_.DigestInit_ex(state_, evp_.blake2b512(), nullptr) != 1) failed_ = true;
    for (auto& piece : pieces_) piece.reset(new std::uint8_t[kReadPiece]);
    thread_ = std::thread([this] { Run(); });
  }
  ~PieceHash() {
    Stop();
    evp_.MD_CTX_free(state_);
  }
  PieceHash(const PieceHash&) = delete;
  PieceHash& operator=(const PieceHash&) = delete;

  // A buffer of kReadPiece bytes for the next piece (waits for one).
  std::uint8_t* Next() {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [&] { return filled_ - hashed_ < kPieces; });
    return pieces_[filled_ % kPieces].get();
  }
  // The buffer Next gave holds the next size bytes of the stream.
  void Filled(std::size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    sizes_[filled_ % kPieces] = size;
    ++filled_;
    work_.notify_one();
  }
  // The stream has ended: the hash, once every piece is hashed; false when
  // the hash could not be taken.
  bool Finish(std::uint8_t digest[crypto_generichash_BYTES_MAX]) {
    Stop();
    unsigned int length = 0;
    if (failed_ || evp_.DigestFinal_ex(state_, digest, &length) != 1) return false;
    return length == crypto_generichash_BYTES_MAX;
  }

 private:
  static constexpr std::uint64_t kPieces = 8;

  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ended_ = true;
      work_.notify_one();
    }
    if (thread_.joinable()) thread_.join();
  }

  void Run() {
    for (;;) {
      const std::uint8_t* piece;
      std::size_t size;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        work_.wait(lock, [&] { return hashed_ < filled_ || ended_; });
        if (hashed_ == filled_) return;  // ended, and every piece hashed
        piece = pieces_[hashed_ % kPieces].get();
        size = sizes_[hashed_ % kPieces];
      }
      if (!failed_ && evp_.DigestUpdate(state_, piece, size) != 1) failed_ = true;
      std::lock_guard<std::mutex> lock(mutex_);
      ++hashed_;
      room_.notify_one();
    }
  }

  const platform::CryptoLibrary& evp_;
  EVP_MD_CTX* state_ = evp_.MD_CTX_new();  // the thread's until it has ended
  bool failed_ = false;                    // likewise
  std::unique_ptr<std::uint8_t[]> pieces_[kPieces];
  std::size_t sizes_[kPieces] = {};
  std::mutex mutex_;
  std::condition_variable work_, room_;
  std::uint64_t filled_ = 0, hashed_ = 0;
  bool ended_ = false;
  std::thread thread_;
};

// Reads fd from its start once, up to its end or `limit` bytes (its size
// when it was opened: what is appended afterwards is not the package), into
// a new memory file, which is then sealed so that nothing can change it any
// more. With digest, the BLAKE2b-512 hash of the copy is taken as it grows.
// Returns the memory file's descriptor, or none with *error.
platform::UniqueFd SnapshotIntoMemory(int fd, std::uint64_t limit, std::uint8_t* digest, std::uint64_t* size,
                                      Text* error) {
  auto noMemory = [] {
    return Text::translate("PackageSignature", "cannot hold the package in memory: %1")
        .Arg({ErrnoText(errno)});
  };
  platform::UniqueFd copy(::memfd_create("qdpk.dll", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (!copy) {
    *error = noMemory();
    return {};
  }
  auto fail = [&](const Text& what) {
    *error = what;
    return platform::UniqueFd();
  };
  std::unique_ptr<PieceHash> hash;
  std::unique_ptr<std::uint8_t[]> own;
  if (digest) {
    Text loadWhy;
    const platform::CryptoLibrary* evp = platform::Crypto(&loadWhy);
    if (evp == nullptr) return fail(loadWhy);
    hash = std::make_unique<PieceHash>(*evp);
  } else {
    own.reset(new std::uint8_t[kReadPiece]);
  }
  *size = 0;
  while (*size < limit) {
    std::uint8_t* piece = hash ? hash->Next() : own.get();
    const ssize_t n =
        ::read(fd, piece, static_cast<std::size_t>(std::min<std::uint64_t>(kReadPiece, limit - *size)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      return fail(Text::translate("PackageSignature", "cannot read the package: %1").Arg({ErrnoText(errno)}));
    if (n == 0) break;
    if (!platform::WriteAll(copy.get(), piece, static_cast<std::size_t>(n))) return fail(noMemory());
    *size += static_cast<std::uint64_t>(n);
    if (hash) hash->Filled(static_cast<std::size_t>(n));
  }
  if (::fcntl(copy.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
    return fail(Text::translate("PackageSignature", "cannot seal the package's copy in memory: %1")
                    .Arg({ErrnoText(errno)}));
  if (hash && !hash->Finish(digest))
    return fail(Text::translate("PackageSignature", "cannot hash the package"));
  return copy;
}

}  // namespace

bool SplitKeyFileLines(std::string_view text, std::size_t expected, std::vector<std::string_view>* lines,
                       Text* why) {
  return SplitLines(text, expected, lines, why);
}

bool CheckUntrustedCommentLine(std::string_view line, Text* why) { return CheckUntrustedComment(line, why); }

bool DecodeKeyLine(std::string_view line, std::size_t size, std::uint8_t* out, Text* why) {
  return DecodeBase64Line(line, size, out, Line::kKey, why);
}

bool ParsePublicKey(std::string_view text, PublicKey* key, Text* why) {
  std::vector<std::string_view> lines;
  if (!SplitLines(text, 2, &lines, why) || !CheckUntrustedComment(lines[0], why)) return false;
  std::uint8_t raw[kPublicKeyBytes];
  if (!DecodeBase64Line(lines[1], kPublicKeyBytes, raw, Line::kKey, why)) return false;
  if (raw[0] != 'E' || raw[1] != 'd') {
    *why = Text::translate("PackageSignature", "not an Ed25519 key");
    return false;
  }
  std::memcpy(key->keyId.data(), raw + 2, 8);
  std::memcpy(key->key.data(), raw + 10, 32);
  return true;
}

bool ParseSignature(std::string_view text, Signature* signature, Text* why) {
  std::vector<std::string_view> lines;
  if (!SplitLines(text, 4, &lines, why) || !CheckUntrustedComment(lines[0], why)) return false;
  std::uint8_t raw[kSignatureBytes];
  if (!DecodeBase64Line(lines[1], kSignatureBytes, raw, Line::kSignature, why)) return false;
  if (raw[0] == 'E' && raw[1] == 'D') {
    signature->algorithm = SignatureAlgorithm::kPrehashed;
  } else if (raw[0] == 'E' && raw[1] == 'd') {
    signature->algorithm = SignatureAlgorithm::kLegacy;
  } else {
    *why = Text::translate("PackageSignature", "unknown signature algorithm");
    return false;
  }
  std::memcpy(signature->keyId.data(), raw + 2, 8);
  std::memcpy(signature->signature.data(), raw + 10, 64);
  if (lines[2].substr(0, kTrustedPrefix.size()) != kTrustedPrefix) {
    *why = Text::translate("PackageSignature", "line 3 does not start with \"trusted comment: \"");
    return false;
  }
  signature->trustedComment = std::string(lines[2].substr(kTrustedPrefix.size()));
  return DecodeBase64Line(lines[3], kGlobalSignatureBytes, signature->globalSignature.data(),
                          Line::kGlobalSignature, why);
}

std::string KeyIdText(const KeyId& id) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | id[static_cast<std::size_t>(i)];
  char text[20];
  std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(value));
  return text;
}

std::string ShownText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if ((c < 0x20 && c != '\t') || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

Text ShownText(const Text& text) { return Text{ShownText(text.source), ShownText(text.local)}; }

PackageKeys LoadPackageKeys(const std::string& folder, KeysFolder kind) {
  PackageKeys keys;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) {
    const int e = errno;
    if (e != ENOENT)
      keys.problems.push_back(Text::translate("PackageSignature", "%1: %2").Arg({folder, ErrnoText(e)}));
    return keys;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  for (const std::string& name : names) {
    const std::string path = prefix + name;
    // Every file of the installed folder is meant as a key: one that is not
    // named as a key file (maker.PUB, maker.pub.bak, README) is not passed
    // over, lest the key a shop meant to install be left out without a
    // word.
    if (name.size() <= 4 || !EndsWith(name, ".pub")) {
      if (kind == KeysFolder::kPubFiles) continue;
      keys.problems.push_back(
          Text::translate("PackageSignature", "%1 is not a key file: a package key's name ends in \".pub\"")
              .Arg({path}));
      continue;
    }
    std::string text;
    Text why;
    bool missing = false;
    PublicKey key;
    if (!ReadSmallFile(path, &text, &why, &missing)) {
      keys.problems.push_back(why);
    } else if (!ParsePublicKey(text, &key, &why)) {
      keys.problems.push_back(Text::translate("PackageSignature", "%1: %2").Arg({Text::Same(path), why}));
    } else {
      key.file = path;
      keys.keys.push_back(key);
    }
  }
  return keys;
}

std::string DefaultPackageKeysFolder() { return platform::ProgramFolder() + kPackageKeysFolderName; }

std::int64_t ReleaseOfComment(std::string_view comment) {
  constexpr std::string_view kField = "release:";
  constexpr std::int64_t kLargest = (std::int64_t{1} << 53) - 1;  // a number JSON readers keep exactly
  std::int64_t release = -1;
  int fields = 0;
  std::size_t at = 0;
  while (at < comment.size()) {
    const std::size_t end = std::min(comment.find_first_of(" \t", at), comment.size());
    const std::string_view field = comment.substr(at, end - at);
    at = end + 1;
    if (field.substr(0, kField.size()) != kField) continue;
    ++fields;
    const std::string_view digits = field.substr(kField.size());
    std::int64_t value = 0;
    bool number = !digits.empty() && digits[0] != '0';
    for (char c : digits) {
      if (c < '0' || c > '9' || value > (kLargest - (c - '0')) / 10) {
        number = false;
        break;
      }
      value = value * 10 + (c - '0');
    }
    release = number ? value : -1;
  }
  return fields == 1 ? release : -1;
}

std::string ReleaseField(std::int64_t release) { return "release:" + std::to_string(release); }

Text ReleaseText(std::int64_t release) {
  if (release < 0) return Text::translate("PackageSignature", "release unknown");
  return Text::translate("PackageSignature", "release %1").Arg({std::to_string(release)});
}

const char* SignatureStateName(SignatureState state) {
  switch (state) {
    case SignatureState::kVerified: return "verified";
    case SignatureState::kUnsigned: return "unsigned";
    case SignatureState::kRefused: return "refused";
  }
  return "";
}

namespace {

SignatureReport Refused(SignatureFault fault, const Text& reason) {
  SignatureReport report;
  report.state = SignatureState::kRefused;
  report.fault = fault;
  report.reason = reason;
  return report;
}

// The signature's key among the installed ones; refuses when there is none
// (or when an installed key file is damaged).
SignatureReport FindKey(const Signature& signature, const PackageKeys& keys,
                        std::vector<const PublicKey*>* found) {
  SignatureReport report;
  report.keyId = KeyIdText(signature.keyId);
  report.trustedComment = signature.trustedComment;
  report.release = ReleaseOfComment(signature.trustedComment);
  if (!keys.problems.empty()) {
    report.state = SignatureState::kRefused;
    report.fault = SignatureFault::kKeysUnreadable;
    report.reason = Text::translate("PackageSignature", "an installed package key cannot be read: %1")
                        .Arg({keys.problems.front()});
    return report;
  }
  for (const PublicKey& key : keys.keys) {
    if (key.keyId == signature.keyId) found->push_back(&key);
  }
  if (found->empty()) {
    report.state = SignatureState::kRefused;
    report.fault = SignatureFault::kUnknownKey;
    report.reason =
        Text::translate("PackageSignature", "signed by key %1, which is not installed").Arg({report.keyId});
  }
  return report;
}

// The signature over what was signed (the hash, or the file), then the
// global signature over the signature and the trusted comment.
void Verify(const platform::SodiumLibrary& sodium, const Signature& signature,
            const std::vector<const PublicKey*>& keys, const std::uint8_t* signed_, std::size_t size,
            SignatureReport* report) {
  std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trustedComment.begin(), signature.trustedComment.end());
  bool matched = false;
  for (const PublicKey* key : keys) {
    if (sodium.sign_verify_detached(signature.signature.data(), signed_, size, key->key.data()) != 0)
      continue;
    matched = true;
    if (sodium.sign_verify_detached(signature.globalSignature.data(), global.data(), global.size(),
                                    key->key.data()) == 0) {
      report->state = SignatureState::kVerified;
      report->fault = SignatureFault::kNone;
      report->reason = {};
      return;
    }
  }
  report->state = SignatureState::kRefused;
  if (matched) {
    report->fault = SignatureFault::kCommentChanged;
    report->reason = Text::translate("PackageSignature", "the trusted comment of the signature was changed");
  } else {
    report->fault = SignatureFault::kMismatch;
    report->reason = Text::translate("PackageSignature",
                                     "the signature does not match the package (it was changed or damaged)");
  }
}

// Checks the package open at fd (path names it; openedSize bytes long when
// it was opened) against its signature file: reads the signature file, finds its
// key, then reads the package once into a sealed memory file and verifies
// the signature over those bytes. Returns the memory file's descriptor when
// the signature was verified, else none; *report says which.
platform::UniqueFd CheckAndCopy(int fd, std::uint64_t openedSize, const std::string& path,
                                const PackageKeys& keys, SignatureReport* report) {
  // A library the check needs that cannot be loaded is said as such, not
  // taken for a fault of the signature file, a key or the package.
  auto noLibrary = [&](const Text& why) {
    report->state = SignatureState::kRefused;
    report->fault = SignatureFault::kLibraryMissing;
    report->reason = Text::translate("PackageSignature", "signatures cannot be checked here: %1").Arg({why});
    return platform::UniqueFd();
  };
  Text loadWhy;
  const platform::SodiumLibrary* sodium = platform::Sodium(&loadWhy);
  if (sodium == nullptr) return noLibrary(loadWhy);

  Signature signature;
  *report = ReadSignatureFile(path + kSignatureSuffix, &signature);
  if (report->state == SignatureState::kRefused) return {};
  std::vector<const PublicKey*> found;
  *report = FindKey(signature, keys, &found);
  if (report->state == SignatureState::kRefused) return {};
  auto refuse = [&](const Text& why) {
    report->state = SignatureState::kRefused;
    report->fault = SignatureFault::kPackageUnreadable;
    report->reason = why;
    return platform::UniqueFd();
  };

  const bool prehashed = signature.algorithm == SignatureAlgorithm::kPrehashed;
  if (prehashed && platform::Crypto(&loadWhy) == nullptr) return noLibrary(loadWhy);
  std::uint8_t digest[crypto_generichash_BYTES_MAX];
  std::uint64_t size = 0;
  Text why;
  platform::UniqueFd copy = SnapshotIntoMemory(fd, openedSize, prehashed ? digest : nullptr, &size, &why);
  if (!copy) return refuse(why);
  if (prehashed) {
    Verify(*sodium, signature, found, digest, sizeof digest, report);
  } else {
    // The legacy form signs the file itself: verified over a read-only
    // mapping of the sealed copy.
    static const std::uint8_t kNothing = 0;
    const std::uint8_t* message = &kNothing;
    void* mapped = nullptr;
    if (size > 0) {
      mapped = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_SHARED, copy.get(), 0);
      if (mapped == MAP_FAILED) {
        const int e = errno;
        return refuse(Text::translate("PackageSignature", "cannot map the package's copy in memory: %1")
                          .Arg({ErrnoText(e)}));
      }
      message = static_cast<const std::uint8_t*>(mapped);
    }
    Verify(*sodium, signature, found, message, static_cast<std::size_t>(size), report);
    if (mapped) ::munmap(mapped, static_cast<std::size_t>(size));
  }
  if (report->state == SignatureState::kVerified) return copy;
  return {};
}

}  // namespace

SignatureReport ReadSignatureFile(const std::string& path, Signature* signature) {
  std::string text;
  Text why;
  bool missing = false;
  if (!ReadSmallFile(path, &text, &why, &missing)) {
    return missing ? Refused(SignatureFault::kNoSignatureFile,
                             Text::translate("PackageSignature", "no signature file %1").Arg({path}))
                   : Refused(SignatureFault::kDamagedSignature, why);
  }
  if (!ParseSignature(text, signature, &why))
    return Refused(SignatureFault::kDamagedSignature,
                   Text::translate("PackageSignature", "the signature file %1 is damaged: %2")
                       .Arg({Text::Same(path), why}));
  SignatureReport report;
  report.keyId = KeyIdText(signature->keyId);
  report.trustedComment = signature->trustedComment;
  report.release = ReleaseOfComment(signature->trustedComment);
  return report;
}

CheckedPackage::~CheckedPackage() { Close(); }

void CheckedPackage::Close() { fd_.reset(); }

bool CheckedPackage::Open(const std::string& path, const PackageKeys& keys, Text* error) {
  Close();
  report_ = SignatureReport{};
  // Non-blocking: a FIFO under the package's name must not hang us.
  platform::UniqueFd package(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!package) {
    *error = Text::translate("PackageSignature", "cannot open %1: %2").Arg({path, ErrnoText(errno)});
    return false;
  }
  struct stat st;
  if (::fstat(package.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = Text::translate("PackageSignature", "%1 is not a regular file").Arg({path});
    return false;
  }
  if (!keys.Installed()) {
    fd_ = std::move(package);  // nothing to check: the unpacking reads the package itself
    return true;
  }
  fd_ = CheckAndCopy(package.get(), static_cast<std::uint64_t>(st.st_size), path, keys, &report_);
  return true;
}

}  // namespace update
