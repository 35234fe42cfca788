// zentro-tool reads its translations (zentro_zh_CN.qm, zentro_en.qm) from
// its program folder without Qt: a copy of it in a folder of its own speaks
// as the build's does with the files beside it; without them, or with a
// file that is not a translation file (a FIFO, a folder, a file too large
// to be one), its commands still work, in the texts as written, with one
// note on stderr for the unreadable file; nothing waits on a FIFO.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "support/files.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ProgramRun;

const std::string kProgramDir = ZENTRO_PROGRAM_DIR;

TEST(CliTranslationFiles, MissingOrUnreadableFileLeavesTheTextsAsWritten) {
  testsupport::TempDir dir("zentro-translation-files");
  ASSERT_FALSE(dir.path().empty());
  const std::string folder = dir / "program";
  fs::create_directories(folder);
  const std::string tool = folder + "/zentro-tool";
  fs::copy_file(kProgramDir + "/zentro-tool", tool);
  const std::string qm = folder + "/zentro_zh_CN.qm";
  const std::string code =
      testsupport::WriteFileIn(dir.path(), "code.bin", testsupport::RandomBytes(3000, 4));
  const std::string asWritten = "zentro-tool: no command given (see 'zentro-tool --help')\n";
  const ProgramRun built = testsupport::RunZentroTool({});
  ASSERT_EQ(built.status, 2);
  ASSERT_NE(built.err, asWritten);  // in Chinese

  auto unread = [&](const std::string& why) {
    return "zentro-tool: cannot read the translations " + qm + " (" + why + "); the texts stay as written\n" +
           asWritten;
  };
  const struct Case {
    const char* what;
    std::function<void()> make;  // makes zentro_zh_CN.qm
    std::string err;             // of a run without a command
  } cases[] = {
      {"the build's", [&] { fs::copy_file(kProgramDir + "/zentro_zh_CN.qm", qm); }, built.err},
      {"none", [] {}, asWritten},
      {"not a translation file", [&] { fs::copy_file(code, qm); }, unread("it is not a translation file")},
      // Neither waits for a writer nor is read.
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(qm.c_str(), 0600), 0); }, unread("it is not a regular file")},
      {"a folder", [&] { fs::create_directory(qm); }, unread("it is not a regular file")},
      // 1 GB (sparse): refused by its size, not read.
      {"too large",
       [&] {
         fs::copy_file(kProgramDir + "/zentro_zh_CN.qm", qm);
         fs::resize_file(qm, 1 << 30);
       },
       unread("it is larger than 16777216 bytes")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(qm);
    c.make();
    const ProgramRun none = testsupport::RunProgram(tool, {}, {}, 20000);
    EXPECT_EQ(none.status, 2);  // -1: it hung and was killed
    EXPECT_EQ(none.err, c.err);

    const ProgramRun hdrgen = testsupport::RunProgram(tool, {"hdrgen", "-N", code});
    EXPECT_EQ(hdrgen.status, 0) << hdrgen.err;
    EXPECT_TRUE(fs::remove(dir / "code.hdr"));
    // English reads its own file only.
    const ProgramRun english = testsupport::RunProgram(tool, {}, {testsupport::kEnglishLocale});
    EXPECT_EQ(english.err, asWritten);
  }
}

}  // namespace
