// A system library opened at its first use rather than at the program's
// start: a command that never needs it never loads it.
#pragma once

#include <mutex>
#include <string>

#include "platform/text.h"

namespace platform {

// The library is opened by its soname (the loader's search, RTLD_NOW) the
// first time Load is called, from whichever thread; resolve then looks up
// the symbols the caller needs with Bind. Later calls give the first
// call's result. The library stays loaded until the program ends.
class LazyLibrary {
 public:
  using Resolver = bool (*)(LazyLibrary& library);
  LazyLibrary(const char* soname, Resolver resolve) : soname_(soname), resolve_(resolve) {}
  LazyLibrary(const LazyLibrary&) = delete;
  LazyLibrary& operator=(const LazyLibrary&) = delete;

  // True when the library and every symbol are there; otherwise false with
  // the reason in *why ("cannot load libsqlite3.so.0: <the loader's>").
  bool Load(Text* why);

  // For the resolver: *fn = the symbol name of the library. False (the
  // reason kept for Load) when it is missing.
  template <typename Fn>
  bool Bind(Fn* fn, const char* name) {
    void* symbol = Symbol(name);
    if (symbol == nullptr) return false;
    *fn = reinterpret_cast<Fn>(symbol);
    return true;
  }

  const char* soname() const { return soname_; }

 private:
  void* Symbol(const char* name);

  const char* soname_;
  Resolver resolve_;
  std::once_flag once_;
  void* handle_ = nullptr;
  bool ready_ = false;
  std::string error_;  // the loader's reason, empty while none
};

}  // namespace platform
