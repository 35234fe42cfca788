// The program's translations in an in-process GUI test: loads the .qm files
// of a language from the build's program folder, installs them in the
// application (so that Qt's own texts follow too) and, when it goes away,
// leaves the process as the tests start it, with no translator at all.
// Link zentro_translations; the test's target must depend on the .qm files
// (zentro_translations_qm).
#pragma once

#include "platform/translations.h"

namespace testsupport {

class ScopedLanguage {
 public:
  explicit ScopedLanguage(platform::Language language) {
    platform::LoadTranslations(language, ZENTRO_PROGRAM_DIR);
    platform::InstallTranslationsInApplication();
  }
  ~ScopedLanguage() {
    // English from a folder without translations: nothing is loaded, and
    // what was installed is taken out of the application.
    platform::LoadTranslations(platform::Language::kEnglish, "/nonexistent/zentro-no-translations");
  }
  ScopedLanguage(const ScopedLanguage&) = delete;
  ScopedLanguage& operator=(const ScopedLanguage&) = delete;
};

}  // namespace testsupport
