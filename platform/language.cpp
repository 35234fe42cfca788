/*
 * Chooses Chinese or English from the locale and supplies translations from a file that is read at
 * the first lookup. TranslateOnDemand only records the path and registers TranslateFromFile, whose
 * first call loads the file through ReadOnce. A text with no translation comes back as its source.
 */
#include "platform/language.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "platform/program_folder.h"
#include "platform/text.h"
#include "platform/translation_file.h"

namespace platform {

Language LanguageOfLocale(const std::string& locale) {
  // rfind with position 0 is a prefix test, so "C.UTF-8" and "zh_TW" both count as Chinese.
  if (locale.empty() || locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0 ||
      locale.rfind("zh", 0) == 0)
    return Language::kChinese;
  return Language::kEnglish;
}

Language LanguageFromEnvironment() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return LanguageOfLocale(value);
  }
  return Language::kChinese;
}

const char* LanguageSuffix(Language language) { return language == Language::kChinese ? "zh_CN" : "en"; }

namespace {

// What TranslateOnDemand set up; the file is read once, by the first
// translate() of any thread, and only read after.
struct OnDemand {
  std::string path;
  std::once_flag once;
  TranslationFile file;
  bool loaded = false;
};
std::unique_ptr<OnDemand> g_onDemand;

void ReadOnce() {
  OnDemand& d = *g_onDemand;
  struct stat st {};
  // Only a file that does not exist is passed over silently; other stat errors go on to Load, so
  // that its failure gets reported.
  if (::stat(d.path.c_str(), &st) != 0 && errno == ENOENT) return;  // none: no error
  std::string error;
  d.loaded = d.file.Load(d.path, &error);
  if (!d.loaded)
    std::fprintf(stderr, "%s: cannot read the translations %s (%s); the texts stay as written\n",
                 program_invocation_short_name, d.path.c_str(), error.c_str());
}

std::string TranslateFromFile(const char* context, const char* source) {
  // Threads that arrive during the first read wait here, so loaded is settled before it is tested.
  std::call_once(g_onDemand->once, ReadOnce);
  std::string text;
  if (g_onDemand->loaded && g_onDemand->file.Find(context, source, &text)) return text;
  return source;
}

}  // namespace

void TranslateOnDemand(Language language, const std::string& folder) {
  // The old translator is unset first because it uses g_onDemand, which is replaced below. The new
  // one is set last, once the path is in place.
  SetTranslator(nullptr);
  std::string dir = folder.empty() ? ProgramFolder() : folder;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  g_onDemand = std::make_unique<OnDemand>();
  g_onDemand->path = dir + "zentro_" + LanguageSuffix(language) + ".qm";
  SetTranslator(&TranslateFromFile);
}

}  // namespace platform
