// Fuzzes the reading of signature and public key files: every input is
// read as a signature file and as a key file, then checked as the signature
// of a small package against a fixed key whose id a corpus input can carry.
// The reader must refuse with a reason or give fields that keep the
// format's rules; the check must end with verified or refused, and never
// hand out a descriptor for a refused package.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "update/package_signature.h"

namespace {

// The fixed key: id 102030405060708, key bytes 0 to 31.
const char kPublicKey[] =
    "untrusted comment: fuzz key\n"
    "RWQIBwYFBAMCAQABAgMEBQYHCAkKCwwNDg8QERITFBUWFxgZGhscHR4f\n";

char g_work[] = "/tmp/zentro-fuzz-signature-XXXXXX";

void RemoveWorkFolder() {
  const std::string work = g_work;
  for (const char* name : {"/qdpk.dll", "/qdpk.dll.minisig", "/keys/fuzz.pub"})
    ::unlink((work + name).c_str());
  ::rmdir((work + "/keys").c_str());
  ::rmdir(g_work);
}

bool WriteFile(const std::string& path, const void* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

const std::string& WorkFolder() {
  static const std::string work = [] {
    if (!::mkdtemp(g_work)) std::abort();
    std::atexit(RemoveWorkFolder);
    const std::string w = g_work;
    if (!WriteFile(w + "/qdpk.dll", "a package", 9)) std::abort();
    if (::mkdir((w + "/keys").c_str(), 0700) != 0) std::abort();
    if (!WriteFile(w + "/keys/fuzz.pub", kPublicKey, sizeof kPublicKey - 1)) std::abort();
    return w;
  }();
  return work;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  update::Signature signature;
  platform::Text why;
  if (update::ParseSignature(text, &signature, &why)) {
    if (!why.empty()) std::abort();
    // The trusted comment is one line; the key id shows as 1 to 16 digits.
    if (signature.trustedComment.find_first_of("\r\n") != std::string::npos) std::abort();
    const std::string id = update::KeyIdText(signature.keyId);
    if (id.empty() || id.size() > 16) std::abort();
    for (unsigned char c : update::ShownText(signature.trustedComment))
      if ((c < 0x20 && c != '\t') || c == 0x7F) std::abort();
  } else if (why.empty() || why.source.find('\n') != std::string::npos) {
    std::abort();  // a refusal says why, in one line
  }
  update::PublicKey key;
  why = {};
  if (!update::ParsePublicKey(text, &key, &why) && why.empty()) std::abort();

  const std::string& work = WorkFolder();
  if (!WriteFile(work + "/qdpk.dll.minisig", data, size)) std::abort();
  const update::PackageKeys keys = update::LoadPackageKeys(work + "/keys");
  if (keys.keys.size() != 1) std::abort();
  update::CheckedPackage checked;
  platform::Text error;
  if (!checked.Open(work + "/qdpk.dll", keys, &error)) std::abort();
  const update::SignatureReport& report = checked.Report();
  switch (report.state) {
    case update::SignatureState::kVerified:
      if (checked.Descriptor() < 0 || !report.reason.empty()) std::abort();
      break;
    case update::SignatureState::kRefused:
      if (checked.Descriptor() >= 0 || report.reason.empty() || report.fault == update::SignatureFault::kNone)
        std::abort();
      break;
    case update::SignatureState::kUnsigned: std::abort();  // a key is installed
  }
  return 0;
}
