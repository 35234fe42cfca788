// The translation files read without Qt: every text of both .ts files (and
// the same texts in a context that does not exist, and texts that do not
// exist) looked up in the built .qm files, as written by the build and with
// lrelease -compress, gives what QTranslator gives; damaged files find
// nothing beyond their end; the translator of platform::translate reads
// its file at the first text, once, on any thread.
#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QTranslator>
#include <QXmlStreamReader>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/language.h"
#include "platform/text.h"
#include "platform/translation_file.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;

struct Message {
  std::string context;
  std::string source;
};

// The (context, source) pairs of a .ts file; <byte value="xd"/> is '\r'.
std::vector<Message> TsMessages(const std::string& path) {
  QFile file(QString::fromStdString(path));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
  QXmlStreamReader xml(&file);
  std::vector<Message> messages;
  std::string context;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == QLatin1String("name")) context = xml.readElementText().toStdString();
    if (xml.name() != QLatin1String("source")) continue;
    QString source;
    while (!(xml.readNext() == QXmlStreamReader::EndElement && xml.name() == QLatin1String("source"))) {
      if (xml.isCharacters()) source += xml.text();
      if (xml.isStartElement() && xml.name() == QLatin1String("byte"))
        source += QChar(xml.attributes().value(QLatin1String("value")).mid(1).toUShort(nullptr, 16));
      if (xml.atEnd()) break;
    }
    messages.push_back({context, source.toStdString()});
  }
  EXPECT_FALSE(xml.hasError()) << path << ": " << xml.errorString().toStdString();
  return messages;
}

std::string ViaQt(const QTranslator& qt, const Message& m) {
  return qt.translate(m.context.c_str(), m.source.c_str()).toStdString();
}

std::string ViaFile(const platform::TranslationFile& file, const Message& m) {
  std::string text;
  return file.Find(m.context.c_str(), m.source.c_str(), &text) ? text : "";
}

TEST(TranslationFileTest, FindsWhatQTranslatorFinds) {
  const std::string compressed = ZENTRO_COMPRESSED_QM_DIR;
  for (const char* suffix : {"en", "zh_CN"}) {
    const std::vector<Message> texts =
        TsMessages(std::string(ZENTRO_SOURCE_DIR) + "/translations/zentro_" + suffix + ".ts");
    ASSERT_GT(texts.size(), 100u);
    std::vector<Message> probes = texts;
    for (const Message& m : texts) {
      probes.push_back({"NoSuchContext", m.source});
      probes.push_back({m.context, m.source + " "});
    }
    for (const std::string& folder : {std::string(ZENTRO_PROGRAM_DIR), compressed}) {
      const std::string path = folder + "/zentro_" + suffix + ".qm";
      SCOPED_TRACE(path);
      QTranslator qt;
      ASSERT_TRUE(qt.load(QString::fromStdString(path)));
      platform::TranslationFile file;
      std::string error;
      ASSERT_TRUE(file.Load(path, &error)) << error;
      std::size_t found = 0;
      for (const Message& m : probes) {
        const std::string want = ViaQt(qt, m);
        EXPECT_EQ(ViaFile(file, m), want) << m.context << " / " << m.source;
        found += !want.empty();
      }
      EXPECT_GE(found, texts.size() * 9 / 10);  // nearly all of them are translated
    }
  }
}

// Cut short or with bytes changed at random: a reason, or lookups that stay
// inside the file (the sanitizer builds see every read) and never give a
// text the file does not hold.
TEST(TranslationFileTest, DamagedFilesFindNothingBeyondThem) {
  const std::string path = std::string(ZENTRO_PROGRAM_DIR) + "/zentro_zh_CN.qm";
  const testsupport::Bytes good = testsupport::ReadBytes(path);
  ASSERT_GT(good.size(), 1000u);
  const std::vector<Message> texts =
      TsMessages(std::string(ZENTRO_SOURCE_DIR) + "/translations/zentro_zh_CN.ts");
  testsupport::TempDir dir("zentro-translation-file");
  ASSERT_FALSE(dir.path().empty());
  const std::string damaged = dir / "zentro_zh_CN.qm";
  platform::TranslationFile file;
  std::string error;

  const struct {
    std::size_t size;
    const char* reason;
  } cuts[] = {{0, "it is not a translation file"},
              {15, "it is not a translation file"},
              {19, "it is damaged (it ends inside a block)"},
              {good.size() / 2, "it is damaged (a block runs past its end)"},
              {good.size() - 1, "it is damaged (a block runs past its end)"}};
  for (const auto& cut : cuts) {
    ASSERT_TRUE(testsupport::WriteBytes(damaged, testsupport::Bytes(good.begin(), good.begin() + cut.size)));
    EXPECT_FALSE(file.Load(damaged, &error)) << cut.size;
    EXPECT_EQ(error, cut.reason) << cut.size;
  }
  EXPECT_FALSE(file.Load(dir / "none.qm", &error));
  EXPECT_EQ(error, "No such file or directory");

  std::mt19937 random(24);
  for (int round = 0; round < 40; ++round) {
    testsupport::Bytes bytes = good;
    for (int i = 0; i < 64; ++i)
      bytes[16 + random() % (bytes.size() - 16)] = static_cast<std::uint8_t>(random());
    ASSERT_TRUE(testsupport::WriteBytes(damaged, bytes));
    if (!file.Load(damaged, &error)) continue;
    for (const Message& m : texts) {
      const std::string text = ViaFile(file, m);
      EXPECT_LT(text.size(), bytes.size()) << m.source;
    }
  }
}

// The first texts come from several threads at once: each gets the
// translation; set up again with no file, the texts stay as written.
TEST(TranslationFileTest, TranslatorReadsItsFileAtTheFirstText) {
  const char* context = "zentro-tool";
  const char* source = "no command given (see 'zentro-tool --help')";
  platform::TranslationFile file;
  std::string error, chinese;
  ASSERT_TRUE(file.Load(std::string(ZENTRO_PROGRAM_DIR) + "/zentro_zh_CN.qm", &error)) << error;
  ASSERT_TRUE(file.Find(context, source, &chinese));
  ASSERT_NE(chinese, source);

  platform::TranslateOnDemand(platform::Language::kChinese, ZENTRO_PROGRAM_DIR);
  std::vector<std::string> seen(8);
  std::vector<std::thread> threads;
  for (std::string& s : seen)
    threads.emplace_back([&s, context, source] { s = platform::translate(context, source); });
  for (std::thread& t : threads) t.join();
  for (const std::string& s : seen) EXPECT_EQ(s, chinese);

  platform::TranslateOnDemand(platform::Language::kChinese, "/nonexistent/zentro-no-translations");
  EXPECT_EQ(platform::translate(context, source), source);
  platform::SetTranslator(nullptr);
}

}  // namespace
