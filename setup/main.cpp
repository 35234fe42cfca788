// setup: starts the device maker's USB driver setup program that belongs to
// the system, found under the current folder, and ends. No window appears.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "setup/installer_dlg.h"

namespace {

// The table repeats what GetOsClass and SetupProgramFor decide, with the paths as LocalPath gives
// them. A change to a class or a program there must be made here too.
const char kHelp[] =
    "Usage: setup [--dry-run] [--os 9x|nt --version MAJOR.MINOR [--wow64]]\n"
    "\n"
    "Starts the USB driver setup program of the device maker that belongs to\n"
    "this system, by its path under the current folder, and ends at once\n"
    "without waiting for it. Its output is hidden; no window appears.\n"
    "\n"
    "  class  system                              program\n"
    "  0      9x family, major below 4            none\n"
    "  1      NT family, other (5.2, 6.1, later)  none (not supported)\n"
    "  2      9x family: 95 (4.0) and others      none\n"
    "  3, 4   98 (9x 4.10), Me (9x 4.90)          win98_me/zvusb-win98_me-setup.exe\n"
    "  5      NT 4                                none\n"
    "  6, 7   2000 (NT 5.0), XP (NT 5.1)          win2k_xp/zvusb-win2k_xp-setup.exe\n"
    "  8      NT 6.0                              vista_x86/zvusb-vista_x86-setup.exe\n"
    "  9      NT 6.0 under WOW64                  vista_x64/zvusb-vista_x64-setup.exe\n"
    "  10     Linux (this system)                 linux/zvusb-linux-setup\n"
    "\n"
    "Options:\n"
    "  --os 9x|nt         compute the class for a Windows system of this family\n"
    "  --version MAJ.MIN  ... and this version (for example 4.90, 5.1, 6.0)\n"
    "  --wow64            ... seen from a 32-bit process on a 64-bit system\n"
    "  --dry-run          print the class and the program; start nothing\n"
    "  --help             show this help\n"
    "\n"
    "Exit status: 0, also when the class has no program or the program does\n"
    "not start; 2 for a usage error.\n";

int UsageError(const std::string& what) {
  std::fprintf(stderr, "setup: %s (see 'setup --help')\n", what.c_str());
  return 2;
}

// Digits only, at most 65535.
bool ParseNumber(const std::string& text, unsigned* value) {
  // 65535 has five digits, and the length limit keeps v at 99999 or less, so the sum cannot
  // overflow before the range check below. The result is written only on success.
  if (text.empty() || text.size() > 5) return false;
  unsigned v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  if (v > 65535) return false;
  *value = v;
  return true;
}

// Splits at the first dot. "4.90" gives 4 and 90, while "4.9" gives 4 and 9, which GetOsClass puts
// in class 2 instead of 4. "5.1.2" fails because the rest, "1.2", is not all digits. The major
// number may already be written when the minor part fails.
bool ParseVersion(const std::string& text, unsigned* major, unsigned* minor) {
  const auto dot = text.find('.');
  if (dot == std::string::npos) return false;
  return ParseNumber(text.substr(0, dot), major) && ParseNumber(text.substr(dot + 1), minor);
}

}  // namespace

int main(int argc, char** argv) {
  installer::CInstallerApp app;
  installer::LaunchOptions& options = app.m_options;
  bool haveVersion = false, wow64 = false;
  // Arguments are taken from left to right and the first bad one ends the program with 2, so
  // --help prints the help only when nothing before it was refused.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    } else if (arg == "--dry-run") {
      options.dryRun = true;
    } else if (arg == "--wow64") {
      wow64 = true;
    } else if (arg == "--os" || arg == "--version") {
      if (i + 1 >= argc) return UsageError(arg + " needs a value");
      // The next argument is the value whatever it looks like: "--os --dry-run" is refused as a
      // bad family, not read as two options.
      const std::string value = argv[++i];
      if (arg == "--os") {
        if (value == "9x") {
          options.os.family = installer::OsFamily::kWin9x;
        } else if (value == "nt") {
          options.os.family = installer::OsFamily::kNt;
        } else {
          return UsageError("--os takes 9x or nt");
        }
        options.haveOs = true;
      } else {
        if (!ParseVersion(value, &options.os.major, &options.os.minor)) {
          return UsageError("--version takes MAJOR.MINOR, for example 5.1");
        }
        haveVersion = true;
      }
    } else {
      return UsageError("unknown argument '" + arg + "'");
    }
  }
  // --os alone would be classed as version 0.0, and --version alone would be ignored because
  // haveOs stays false.
  if (options.haveOs != haveVersion) return UsageError("--os and --version go together");
  if (wow64 && !options.haveOs) return UsageError("--wow64 needs --os and --version");
  options.os.wow64 = wow64;

  // The options must be complete by now, since InitInstance copies them into the dialog. Its
  // result says nothing about the launch, so the exit status does not depend on it.
  app.InitInstance();
  return 0;
}
