// zentro-tool in the language of its locale: Chinese for zh_*, C and no
// locale, English for any other. Its help, usage errors and refusals come
// out in that language only, with the same exit status; --json output is
// the same in every locale.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "history/history_store.h"
#include "support/files.h"
#include "support/run_program.h"

namespace {

using testsupport::ProgramRun;

struct Locale {
  const char* name;
  std::string lang;  // "": LANG unset (LC_ALL and LC_MESSAGES are unset in tests)
  bool chinese;
};
const Locale kLocales[] = {
    {"en_US", "LANG=en_US.UTF-8", false},
    {"de_DE", "LANG=de_DE.UTF-8", false},
    {"zh_CN", "LANG=zh_CN.UTF-8", true},
    {"C", "LANG=C.UTF-8", true},
    {"no LANG", "", true},
};

ProgramRun RunIn(const Locale& locale, const std::vector<std::string>& args,
                 std::vector<std::string> env = {}) {
  const std::string tool = std::string(ZENTRO_PROGRAM_DIR) + "/zentro-tool";
  if (!locale.lang.empty()) {
    env.push_back(locale.lang);
    return testsupport::RunProgram(tool, args, env, 60000);
  }
  std::vector<std::string> command = {"-u", "LANG", tool};
  command.insert(command.end(), args.begin(), args.end());
  return testsupport::RunProgram("/usr/bin/env", command, env, 60000);
}

// A Chinese character or punctuation mark (U+3000 to U+9FFF, U+FF00 to
// U+FFEF) in UTF-8.
bool HasChinese(const std::string& text) {
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if ((lead >= 0xE3 && lead <= 0xE9) || lead == 0xEF) {
      if (lead != 0xEF || static_cast<unsigned char>(text[i + 1]) >= 0xBC) return true;
    }
  }
  return false;
}

// English prose: four lower-case words in a row. The Chinese texts keep
// names, options and paths, never a sentence of English.
std::string EnglishProse(const std::string& text) {
  static const std::regex prose("\\b[a-z]{2,}( [a-z]{2,}){3,}\\b");
  std::smatch m;
  return std::regex_search(text, m, prose) ? m.str() : "";
}

class CliLanguageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    ASSERT_TRUE(testsupport::WriteBytes(dir_ / "payload.bin", testsupport::RandomBytes(100, 1)));
    const ProgramRun wrapped = testsupport::RunZentroTool(
        {"wrap", "--port", "usb", "--flash", "2", "--start", "0x100", "-o", image_, dir_ / "payload.bin"});
    ASSERT_EQ(wrapped.status, 0) << wrapped.err;
    ASSERT_TRUE(testsupport::WriteBytes(package_, testsupport::RandomBytes(200, 2)));
    ASSERT_TRUE(testsupport::WriteText(dir_ / "short.hdr", "$short"));
    std::filesystem::create_directory(keysDir_);
  }

  testsupport::TempDir dir_{"zentro-language"};
  const std::string image_ = dir_ / "app.hdr";
  const std::string package_ = dir_ / "qdpk.dll";  // unsigned
  const std::string keysDir_ = dir_ / "no-keys";
};

// What each command says: English in an English locale (no Chinese
// character), Chinese in a Chinese one, where the text is zentro-tool's
// own (ours: no English sentence in it either).
TEST_F(CliLanguageTest, HelpErrorsAndRefusalsSpeakTheLocalesLanguage) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string english, chinese;
    bool ours;  // every text in it is zentro-tool's own
  } const cases[] = {
      {{"--help"}, 0, "usage: zentro-tool COMMAND", "用法：zentro-tool COMMAND", true},
      {{"unpack", "--help"}, 0, "Unpacks the three members", "成员解压到已有的文件夹 DIR 中", true},
      {{}, 2, "zentro-tool: no command given", "zentro-tool: 未给出命令", true},
      {{"frob"}, 2, "unknown command 'frob'", "未知命令 'frob'", true},
      {{"info", "--bogus", image_},
       2,
       "zentro-tool info: unknown option '--bogus' (see",
       "zentro-tool info: 未知选项 '--bogus'（参见",
       true},
      {{"pack", "--variant", "K"},
       2,
       "--variant takes a letter from A to H",
       "--variant 取 A 至 H 中的一个字母",
       true},
      {{"history", "--since", "yesterday"}, 2, "--since takes a date", "--since 取日期", true},
      {{"unpack", package_, dir_ / "missing"}, 2, "is not an existing folder", "不是已有的文件夹", true},
      {{"unpack", dir_ / "missing.dll", dir_.path()},
       1,
       "zentro-tool: cannot unpack",
       "zentro-tool: 无法解压",
       false},
      {{"verify", "--keys-dir", keysDir_, package_},
       1,
       "not verified: no package key installed in",
       "未验证：" + keysDir_ + " 中没有安装升级包密钥",
       false},
      {{"info", dir_ / "short.hdr"}, 1, "short.hdr: rejected: ", "short.hdr：拒绝：", false},
      {{"pack", "--keys", dir_ / "none.ini", "-o", dir_ / "p.dll", image_, image_, image_},
       2,
       "none.ini: cannot open the variant key file",
       "none.ini: 无法打开加密密钥文件",
       true},
  };
  for (const Locale& locale : kLocales) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(locale.name) + ": zentro-tool " + (c.args.empty() ? "" : c.args[0]) + " " +
                   (c.args.size() > 1 ? c.args[1] : ""));
      const ProgramRun r = RunIn(locale, c.args);
      EXPECT_EQ(r.status, c.status) << r.err;
      const std::string text = r.out + r.err;
      if (!locale.chinese) {
        EXPECT_NE(text.find(c.english), std::string::npos) << text;
        EXPECT_FALSE(HasChinese(text)) << text;
      } else {
        EXPECT_NE(text.find(c.chinese), std::string::npos) << text;
        if (c.ours) {
          EXPECT_EQ(EnglishProse(text), "") << text;
        }
      }
    }
  }
}

