#include "platform/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>
#include <memory>
#include <vector>

#include "platform/program_folder.h"
#include "platform/text.h"

namespace platform {

namespace {

Language g_language = Language::kChinese;
// Ours first, then Qt's own; read by every thread once loaded.
std::vector<std::unique_ptr<QTranslator>>& Translators() {
  static std::vector<std::unique_ptr<QTranslator>> translators;
  return translators;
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

  const QString suffix = QString::fromLatin1(LanguageSuffix(language));
  const std::string dir = folder.empty() ? ProgramFolder() : folder;
  auto ours = std::make_unique<QTranslator>();
  if (ours->load(QStringLiteral("zentro_") + suffix, QString::fromStdString(dir)))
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
