// The JSON strings of the program's own small formats (the recipes of
// texts, a run's images on the history server): a string written with its
// escapes, and read back. Nothing else of JSON.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// text as a JSON string ("..." with its escapes), appended to *out.
// validUtf8: bytes that are no UTF-8, and NUL, become U+FFFD, for a reader
// that takes only valid text (a database).
void AppendJsonString(std::string_view text, std::string* out, bool validUtf8 = false);

// The JSON string at *p (white space before it is passed over), decoded
// and appended to *out; *p moves past it. False when there is none (or it
// is cut, or holds an escape JSON does not know).
bool ReadJsonString(const char** p, const char* end, std::string* out);

}  // namespace platform
