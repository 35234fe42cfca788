// Signing with minisign's own secret keys: keys made by the real minisign
// tool, signatures checked by the real minisign tool (minisign -V) and by
// zentro's own check. A key with a password is made from one without by
// sealing it as minisign does, at the smallest scrypt cost, and minisign
// itself must take it with that password.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/minisign.h"
#include "support/run_program.h"
#include "update/package_signature.h"
#include "update/package_signing.h"

namespace update {
namespace {

class PackageSigningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    std::string error;
    key_ = testsupport::MakeMinisignKey(dir_.path(), "maker", &error);
    ASSERT_FALSE(key_.pub.empty()) << error;
    package_ = dir_ / "qdpk.dll";
    ASSERT_TRUE(testsupport::WriteBytes(package_, testsupport::RandomBytes(300000, 7)));
  }

  // minisign -V of the package against the maker's public key.
  testsupport::ProgramRun MinisignVerify(const std::string& signature) {
    const std::string minisign = testsupport::FindProgram("minisign");
    return testsupport::RunProgram(minisign, {"-V", "-p", key_.pub, "-m", package_, "-x", signature}, {},
                                   30000);
  }

  testsupport::TempDir dir_{"zentro-signing-test"};
  testsupport::MinisignKey key_;
  std::string package_;
};

// A key without a password signs what minisign -V and zentro's check
// accept; the trusted comment carries the release.
TEST_F(PackageSigningTest, SignaturesOfAKeyWithoutPasswordPassMinisignAndTheCheck) {
  SecretKeyFile file;
  platform::Text why;
  ASSERT_TRUE(ParseSecretKeyFile(testsupport::ReadText(key_.key), &file, &why)) << why.source;
  EXPECT_FALSE(file.encrypted);
  SecretKey key;
  ASSERT_TRUE(key.Open(file, "", &why)) << why.source;
  const std::string comment = ReleaseTrustedComment(1767225600, "qdpk.dll", 5);
  EXPECT_EQ(comment, "timestamp:1767225600\tfile:qdpk.dll\thashed\trelease:5");
  std::string signature;
  ASSERT_TRUE(SignFile(package_, key, comment, &signature, &why)) << why.source;
  ASSERT_TRUE(testsupport::WriteText(package_ + ".minisig", signature));

  const testsupport::ProgramRun v = MinisignVerify(package_ + ".minisig");
  EXPECT_EQ(v.status, 0) << v.out << v.err;
  EXPECT_NE(v.out.find("Trusted comment: " + comment), std::string::npos) << v.out;

  PackageKeys keys;
  PublicKey pub;
  ASSERT_TRUE(ParsePublicKey(testsupport::ReadText(key_.pub), &pub, &why)) << why.source;
  keys.keys.push_back(pub);
  CheckedPackage checked;
  ASSERT_TRUE(checked.Open(package_, keys, &why)) << why.source;
  EXPECT_EQ(checked.Report().state, SignatureState::kVerified) << checked.Report().reason.source;
  EXPECT_EQ(checked.Report().release, 5);
  EXPECT_EQ(checked.Report().keyId, KeyIdText(key.Id()));

  EXPECT_FALSE(SignFile(package_, key, "two\nlines", &signature, &why));
}

// A key sealed with a password, as minisign takes it: the right password
// opens it and signs what minisign -V accepts; a wrong one is refused.
TEST_F(PackageSigningTest, KeyWithPasswordOpensOnlyWithIt) {
  const std::string sealedKey = dir_ / "sealed.key";
  ASSERT_TRUE(testsupport::WriteText(sealedKey, testsupport::SealedMinisignKey(key_, "s3cret pass")));
  // minisign itself signs with it, given that password.
  const std::string minisign = testsupport::FindProgram("minisign");
  const std::string input = dir_ / "password";
  testsupport::WriteText(input, "s3cret pass\n");
  const testsupport::ProgramRun own =
      testsupport::RunProgram("/bin/sh",
                              {"-c", "exec \"$0\" -S -s \"$1\" -m \"$2\" -x \"$3\" < \"$4\"", minisign,
                               sealedKey, package_, dir_ / "by-minisign.minisig", input},
                              {}, 30000);
  ASSERT_EQ(own.status, 0) << own.out << own.err;

  SecretKeyFile file;
  platform::Text why;
  ASSERT_TRUE(ParseSecretKeyFile(testsupport::ReadText(sealedKey), &file, &why)) << why.source;
  EXPECT_TRUE(file.encrypted);
  SecretKey wrong;
  EXPECT_FALSE(wrong.Open(file, "s3cret pas", &why));
  EXPECT_EQ(why.source, "wrong password (or a damaged key)");
  std::string signature;
  EXPECT_FALSE(SignFile(package_, wrong, "c", &signature, &why));

  SecretKey key;
  ASSERT_TRUE(key.Open(file, "s3cret pass", &why)) << why.source;
  ASSERT_TRUE(SignFile(package_, key, ReleaseTrustedComment(0, "qdpk.dll", 9), &signature, &why))
      << why.source;
  ASSERT_TRUE(testsupport::WriteText(package_ + ".minisig", signature));
  const testsupport::ProgramRun v = MinisignVerify(package_ + ".minisig");
  EXPECT_EQ(v.status, 0) << v.out << v.err;
}

// The key file is read strictly; each fault says what is wrong.
TEST_F(PackageSigningTest, SecretKeyFilesAreReadStrictly) {
  const std::string good = testsupport::ReadText(key_.key);
  const std::string line = good.substr(good.find('\n') + 1);
  struct Case {
    std::string text;
    const char* why;
  } cases[] = {
      {good.substr(0, good.size() - 1), "has no line end"},
      {"untrusted comment: x\n" + line + "extra\n", "lines instead of 2"},
      {"comment: x\n" + line, "does not start with \"untrusted comment: \""},
      {"untrusted comment: x\nAAAA\n", "the key line holds 3 bytes instead of 158"},
      {testsupport::ReadText(key_.pub), "the key line holds 42 bytes instead of 158"},
  };
  for (const Case& c : cases) {
    SecretKeyFile file;
    platform::Text why;
    EXPECT_FALSE(ParseSecretKeyFile(c.text, &file, &why)) << c.why;
    EXPECT_NE(why.source.find(c.why), std::string::npos) << why.source;
  }
}

}  // namespace
}  // namespace update
