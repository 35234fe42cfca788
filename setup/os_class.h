// Which system setup runs on, and which driver setup program belongs to it.
#pragma once

#include <string>

namespace installer {

enum class OsFamily {
  kWin9x,  // the 9x family: top bit of the packed version word set
  kNt,     // the NT family
  kLinux,  // this system: no Windows version interfaces at all
};

// What GetOsClass works from.
struct OsVersion {
  OsFamily family = OsFamily::kLinux;
  unsigned major = 0;
  unsigned minor = 0;
  bool wow64 = false;           // a 32-bit process on a 64-bit system
  bool recordAvailable = true;  // the extended version record could be had
};

// Version classes 0 to 9 of the Windows families, and 10 for Linux.
constexpr int kClassLinux = 10;

// The version class of `v`:
//   9x: 0 major below 4; 3 for 4.10; 4 for 4.90; 2 otherwise (and when the
//       record cannot be had);
//   NT: 5 for 4.x; 6 for 5.0; 7 for 5.1; 8 for 6.0, 9 for 6.0 under WOW64;
//       1 otherwise (and when the record cannot be had);
//   Linux: 10.
int GetOsClass(const OsVersion& v);

// Non-zero when this process is a 32-bit process on a 64-bit system.
int IsWow64();

// The running system (family Linux, the kernel's major and minor version,
// IsWow64).
OsVersion CurrentOsVersion();

// The driver setup program of a class, as the launch table writes it (a
// path relative to the current folder, Windows entries with '\'), or nullptr
// when the class has none.
const char* SetupProgramFor(int osClass);

// The table path in this system's form ('\' becomes '/').
std::string LocalPath(const char* tablePath);

// A short name of the class ("Windows XP", "not supported", ...).
const char* ClassMeaning(int osClass);

}  // namespace installer
