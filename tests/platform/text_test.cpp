// User texts: place holders, the two forms of a text, the language of a
// locale and the translations loaded from .qm files (only a regular file of
// modest size).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/text.h"
#include "platform/translations.h"
#include "support/files.h"
#include "support/run_program.h"

namespace {

TEST(ArgTest, FillsPlaceHolders) {
  struct Case {
    const char* text;
    // The arrays behind these lists live as long as cases, since aggregate initialization extends
    // them as it does for a reference member. The views point at string literals.
    std::initializer_list<std::string_view> args;
    const char* want;
  } cases[] = {
      {"sent %1 of %2 bytes", {"10", "20"}, "sent 10 of 20 bytes"},
      {"%2 字节中的 %1", {"10", "20"}, "20 字节中的 10"},
      {"%1%1", {"ab"}, "abab"},
      {"100%", {"x"}, "100%"},
      {"%3 stays", {"a"}, "%3 stays"},
      {"%% and %1", {"x"}, "%% and x"},
      {"an argument that holds %2: %1", {"%2", "y"}, "an argument that holds y: %2"},
  };
  // The number picks the argument, not the position, and a number without an argument stays as
  // text. "%%" is no escape. In the last row the inserted "%2" is left alone while the template's
  // own %2 becomes y, so filled text must not be scanned again.
  for (const Case& c : cases) EXPECT_EQ(platform::Arg(c.text, c.args), c.want) << c.text;
}

// An empty, C or POSIX locale names no language and gets Chinese, as zh does. Any other language
// in the table gets English, even one that is neither, such as de or fr.
TEST(LanguageTest, ChineseForChineseAndPlainLocales) {
  using platform::Language;
  struct Case {
    const char* locale;
    Language want;
  } cases[] = {
      {"", Language::kChinese},
      {"C", Language::kChinese},
      {"POSIX", Language::kChinese},
      {"C.UTF-8", Language::kChinese},
      {"zh_CN.UTF-8", Language::kChinese},
      {"zh_TW", Language::kChinese},
      {"en_US.UTF-8", Language::kEnglish},
      {"de_DE.UTF-8", Language::kEnglish},
      {"fr", Language::kEnglish},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::LanguageOfLocale(c.locale), c.want) << c.locale;
}

TEST(LanguageTest, TakesTheFirstOfLcAllLcMessagesLang) {
  // A null pointer stands for an unset variable, "" for one that is set but empty. Both are passed
  // over: with "", "" and en_GB.UTF-8 it is LANG that decides. "C" is a value like any other, so
  // in LC_ALL it beats an English LANG.
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    platform::Language want;
  } cases[] = {
      {nullptr, nullptr, nullptr, platform::Language::kChinese},
      {nullptr, nullptr, "en_US.UTF-8", platform::Language::kEnglish},
      {nullptr, "zh_CN.UTF-8", "en_US.UTF-8", platform::Language::kChinese},
      {"de_DE.UTF-8", "zh_CN.UTF-8", "zh_CN.UTF-8", platform::Language::kEnglish},
      {"", "", "en_GB.UTF-8", platform::Language::kEnglish},
      {"C", nullptr, "en_US.UTF-8", platform::Language::kChinese},
  };
  for (const Case& c : cases) {
    // All three variables are set or removed for each row, so nothing from the row before, or from
    // the caller's environment, can decide the result.
    auto set = [](const char* name, const char* value) {
      if (value) {
        ::setenv(name, value, 1);
      } else {
        ::unsetenv(name);
      }
    };
    set("LC_ALL", c.lcAll);
    set("LC_MESSAGES", c.lcMessages);
    set("LANG", c.lang);
    // The "-" keeps a null pointer out of the message stream, which must not be given one as a
    // string.
    EXPECT_EQ(platform::LanguageFromEnvironment(), c.want)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " "
        << (c.lang ? c.lang : "-");
  }
}

