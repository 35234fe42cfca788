// Libraries loaded at run time, looked for in the program's own folder first.
// A Windows-style name maps to the shared object of the same stem:
// "ZorvexUSB.dll" -> "libZorvexUSB.so".
#pragma once

#include <string>

namespace platform {
using HMODULE = void*;
std::string SharedObjectName(const std::string& name);
}  // namespace platform

platform::HMODULE LoadLibraryA(const char* name);
void* GetProcAddress(platform::HMODULE module, const char* name);
int FreeLibrary(platform::HMODULE module);
