// zentro-tool opens SQLite, libcrypto and libsodium only for the commands
// that use them: what the dynamic loader reports (LD_DEBUG=libs) for a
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
    for (const char* library : {"libsqlite3", "libcrypto", "libsodium"})
      if (name.rfind(std::string(library) + ".so", 0) == 0) found.insert(library);
  return found;
}

TEST(SystemLibraries, OnlyTheCommandsThatUseThemLoadThem) {
  TempDir dir("zentro-system-libraries");
  ASSERT_FALSE(dir.path().empty());
  const testsupport::Bytes bytes = testsupport::RandomBytes(3000, 7);
  const std::string code = testsupport::WriteFileIn(dir.path(), "code.bin", bytes);
  testsupport::SigningKeys keys;
  std::string error;
  ASSERT_TRUE(keys.Make(dir / "keys", &error)) << error;
  const std::string package = testsupport::WriteFileIn(dir.path(), "qdpk.dll", bytes);
  ASSERT_TRUE(testsupport::WriteText(package + ".minisig",
                                     keys.Sign(bytes, keys.installed, testsupport::kTrustedComment)));
  const struct Case {
    std::vector<std::string> args;
    std::set<std::string> loaded;
  } cases[] = {
      {{"--help"}, {}},
      {{"hdrgen", "-N", code}, {}},
      {{"verify", "--keys-dir", keys.keysFolder, package}, {"libcrypto", "libsodium"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const ProgramRun run = testsupport::RunZentroTool(c.args, {"LD_DEBUG=libs"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(SystemLibrariesLoaded(run.err), c.loaded);
  }
}

}  // namespace
