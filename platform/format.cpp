/*
 * Formats printf-style text into a std::string in two passes, one to measure and one to write.
 */
#include "platform/format.h"

#include <cstdarg>
#include <cstdio>

namespace platform {

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // Measuring uses up a va_list, so the writing pass needs its own.
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string s(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(s.data(), s.size() + 1, format, args);
  va_end(args);
  return s;
}

}  // namespace platform
