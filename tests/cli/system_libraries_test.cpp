// zentro-tool opens SQLite, libcrypto, libsodium and libpq only for the
// commands that use them: what the dynamic loader reports (LD_DEBUG=libs) for a
// command that needs none of them and for the signature check.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "support/files.h"
#include "support/run_program.h"
#include "support/signed_packages.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ProgramRun;
using testsupport::TempDir;

// Which of the three the loader initialised, from its "calling init: PATH"
// lines.
std::set<std::string> SystemLibrariesLoaded(const std::string& loaderLog) {
  std::set<std::string> found;
  for (const std::string& name : testsupport::LibrariesInitialised(loaderLog))
    for (const char* library : {"libsqlite3", "libcrypto", "libsodium", "libpq"})
      if (name.rfind(std::string(library) + ".so", 0) == 0) found.insert(library);
  return found;
}

// A package signed by an installed key (the folder keys_.keysFolder).
class SystemLibraries : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    std::string error;
    ASSERT_TRUE(keys_.Make(dir_ / "keys", &error)) << error;
    package_ = testsupport::WriteFileIn(dir_.path(), "qdpk.dll", bytes_);
    ASSERT_TRUE(testsupport::WriteText(package_ + ".minisig",
                                       keys_.Sign(bytes_, keys_.installed, testsupport::kTrustedComment)));
  }

  TempDir dir_{"zentro-system-libraries"};
  const testsupport::Bytes bytes_ = testsupport::RandomBytes(3000, 7);
  testsupport::SigningKeys keys_;
  std::string package_;
};

TEST_F(SystemLibraries, OnlyTheCommandsThatUseThemLoadThem) {
  const std::string code = testsupport::WriteFileIn(dir_.path(), "code.bin", bytes_);
  // A history server that is set but not there: only the history's
  // reading from it loads libpq.
  const std::string server = "ZENTRO_HISTORY_SERVER=host=" + dir_ / "no-server" + " connect_timeout=2";
  const struct Case {
    std::vector<std::string> args;
    std::set<std::string> loaded;
    int status = 0;
  } cases[] = {
      {{"--help"}, {}},
      {{"hdrgen", "-N", code}, {}},
      {{"verify", "--keys-dir", keys_.keysFolder, package_}, {"libcrypto", "libsodium"}},
      {{"history"}, {}},  // no history yet: nothing to open, and no server asked
      {{"history", "--server"}, {"libpq", "libcrypto"}, 1},  // libpq brings libcrypto (TLS) along
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const ProgramRun run = testsupport::RunZentroTool(
        c.args,
        {"LD_DEBUG=libs", "XDG_STATE_HOME=" + dir_ / "state", server, "ZENTRO_SYSTEM_CONF=" + dir_ / "none"});
    ASSERT_EQ(run.status, c.status) << run.out << run.err;
    EXPECT_EQ(SystemLibrariesLoaded(run.err), c.loaded);
  }
}

// A library the signature check needs that cannot be loaded (a stand-in
// without its functions comes first in the loader's path): verify refuses
// the package naming the library, not blaming the signature file, a key or
// the package.
TEST_F(SystemLibraries, AMissingLibraryIsNamedInTheRefusal) {
  for (const char* soname : {ZENTRO_SODIUM_SONAME, ZENTRO_CRYPTO_SONAME}) {
    SCOPED_TRACE(soname);
    const std::string libraries = dir_ / "libraries";
    fs::remove_all(libraries);
    fs::create_directories(libraries);
    fs::copy_file(std::string(ZENTRO_PROGRAM_DIR) + "/libVoxa100.so", libraries + "/" + soname);
    const std::vector<std::string> env = {"LD_LIBRARY_PATH=" + libraries, testsupport::kEnglishLocale};
    const ProgramRun verify =
        testsupport::RunZentroTool({"verify", "--keys-dir", keys_.keysFolder, package_}, env);
    EXPECT_EQ(verify.status, 1) << verify.out << verify.err;
    const std::string said = verify.out + verify.err;
    EXPECT_NE(said.find(std::string("signatures cannot be checked here: cannot load ") + soname),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("damaged"), std::string::npos) << said;
  }
}

}  // namespace
