/*
 * Maps a system version to a class number, and the class number to a program path and a short
 * name. The version comes from the caller or from CurrentOsVersion, GetOsClass turns it into the
 * number, and SetupProgramFor and ClassMeaning look that number up. The numbers tie these
 * functions together, so a new class has to be added to each of them.
 */
#include "setup/os_class.h"

#include <sys/utsname.h>

#include <cstdio>
#include <cstring>

namespace installer {

int GetOsClass(const OsVersion& v) {
  switch (v.family) {
    case OsFamily::kWin9x:
      if (v.major < 4) return 0;
      if (!v.recordAvailable) return 2;
      if (v.major == 4 && v.minor == 10) return 3;
      if (v.major == 4 && v.minor == 90) return 4;
      return 2;
    case OsFamily::kNt:
      if (!v.recordAvailable) return 1;
      if (v.major == 4) return 5;
      if (v.major == 5 && v.minor == 0) return 6;
      if (v.major == 5 && v.minor == 1) return 7;
      if (v.major == 6 && v.minor == 0) return v.wow64 ? 9 : 8;
      return 1;
    case OsFamily::kLinux: return kClassLinux;
  }
  return 1;
}

int IsWow64() {
  // A process with 64-bit pointers cannot be a 32-bit one, so uname is asked only in a 32-bit
  // build.
  if (sizeof(void*) >= 8) return 0;
  struct utsname u;
  if (uname(&u) != 0) return 0;
  // A 64-bit kernel under a 32-bit process (unless the process asked for a
  // 32-bit personality, which then names a 32-bit machine).
  return std::strstr(u.machine, "64") ? 1 : 0;
}

OsVersion CurrentOsVersion() {
  OsVersion v;
  v.family = OsFamily::kLinux;
  struct utsname u;
  if (uname(&u) == 0) {
    // Reads the two leading numbers: a release such as "6.8.0-41" gives major 6 and minor 8. The
    // class of a Linux system does not depend on them.
    std::sscanf(u.release, "%u.%u", &v.major, &v.minor);
  } else {
    v.recordAvailable = false;
  }
  v.wow64 = IsWow64() != 0;
  return v;
}

const char* SetupProgramFor(int osClass) {
  switch (osClass) {
    case 3:
    case 4: return "win98_me\\zvusb-win98_me-setup.exe";
    case 6:
    case 7: return "win2k_xp\\zvusb-win2k_xp-setup.exe";
    case 8: return "vista_x86\\zvusb-vista_x86-setup.exe";
    case 9: return "vista_x64\\zvusb-vista_x64-setup.exe";
    case kClassLinux: return "linux/zvusb-linux-setup";
    default: return nullptr;
  }
}

std::string LocalPath(const char* tablePath) {
  std::string path = tablePath ? tablePath : "";
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

const char* ClassMeaning(int osClass) {
  static const char* const kMeaning[] = {
      "older than Windows 95",        // 0
      "not supported",                // 1
      "Windows 95 or another 9x",     // 2
      "Windows 98",                   // 3
      "Windows Me",                   // 4
      "Windows NT 4",                 // 5
      "Windows 2000",                 // 6
      "Windows XP",                   // 7
      "Windows Vista class, 32-bit",  // 8
      "Windows Vista class, 64-bit",  // 9
      "Linux",                        // 10
  };
  // kMeaning is indexed by the class number itself, so this bound must stay its last index.
  if (osClass < 0 || osClass > kClassLinux) return "unknown";
  return kMeaning[osClass];
}

}  // namespace installer
