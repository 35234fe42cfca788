#pragma once
#include <string>

namespace platform {
// The folder of the running executable, ending in '/'. Overridable (tests,
// a relocated copy) with SetProgramFolder.
std::string ProgramFolder();
void SetProgramFolder(const std::string& folder);
// $XDG_CONFIG_HOME/zentro (by default ~/.config/zentro), without trailing '/'.
std::string UserConfigFolder();
}  // namespace platform
