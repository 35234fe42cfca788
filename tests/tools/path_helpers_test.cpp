// The path helpers of the picture and voice tools.
#include "tools/path_helpers.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "support/files.h"

namespace {

// The title ends at the last dot of the file name, so "a.b.hdr" gives "a.b", and a dot in a
// folder, as in "/a.d/Image", does not count. A path ending in a slash has an empty name, and
// ChangePathExt then puts the bare extension behind the folder.
TEST(PathHelpers, NamesTitlesAndExtensions) {
  struct Case {
    const char* path;
    const char* name;
    const char* title;
    const char* upper;
    const char* enc;
  } cases[] = {
      {"x.wav", "x.wav", "x", "X", "x.enc"},
      {"/img/logo.bmp", "logo.bmp", "logo", "LOGO", "/img/logo.enc"},
      {"/img/LOGO.BMPbin", "LOGO.BMPbin", "LOGO", "LOGO", "/img/LOGO.enc"},
      {"/img/labin", "labin", "labin", "LABIN", "/img/labin.enc"},
      {"/a.d/Image", "Image", "Image", "IMAGE", "/a.d/Image.enc"},
      {"/img/a.b.hdr", "a.b.hdr", "a.b", "A.B", "/img/a.b.enc"},
      {"/img/语音.wav", "语音.wav", "语音", "语音", "/img/语音.enc"},
      {"/data/voice/Hello.WAV", "Hello.WAV", "Hello", "HELLO", "/data/voice/Hello.enc"},
      {"/v/mixed-Case_1.wav", "mixed-Case_1.wav", "mixed-Case_1", "MIXED-CASE_1", "/v/mixed-Case_1.enc"},
      {"/img/", "", "", "", "/img/.enc"},
      {"", "", "", "", ".enc"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetPathFileName(c.path), c.name) << c.path;
    EXPECT_EQ(GetPathFileTitle(c.path, false), c.title) << c.path;
    EXPECT_EQ(GetPathFileTitle(c.path, true), c.upper) << c.path;
    EXPECT_EQ(ChangePathExt(c.path, "enc"), c.enc) << c.path;
  }
  // The new extension may come with or without its dot; an empty one takes the old dot away too.
  EXPECT_EQ(ChangePathExt("x.wav", ".enc"), "x.enc");
  EXPECT_EQ(ChangePathExt("x.wav", ""), "x");
}

TEST(PathHelpers, PathExistsTakesTheExactNameWithoutOuterBlanks) {
  testsupport::TempDir dir;
  const std::string file = testsupport::WriteFileIn(dir.path(), "a b.wav", {1});
  EXPECT_TRUE(PathExists(file));
  EXPECT_TRUE(PathExists("  " + file + "\t"));
  EXPECT_TRUE(PathExists(dir.path()));
  EXPECT_FALSE(PathExists(dir / "*.wav"));  // no wildcards
  // "b.wav" is the tail of the existing "a b.wav": the blank inside a name is part of it.
  EXPECT_FALSE(PathExists(dir / "b.wav"));
  EXPECT_FALSE(PathExists("   \t "));
  EXPECT_FALSE(PathExists(""));
}

TEST(PathHelpers, FoldersAndAbsolutePaths) {
  // With a null buffer getcwd allocates the result itself, so it has to be released with free.
  char* cwd = ::getcwd(nullptr, 0);
  ASSERT_NE(cwd, nullptr);
  // The root already ends in a slash; a second one would make "//logo.bmp".
  const std::string here = std::string(cwd) + (std::string(cwd) == "/" ? "" : "/");
  std::free(cwd);
  const struct {
    const char *path, *folder;
    std::string absolute;
  } cases[] = {
      {"/img/logo.bmp", "/img/", "/img/logo.bmp"},
      {"logo.bmp", "", here + "logo.bmp"},
      {"./logo.bmp", "./", here + "logo.bmp"},
      {".//./pics/logo.bmp", ".//./pics/", here + "pics/logo.bmp"},
      {"pics/../logo.bmp", "pics/../", here + "pics/../logo.bmp"},
      {"/", "/", "/"},
  };
  // AbsolutePath drops leading "./" parts and their doubled slashes but leaves ".." standing,
  // while GetPathFolder returns the folder just as it was written.
  for (const auto& c : cases) {
    EXPECT_EQ(GetPathFolder(c.path), c.folder) << c.path;
    EXPECT_EQ(AbsolutePath(c.path), c.absolute) << c.path;
  }
}

}  // namespace
