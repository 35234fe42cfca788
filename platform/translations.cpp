#include "platform/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>
#include <memory>
#include <vector>

#include "platform/input_file.h"
#include "platform/program_folder.h"
#include "platform/text.h"
#include "platform/translation_file.h"

namespace platform {

namespace {

Language g_language = Language::kChinese;
// Ours first, then Qt's own; read by every thread once loaded.
std::vector<std::unique_ptr<QTranslator>>& Translators() {
  static std::vector<std::unique_ptr<QTranslator>> translators;
  return translators;
}
// The bytes of our file, which its translator reads in place.
std::string& OurFileBytes() {
  static std::string bytes;
  return bytes;
}

std::string Translate(const char* context, const char* source) {
  for (const auto& t : Translators()) {
    const QString text = t->translate(context, source);
    if (!text.isEmpty()) return text.toStdString();
  }
  return source;
}

}  // namespace

void LoadTranslations(Language language, const std::string& folder) {
  SetTranslator(nullptr);
  if (QCoreApplication::instance() != nullptr)
    for (const auto& t : Translators()) QCoreApplication::removeTranslator(t.get());
  Translators().clear();
  g_language = language;

  std::string dir = folder.empty() ? ProgramFolder() : folder;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  // Read as zentro-tool reads it: a regular file of modest size only, so
  // that a FIFO or a huge file there neither hangs nor swamps the start.
  auto ours = std::make_unique<QTranslator>();
  std::string& bytes = OurFileBytes();
  if (ReadRegularFile(dir + "zentro_" + LanguageSuffix(language) + ".qm", kMaxTranslationFileBytes, &bytes) &&
      ours->load(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()),
                 QString::fromStdString(dir)))
    Translators().push_back(std::move(ours));
  if (language == Language::kChinese) {
    auto qt = std::make_unique<QTranslator>();
    if (qt->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
      Translators().push_back(std::move(qt));
  }
  if (!Translators().empty()) SetTranslator(&Translate);
}

Language LoadedLanguage() { return g_language; }

void InstallTranslationsInApplication() {
  if (QCoreApplication::instance() == nullptr) return;
  for (const auto& t : Translators()) QCoreApplication::installTranslator(t.get());
}

}  // namespace platform
