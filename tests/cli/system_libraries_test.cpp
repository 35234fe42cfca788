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
  // A history server that is set but not there: only the history's
  // reading from it loads libpq.
  const std::string server = "ZENTRO_HISTORY_SERVER=host=" + dir / "no-server" + " connect_timeout=2";
  const struct Case {
    std::vector<std::string> args;
    std::set<std::string> loaded;
    int status = 0;
  } cases[] = {
      {{"--help"}, {}},
      {{"hdrgen", "-N", code}, {}},
      {{"verify", "--keys-dir", keys.keysFolder, package}, {"libcrypto", "libsodium"}},
      {{"history"}, {}},  // no history yet: nothing to open, and no server asked

      {{"history", "--server"}, {"libpq", "libcrypto"}, 1},  // libpq brings libcrypto (TLS) along
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const ProgramRun run = testsupport::RunZentroTool(
        c.args,
        {"LD_DEBUG=libs", "XDG_STATE_HOME=" + dir / "state", server, "ZENTRO_SYSTEM_CONF=" + dir / "none"});
    ASSERT_EQ(run.status, c.status) << run.out << run.err;
    EXPECT_EQ(SystemLibrariesLoaded(run.err), c.loaded);
  }
}

}  // namespace
