/*
 * Builds flat JSON objects and appends them to the log as timestamped lines. A caller chains
 * members onto a Json, whose text grows in place with keys and strings escaped; Emit then puts the
 * event name and two times in front and closes the object. Emit works without an open file too,
 * and the echo to stderr does not depend on one.
 */
#include "sim/event_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/win.h"

namespace sim {

std::string JsonEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 2);
  // Unsigned, so that bytes from 0x80 up, as in UTF-8 text, are not negative and pass through
  // unchanged instead of matching c < 0x20.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

void Json::Key(const std::string& key) {
  // Empty text means the first member, which takes no comma: Str("a", "x") then Int("b", 1) gives
  // "a":"x","b":1.
  if (!text_.empty()) text_ += ',';
  text_ += '"';
  text_ += JsonEscape(key);
  text_ += "\":";
}

Json& Json::Str(const std::string& key, const std::string& value) {
  Key(key);
  text_ += '"';
  text_ += JsonEscape(value);
  text_ += '"';
  return *this;
}

Json& Json::Int(const std::string& key, long long value) {
  Key(key);
  text_ += std::to_string(value);
  return *this;
}

Json& Json::Bool(const std::string& key, bool value) {
  Key(key);
  text_ += value ? "true" : "false";
  return *this;
}

bool EventLog::Open(const std::string& path, std::string* error) {
  fd_.reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  if (!fd_) {
    if (error) *error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void EventLog::Emit(const std::string& event, const Json& fields) {
  using namespace std::chrono;
  // Counts from the construction of the EventLog, not from Open, and is unaffected by changes of
  // the system time.
  auto ms = duration_cast<milliseconds>(steady_clock::now() - start_).count();
  auto wall = system_clock::now();
  std::time_t secs = system_clock::to_time_t(wall);
  auto milli = duration_cast<milliseconds>(wall.time_since_epoch()).count() % 1000;
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(milli));

  std::string line = "{\"event\":\"" + JsonEscape(event) + "\",\"t_ms\":" + std::to_string(ms) +
                     ",\"time\":\"" + stamp + "\"";
  // The comma goes in only with members behind it, so an event without fields stays valid JSON.
  if (!fields.Members().empty()) line += "," + fields.Members();
  line += "}\n";
  if (fd_) platform::WriteAll(fd_.get(), line.data(), line.size());
  if (echo_) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }
}

}  // namespace sim
