// printf-style formatting into a std::string (where MFC code formats a
// CString).
#pragma once

#include <string>

namespace platform {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace platform
