// zentro-tool reads its translations (zentro_zh_CN.qm, zentro_en.qm) from
// its program folder without Qt: a copy of it in a folder of its own speaks
// as the build's does with the files beside it; without them, or with a
// file that is not a translation file, its commands still work, in the
// texts as written, with one note on stderr for the unreadable file.
#include <gtest/gtest.h>

#include <filesystem>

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

  const struct Case {
    const char* what;
    std::string qmFrom;  // copied to zentro_zh_CN.qm; "" none
    std::string err;     // of a run without a command
  } cases[] = {
      {"the build's", kProgramDir + "/zentro_zh_CN.qm", built.err},
      {"none", "", asWritten},
      {"not a translation file", code,
       "zentro-tool: cannot read the translations " + qm +
           " (it is not a translation file); the texts stay as written\n" + asWritten},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(qm);
    if (!c.qmFrom.empty()) fs::copy_file(c.qmFrom, qm);
    const ProgramRun none = testsupport::RunProgram(tool, {});
    EXPECT_EQ(none.status, 2);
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
