// The user's language, and the translations of platform::translate read on
// demand without Qt (platform/translation_file.h), for the command line.
//
// Two languages: Chinese, the language of the window as designed, for a
// locale of zh_*, for the C and POSIX locales and when none is set; English
// for every other locale. The locale is the first of LC_ALL, LC_MESSAGES
// and LANG that is set and not empty.
//
// The translations are zentro_zh_CN.qm (the texts written in English, in
// Chinese) and zentro_en.qm (the texts written in Chinese, in English) in
// the program folder. The window loads them through Qt
// (platform/translations.h), which also brings Qt's own.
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

// Makes the translations of language (zentro_<suffix>.qm in folder, by
// default the program folder) the translator of platform::translate,
// reading the file at the first text translated, on whichever thread that
// is: a command that shows no text of its own reads nothing. A missing file
// is no error: the texts then stay as written. A file that cannot be read
// as translations leaves them as written too, with one note on stderr
// (the program's name, then why). Call before other threads start.
void TranslateOnDemand(Language language, const std::string& folder = "");

}  // namespace platform