// Every command's help, in either language: its own texts are looked up
// in its own context, so none stays English in Chinese.
TEST_F(CliLanguageTest, EveryCommandsHelpIsInBothLanguages) {
  const Locale& english = kLocales[0];
  const Locale& chinese = kLocales[2];
  const ProgramRun help = RunIn(english, {"--help"});
  ASSERT_EQ(help.status, 0);
  std::istringstream lines(help.out.substr(help.out.find("Commands:\n") + 10));
  std::vector<std::string> commands;
  for (std::string line; std::getline(lines, line) && !line.empty();)
    commands.push_back(line.substr(2, line.find(' ', 2) - 2));
  ASSERT_GE(commands.size(), 13u) << help.out;
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    const ProgramRun en = RunIn(english, {command, "--help"});
    EXPECT_EQ(en.status, 0);
    EXPECT_EQ(en.out.rfind("usage: zentro-tool " + command, 0), 0u) << en.out;
    EXPECT_FALSE(HasChinese(en.out)) << en.out;
    const ProgramRun zh = RunIn(chinese, {command, "--help"});
    EXPECT_EQ(zh.status, 0);
    EXPECT_EQ(zh.out.rfind("用法：zentro-tool " + command, 0), 0u) << zh.out;
    EXPECT_TRUE(HasChinese(zh.out));
    EXPECT_EQ(EnglishProse(zh.out), "") << zh.out;
    // The same options, in the same order.
    const std::regex option("\n  (-[-\\w]+)");
    auto names = [&](const std::string& text) {
      std::string all;
      for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator();
           ++it)
        all += (*it)[1].str() + " ";
      return all;
    };
    EXPECT_EQ(names(zh.out), names(en.out));
  }
}

// The tool's report lines are the design's, the same in every language:
// the report up to the line that stops it, and that line on stderr. Why it
// stopped follows on a line of its own, in the user's language.
TEST_F(CliLanguageTest, HdrgensReportLinesReadTheSameInEveryLocale) {
  const std::string stop = " >> Cannot open input(1) file.\n";
  const std::string err = "zentro-tool hdrgen: Cannot open input(1) file.\n";
  std::string first;
  for (const Locale& locale : kLocales) {
    SCOPED_TRACE(locale.name);
    const ProgramRun r = RunIn(locale, {"hdrgen", dir_ / "missing.hex"});
    EXPECT_EQ(r.status, 1);
    const std::size_t end = r.out.find(stop);
    ASSERT_NE(end, std::string::npos) << r.out;
    const std::string lines = r.out.substr(0, end + stop.size()) + r.err.substr(0, err.size());
    if (first.empty()) first = lines;
    EXPECT_EQ(lines, first);
    EXPECT_EQ(r.err.substr(0, err.size()), err);
    // The reason names the file, after the stop on both streams.
    const std::string why = r.err.substr(std::min(err.size(), r.err.size()));
    EXPECT_NE(why.find(dir_ / "missing.hex"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find(" >> " + why.substr(0, why.size() - 1), end), std::string::npos) << r.out;
  }
}

// --json: the same events with the same texts in every locale (t_ms aside).
TEST_F(CliLanguageTest, JsonIsTheSameInEveryLocale) {
  std::vector<history::RunRecord> runs(1);
  history::RunRecord& run = runs[0];
  run.started = run.ended = "2026-03-01T12:00:00Z";
  run.host = "pc";
  run.user = "service";
  run.programVersion = "1.0";
  run.source = "update";
  run.result = "failed";
  run.outcome = "completed";
  run.variant = "D";
  run.package = package_;
  run.images = {{"map", "usb", 100, 50, 1.5, "failed", "the device went away"}};
  {
    history::Store store;
    std::string why;
    ASSERT_TRUE(store.Open(dir_ / "state/zentro/history.db", history::Store::Mode::kWrite, &why)) << why;
    ASSERT_TRUE(store.SaveAll(&runs, &why)) << why;
  }
  const std::vector<std::string> state = {"XDG_STATE_HOME=" + dir_ / "state"};

  struct Case {
    std::vector<std::string> args;
    int status;
    std::size_t events;
  } const cases[] = {
      {{"info", "--json", image_, dir_ / "short.hdr", dir_ / "missing.hdr"}, 1, 4},
      {{"verify", "--json", "--keys-dir", keysDir_, package_}, 1, 2},
      {{"history", "--json"}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::vector<nlohmann::json> first;
    for (const Locale& locale : kLocales) {
      SCOPED_TRACE(locale.name);
      const ProgramRun r = RunIn(locale, c.args, state);
      EXPECT_EQ(r.status, c.status) << r.err;
      std::vector<nlohmann::json> events;
      std::istringstream lines(r.out);
      for (std::string line; std::getline(lines, line);) {
        nlohmann::json event = nlohmann::json::parse(line, nullptr, false);
        ASSERT_TRUE(event.is_object()) << line;
        event.erase("t_ms");
        events.push_back(event);
      }
      EXPECT_EQ(events.size(), c.events) << r.out;
      if (first.empty()) first = events;
      EXPECT_EQ(events, first);
    }
  }
}

}  // namespace
