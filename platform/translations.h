// The translations of the window, loaded through Qt (QtCore only), so that
// Qt's own texts (standard buttons, the file dialog) and tr() follow them
// too: zentro_<suffix>.qm from the program folder (platform/language.h
// chooses the language) and, in Chinese, Qt's qtbase_zh_CN.qm from Qt's
// translations folder. The command line reads its translations without Qt
// (platform::TranslateOnDemand).
#pragma once

#include <string>

#include "platform/language.h"

namespace platform {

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
