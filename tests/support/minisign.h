// Package keys and signatures made with the real minisign tool (Debian
// package minisign), for the tests and benchmarks of signed update
// packages. Link zentro_test_support (and zentro_system_libraries for
// SealedMinisignKey).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/system_libraries.h"
#include "support/files.h"
#include "support/run_program.h"

namespace testsupport {

// A minisign key pair without a password: dir/name.pub and dir/name.key.
struct MinisignKey {
  std::string pub;  // the public key file, as installed in package-keys/
  std::string key;  // the secret key file
};

// Makes a new key pair in dir (minisign -G -W). Empty paths on failure,
// with *error saying why.
inline MinisignKey MakeMinisignKey(const std::string& dir, const std::string& name, std::string* error) {
  const std::string minisign = FindProgram("minisign");
  if (minisign.empty()) {
    *error = "minisign is not installed (scripts/deps.sh installs it)";
    return {};
  }
  MinisignKey k{dir + "/" + name + ".pub", dir + "/" + name + ".key"};
  const ProgramRun r = RunProgram(minisign, {minisign, "-G", "-W", "-p", k.pub, "-s", k.key}, {}, 30000);
  if (r.status != 0) {
    *error = "minisign -G failed: " + r.out + r.err;
    return {};
  }
  return k;
}

// Signs file with the key into file + ".minisig" (or signature when given):
// prehashed, or legacy (minisign -l), with the trusted comment.
inline bool MinisignSign(const std::string& file, const MinisignKey& key, const std::string& trustedComment,
                         bool legacy = false, std::string* error = nullptr,
                         const std::string& signature = {}) {
  const std::string minisign = FindProgram("minisign");
  std::vector<std::string> args = {minisign, "-S", "-m", file, "-s", key.key, "-t", trustedComment};
  if (legacy) args.push_back("-l");
  if (!signature.empty()) {
    args.push_back("-x");
    args.push_back(signature);
  }
  const ProgramRun r = RunProgram(minisign, args, {}, 120000);
  if (r.status != 0 && error) *error = "minisign -S failed: " + r.out + r.err;
  return r.status == 0;
}

// The text of key's secret key file sealed with a password as minisign
// seals a key (scrypt, then the checksum), at scrypt's smallest cost, so
// that a test need not spend minisign's second and gigabyte on it; minisign
// itself takes such a key. "" when libsodium is missing.
inline std::string SealedMinisignKey(const MinisignKey& key, const std::string& password) {
  const platform::SodiumLibrary* sodium = platform::Sodium(nullptr);
  if (!sodium) return "";
  const std::string text = ReadText(key.key);
  const std::string line = text.substr(text.find('\n') + 1, text.rfind('\n') - text.find('\n') - 1);
  std::vector<std::uint8_t> raw(158);
  std::size_t got = 0;
  if (sodium->base642bin(raw.data(), raw.size(), line.data(), line.size(), nullptr, &got, nullptr,
                         sodium_base64_VARIANT_ORIGINAL) != 0 ||
      got != raw.size())
    return "";
  raw[2] = 'S';
  raw[3] = 'c';
  // The checksum of "Ed", the key id and the secret key (minisign -W
  // leaves it zero).
  std::uint8_t summed[74] = {'E', 'd'};
  std::memcpy(summed + 2, raw.data() + 54, 72);
  sodium->generichash(raw.data() + 126, 32, summed, sizeof summed, nullptr, 0);
  const std::uint64_t ops = crypto_pwhash_scryptsalsa208sha256_OPSLIMIT_INTERACTIVE;
  const std::uint64_t mem = 16u << 20;
  for (int i = 0; i < 8; ++i) {
    raw[38 + i] = static_cast<std::uint8_t>(ops >> (8 * i));
    raw[46 + i] = static_cast<std::uint8_t>(mem >> (8 * i));
  }
  std::uint8_t stream[104];
  if (sodium->pwhash_scryptsalsa208sha256(stream, sizeof stream, password.data(), password.size(),
                                          raw.data() + 6, ops, mem) != 0)
    return "";
  for (int i = 0; i < 104; ++i) raw[54 + i] ^= stream[i];
  std::string b64(sodium_base64_ENCODED_LEN(158, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium->bin2base64(b64.data(), b64.size(), raw.data(), raw.size(), sodium_base64_VARIANT_ORIGINAL);
  return "untrusted comment: minisign encrypted secret key\n" + std::string(b64.c_str()) + "\n";
}

}  // namespace testsupport