TEST(TextTest, WithoutTranslatorBothFormsAreTheSource) {
  platform::SetTranslator(nullptr);
  // Arg and + work on both forms alike, so with no translator the forms stay equal through filling
  // and joining.
  const platform::Text t = platform::Text::translate("TextTest", "sent %1 of %2 bytes").Arg({"1", "2"}) +
                           platform::Text::Same(" /x");
  EXPECT_EQ(t.source, "sent 1 of 2 bytes /x");
  EXPECT_EQ(t.local, t.source);
}

TEST(TextTest, TranslatorChangesOnlyTheLocalForm) {
  platform::SetTranslator([](const char* context, const char* source) -> std::string {
    // The comparison goes through std::string because == on two char pointers would compare
    // addresses.
    return std::string(context) == "TextTest" && std::string(source) == "sent %1 of %2 bytes"
               ? "%2 字节中已发送 %1"
               : source;
  });
  // The lookup sees the text with its place holders still in it, and the filling comes after.
  // Filled first, it would be "sent 1 of 2 bytes", which the translator does not know.
  const platform::Text t = platform::Text::translate("TextTest", "sent %1 of %2 bytes").Arg({"1", "2"});
  // Both forms are already stored in t, so the translator can go before the checks.
  platform::SetTranslator(nullptr);
  EXPECT_EQ(t.source, "sent 1 of 2 bytes");
  EXPECT_EQ(t.local, "2 字节中已发送 1");
}

TEST(TextTest, TextArgumentsFillEachFormFromTheirOwn) {
  platform::Text reason{"the device went away", "设备已断开"};
  platform::Text sentence{"%1 failed: %2", "%1 失败：%2"};
  // Each form of the sentence takes the same form of the argument: source into source, local into
  // local. Same gives the port name to both.
  const platform::Text t = sentence.Arg({platform::Text::Same("COM3"), reason});
  EXPECT_EQ(t.source, "COM3 failed: the device went away");
  EXPECT_EQ(t.local, "COM3 失败：设备已断开");
}

// The window's translations: the build's file translates; a FIFO, a folder
// or a file too large under the file's name leave the texts as written,
// without waiting for a writer or reading the file. Each load runs in a
// child process, whose wait is bounded.
TEST(TranslationsTest, LoadsOnlyARegularFileOfModestSize) {
  const char* context = "zentro-tool";
  const char* source = "no command given (see 'zentro-tool --help')";
  testsupport::TempDir dir("zentro-translations");
  const std::string qm = dir / "zentro_zh_CN.qm";
  const struct Case {
    const char* what;
    // Returns 0 on success, like mkfifo and mkdir. The lambdas capture nothing, so they convert to
    // a plain function pointer.
    int (*make)(const std::string& qm);
    bool translated;
  } cases[] = {
      {"the build's",
       [](const std::string& qm) {
         return testsupport::WriteBytes(
                    qm, testsupport::ReadBytes(std::string(ZENTRO_PROGRAM_DIR) + "/zentro_zh_CN.qm"))
                    ? 0
                    : -1;
       },
       true},
      {"a FIFO", [](const std::string& qm) { return ::mkfifo(qm.c_str(), 0600); }, false},
      {"a folder", [](const std::string& qm) { return ::mkdir(qm.c_str(), 0700); }, false},
      {"too large",
       [](const std::string& qm) {
         // The copy is a good translation file that truncate then extends to 1 GiB with zeros,
         // mostly without using disk space. It differs from the first row only by what was
         // appended.
         return testsupport::WriteBytes(
                    qm, testsupport::ReadBytes(std::string(ZENTRO_PROGRAM_DIR) + "/zentro_zh_CN.qm")) &&
                        ::truncate(qm.c_str(), 1 << 30) == 0
                    ? 0
                    : -1;
       },
       false},
  };
  // The rows share one path, so the entry of the row before is removed first: unlink takes a file
  // or FIFO, rmdir an empty folder. The call that does not fit simply fails, and its result is
  // ignored.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink(qm.c_str());
    ::rmdir(qm.c_str());
    ASSERT_EQ(c.make(qm), 0);
    // The child installs its translations in its own memory, so no row sees those of another and
    // the tests after this one are not affected.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      platform::LoadTranslations(platform::Language::kChinese, dir.path());
      // translate gives back the source when it finds nothing, so a difference means the file was
      // loaded. The child leaves through _exit, without running the parent's exit handlers, and
      // reports by its code alone.
      const bool translated = platform::translate(context, source) != source;
      ::_exit(translated == c.translated ? 42 : 1);
    }
    int status = 0;
    ASSERT_TRUE(testsupport::WaitForChild(child, 20000, &status)) << "the load waited";
    // A child killed by a signal has no exit code to read, so this comes before the check for 42.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 42);
  }
}

