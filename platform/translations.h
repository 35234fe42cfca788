// The user's language and its translations, for both front ends (QtCore
// only: the command line uses it without a GUI).
//
// Two languages: Chinese, the language of the window as designed, for a
// locale of zh_*, for the C and POSIX locales and when none is set; English
// for every other locale. The locale is the first of LC_ALL, LC_MESSAGES
// and LANG that is set and not empty.
//
// The translations are zentro_zh_CN.qm (the texts written in English, in
// Chinese) and zentro_en.qm (the texts written in Chinese, in English) in
// the program folder; Qt's own (standard buttons, the file dialog) come
// from Qt's translations folder.
#pragma once

#include <string>

namespace platform {

enum class Language { kChinese, kEnglish };

// The language of this locale name ("zh_CN.UTF-8", "C", "de_DE", "").
Language LanguageOfLocale(const std::string& locale);
// The language of the environment (LC_ALL, LC_MESSAGES, LANG).
Language LanguageFromEnvironment();
// "zh_CN" or "en".
const char* LanguageSuffix(Language language);

// Loads the translations of language (from folder, by default the program
// folder) and makes them the translator of platform::translate. A missing
// file is no error: its texts then stay as written. Replaces what was
// loaded before. Call before other threads start.
void LoadTranslations(Language language, const std::string& folder = "");
// The language last loaded (Chinese before any).
Language LoadedLanguage();
// Installs the loaded translations in the running QCoreApplication too, so
// that Qt's own texts and tr() follow them.
void InstallTranslationsInApplication();

}  // namespace platform
