// zentro.conf: the user's file over the system's, and files that are not
// used with why.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/settings_file.h"
#include "support/files.h"

namespace {

using platform::Settings;
using platform::SettingsFiles;
using testsupport::TempDir;

// A failed write ends only this helper, not the test that called it, because ASSERT_TRUE returns
// from the function it stands in.
void Write(const std::string& path, const std::string& text) {
  ASSERT_TRUE(testsupport::WriteText(path, text));
}

TEST(SettingsFileTest, TheUsersFileWinsKeyByKey) {
  TempDir dir;
  // Section and key are written in mixed case here and looked up in lower case below. The value
  // holds further '=' signs, so only the first one may split the line.
  Write(
      dir / "system.conf",
      "# the site's defaults\n[device]\nvariant = B\n\n[History]\nHistory_Server = host=db dbname=zentro\n");
  // The byte order mark, the ';' comment and the spaces around key and value must not end up in a
  // name or value.
  Write(dir / "user.conf", "\xEF\xBB\xBF; mine\n[device]\n  variant=  C  \n");
  Settings s = Settings::Load(SettingsFiles{dir / "system.conf", dir / "user.conf"});
  EXPECT_EQ(s.Get("device", "variant").value_or("-"), "C");
  EXPECT_EQ(s.Origin("device", "variant"), dir / "user.conf:3");
  EXPECT_EQ(s.Get("history", "history_server").value_or("-"), "host=db dbname=zentro");
  EXPECT_FALSE(s.Get("device", "port").has_value());
  EXPECT_TRUE(s.Problems().empty());

  // No files at all: no settings, no problem.
  Settings none = Settings::Load(SettingsFiles{dir / "missing.conf", dir / "no/such/user.conf"});
  EXPECT_FALSE(none.Get("device", "variant").has_value());
  EXPECT_TRUE(none.Problems().empty());
}

TEST(SettingsFileTest, UnusableFilesAreSkippedWithWhy) {
  TempDir dir;
  Write(dir / "system.conf", "[device]\nvariant = B\n");
  struct Case {
    const char* name;
    std::string make;  // "fifo", "dir", "big" or the file's text
    const char* why;
  } cases[] = {
      {"fifo", "fifo", "not a regular file"},
      {"dir", "dir", "not a regular file"},
      {"big", "big", "larger than 65536 bytes"},
      {"garbage", "[device]\nvariant B\n", "line 2 is neither [section] nor key = value"},
      {"section", "[device\nvariant = C\n", "line 1 is neither"},
  };
  for (const Case& c : cases) {
    const std::string user = dir / c.name;
    if (c.make == "fifo") {
      ASSERT_EQ(::mkfifo(user.c_str(), 0600), 0);
    } else if (c.make == "dir") {
      ASSERT_EQ(::mkdir(user.c_str(), 0700), 0);
    } else if (c.make == "big") {
      // 9 bytes of section line, 70000 of '#' and a newline make 70010, above the limit of 65536.
      // The content is only a section and a comment, so size alone is the reason.
      Write(user, "[device]\n" + std::string(70000, '#') + "\n");
    } else {
      Write(user, c.make);
    }
    // Never blocks on a FIFO; the other file still counts.
    Settings s = Settings::Load(SettingsFiles{dir / "system.conf", user});
    // B can only come from the system file. In the "section" row a C would mean that lines after
    // the broken header were still used.
    EXPECT_EQ(s.Get("device", "variant").value_or("-"), "B") << c.name;
    // Fatal, because the next checks index the first problem.
    ASSERT_EQ(s.Problems().size(), 1u) << c.name;
    EXPECT_NE(s.Problems()[0].source.find(user), std::string::npos) << c.name;
    EXPECT_NE(s.Problems()[0].source.find(c.why), std::string::npos) << s.Problems()[0].source;
  }
}

}  // namespace