// A text's recipe makes it again later in whatever language is installed
// then: texts of the sources translated, values as they were, parts one
// after the other, nested texts, and values that need escaping.
TEST(TextTest, RecipeMakesTheTextAgainInTheLanguageOfTheReader) {
  using platform::Text;
  auto chinese = [](const char* context, const char* source) -> std::string {
    const std::string c = context, s = source;
    if (c == "T" && s == "Download failed: %1") return "下载失败：%1";
    if (c == "T" && s == "sent %1 of %2 bytes") return "%2 字节中已发送 %1";
    if (c == "T" && s == "image missing") return "镜像缺失";
    return source;
  };
  // With no translator both forms of the text are English, so the Chinese read later can only come
  // from the recipe.
  platform::SetTranslator(nullptr);  // made in English ...
  // The parts cover an argument that is itself a translated text with arguments, and a fixed value
  // with quotes, a newline, a control character and a non-ASCII letter, which must all survive the
  // recipe.
  const Text made = Text::translate("T", "Download failed: %1")
                        .Arg({Text::translate("T", "sent %1 of %2 bytes").Arg({"2048", "6144"})}) +
                    Text::Same(" \"a\"\n\x01/王") + Text::translate("T", "image missing");
  EXPECT_EQ(made.source, "Download failed: sent 2048 of 6144 bytes \"a\"\n\x01/王image missing");
  platform::SetTranslator(chinese);  // ... read in Chinese
  std::string out;
  // true asks for the language installed now, false for the source form.
  ASSERT_TRUE(platform::RenderRecipe(made.recipe, true, &out)) << made.recipe;
  EXPECT_EQ(out, "下载失败：6144 字节中已发送 2048 \"a\"\n\x01/王镜像缺失");
  ASSERT_TRUE(platform::RenderRecipe(made.recipe, false, &out));
  EXPECT_EQ(out, made.source);
  platform::SetTranslator(nullptr);

  // A text made from its two forms has no recipe; as a part it is its
  // source form.
  EXPECT_TRUE(Text("a", "b").recipe.empty());
  // The second part brings no recipe of its own, so its "; more" is stored as a fixed value and
  // its Chinese form is lost.
  const Text part = Text::translate("T", "image missing") + Text("; more", "；更多");
  ASSERT_TRUE(platform::RenderRecipe(part.recipe, false, &out));
  EXPECT_EQ(out, "image missing; more");
  // Among these are an empty text, unclosed brackets, objects with keys missing or unknown, an
  // unknown escape and text after the end. Each must be refused as a whole.
  for (const char* bad :
       {"", "{", "[\"a\"", "{\"c\":\"T\"}", "{\"t\":\"x\",\"f\":\"y\"}", "\"\\q\"", "\"a\" x", "{\"z\":1}"}) {
    EXPECT_FALSE(platform::RenderRecipe(bad, true, &out)) << bad;
  }
  // 100 opening and 100 closing brackets balance, so unlike the rows above this is not refused for
  // being cut short.
  std::string deep;
  for (int i = 0; i < 100; ++i) deep = "[" + deep;
  EXPECT_FALSE(platform::RenderRecipe(deep + "\"x\"" + std::string(100, ']'), true, &out));
}

}  // namespace
