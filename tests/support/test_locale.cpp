// Linked into every test: the test process, and what it starts, begin in the
// C locale (the window's own language, Chinese), whatever LANG the machine
// has. A test that wants another language sets it for what it starts.
#include <cstdlib>

namespace {

struct CLocale {
  CLocale() {
    ::setenv("LANG", "C.UTF-8", 1);
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
  }
} const g_cLocale;

}  // namespace
