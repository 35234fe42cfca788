// zentro-tool loads Qt only for the commands that read or write pictures,
// through the module libzentro-pictures.so of its program folder (the
// others, which translate their texts too, load no Qt library at all):
// what the dynamic loader reports (LD_DEBUG=libs) for each command;
// the module's texts in the program's language (it takes the program's
// translator, not a copy of its own); and a copy of zentro-tool without the
// module, or with a file that is not the module (a FIFO too, which is never
// opened), which refuses the picture commands in one line and runs the
// others.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "support/bitmaps.h"
#include "support/files.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ProgramRun;
using testsupport::TempDir;

const std::string kProgramDir = ZENTRO_PROGRAM_DIR;

// The Qt libraries the loader initialised, by file name, from its
// "calling init: PATH" lines.
std::set<std::string> QtLibrariesLoaded(const std::string& loaderLog) {
  std::set<std::string> qt;
  for (const std::string& name : testsupport::LibrariesInitialised(loaderLog))
    if (name.rfind("libQt", 0) == 0) qt.insert(name.substr(0, name.find(".so")));
  return qt;
}

std::string Bitmap(const TempDir& dir, const std::string& name) {
  return testsupport::WriteFileIn(dir.path(), name,
                                  testsupport::MakeBitmap(6, 5, testsupport::MixedPixels(6, 5, 1)));
}

TEST(PictureModule, OnlyPictureCommandsLoadQtGui) {
  TempDir dir("zentro-picture-module");
  ASSERT_FALSE(dir.path().empty());
  const std::string bmp = Bitmap(dir, "logo.bmp");
  const std::string code =
      testsupport::WriteFileIn(dir.path(), "code.bin", testsupport::RandomBytes(3000, 4));
  const std::string image = dir / "Image.hdr";
  const struct Case {
    std::vector<std::string> args;
    bool pictures;
  } cases[] = {
      {{"--help"}, false},
      {{"hdrgen", "-N", code}, false},
      {{"imggen", "-o", image, bmp}, true},
      {{"info", image}, false},  // lists the pictures of a picture image
      {{"imgdump", image, dir / "dump"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const ProgramRun run = testsupport::RunZentroTool(c.args, {"LD_DEBUG=libs"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::set<std::string> qt = QtLibrariesLoaded(run.err);
    if (c.pictures) {
      EXPECT_TRUE(qt.count("libQt6Gui")) << run.err;
    } else {
      EXPECT_EQ(qt, std::set<std::string>{});
    }
  }
  EXPECT_TRUE(fs::is_regular_file(dir / "dump/000_LOGO.png"));
}

// The module's texts (here the reader's reason) come in the user's
// language: it speaks through the program's translator.
TEST(PictureModule, SpeaksTheProgramsLanguage) {
  TempDir dir("zentro-picture-module");
  ASSERT_FALSE(dir.path().empty());
  const std::string text = testsupport::WriteFileIn(dir.path(), "notes.txt", {'x', '\n'});
  const struct Case {
    const char* lang;
    std::string reason;
  } cases[] = {
      {"C.UTF-8", "它不是图片（BMP 或 PNG 文件）"},
      {"en_US.UTF-8", "it is not a picture (a BMP or PNG file)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang);
    const ProgramRun run = testsupport::RunZentroTool({"imggen", "-o", dir / "Image.hdr", text},
                                                      {std::string("LANG=") + c.lang});
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
  }
}

// A copy of zentro-tool in a folder of its own, with each kind of module
// file in turn: the picture commands stop with one line before they write
// anything; hdrgen does its work.
TEST(PictureModule, MissingOrForeignModuleStopsOnlyThePictureCommands) {
  TempDir dir("zentro-picture-module");
  ASSERT_FALSE(dir.path().empty());
  const std::string folder = dir / "program";
  fs::create_directories(folder);
  const std::string tool = folder + "/zentro-tool";
  fs::copy_file(kProgramDir + "/zentro-tool", tool);
  const std::string module = folder + "/libzentro-pictures.so";
  const std::string work = dir / "work";
  fs::create_directories(work);
  const std::string bmp = Bitmap(dir, "logo.bmp");
  const std::string image = dir / "Image.hdr";
  ASSERT_EQ(testsupport::RunZentroTool({"imggen", "-o", image, bmp}).status, 0);
  const std::string code = testsupport::WriteFileIn(work, "code.bin", testsupport::RandomBytes(3000, 4));

  const struct Case {
    const char* what;
    std::string moduleFrom;  // copied to the module's name; "" none, "fifo" a FIFO (never opened)
    std::string error;       // the start of the one line
  } cases[] = {
      {"a FIFO", "fifo",
       "cannot load the picture module libzentro-pictures.so: " + module + " is not a regular file"},
      {"none", "", "cannot load the picture module libzentro-pictures.so: it is not in the program folder ("},
      {"not a library", code, "cannot load the picture module libzentro-pictures.so: " + module + ": "},
      {"another library", kProgramDir + "/libVoxa100.so",
       "the picture module libzentro-pictures.so is of another build of zentro"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(module);
    if (c.moduleFrom == "fifo") {
      ASSERT_EQ(::mkfifo(module.c_str(), 0600), 0);
    } else if (!c.moduleFrom.empty()) {
      fs::copy_file(c.moduleFrom, module);
    }
    const std::vector<std::vector<std::string>> pictureCommands = {
        {"imggen", "-o", work + "/Out.hdr", bmp},
        {"imgdump", image, work + "/dump"},
    };
    for (const auto& args : pictureCommands) {
      SCOPED_TRACE(args[0]);
      const ProgramRun run = testsupport::RunProgram(tool, args, {"LANG=en_US.UTF-8"}, 20000);
      EXPECT_EQ(run.status, 2);  // -1: it hung and was killed
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err.rfind("zentro-tool: " + c.error, 0), 0u) << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    EXPECT_EQ(testsupport::ListTree(work), std::vector<std::string>{"code.bin"});

    const ProgramRun hdrgen = testsupport::RunProgram(tool, {"hdrgen", "-N", code});
    EXPECT_EQ(hdrgen.status, 0) << hdrgen.err;
    EXPECT_TRUE(fs::remove(work + "/code.hdr"));
  }
}

}  // namespace
