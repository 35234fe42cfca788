// Libraries loaded at run time, looked for in the program's own folder first.
// A Windows-style name maps to the shared object of the same stem:
// "ZorvexUSB.dll" -> "libZorvexUSB.so".
#pragma once

#include <string>

namespace platform {
using HMODULE = void*;
std::string SharedObjectName(const std::string& name);

// Loads a module of the program itself: the shared object fileName of the
// program folder (never one of the system's), every symbol bound at once.
// Null on failure, with the reason in *error: that the file is not in the
// program folder, or the loader's (a library it needs is missing, a symbol
// is undefined, ...).
HMODULE LoadProgramModule(const std::string& fileName, std::string* error);
}  // namespace platform

platform::HMODULE LoadLibraryA(const char* name);
void* GetProcAddress(platform::HMODULE module, const char* name);
int FreeLibrary(platform::HMODULE module);
