// Package keys and signatures made with the real minisign tool (Debian
// package minisign), for the tests and benchmarks of signed update
// packages. Link zentro_test_support.
#pragma once

#include <string>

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

}  // namespace testsupport
