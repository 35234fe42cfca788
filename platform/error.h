// An error of our own engine code, with its context: what failed, on which
// file, and why. Engines hand it up whole; whoever shows it to a person
// takes Message().local, whoever writes it for scripts Message().source.
//
//   bool Open(const std::string& path, platform::Error* error);
//   ...
//   if (error) *error = platform::SystemError(
//       platform::Text::translate("Ctx", "cannot create %1").Arg({path}), path, errno);
#pragma once

#include <cstring>
#include <string>
#include <utility>

#include "platform/text.h"

namespace platform {

struct Error {
  Text what;         // what failed, naming the file: "cannot create /a/b"
  std::string file;  // the file it concerns ("" when none)
  Text why;          // why it failed ("Permission denied"); empty when what says it all
  int code = 0;      // the errno behind why, 0 when none

  bool empty() const { return what.empty(); }
  // The whole message: what, then why after a colon.
  Text Message() const {
    if (why.empty()) return what;
    return Text::translate("Error", "%1: %2").Arg({what, why});
  }
};

// An error that what says whole (no reason of the system's).
inline Error Failed(Text what, std::string file = {}) {
  Error e;
  e.what = std::move(what);
  e.file = std::move(file);
  return e;
}

// An error whose reason is the system's text for code (an errno value).
inline Error SystemError(Text what, std::string file, int code) {
  return Error{std::move(what), std::move(file), Text::Same(std::strerror(code)), code};
}

}  // namespace platform
