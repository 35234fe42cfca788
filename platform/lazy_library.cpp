/*
 * Opens a library and resolves its symbols once, then answers later Load calls from the stored
 * ready_ and error_.
 */
#include "platform/lazy_library.h"

#include <dlfcn.h>

namespace platform {

bool LazyLibrary::Load(Text* why) {
  std::call_once(once_, [this] {
    handle_ = ::dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
      const char* e = ::dlerror();
      error_ = e ? e : "unknown error";
      return;
    }
    ready_ = resolve_(*this);
  });
  if (!ready_ && why)
    *why = Text::translate("SystemLibraries", "cannot load %1: %2")
               .Arg({Text::Same(soname_), Text::Same(error_)});
  return ready_;
}

void* LazyLibrary::Symbol(const char* name) {
  ::dlerror();
  void* symbol = ::dlsym(handle_, name);
  // Only the first failure is kept, so a resolver that goes on binding after a missing symbol
  // still reports that one.
  if (symbol == nullptr && error_.empty()) {
    const char* e = ::dlerror();
    error_ = e ? e : std::string("no symbol ") + name;
  }
  return symbol;
}

}  // namespace platform
