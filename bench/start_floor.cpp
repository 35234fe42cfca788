// The least a start of zentro-tool can cost, for cli_start_bench: prints one
// line and ends. Built twice: start_floor (no Qt: libc alone) and, with
// ZENTRO_START_QTCORE, start_floor_qtcore (linked with QtCore; loads the
// translations from the program folder through Qt as the window does at
// its start, unless given --no-translations).
#include <cstdio>
#include <cstring>

#ifdef ZENTRO_START_QTCORE
#include "platform/translations.h"
#endif

int main(int argc, char** argv) {
#ifdef ZENTRO_START_QTCORE
  if (argc < 2 || std::strcmp(argv[1], "--no-translations") != 0)
    platform::LoadTranslations(platform::LanguageFromEnvironment(), ZENTRO_PROGRAM_DIR);
#endif
  std::printf("started %d\n", argc);
  return 0;
}
